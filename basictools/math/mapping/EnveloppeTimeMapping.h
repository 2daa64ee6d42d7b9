#pragma once

#include "math/mapping/IPotardMapping.h"

namespace Halvorn::MappingTools
{

/**
 * The envelope-time knob curve (tag "EnveloppeTime"): straight lines through 21 fixed points, slow
 * at the start (fine control of short times) and fast at the end. Positions outside 0..1 give 0
 * or 1. Any thread.
 */
class EnveloppeTimeMapping final : public IPotardMapping
{
public:
    float Map(float position) const override;
    float Unmap(float value) const override;
    void MapBlock(float* values, uint32_t count) const override;
};

} // namespace Halvorn::MappingTools
