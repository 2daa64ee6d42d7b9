#include "math/mapping/PolynomialPotardMapping.h"

#include "math/VectorMath.h"
#include "math/mapping/VectorMapBlock.h"

#include <cmath>

namespace Halvorn::MappingTools
{

float PolynomialPotardMapping::Map(float position) const
{
    return std::pow(position, mPower);
}

float PolynomialPotardMapping::Unmap(float value) const
{
    return std::pow(value, 1.0f / mPower);
}

void PolynomialPotardMapping::MapBlock(float* values, uint32_t count) const
{
    const float power = mPower;
    Detail::MapBlockVectorised(
        values, count, [power](Simd::Float4 x) { return Simd::Pow(x, power); },
        [this](float x) { return PolynomialPotardMapping::Map(x); });
}

float InvPolynomialPotardMapping::Map(float position) const
{
    return 1.0f - std::pow(1.0f - position, mPower);
}

float InvPolynomialPotardMapping::Unmap(float value) const
{
    return 1.0f - std::pow(1.0f - value, 1.0f / mPower);
}

void InvPolynomialPotardMapping::MapBlock(float* values, uint32_t count) const
{
    using namespace Simd;
    const float power = mPower;
    const Float4 one = Set1(1.0f);
    Detail::MapBlockVectorised(
        values, count, [&](Float4 x) { return one - Pow(one - x, power); },
        [this](float x) { return InvPolynomialPotardMapping::Map(x); });
}

namespace
{
float BipolarPower(float x, float power)
{
    const float t = 2.0f * x - 1.0f;
    return 0.5f + 0.5f * std::copysign(std::pow(std::fabs(t), power), t);
}
} // namespace

float BipolarPolynomialPotardMapping::Map(float position) const
{
    return BipolarPower(position, mPower);
}

float BipolarPolynomialPotardMapping::Unmap(float value) const
{
    return BipolarPower(value, 1.0f / mPower);
}

void BipolarPolynomialPotardMapping::MapBlock(float* values, uint32_t count) const
{
    Detail::MapBlockPerElement(values, count, [this](float x) { return BipolarPolynomialPotardMapping::Map(x); });
}

float BipolarVariableCenterInvPowPotardMapping::Map(float position) const
{
    const float c = mCenter;
    if (position > c)
        return c + (1.0f - c) * (1.0f - std::pow((1.0f - position) / (1.0f - c), mPower));
    return c * std::pow(position / c, mPower);
}

float BipolarVariableCenterInvPowPotardMapping::Unmap(float value) const
{
    const float c = mCenter;
    const float power = 1.0f / mPower;
    if (value > c)
        return c + (1.0f - c) * (1.0f - std::pow((1.0f - value) / (1.0f - c), power));
    return c * std::pow(value / c, power);
}

void BipolarVariableCenterInvPowPotardMapping::MapBlock(float* values, uint32_t count) const
{
    using namespace Simd;
    const float power = mPower;
    const Float4 one = Set1(1.0f);
    const Float4 c = Set1(mCenter);
    const Float4 upperSpan = one - c;
    Detail::MapBlockVectorised(
        values, count,
        [&](Float4 x)
        {
            // One power per lane: the branch is chosen before it, the result after it.
            const Float4 above = CmpGt(x, c);
            const Float4 base = Select(above, (one - x) / upperSpan, x / c);
            const Float4 curve = Pow(base, power);
            return Select(above, c + upperSpan * (one - curve), c * curve);
        },
        [this](float x) { return BipolarVariableCenterInvPowPotardMapping::Map(x); });
}

} // namespace Halvorn::MappingTools
