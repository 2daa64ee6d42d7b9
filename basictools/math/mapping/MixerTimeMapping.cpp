#include "math/mapping/MixerTimeMapping.h"

#include "math/mapping/SegmentCurve.h"
#include "math/mapping/VectorMapBlock.h"

namespace Halvorn::MappingTools
{

namespace
{
constexpr Detail::SegmentCurve<10> kCurve { { 0.0f, 0.0014065391f, 0.0041949414f, 0.008587291f, 0.019222703f,
                                              0.03842073f, 0.09179519f, 0.28584823f, 0.55262184f, 1.0f } };
} // namespace

float MixerTimeMapping::Map(float position) const
{
    if (position >= 1.0f)
        return 1.0f;
    if (!(position > 0.0f)) // 0 maps to the first point, 0; NaN must never index the table
        return 0.0f;
    return kCurve.MapInside(position);
}

float MixerTimeMapping::Unmap(float value) const
{
    if (value >= 1.0f)
        return 1.0f;
    if (!(value > 0.0f))
        return 0.0f;
    return kCurve.UnmapInside(value, 0.11111111f);
}

void MixerTimeMapping::MapBlock(float* values, uint32_t count) const
{
    Detail::MapBlockPerElement(values, count, [this](float x) { return MixerTimeMapping::Map(x); });
}

} // namespace Halvorn::MappingTools
