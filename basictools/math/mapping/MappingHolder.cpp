#include "math/mapping/MappingHolder.h"

#include "math/mapping/PotardMappingUtils.h"

#include <type_traits>
#include <utility>

namespace Halvorn::MappingTools
{

namespace
{
/** Clamp to 0..1 that turns NaN into 0 (std::clamp would pass it through to the curves). */
float ClampUnit(float x)
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}
} // namespace

MappingHolder::MappingHolder()
{
    UpdateCurrent();
}

MappingHolder::MappingHolder(int32_t kind, int32_t steps, float min, float max, float p1, float p2)
    : mMin(min), mMax(max), mSteps(steps), mFineSteps(steps)
{
    PotardMappingUtils::EmplaceMapping(mMapping, kind, p1, p2);
    UpdateCurrent();
    if (kind == kMappingNormalized)
    {
        mMin = 0.0f;
        mMax = 1.0f;
    }
}

MappingHolder::MappingHolder(const MappingUnion& mapping, int32_t steps, float min, float max)
    : mMapping(mapping), mMin(min), mMax(max), mSteps(steps), mFineSteps(steps)
{
    UpdateCurrent();
}

MappingHolder::MappingHolder(const IPotardMappingCustom& custom, int32_t steps, float min, float max)
    : mMapping(&custom), mMin(min), mMax(max), mSteps(steps), mFineSteps(steps)
{
    UpdateCurrent();
}

MappingHolder::MappingHolder(const MappingHolder& other)
    : mMapping(other.mMapping), mMin(other.mMin), mMax(other.mMax), mSteps(other.mSteps), mFineSteps(other.mFineSteps),
      mReverse(other.mReverse)
{
    UpdateCurrent();
}

MappingHolder::MappingHolder(MappingHolder&& other) noexcept : MappingHolder(std::as_const(other))
{
    other.mMapping.emplace<LinearPotardMapping>();
    other.UpdateCurrent();
}

MappingHolder& MappingHolder::operator=(const MappingHolder& other)
{
    if (this == &other)
        return *this;
    AssignMapping(other);
    mMin = other.mMin;
    mMax = other.mMax;
    mSteps = other.mSteps;
    mFineSteps = other.mFineSteps;
    mReverse = other.mReverse;
    return *this;
}

MappingHolder& MappingHolder::operator=(MappingHolder&& other) noexcept
{
    if (this == &other)
        return *this;
    *this = std::as_const(other);
    other.mMapping.emplace<LinearPotardMapping>();
    other.UpdateCurrent();
    return *this;
}

void MappingHolder::AssignMapping(const MappingHolder& source)
{
    if (this != &source)
        mMapping = source.mMapping;
    UpdateCurrent();
}

void MappingHolder::UpdateCurrent()
{
    // A null custom pointer can only come from a hand-built union; hold linear rather than crash later.
    if (const auto* custom = std::get_if<const IPotardMappingCustom*>(&mMapping);
        custom != nullptr && *custom == nullptr)
        mMapping.emplace<LinearPotardMapping>();
    mCurrent = std::visit(
        [](const auto& held) -> const IPotardMapping*
        {
            if constexpr (std::is_pointer_v<std::decay_t<decltype(held)>>)
                return held;
            else
                return &held;
        },
        mMapping);
    mAbsolute = mCurrent->IsAbsolute();
}

const IPotardMappingCustom* MappingHolder::GetCustomMapping() const
{
    const auto* custom = std::get_if<const IPotardMappingCustom*>(&mMapping);
    return custom != nullptr ? *custom : nullptr;
}

float MappingHolder::ToDisplayValue(float position) const
{
    const float p = ClampUnit(mReverse ? 1.0f - position : position);
    const float y = mCurrent->Map(p);
    return mAbsolute ? y : mMin + y * (mMax - mMin);
}

float MappingHolder::ToNormalizedValue(float display) const
{
    float y = display;
    if (!mAbsolute)
    {
        if (mMax == mMin)
        {
            y = 0.0f;
        }
        else
        {
            const float low = mMin < mMax ? mMin : mMax;
            const float high = mMin < mMax ? mMax : mMin;
            const float clamped = display < low ? low : (display > high ? high : display);
            y = (clamped - mMin) / (mMax - mMin);
        }
    }
    float x = mCurrent->Unmap(y);
    if (mReverse)
        x = 1.0f - x;
    return ClampUnit(x);
}

} // namespace Halvorn::MappingTools
