#pragma once

#include "math/mapping/IPotardMapping.h"

namespace Halvorn::MappingTools
{

/**
 * Two straight lines with a knee (tag "PiecewiseLinear(v)"): the first three quarters of the travel
 * cover 0..v, the last quarter v..1. Map does not clamp; Unmap clamps to 0..1. A knee of 0 or 1 is
 * not rejected here and divides by zero in Unmap. Any thread.
 */
class PiecewiseLinearPotardMapping final : public IPotardMapping
{
public:
    explicit PiecewiseLinearPotardMapping(float kneeValue) : mKneeValue(kneeValue) {}

    float Map(float position) const override;
    float Unmap(float value) const override;
    float GetParam1() const override { return mKneeValue; }
    void MapBlock(float* values, uint32_t count) const override;

private:
    float mKneeValue;
};

} // namespace Halvorn::MappingTools
