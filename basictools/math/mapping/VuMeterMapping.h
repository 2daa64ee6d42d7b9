#pragma once

#include "math/mapping/IPotardMapping.h"

namespace Halvorn::MappingTools
{

/**
 * The level-meter scale (tag "VuMeter"). A curve value y stands for the level -60 * y dB; Unmap
 * gives the meter position of that level along six straight pieces joined at -20, -30, -40, -50,
 * -60 and -70 dB (0 dB at the bottom, -70 dB and below at the top). Map is the inverse of that
 * curve, clamped to 0..1 like the other mappings: positions from 0.95 (the -60 dB mark) up give 1.
 * Any thread.
 */
class VuMeterMapping final : public IPotardMapping
{
public:
    float Map(float position) const override;
    float Unmap(float value) const override;
    void MapBlock(float* values, uint32_t count) const override;
};

} // namespace Halvorn::MappingTools
