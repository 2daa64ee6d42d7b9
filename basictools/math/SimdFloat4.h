#pragma once

// The one place that speaks to the processor's vector unit. Everything vectorised in basictools
// goes through Float4 / Int4 below: SSE2 on x86-64 (its baseline, so no run-time dispatch), plain
// four-lane loops elsewhere, with the same results lane by lane.

#include <cstdint>
#include <cstring>

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(HALVORN_SIMD_NO_SSE2)
#include <emmintrin.h>
#define HALVORN_SIMD_SSE2 1
#else
#define HALVORN_SIMD_SSE2 0
#endif

// Forces inlining of the vector helpers: called out of line, each call re-broadcasts its constants
// and the loop around it cannot overlap the calls, which halves the throughput.
#if defined(__GNUC__)
#define HALVORN_SIMD_INLINE inline __attribute__((always_inline))
#else
#define HALVORN_SIMD_INLINE inline
#endif

namespace Halvorn::Simd
{

#if HALVORN_SIMD_SSE2

/**
 * Four 32-bit floats processed together. Comparisons return lane masks as Float4 (all bits set
 * or clear per lane) for Select, And, Or and AndNot. A value type without state: any thread.
 */
struct Float4
{
    __m128 v;
};

/** Four 32-bit signed integers, for exponent and index arithmetic beside Float4. */
struct Int4
{
    __m128i v;
};

/** Loads four floats from any address (no alignment needed). */
inline Float4 Load(const float* p)
{
    return { _mm_loadu_ps(p) };
}
/** Stores four floats to any address (no alignment needed). */
inline void Store(float* p, Float4 a)
{
    _mm_storeu_ps(p, a.v);
}
/** The same value in all four lanes. */
inline Float4 Set1(float x)
{
    return { _mm_set1_ps(x) };
}

inline Float4 operator+(Float4 a, Float4 b)
{
    return { _mm_add_ps(a.v, b.v) };
}
inline Float4 operator-(Float4 a, Float4 b)
{
    return { _mm_sub_ps(a.v, b.v) };
}
inline Float4 operator*(Float4 a, Float4 b)
{
    return { _mm_mul_ps(a.v, b.v) };
}
inline Float4 operator/(Float4 a, Float4 b)
{
    return { _mm_div_ps(a.v, b.v) };
}

/** Lane-wise minimum; where a lane is unordered (a NaN on either side) the lane of b is returned. */
inline Float4 Min(Float4 a, Float4 b)
{
    return { _mm_min_ps(a.v, b.v) };
}
/** Lane-wise maximum; where a lane is unordered (a NaN on either side) the lane of b is returned. */
inline Float4 Max(Float4 a, Float4 b)
{
    return { _mm_max_ps(a.v, b.v) };
}

inline Float4 CmpLt(Float4 a, Float4 b)
{
    return { _mm_cmplt_ps(a.v, b.v) };
}
inline Float4 CmpLe(Float4 a, Float4 b)
{
    return { _mm_cmple_ps(a.v, b.v) };
}
inline Float4 CmpGt(Float4 a, Float4 b)
{
    return { _mm_cmpgt_ps(a.v, b.v) };
}
inline Float4 CmpEq(Float4 a, Float4 b)
{
    return { _mm_cmpeq_ps(a.v, b.v) };
}

inline Float4 And(Float4 a, Float4 b)
{
    return { _mm_and_ps(a.v, b.v) };
}
inline Float4 Or(Float4 a, Float4 b)
{
    return { _mm_or_ps(a.v, b.v) };
}
/** (not a) and b. */
inline Float4 AndNot(Float4 a, Float4 b)
{
    return { _mm_andnot_ps(a.v, b.v) };
}
/** Per lane: the lane of a where mask is set, of b where it is clear. */
inline Float4 Select(Float4 mask, Float4 a, Float4 b)
{
    return Or(And(mask, a), AndNot(mask, b));
}

/** Converts with truncation toward zero (out-of-range lanes give INT32_MIN). */
inline Int4 TruncateToInt(Float4 a)
{
    return { _mm_cvttps_epi32(a.v) };
}
inline Float4 ToFloat(Int4 a)
{
    return { _mm_cvtepi32_ps(a.v) };
}
/** Reinterprets the bits of each lane. */
inline Int4 BitsOf(Float4 a)
{
    return { _mm_castps_si128(a.v) };
}
/** Reinterprets the bits of each lane. */
inline Float4 FromBits(Int4 a)
{
    return { _mm_castsi128_ps(a.v) };
}

inline Int4 Set1Int(int32_t x)
{
    return { _mm_set1_epi32(x) };
}
inline Int4 operator+(Int4 a, Int4 b)
{
    return { _mm_add_epi32(a.v, b.v) };
}
inline Int4 operator-(Int4 a, Int4 b)
{
    return { _mm_sub_epi32(a.v, b.v) };
}
inline Int4 ShiftLeft(Int4 a, int bits)
{
    return { _mm_slli_epi32(a.v, bits) };
}
/** Logical (zero-filling) right shift. */
inline Int4 ShiftRight(Int4 a, int bits)
{
    return { _mm_srli_epi32(a.v, bits) };
}
/** Lane-wise minimum (SSE2 has none for 32-bit lanes, so it compares and blends). */
inline Int4 Min(Int4 a, Int4 b)
{
    const __m128i aGreater = _mm_cmpgt_epi32(a.v, b.v);
    return { _mm_or_si128(_mm_and_si128(aGreater, b.v), _mm_andnot_si128(aGreater, a.v)) };
}
/** Stores four integers to any address. */
inline void StoreInt(int32_t* p, Int4 a)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v);
}

