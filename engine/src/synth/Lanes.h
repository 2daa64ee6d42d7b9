#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

/*
 * The one place the engine's SIMD lives: 32-bit lanes, one voice per lane, as GCC vector types
 * with the few operations the voice kernel needs, in three widths: eight lanes (256-bit
 * registers), four lanes (128-bit registers) and a single lane (general registers), so that a few
 * voices do not pay for lanes nobody listens to. Every helper exists for each width under the same
 * name, so the kernel is written once as a template over the vector type; the single lane is a
 * one-element vector, which the compiler turns into plain scalar code. (A voice's operators form
 * one chain of dependent table look-ups, so a lone voice goes fastest in general registers,
 * whose loads take a fraction of a gather's time.) Everything here is integer arithmetic (plus
 * exact int/double conversions), so a lane computes bit for bit what the scalar code computes for
 * one voice.
 *
 * The helpers are compiled for AVX2 only (the four-lane forms too: their gathers and per-lane
 * shifts are AVX2 instructions), and only inside functions that carry FENMAR_LANES_KERNEL;
 * callers check Lanes::Available() first and use the scalar code otherwise. FMA is deliberately
 * not enabled: a fused multiply-add would round differently from the scalar code's separate
 * multiply and add. For the same reason the few double-precision steps (the operator filter) are
 * separate IEEE multiplies and adds, which round lane by lane exactly as the scalar code's do.
 */

/**
 * Marks a function compiled for AVX2 (call it only when Lanes::Available()). BMI and BMI2 come
 * with every AVX2 processor in practice (Available() checks them all the same): the single lane
 * shifts by a count in any register in one instruction (sarx), where the classic shift takes its
 * count in cl and costs several micro-operations. Both are integer instructions: they change no
 * result.
 */
#define FENMAR_LANES_KERNEL __attribute__((target("avx2,bmi,bmi2")))
/** Marks a lane helper: inlined into the kernel that calls it. */
#define FENMAR_LANES_INLINE __attribute__((target("avx2,bmi,bmi2"), always_inline)) inline

namespace Ostrand::FenmarSynth::Lanes
{

/** Lanes of the wide vector. */
constexpr int32_t kWidth = 8;
/** Lanes of the narrow vector. */
constexpr int32_t kNarrowWidth = 4;

/** Eight signed 32-bit lanes; comparisons give masks of -1 (true) and 0 (false). */
typedef int32_t I32 __attribute__((vector_size(32)));
/** Eight unsigned 32-bit lanes (phases, which wrap). */
typedef uint32_t U32 __attribute__((vector_size(32)));
/** Eight doubles (two registers), for exact integer division. */
typedef double F64 __attribute__((vector_size(64)));
/** Eight floats (bit tricks on small integers). */
typedef float F32 __attribute__((vector_size(32)));

/** Four signed 32-bit lanes. */
typedef int32_t I32x4 __attribute__((vector_size(16)));
/** Four unsigned 32-bit lanes. */
typedef uint32_t U32x4 __attribute__((vector_size(16)));
/** Four doubles (one 256-bit register). */
typedef double F64x4 __attribute__((vector_size(32)));
/** Four floats. */
typedef float F32x4 __attribute__((vector_size(16)));

/** One signed 32-bit lane (scalar code with the vector operators' semantics: masks of -1 and 0). */
typedef int32_t I32x1 __attribute__((vector_size(4)));
/** One unsigned 32-bit lane. */
typedef uint32_t U32x1 __attribute__((vector_size(4)));

/** The types that go with a signed lane vector V: its unsigned form and lane count. */
template <class V>
struct Traits;
template <>
struct Traits<I32>
{
    using Unsigned = U32;
    static constexpr int32_t kLanes = kWidth;
};
template <>
struct Traits<I32x4>
{
    using Unsigned = U32x4;
    static constexpr int32_t kLanes = kNarrowWidth;
};
template <>
struct Traits<I32x1>
{
    using Unsigned = U32x1;
    static constexpr int32_t kLanes = 1;
};

/** Whether this CPU runs the lane kernels. Any thread. */
inline bool Available() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
           __builtin_cpu_supports("bmi2") != 0;
}

