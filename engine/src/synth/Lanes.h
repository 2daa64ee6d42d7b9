#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

/*
 * The one place the engine's SIMD lives: eight 32-bit lanes, one voice per lane, as GCC vector
 * types with the few operations the voice kernel needs. Everything here is integer arithmetic
 * (plus exact int/double conversions), so a lane computes bit for bit what the scalar code
 * computes for one voice.
 *
 * The helpers are compiled for AVX2 only, and only inside functions that carry
 * FENMAR_LANES_KERNEL; callers check Lanes::Available() first and use the scalar code otherwise.
 * FMA is deliberately not enabled: a fused multiply-add would round differently from the scalar
 * code's separate multiply and add. For the same reason the few double-precision steps (the
 * operator filter) are separate IEEE multiplies and adds, which round lane by lane exactly as
 * the scalar code's do.
 */

/** Marks a function compiled for AVX2 (call it only when Lanes::Available()). */
#define FENMAR_LANES_KERNEL __attribute__((target("avx2")))
/** Marks a lane helper: inlined into the kernel that calls it. */
#define FENMAR_LANES_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace Ostrand::FenmarSynth::Lanes
{

/** Lanes per vector. */
constexpr int32_t kWidth = 8;

/** Eight signed 32-bit lanes; comparisons give masks of -1 (true) and 0 (false). */
typedef int32_t I32 __attribute__((vector_size(32)));
/** Eight unsigned 32-bit lanes (phases). */
typedef uint32_t U32 __attribute__((vector_size(32)));
/** Eight doubles (two registers), for exact integer division. */
typedef double F64 __attribute__((vector_size(64)));
/** Eight floats (bit tricks on small integers). */
typedef float F32 __attribute__((vector_size(32)));

/** Whether this CPU runs the lane kernels. Any thread. */
inline bool Available() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

FENMAR_LANES_INLINE I32 Splat(int32_t v)
{
    return I32 {} + v;
}

FENMAR_LANES_INLINE I32 Load(const int32_t* p)
{
    I32 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

FENMAR_LANES_INLINE I32 Load(const uint32_t* p)
{
    I32 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

/** Unsigned lanes (phases, which wrap). */
FENMAR_LANES_INLINE U32 LoadUnsigned(const uint32_t* p)
{
    U32 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

FENMAR_LANES_INLINE void Store(uint32_t* p, U32 v)
{
    std::memcpy(p, &v, sizeof(v));
}

FENMAR_LANES_INLINE void Store(int32_t* p, I32 v)
{
    std::memcpy(p, &v, sizeof(v));
}

/** a where mask (all bits of a lane set or clear) is set, else b. */
FENMAR_LANES_INLINE I32 Select(I32 mask, I32 a, I32 b)
{
    return (I32)_mm256_blendv_epi8((__m256i)b, (__m256i)a, (__m256i)mask);
}

FENMAR_LANES_INLINE I32 Min(I32 a, I32 b)
{
    return (I32)_mm256_min_epi32((__m256i)a, (__m256i)b);
}

FENMAR_LANES_INLINE I32 Max(I32 a, I32 b)
{
    return (I32)_mm256_max_epi32((__m256i)a, (__m256i)b);
}

/** Logical right shift (phases). */
FENMAR_LANES_INLINE I32 ShiftRightLogical(I32 v, int32_t n)
{
    return (I32)((U32)v >> n);
}

/** Per-lane arithmetic right shift; counts above 31 act as 31. */
FENMAR_LANES_INLINE I32 ShiftRight(I32 v, I32 n)
{
    return (I32)_mm256_srav_epi32((__m256i)v, (__m256i)n);
}

/** Per-lane left shift; counts above 31 give 0. */
FENMAR_LANES_INLINE I32 ShiftLeft(I32 v, I32 n)
{
    return (I32)_mm256_sllv_epi32((__m256i)v, (__m256i)n);
}

/** x / 2^n truncated toward zero, as C division. */
FENMAR_LANES_INLINE I32 DivPow2(I32 x, int32_t n)
{
    return (x + ((x >> 31) & ((1 << n) - 1))) >> n;
}

/**
 * x / d truncated toward zero, as C division, for a divisor d >= 1. Through double: the quotient
 * of two 32-bit integers is never close enough to the next integer for the rounding of the
 * division to cross it, so truncating the double quotient is exact.
 */
FENMAR_LANES_INLINE I32 Div(I32 x, int32_t d)
{
    const F64 q = __builtin_convertvector(x, F64) / static_cast<double>(d);
    return __builtin_convertvector(q, I32);
}

/** table[index] of a 32-bit table, for indices inside it. */
FENMAR_LANES_INLINE I32 Gather32(const int32_t* table, I32 index)
{
    return (I32)_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), (__m256i)index, 4);
}

/**
 * table[index] of a 16-bit table, for indices inside it. Reads the aligned pair of entries that
 * holds the wanted one, so it never touches memory past either end of the table.
 */
FENMAR_LANES_INLINE I32 Gather16(const uint16_t* table, I32 index)
{
    const I32 pairs = (I32)_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), (__m256i)(index & ~1), 2);
    return ShiftRight(pairs, (index & 1) << 4) & 0xFFFF;
}

/** Highest set bit of each lane (0 for 0 and 1); lanes must be 0 .. 2^24. */
FENMAR_LANES_INLINE I32 HighestBit(I32 v)
{
    const F32 f = __builtin_convertvector(v, F32);
    I32 bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return Max((bits >> 23) - 127, Splat(0));
}

/** Sum of the eight lanes. */
FENMAR_LANES_INLINE int32_t Sum(I32 v)
{
    const __m128i half = _mm_add_epi32(_mm256_castsi256_si128((__m256i)v), _mm256_extracti128_si256((__m256i)v, 1));
    const __m128i quarter = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0x4E));
    return _mm_cvtsi128_si32(_mm_add_epi32(quarter, _mm_shuffle_epi32(quarter, 0xB1)));
}

} // namespace Ostrand::FenmarSynth::Lanes