#else

struct Float4
{
    float v[4];
};

struct Int4
{
    int32_t v[4];
};

namespace Detail
{
inline uint32_t Bits(float x)
{
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
inline float FromBits(uint32_t b)
{
    float x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}
template <typename Fn>
inline Float4 Lanes(Fn fn)
{
    return { { fn(0), fn(1), fn(2), fn(3) } };
}
template <typename Fn>
inline Int4 IntLanes(Fn fn)
{
    return { { fn(0), fn(1), fn(2), fn(3) } };
}
inline float Mask(bool set)
{
    return FromBits(set ? 0xFFFFFFFFu : 0u);
}
} // namespace Detail

inline Float4 Load(const float* p)
{
    return { { p[0], p[1], p[2], p[3] } };
}
inline void Store(float* p, Float4 a)
{
    std::memcpy(p, a.v, sizeof a.v);
}
inline Float4 Set1(float x)
{
    return { { x, x, x, x } };
}

inline Float4 operator+(Float4 a, Float4 b)
{
    return Detail::Lanes([&](int i) { return a.v[i] + b.v[i]; });
}
inline Float4 operator-(Float4 a, Float4 b)
{
    return Detail::Lanes([&](int i) { return a.v[i] - b.v[i]; });
}
inline Float4 operator*(Float4 a, Float4 b)
{
    return Detail::Lanes([&](int i) { return a.v[i] * b.v[i]; });
}
inline Float4 operator/(Float4 a, Float4 b)
{
    return Detail::Lanes([&](int i) { return a.v[i] / b.v[i]; });
}

inline Float4 Min(Float4 a, Float4 b)
{
    return Detail::Lanes([&](int i) { return a.v[i] < b.v[i] ? a.v[i] : b.v[i]; });
}
inline Float4 Max(Float4 a, Float4 b)
{
    return Detail::Lanes([&](int i) { return a.v[i] > b.v[i] ? a.v[i] : b.v[i]; });
}

inline Float4 CmpLt(Float4 a, Float4 b)
{
    return Detail::Lanes([&](int i) { return Detail::Mask(a.v[i] < b.v[i]); });
}
inline Float4 CmpLe(Float4 a, Float4 b)
{
    return Detail::Lanes([&](int i) { return Detail::Mask(a.v[i] <= b.v[i]); });
}
inline Float4 CmpGt(Float4 a, Float4 b)
{
    return Detail::Lanes([&](int i) { return Detail::Mask(a.v[i] > b.v[i]); });
}
inline Float4 CmpEq(Float4 a, Float4 b)
{
    return Detail::Lanes([&](int i) { return Detail::Mask(a.v[i] == b.v[i]); });
}

inline Float4 And(Float4 a, Float4 b)
{
    return Detail::Lanes([&](int i) { return Detail::FromBits(Detail::Bits(a.v[i]) & Detail::Bits(b.v[i])); });
}
inline Float4 Or(Float4 a, Float4 b)
{
    return Detail::Lanes([&](int i) { return Detail::FromBits(Detail::Bits(a.v[i]) | Detail::Bits(b.v[i])); });
}
inline Float4 AndNot(Float4 a, Float4 b)
{
    return Detail::Lanes([&](int i) { return Detail::FromBits(~Detail::Bits(a.v[i]) & Detail::Bits(b.v[i])); });
}
inline Float4 Select(Float4 mask, Float4 a, Float4 b)
{
    return Or(And(mask, a), AndNot(mask, b));
}

inline Int4 TruncateToInt(Float4 a)
{
    return Detail::IntLanes(
        [&](int i)
        {
            const float x = a.v[i];
            return (x > -2147483648.0f && x < 2147483648.0f) ? int32_t(x) : INT32_MIN;
        });
}
inline Float4 ToFloat(Int4 a)
{
    return Detail::Lanes([&](int i) { return float(a.v[i]); });
}
inline Int4 BitsOf(Float4 a)
{
    return Detail::IntLanes([&](int i) { return int32_t(Detail::Bits(a.v[i])); });
}
inline Float4 FromBits(Int4 a)
{
    return Detail::Lanes([&](int i) { return Detail::FromBits(uint32_t(a.v[i])); });
}

inline Int4 Set1Int(int32_t x)
{
    return { { x, x, x, x } };
}
inline Int4 operator+(Int4 a, Int4 b)
{
    return Detail::IntLanes([&](int i) { return int32_t(uint32_t(a.v[i]) + uint32_t(b.v[i])); });
}
inline Int4 operator-(Int4 a, Int4 b)
{
    return Detail::IntLanes([&](int i) { return int32_t(uint32_t(a.v[i]) - uint32_t(b.v[i])); });
}
inline Int4 ShiftLeft(Int4 a, int bits)
{
    return Detail::IntLanes([&](int i) { return int32_t(uint32_t(a.v[i]) << bits); });
}
inline Int4 ShiftRight(Int4 a, int bits)
{
    return Detail::IntLanes([&](int i) { return int32_t(uint32_t(a.v[i]) >> bits); });
}
inline Int4 Min(Int4 a, Int4 b)
{
    return Detail::IntLanes([&](int i) { return a.v[i] < b.v[i] ? a.v[i] : b.v[i]; });
}
inline void StoreInt(int32_t* p, Int4 a)
{
    std::memcpy(p, a.v, sizeof a.v);
}

#endif

} // namespace Halvorn::Simd
