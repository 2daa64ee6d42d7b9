#include "math/mapping/ExponentialPotardMapping.h"

#include "math/VectorMath.h"
#include "math/mapping/VectorMapBlock.h"

#include <cmath>

namespace Halvorn::MappingTools
{

ExponentialPotardMapping::ExponentialPotardMapping(float order) : mOrder(order), mScale(1.0f / (std::exp(order) - 1.0f))
{
}

float ExponentialPotardMapping::Map(float position) const
{
    return (std::exp(mOrder * position) - 1.0f) * mScale;
}

float ExponentialPotardMapping::Unmap(float value) const
{
    return std::log(value / mScale + 1.0f) / mOrder;
}

void ExponentialPotardMapping::MapBlock(float* values, uint32_t count) const
{
    using namespace Simd;
    const Float4 order = Set1(mOrder);
    const Float4 scale = Set1(mScale);
    const Float4 one = Set1(1.0f);
    Detail::MapBlockVectorised(
        values, count, [&](Float4 x) { return (Exp(order * x) - one) * scale; },
        [this](float x) { return ExponentialPotardMapping::Map(x); });
}

float BipolarExpPotardMapping::Map(float position) const
{
    if (position > 0.5f)
        return 0.5f + 0.5f * mScale * (std::exp(mOrder * (2.0f * position - 1.0f)) - 1.0f);
    return 0.5f + 0.5f * mScale * (1.0f - std::exp(mOrder * (1.0f - 2.0f * position)));
}

float BipolarExpPotardMapping::Unmap(float value) const
{
    if (value > 0.5f)
        return 0.5f + std::log((2.0f * value - 1.0f) / mScale + 1.0f) * 0.5f / mOrder;
    return 0.5f - std::log((1.0f - 2.0f * value) / mScale + 1.0f) * 0.5f / mOrder;
}

void BipolarExpPotardMapping::MapBlock(float* values, uint32_t count) const
{
    using namespace Simd;
    const Float4 order = Set1(mOrder);
    const Float4 halfScale = Set1(0.5f * mScale);
    const Float4 half = Set1(0.5f);
    const Float4 one = Set1(1.0f);
    const Float4 two = Set1(2.0f);
    Detail::MapBlockVectorised(
        values, count,
        [&](Float4 x)
        {
            // One exponential per lane; both halves use e^(k |2x - 1|).
            const Float4 above = CmpGt(x, half);
            const Float4 e = Exp(order * Select(above, two * x - one, one - two * x));
            return Select(above, half + halfScale * (e - one), half + halfScale * (one - e));
        },
        [this](float x) { return BipolarExpPotardMapping::Map(x); });
}

} // namespace Halvorn::MappingTools
