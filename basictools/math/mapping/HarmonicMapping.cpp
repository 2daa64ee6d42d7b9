#include "math/mapping/HarmonicMapping.h"

#include "math/mapping/VectorMapBlock.h"

namespace Halvorn::MappingTools
{

float HarmonicMapping::Map(float position) const
{
    const float n = mLargestRatio;
    if (position < 0.5f)
        return 1.0f / (2.0f * position * (1.0f - n) + n);
    if (position == 0.5f)
        return 1.0f;
    return (n - 1.0f) * (2.0f * position - 1.0f) + 1.0f;
}

float HarmonicMapping::Unmap(float value) const
{
    const float n = mLargestRatio;
    if (value < 1.0f)
        return (1.0f / value - n) / (2.0f - 2.0f * n);
    if (value == 1.0f)
        return 0.5f;
    return (value - 1.0f) / (2.0f * n - 2.0f) + 0.5f;
}

void HarmonicMapping::MapBlock(float* values, uint32_t count) const
{
    using namespace Simd;
    const Float4 n = Set1(mLargestRatio);
    const Float4 half = Set1(0.5f);
    const Float4 one = Set1(1.0f);
    const Float4 two = Set1(2.0f);
    Detail::MapBlockVectorised(
        values, count,
        [&](Float4 x)
        {
            const Float4 below = one / (two * x * (one - n) + n);
            const Float4 above = (n - one) * (two * x - one) + one;
            return Select(CmpLt(x, half), below, Select(CmpEq(x, half), one, above));
        },
        [this](float x) { return HarmonicMapping::Map(x); });
}

} // namespace Halvorn::MappingTools
