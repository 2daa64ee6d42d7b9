#include "math/mapping/SemiToneToFreqMapping.h"

#include "math/mapping/VectorMapBlock.h"

#include <cmath>

namespace Halvorn::MappingTools
{

SemiToneToFreqMapping::SemiToneToFreqMapping(float baseFrequency, float semitoneCount)
    : mBaseFrequency(baseFrequency), mSpan(semitoneCount - 1.0f), mTwelfth(1.0f / 12.0f),
      mInvBaseFrequency(1.0f / baseFrequency), mInvSpan(1.0f / (semitoneCount - 1.0f))
{
}

float SemiToneToFreqMapping::Map(float position) const
{
    return mBaseFrequency * std::exp2(position * mSpan * mTwelfth);
}

float SemiToneToFreqMapping::Unmap(float value) const
{
    return std::log2(value * mInvBaseFrequency) * 12.0f * mInvSpan;
}

void SemiToneToFreqMapping::MapBlock(float* values, uint32_t count) const
{
    Detail::MapBlockPerElement(values, count, [this](float x) { return SemiToneToFreqMapping::Map(x); });
}

} // namespace Halvorn::MappingTools
