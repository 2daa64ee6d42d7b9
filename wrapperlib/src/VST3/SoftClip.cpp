// Compiled with -ffp-contract=off: the scalar and the four-wide path must round identically.
#include "SoftClip.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Halvorn::WrapperLib
{

namespace
{
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

constexpr size_t kScanGroup = 16;

Float4 Splat(float value)
{
    return Float4 { value, value, value, value };
}

Float4 Load(const float* samples)
{
    Float4 x;
    std::memcpy(&x, samples, sizeof x);
    return x;
}

Float4 Magnitude(Float4 x)
{
    const Int4 absMask = { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
    return reinterpret_cast<Float4>(reinterpret_cast<Int4>(x) & absMask);
}

// True when one of the kScanGroup samples is above the knee; NaN is not (it passes unchanged).
bool AnyAboveKnee(const float* samples)
{
    const Float4 knee = Splat(SoftClip::kKnee);
    const Int4 above = (Magnitude(Load(samples)) > knee) | (Magnitude(Load(samples + 4)) > knee) |
                       (Magnitude(Load(samples + 8)) > knee) | (Magnitude(Load(samples + 12)) > knee);
#if defined(__SSE2__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(above)) != 0;
#else
    return (above[0] | above[1] | above[2] | above[3]) != 0;
#endif
}

// Four samples in place, each as SoftClip::Sample gives it.
void ClipFour(float* samples)
{
    const Float4 x = Load(samples);
    const Float4 magnitude = Magnitude(x);
    const Int4 passes = !(magnitude > Splat(SoftClip::kKnee));
    // Fast exit for the common case of four samples that are all in range.
    if ((passes[0] & passes[1] & passes[2] & passes[3]) != 0)
        return;
    const Float4 sign = x >= Splat(0.0f) ? Splat(1.0f) : Splat(-1.0f);
    const Float4 bent = (x * Splat(SoftClip::kA) * sign + Splat(SoftClip::kB)) * x + sign * Splat(SoftClip::kC);
    const Float4 limited = magnitude >= Splat(SoftClip::kUpper) ? sign * Splat(SoftClip::kCeiling) : bent;
    const Float4 result = passes ? x : limited;
    std::memcpy(samples, &result, sizeof result);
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
    // Blocks are nearly always well below the knee: sixteen samples are tested with one branch
    // and left untouched (the clip is the identity there), and only a group with a louder sample
    // is bent four at a time.
    for (; i + kScanGroup <= count; i += kScanGroup)
    {
        if (AnyAboveKnee(samples + i))
        {
            for (size_t j = 0; j < kScanGroup; j += 4)
                ClipFour(samples + i + j);
        }
    }
    for (; i + 4 <= count; i += 4)
        ClipFour(samples + i);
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