template <class V>
FENMAR_LANES_INLINE V Splat(int32_t v)
{
    return V {} + v;
}

FENMAR_LANES_INLINE I32 Splat(int32_t v)
{
    return I32 {} + v;
}

/** Lanes 0, 1, 2, ... */
template <class V>
FENMAR_LANES_INLINE V LaneIndex()
{
    if constexpr (Traits<V>::kLanes == kWidth)
        return V { 0, 1, 2, 3, 4, 5, 6, 7 };
    else if constexpr (Traits<V>::kLanes == kNarrowWidth)
        return V { 0, 1, 2, 3 };
    else
        return V { 0 };
}

/** Loads the lanes from p (any alignment). */
template <class V, class T>
FENMAR_LANES_INLINE V Load(const T* p)
{
    static_assert(sizeof(T) == 4);
    V v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

FENMAR_LANES_INLINE I32 Load(const int32_t* p)
{
    return Load<I32>(p);
}

FENMAR_LANES_INLINE I32 Load(const uint32_t* p)
{
    return Load<I32>(p);
}

/** Unsigned lanes (phases, which wrap). */
FENMAR_LANES_INLINE U32 LoadUnsigned(const uint32_t* p)
{
    return Load<U32>(p);
}

/** Stores the lanes at p (any alignment). */
template <class T, class V>
FENMAR_LANES_INLINE void Store(T* p, V v)
{
    static_assert(sizeof(T) == 4);
    std::memcpy(p, &v, sizeof(v));
}

/** a where mask (all bits of a lane set or clear) is set, else b. */
FENMAR_LANES_INLINE I32 Select(I32 mask, I32 a, I32 b)
{
    return (I32)_mm256_blendv_epi8((__m256i)b, (__m256i)a, (__m256i)mask);
}

FENMAR_LANES_INLINE I32x4 Select(I32x4 mask, I32x4 a, I32x4 b)
{
    return (I32x4)_mm_blendv_epi8((__m128i)b, (__m128i)a, (__m128i)mask);
}

FENMAR_LANES_INLINE I32x1 Select(I32x1 mask, I32x1 a, I32x1 b)
{
    return I32x1 { mask[0] != 0 ? a[0] : b[0] };
}

FENMAR_LANES_INLINE I32 Min(I32 a, I32 b)
{
    return (I32)_mm256_min_epi32((__m256i)a, (__m256i)b);
}

FENMAR_LANES_INLINE I32x4 Min(I32x4 a, I32x4 b)
{
    return (I32x4)_mm_min_epi32((__m128i)a, (__m128i)b);
}

FENMAR_LANES_INLINE I32x1 Min(I32x1 a, I32x1 b)
{
    return I32x1 { a[0] < b[0] ? a[0] : b[0] };
}

FENMAR_LANES_INLINE I32 Max(I32 a, I32 b)
{
    return (I32)_mm256_max_epi32((__m256i)a, (__m256i)b);
}

FENMAR_LANES_INLINE I32x4 Max(I32x4 a, I32x4 b)
{
    return (I32x4)_mm_max_epi32((__m128i)a, (__m128i)b);
}

FENMAR_LANES_INLINE I32x1 Max(I32x1 a, I32x1 b)
{
    return I32x1 { a[0] > b[0] ? a[0] : b[0] };
}

/** Logical right shift (phases). */
template <class V>
FENMAR_LANES_INLINE V ShiftRightLogical(V v, int32_t n)
{
    using U = typename Traits<V>::Unsigned;
    return (V)((U)v >> n);
}

/** Per-lane arithmetic right shift; counts above 31 act as 31. */
FENMAR_LANES_INLINE I32 ShiftRight(I32 v, I32 n)
{
    return (I32)_mm256_srav_epi32((__m256i)v, (__m256i)n);
}

FENMAR_LANES_INLINE I32x4 ShiftRight(I32x4 v, I32x4 n)
{
    return (I32x4)_mm_srav_epi32((__m128i)v, (__m128i)n);
}

FENMAR_LANES_INLINE I32x1 ShiftRight(I32x1 v, I32x1 n)
{
    return I32x1 { v[0] >> (static_cast<uint32_t>(n[0]) > 31u ? 31 : n[0]) };
}

/** Per-lane arithmetic right shift for counts known to be 0..31 (the single lane skips the limit). */
template <class V>
FENMAR_LANES_INLINE V ShiftRightSmall(V v, V n)
{
    if constexpr (Traits<V>::kLanes == 1)
    {
        // The promise lets the compiler shift straight by the register (a masked count would go
        // through a byte in memory on the chain of dependent look-ups).
        const int32_t count = n[0];
        if (static_cast<uint32_t>(count) > 31u)
            __builtin_unreachable();
        return I32x1 { v[0] >> count };
    }
    else
        return ShiftRight(v, n);
}

/** Per-lane left shift; counts above 31 give 0. */
FENMAR_LANES_INLINE I32 ShiftLeft(I32 v, I32 n)
{
    return (I32)_mm256_sllv_epi32((__m256i)v, (__m256i)n);
}

FENMAR_LANES_INLINE I32x4 ShiftLeft(I32x4 v, I32x4 n)
{
    return (I32x4)_mm_sllv_epi32((__m128i)v, (__m128i)n);
}

FENMAR_LANES_INLINE I32x1 ShiftLeft(I32x1 v, I32x1 n)
{
    return I32x1 { static_cast<uint32_t>(n[0]) > 31u ? 0 : static_cast<int32_t>(static_cast<uint32_t>(v[0]) << n[0]) };
}

/** x / 2^n truncated toward zero, as C division. */
template <class V>
FENMAR_LANES_INLINE V DivPow2(V x, int32_t n)
{
    return (x + ((x >> 31) & ((1 << n) - 1))) >> n;
}

/**
 * The multiplier of DivBy for a divisor d >= 1: 1/d rounded, then moved one step up, so that it is
 * never below the true 1/d and exceeds it by at most two units in the last place.
 */
inline double DivisorReciprocal(int32_t d) noexcept
{
    const double r = 1.0 / static_cast<double>(d);
    uint64_t bits;
    std::memcpy(&bits, &r, sizeof(bits));
    ++bits; // positive and finite: the next double up
    double up;
    std::memcpy(&up, &bits, sizeof(up));
    return up;
}

/**
 * x / d truncated toward zero, as C division, for a divisor d >= 1 with reciprocal =
 * DivisorReciprocal(d): a multiply instead of a division, which on the feedback paths sits on the
 * chain from one sample to the next. Exact: |x| * reciprocal is |x| / d plus less than
 * |x| / d * 2^-50 (with the multiply's rounding), which is never at or above 1 / d for a 32-bit x,
 * so it neither reaches the next integer nor (reciprocal being above 1/d, rounding monotonic) falls
 * below an exact quotient. The product's sign is x's, so the truncation is toward zero as in C.
 */
FENMAR_LANES_INLINE I32 DivBy(I32 x, int32_t, double reciprocal)
{
    return __builtin_convertvector(__builtin_convertvector(x, F64) * reciprocal, I32);
}

FENMAR_LANES_INLINE I32x4 DivBy(I32x4 x, int32_t, double reciprocal)
{
    return __builtin_convertvector(__builtin_convertvector(x, F64x4) * reciprocal, I32x4);
}

/** One lane: the integer division (no slower than the conversions there). */
FENMAR_LANES_INLINE I32x1 DivBy(I32x1 x, int32_t d, double)
{
    return I32x1 { x[0] / d };
}

/** table[index] of a 32-bit table, for indices inside it. */
FENMAR_LANES_INLINE I32 Gather32(const int32_t* table, I32 index)
{
    return (I32)_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), (__m256i)index, 4);
}

