#include "math/mapping/EnveloppeTimeMapping.h"

#include "math/mapping/SegmentCurve.h"
#include "math/mapping/VectorMapBlock.h"

namespace Halvorn::MappingTools
{

namespace
{
constexpr Detail::SegmentCurve<21> kCurve {
    { 0.0f,        0.00027507564f, 0.0010502888f, 0.0021755984f, 0.0035509765f, 0.005501513f, 0.008077221f,
      0.01192828f, 0.017554827f,   0.025682062f,  0.037835404f,  0.049538624f,  0.07797144f,  0.09225037f,
      0.1501913f,  0.19727924f,    0.29808196f,   0.37982947f,   0.5333717f,    0.6857886f,   1.0f }
};
} // namespace

float EnveloppeTimeMapping::Map(float position) const
{
    if (position >= 1.0f)
        return 1.0f;
    if (!(position > 0.0f)) // also NaN: never index the table with it
        return 0.0f;
    return kCurve.MapInside(position);
}

float EnveloppeTimeMapping::Unmap(float value) const
{
    if (value >= 1.0f)
        return 1.0f;
    if (!(value > 0.0f))
        return 0.0f;
    return kCurve.UnmapInside(value, 0.05f);
}

void EnveloppeTimeMapping::MapBlock(float* values, uint32_t count) const
{
    Detail::MapBlockPerElement(values, count, [this](float x) { return EnveloppeTimeMapping::Map(x); });
}

} // namespace Halvorn::MappingTools
