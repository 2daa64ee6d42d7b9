#include "math/mapping/PiecewiseLinearPotardMapping.h"

#include "math/mapping/VectorMapBlock.h"

#include <algorithm>

namespace Halvorn::MappingTools
{

float PiecewiseLinearPotardMapping::Map(float position) const
{
    const float v = mKneeValue;
    if (position < 0.75f)
        return position * 1.3333334f * v;
    return (1.0f - v) * (4.0f * position - 3.0f) + v;
}

float PiecewiseLinearPotardMapping::Unmap(float value) const
{
    const float v = mKneeValue;
    const float position = value < v ? value * 0.75f / v : (value - v) * 0.25f / (1.0f - v) + 0.75f;
    return std::clamp(position, 0.0f, 1.0f);
}

void PiecewiseLinearPotardMapping::MapBlock(float* values, uint32_t count) const
{
    Detail::MapBlockPerElement(values, count, [this](float x) { return PiecewiseLinearPotardMapping::Map(x); });
}

} // namespace Halvorn::MappingTools
