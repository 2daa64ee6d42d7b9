#pragma once

#include "math/mapping/IPotardMapping.h"

namespace Halvorn::MappingTools
{

/** The identity curve (tag "linear", kind codes 0 and 1): the default of every holder. Any thread. */
class LinearPotardMapping final : public IPotardMapping
{
public:
    float Map(float position) const override { return position; }
    float Unmap(float value) const override { return value; }
    /** Leaves the values as they are. */
    void MapBlock(float* values, uint32_t count) const override;
};

/** The mirrored identity 1 - x (tag "reverse"). Any thread. */
class ReversePotardMapping final : public IPotardMapping
{
public:
    float Map(float position) const override { return 1.0f - position; }
    float Unmap(float value) const override { return 1.0f - value; }
    void MapBlock(float* values, uint32_t count) const override;
};

} // namespace Halvorn::MappingTools
