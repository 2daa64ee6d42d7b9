// Compiled with -ffp-contract=off: the scalar and the four-wide path must round identically.
#include "SoftClip.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Halvorn::WrapperLib
{

namespace
{
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

Float4 Splat(float value)
{
    return Float4 { value, value, value, value };
}
} // namespace

float SoftClip::Sample(float x) noexcept
{
    const float magnitude = std::fabs(x);
    // Written as "not above" so that NaN passes unchanged.
    if (!(magnitude > kKnee))
        return x;
    const float sign = x >= 0.0f ? 1.0f : -1.0f;
    if (magnitude >= kUpper)
        return sign * kCeiling;
    return (x * kA * sign + kB) * x + sign * kC;
}

void SoftClip::Buffer(float* samples, size_t count) noexcept
{
    if (samples == nullptr)
        return;
    size_t i = 0;
    const Int4 absMask = { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
    for (; i + 4 <= count; i += 4)
    {
        Float4 x;
        std::memcpy(&x, samples + i, sizeof x);
        const Float4 magnitude = reinterpret_cast<Float4>(reinterpret_cast<Int4>(x) & absMask);
        const Int4 passes = !(magnitude > Splat(kKnee));
        // Fast exit for the common case of a block that is entirely in range.
        if ((passes[0] & passes[1] & passes[2] & passes[3]) != 0)
            continue;
        const Float4 sign = x >= Splat(0.0f) ? Splat(1.0f) : Splat(-1.0f);
        const Float4 bent = (x * Splat(kA) * sign + Splat(kB)) * x + sign * Splat(kC);
        const Float4 limited = magnitude >= Splat(kUpper) ? sign * Splat(kCeiling) : bent;
        const Float4 result = passes ? x : limited;
        std::memcpy(samples + i, &result, sizeof result);
    }
    for (; i < count; ++i)
        samples[i] = Sample(samples[i]);
}

void SoftClip::BufferScalar(float* samples, size_t count) noexcept
{
    if (samples == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
        samples[i] = Sample(samples[i]);
}

} // namespace Halvorn::WrapperLib