FENMAR_LANES_INLINE I32x4 Gather32(const int32_t* table, I32x4 index)
{
    return (I32x4)_mm_i32gather_epi32(reinterpret_cast<const int*>(table), (__m128i)index, 4);
}

FENMAR_LANES_INLINE I32x1 Gather32(const int32_t* table, I32x1 index)
{
    return I32x1 { table[index[0]] };
}

/** The 32-bit words at byte offsets 2 * index of a 16-bit table. */
FENMAR_LANES_INLINE I32 GatherPairs(const uint16_t* table, I32 index)
{
    return (I32)_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), (__m256i)index, 2);
}

FENMAR_LANES_INLINE I32x4 GatherPairs(const uint16_t* table, I32x4 index)
{
    return (I32x4)_mm_i32gather_epi32(reinterpret_cast<const int*>(table), (__m128i)index, 2);
}

/**
 * table[index] of a 16-bit table, for indices inside it. Reads the aligned pair of entries that
 * holds the wanted one, so it never touches memory past either end of the table.
 */
template <class V>
FENMAR_LANES_INLINE V Gather16(const uint16_t* table, V index)
{
    const V pairs = GatherPairs(table, index & ~1);
    return ShiftRight(pairs, (index & 1) << 4) & 0xFFFF;
}

/** table[index] of a 16-bit table, one lane: a plain load. */
FENMAR_LANES_INLINE I32x1 Gather16(const uint16_t* table, I32x1 index)
{
    return I32x1 { table[index[0]] };
}

