#pragma once

#include "math/mapping/IPotardMapping.h"

namespace Halvorn::MappingTools
{

/**
 * A frequency-ratio knob (tag "Harmonic(N)"): from 1/N at position 0 through 1 at the middle to N at
 * position 1, reciprocal below the middle and linear above. Absolute: the curve value is the
 * display value. N = 1 is not rejected here and divides by zero in Unmap. Any thread.
 */
class HarmonicMapping final : public IPotardMapping
{
public:
    explicit HarmonicMapping(float largestRatio) : mLargestRatio(largestRatio) {}

    float Map(float position) const override;
    float Unmap(float value) const override;
    float GetParam1() const override { return mLargestRatio; }
    void MapBlock(float* values, uint32_t count) const override;
    bool IsAbsolute() const override { return true; }

private:
    float mLargestRatio;
};

} // namespace Halvorn::MappingTools
