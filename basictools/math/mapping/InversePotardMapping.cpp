#include "math/mapping/InversePotardMapping.h"

#include "CException.h"
#include "math/FileNameFromPath.h"
#include "math/mapping/VectorMapBlock.h"

namespace Halvorn::MappingTools
{

InversePotardMapping::InversePotardMapping(float min, float max)
    : mMin(min), mInvMax(1.0f / max), mMax(max), mInvMin(1.0f / min)
{
    const bool bothPositive = min > 0.0f && max > 0.0f;
    const bool bothNegative = min < 0.0f && max < 0.0f;
    if (!bothPositive && !bothNegative)
        throw CException("Inverse Mapping range should not cross 0 value", GetFileNameFromPath(__FILE__, "/", 1),
                         __LINE__);
    if (!(max > min))
        throw CException("Max value must be bigger than min value", GetFileNameFromPath(__FILE__, "/", 1), __LINE__);
}

float InversePotardMapping::Map(float position) const
{
    return (1.0f / ((mInvMin - mInvMax) * position + mInvMax) - mMin) / (mMax - mMin);
}

float InversePotardMapping::Unmap(float value) const
{
    return (1.0f / ((mMax - mMin) * value + mMin) - mInvMax) / (mInvMin - mInvMax);
}

void InversePotardMapping::MapBlock(float* values, uint32_t count) const
{
    Detail::MapBlockPerElement(values, count, [this](float x) { return InversePotardMapping::Map(x); });
}

} // namespace Halvorn::MappingTools