/** Highest set bit of each lane (0 for 0 and 1); lanes must be 0 .. 2^24. */
FENMAR_LANES_INLINE I32 HighestBit(I32 v)
{
    const F32 f = __builtin_convertvector(v, F32);
    I32 bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return Max((bits >> 23) - 127, Splat(0));
}

FENMAR_LANES_INLINE I32x4 HighestBit(I32x4 v)
{
    const F32x4 f = __builtin_convertvector(v, F32x4);
    I32x4 bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return Max((bits >> 23) - 127, Splat<I32x4>(0));
}

FENMAR_LANES_INLINE I32x1 HighestBit(I32x1 v)
{
    return I32x1 { v[0] > 1 ? 31 - __builtin_clz(static_cast<uint32_t>(v[0])) : 0 };
}

/** The sums of the lanes of a and of b, as one reduction. */
FENMAR_LANES_INLINE void SumPair(I32x1 a, I32x1 b, int32_t& sumA, int32_t& sumB)
{
    sumA = a[0];
    sumB = b[0];
}

FENMAR_LANES_INLINE void SumPair(I32x4 a, I32x4 b, int32_t& sumA, int32_t& sumB)
{
    // [a0+a1, a2+a3, b0+b1, b2+b3], then the two halves of each added.
    const __m128i pairs = _mm_hadd_epi32((__m128i)a, (__m128i)b);
    const __m128i sums = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 0xB1));
    sumA = _mm_cvtsi128_si32(sums);
    sumB = _mm_extract_epi32(sums, 2);
}

FENMAR_LANES_INLINE void SumPair(I32 a, I32 b, int32_t& sumA, int32_t& sumB)
{
    const __m128i lowA = _mm256_castsi256_si128((__m256i)a);
    const __m128i lowB = _mm256_castsi256_si128((__m256i)b);
    SumPair((I32x4)_mm_add_epi32(lowA, _mm256_extracti128_si256((__m256i)a, 1)),
            (I32x4)_mm_add_epi32(lowB, _mm256_extracti128_si256((__m256i)b, 1)), sumA, sumB);
}

/** Bit i set where lane i of a mask is set. */
FENMAR_LANES_INLINE uint32_t MaskBits(I32 mask)
{
    return static_cast<uint32_t>(_mm256_movemask_ps((__m256)mask));
}

FENMAR_LANES_INLINE uint32_t MaskBits(I32x4 mask)
{
    return static_cast<uint32_t>(_mm_movemask_ps((__m128)mask));
}

FENMAR_LANES_INLINE uint32_t MaskBits(I32x1 mask)
{
    return static_cast<uint32_t>(mask[0]) >> 31;
}

/** A mask with lane i set where bit i of bits is set. */
template <class V>
FENMAR_LANES_INLINE V MaskFromBits(uint32_t bits)
{
    const V laneBit = Splat<V>(1) << LaneIndex<V>();
    return (Splat<V>(static_cast<int32_t>(bits)) & laneBit) != 0;
}

} // namespace Ostrand::FenmarSynth::Lanes
