#pragma once

#include "math/mapping/IPotardMapping.h"

namespace Halvorn::MappingTools
{

/**
 * Semitones to frequency (tag "StToFreq(f0, n)"): the position covers n semitone values, 0 giving
 * the base frequency f0 and 1 giving n - 1 semitones above it: f0 * 2^(x (n - 1) / 12). Absolute:
 * the curve value is the display value. n = 1 or f0 = 0 are not rejected here and divide by zero.
 * Any thread.
 */
class SemiToneToFreqMapping final : public IPotardMapping
{
public:
    SemiToneToFreqMapping(float baseFrequency, float semitoneCount);

    float Map(float position) const override;
    float Unmap(float value) const override;
    float GetParam1() const override { return mBaseFrequency; }
    float GetParam2() const override { return mSpan + 1.0f; }
    void MapBlock(float* values, uint32_t count) const override;
    bool IsAbsolute() const override { return true; }

private:
    float mBaseFrequency;
    float mSpan;
    float mTwelfth;
    float mInvBaseFrequency;
    float mInvSpan;
};

} // namespace Halvorn::MappingTools
