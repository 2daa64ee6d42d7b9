#include "resampler/ResamplerKernels.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

// No fused multiply-add anywhere in this unit: the wide kernels enable AVX2 only, so that every
// product and sum rounds as in its portable twin.

namespace Ostrand::FenmarSynth::ResamplerKernels
{

namespace
{
/** The processor's filter length, for which the frame loops are specialised. */
constexpr int kEngineTaps = 64;

// Compiler vector types (GCC and Clang): SSE2 on x86-64, NEON on ARM, plain code elsewhere.
using Float4 = float __attribute__((vector_size(16)));
using Double2 = double __attribute__((vector_size(16)));

Float4 Load4(const float* p) noexcept
{
    Float4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// Widens the low and the high pair of four float products and adds them to two double sums.
inline void Accumulate(Float4 products, Double2& low, Double2& high) noexcept
{
    const Float4 upper = __builtin_shufflevector(products, products, 2, 3, 2, 3);
    low += __builtin_convertvector(__builtin_shufflevector(products, products, 0, 1), Double2);
    high += __builtin_convertvector(__builtin_shufflevector(upper, upper, 0, 1), Double2);
}

/** The taps after the last whole group of four, one at a time, in the order both kernels share. */
inline void TailProducts(const float* x, const float* row0, const float* row1, int k, int taps,
                         double tail[4]) noexcept
{
    for (; k < taps; ++k)
    {
        tail[0] += double(x[2 * k] * row0[k]);
        tail[1] += double(x[2 * k] * row1[k]);
        tail[2] += double(x[2 * k + 1] * row0[k]);
        tail[3] += double(x[2 * k + 1] * row1[k]);
    }
}

/** The taps after the last whole group of four over planar input, in the order of TailProducts. */
inline void PlanarTail(const float* left, const float* right, const float* row0, const float* row1, int k, int taps,
                       double tail[4]) noexcept
{
    for (; k < taps; ++k)
    {
        tail[0] += double(left[k] * row0[k]);
        tail[1] += double(left[k] * row1[k]);
        tail[2] += double(right[k] * row0[k]);
        tail[3] += double(right[k] * row1[k]);
    }
}

/** The taps after the last whole group of four for the fast kernels, added to the closed sums. */
inline void FastTail(const float* left, const float* right, const float* row, const float* delta, int k, int taps,
                     float t, float sums[2]) noexcept
{
    for (; k < taps; ++k)
    {
        const float c = row[k] + delta[k] * t;
        sums[0] += left[k] * c;
        sums[1] += right[k] * c;
    }
}
} // namespace

// Both channels of interleaved stereo against two adjacent rows in one pass over the input:
// out = { left·row0, left·row1, right·row0, right·row1 }. Four taps at a time: float products,
// widened and summed in double.
void DotStereoTwoRows(const float* x, const float* row0, const float* row1, int taps, double out[4]) noexcept
{
    Double2 l0a = {}, l0b = {}, l1a = {}, l1b = {}, r0a = {}, r0b = {}, r1a = {}, r1b = {};
    int k = 0;
    for (; k + 4 <= taps; k += 4)
    {
        const Float4 first = Load4(x + 2 * k);      // L R L R of taps k, k + 1
        const Float4 second = Load4(x + 2 * k + 4); // ... of taps k + 2, k + 3
        const Float4 c0 = Load4(row0 + k);
        const Float4 c1 = Load4(row1 + k);
        const Float4 left = __builtin_shufflevector(first, second, 0, 2, 4, 6);
        const Float4 right = __builtin_shufflevector(first, second, 1, 3, 5, 7);
        Accumulate(left * c0, l0a, l0b);
        Accumulate(left * c1, l1a, l1b);
        Accumulate(right * c0, r0a, r0b);
        Accumulate(right * c1, r1a, r1b);
    }
    double tail[4] = { 0.0, 0.0, 0.0, 0.0 };
    TailProducts(x, row0, row1, k, taps, tail);
    const Double2 l0 = l0a + l0b, l1 = l1a + l1b, r0 = r0a + r0b, r1 = r1a + r1b;
    out[0] = (l0[0] + l0[1]) + tail[0];
    out[1] = (l1[0] + l1[1]) + tail[1];
    out[2] = (r0[0] + r0[1]) + tail[2];
    out[3] = (r1[0] + r1[1]) + tail[3];
}

// DotStereoTwoRows with AVX2 (call it only when Avx2Available()), eight taps at a time. Each of the four double lanes
// of a sum adds the same products in the same order as one lane of the pairs above (lanes 0-1 as the "a" pair, 2-3 as
// the "b" pair), and the sums are closed in the same order, so the result is the same bit for bit.
__attribute__((target("avx2"))) void DotStereoTwoRowsAvx2(const float* x, const float* row0, const float* row1,
                                                          int taps, double out[4]) noexcept
{
    __m256d l0 = _mm256_setzero_pd(), l1 = _mm256_setzero_pd(), r0 = _mm256_setzero_pd(), r1 = _mm256_setzero_pd();
    const auto accumulate = [](__m256 products, __m256d & sum) __attribute__((target("avx2"), always_inline))
    {
        sum = _mm256_add_pd(sum, _mm256_cvtps_pd(_mm256_castps256_ps128(products)));
        sum = _mm256_add_pd(sum, _mm256_cvtps_pd(_mm256_extractf128_ps(products, 1)));
    };
    int k = 0;
    for (; k + 8 <= taps; k += 8)
    {
        const __m256 first = _mm256_loadu_ps(x + 2 * k);      // L R of taps k .. k + 3
        const __m256 second = _mm256_loadu_ps(x + 2 * k + 8); // ... of taps k + 4 .. k + 7
        // Per 128-bit half: L of k, k+1, k+4, k+5 | L of k+2, k+3, k+6, k+7; then back in tap order.
        const __m256 leftMixed = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 rightMixed = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
        const __m256 left =
            _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(leftMixed), _MM_SHUFFLE(3, 1, 2, 0)));
        const __m256 right =
            _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(rightMixed), _MM_SHUFFLE(3, 1, 2, 0)));
        const __m256 c0 = _mm256_loadu_ps(row0 + k);
        const __m256 c1 = _mm256_loadu_ps(row1 + k);
        // Taps k .. k + 3 go in before k + 4 .. k + 7, as two steps of the four-tap loop.
        accumulate(_mm256_mul_ps(left, c0), l0);
        accumulate(_mm256_mul_ps(left, c1), l1);
        accumulate(_mm256_mul_ps(right, c0), r0);
        accumulate(_mm256_mul_ps(right, c1), r1);
    }
    for (; k + 4 <= taps; k += 4)
    {
        const __m128 first = _mm_loadu_ps(x + 2 * k);
        const __m128 second = _mm_loadu_ps(x + 2 * k + 4);
        const __m128 left = _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 right = _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 c0 = _mm_loadu_ps(row0 + k);
        const __m128 c1 = _mm_loadu_ps(row1 + k);
        l0 = _mm256_add_pd(l0, _mm256_cvtps_pd(_mm_mul_ps(left, c0)));
        l1 = _mm256_add_pd(l1, _mm256_cvtps_pd(_mm_mul_ps(left, c1)));
        r0 = _mm256_add_pd(r0, _mm256_cvtps_pd(_mm_mul_ps(right, c0)));
        r1 = _mm256_add_pd(r1, _mm256_cvtps_pd(_mm_mul_ps(right, c1)));
    }
    double tail[4] = { 0.0, 0.0, 0.0, 0.0 };
    TailProducts(x, row0, row1, k, taps, tail);
    // (a + b) per pair, then the pair's two lanes: lanes (0 + 2) + (1 + 3).
    const auto close = [](__m256d sum, double rest) __attribute__((target("avx2"), always_inline))
    {
        alignas(32) double lanes[4];
        _mm256_store_pd(lanes, sum);
        return ((lanes[0] + lanes[2]) + (lanes[1] + lanes[3])) + rest;
    };
    out[0] = close(l0, tail[0]);
    out[1] = close(l1, tail[1]);
    out[2] = close(r0, tail[2]);
    out[3] = close(r1, tail[3]);
}

namespace
{
// The planar kernels' bodies, inlined into the exported functions and into the loops over a
// block's frames.

// DotStereoTwoRows with the channels already apart: the same products into the same sums.
inline __attribute__((always_inline)) void PlanarSums(const float* left, const float* right, const float* row0,
                                                      const float* row1, int taps, double out[4]) noexcept
{
    Double2 l0a = {}, l0b = {}, l1a = {}, l1b = {}, r0a = {}, r0b = {}, r1a = {}, r1b = {};
    int k = 0;
    for (; k + 4 <= taps; k += 4)
    {
        const Float4 l = Load4(left + k);
        const Float4 r = Load4(right + k);
        const Float4 c0 = Load4(row0 + k);
        const Float4 c1 = Load4(row1 + k);
        Accumulate(l * c0, l0a, l0b);
        Accumulate(l * c1, l1a, l1b);
        Accumulate(r * c0, r0a, r0b);
        Accumulate(r * c1, r1a, r1b);
    }
    double tail[4] = { 0.0, 0.0, 0.0, 0.0 };
    PlanarTail(left, right, row0, row1, k, taps, tail);
    const Double2 l0 = l0a + l0b, l1 = l1a + l1b, r0 = r0a + r0b, r1 = r1a + r1b;
    out[0] = (l0[0] + l0[1]) + tail[0];
    out[1] = (l1[0] + l1[1]) + tail[1];
    out[2] = (r0[0] + r0[1]) + tail[2];
    out[3] = (r1[0] + r1[1]) + tail[3];
}

// DotStereoTwoRowsAvx2 with the channels already apart: eight taps at a time, each sum's four lanes
// taking the taps k + j and k + 4 + j (j = lane) in that order, closed as (0 + 2) + (1 + 3).
inline __attribute__((target("avx2"), always_inline)) void PlanarSumsAvx2(const float* left, const float* right,
                                                                          const float* row0, const float* row1,
                                                                          int taps, double out[4]) noexcept
{
    __m256d l0 = _mm256_setzero_pd(), l1 = _mm256_setzero_pd(), r0 = _mm256_setzero_pd(), r1 = _mm256_setzero_pd();
    const auto accumulate = [](__m256 products, __m256d & sum) __attribute__((target("avx2"), always_inline))
    {
        sum = _mm256_add_pd(sum, _mm256_cvtps_pd(_mm256_castps256_ps128(products)));
        sum = _mm256_add_pd(sum, _mm256_cvtps_pd(_mm256_extractf128_ps(products, 1)));
    };
    int k = 0;
    for (; k + 8 <= taps; k += 8)
    {
        const __m256 l = _mm256_loadu_ps(left + k);
        const __m256 r = _mm256_loadu_ps(right + k);
        const __m256 c0 = _mm256_loadu_ps(row0 + k);
        const __m256 c1 = _mm256_loadu_ps(row1 + k);
        accumulate(_mm256_mul_ps(l, c0), l0);
        accumulate(_mm256_mul_ps(l, c1), l1);
        accumulate(_mm256_mul_ps(r, c0), r0);
        accumulate(_mm256_mul_ps(r, c1), r1);
    }
    for (; k + 4 <= taps; k += 4)
    {
        const __m128 l = _mm_loadu_ps(left + k);
        const __m128 r = _mm_loadu_ps(right + k);
        const __m128 c0 = _mm_loadu_ps(row0 + k);
        const __m128 c1 = _mm_loadu_ps(row1 + k);
        l0 = _mm256_add_pd(l0, _mm256_cvtps_pd(_mm_mul_ps(l, c0)));
        l1 = _mm256_add_pd(l1, _mm256_cvtps_pd(_mm_mul_ps(l, c1)));
        r0 = _mm256_add_pd(r0, _mm256_cvtps_pd(_mm_mul_ps(r, c0)));
        r1 = _mm256_add_pd(r1, _mm256_cvtps_pd(_mm_mul_ps(r, c1)));
    }
    double tail[4] = { 0.0, 0.0, 0.0, 0.0 };
    PlanarTail(left, right, row0, row1, k, taps, tail);
    // Per sum (lane 0 + lane 2) + (lane 1 + lane 3), all four sums at once: the low half plus the
    // high half of each, then the two lanes of each pair.
    const __m256d low = _mm256_permute2f128_pd(l0, l1, 0x20);  // l0[0] l0[1] l1[0] l1[1]
    const __m256d high = _mm256_permute2f128_pd(l0, l1, 0x31); // l0[2] l0[3] l1[2] l1[3]
    const __m256d rightLow = _mm256_permute2f128_pd(r0, r1, 0x20);
    const __m256d rightHigh = _mm256_permute2f128_pd(r0, r1, 0x31);
    const __m256d pairsLeft = _mm256_add_pd(low, high);           // (0 + 2) (1 + 3) per left sum
    const __m256d pairsRight = _mm256_add_pd(rightLow, rightHigh); // ... per right sum
    const __m256d sums = _mm256_hadd_pd(pairsLeft, pairsRight);    // l0 r0 l1 r1
    const __m256d ordered = _mm256_permute4x64_pd(sums, _MM_SHUFFLE(3, 1, 2, 0)); // l0 l1 r0 r1
    _mm256_storeu_pd(out, _mm256_add_pd(ordered, _mm256_loadu_pd(tail)));
}

// Float sums in two accumulators per channel, groups of eight taps going to them in turn (a last
// group of four to the first); closed as (first + second), low half + high half, lanes (0 + 2) and
// (1 + 3), then those two.
inline __attribute__((always_inline)) void FastPlanar(const float* left, const float* right, const float* row,
                                                      const float* delta, int taps, float t, float out[2]) noexcept
{
    Float4 l0a = {}, l0b = {}, l1a = {}, l1b = {}, r0a = {}, r0b = {}, r1a = {}, r1b = {};
    const auto quad = [&](int k, Float4& l, Float4& r)
    {
        const Float4 c = Load4(row + k) + Load4(delta + k) * t;
        l += Load4(left + k) * c;
        r += Load4(right + k) * c;
    };
    int k = 0;
    for (; k + 16 <= taps; k += 16)
    {
        quad(k, l0a, r0a);
        quad(k + 4, l0b, r0b);
        quad(k + 8, l1a, r1a);
        quad(k + 12, l1b, r1b);
    }
    if (k + 8 <= taps)
    {
        quad(k, l0a, r0a);
        quad(k + 4, l0b, r0b);
        k += 8;
    }
    if (k + 4 <= taps)
    {
        quad(k, l0a, r0a);
        k += 4;
    }
    const auto close = [](Float4 firstLow, Float4 firstHigh, Float4 secondLow, Float4 secondHigh)
    {
        const Float4 s = (firstLow + secondLow) + (firstHigh + secondHigh);
        return (s[0] + s[2]) + (s[1] + s[3]);
    };
    float sums[2] = { close(l0a, l0b, l1a, l1b), close(r0a, r0b, r1a, r1b) };
    FastTail(left, right, row, delta, k, taps, t, sums);
    out[0] = sums[0];
    out[1] = sums[1];
}

// FastPlanarFrame with AVX2: each pair of four-lane accumulators is one register.
inline __attribute__((target("avx2"), always_inline)) void FastPlanarAvx2(const float* left, const float* right,
                                                                          const float* row, const float* delta,
                                                                          int taps, float t, float out[2]) noexcept
{
    const __m256 tv = _mm256_set1_ps(t);
    __m256 l0 = _mm256_setzero_ps(), l1 = _mm256_setzero_ps(), r0 = _mm256_setzero_ps(), r1 = _mm256_setzero_ps();
    const auto octet = [&](int k, __m256& l, __m256& r) __attribute__((target("avx2"), always_inline))
    {
        const __m256 c = _mm256_add_ps(_mm256_loadu_ps(row + k), _mm256_mul_ps(_mm256_loadu_ps(delta + k), tv));
        l = _mm256_add_ps(l, _mm256_mul_ps(_mm256_loadu_ps(left + k), c));
        r = _mm256_add_ps(r, _mm256_mul_ps(_mm256_loadu_ps(right + k), c));
    };
    int k = 0;
#pragma GCC unroll 4
    for (; k + 16 <= taps; k += 16)
    {
        octet(k, l0, r0);
        octet(k + 8, l1, r1);
    }
    if (k + 8 <= taps)
    {
        octet(k, l0, r0);
        k += 8;
    }
    if (k + 4 <= taps)
    {
        // Into the low half of the first accumulators, as the twin's last group of four.
        const __m128 c = _mm_add_ps(_mm_loadu_ps(row + k), _mm_mul_ps(_mm_loadu_ps(delta + k), _mm_set1_ps(t)));
        const __m128 lp = _mm_mul_ps(_mm_loadu_ps(left + k), c);
        const __m128 rp = _mm_mul_ps(_mm_loadu_ps(right + k), c);
        l0 = _mm256_insertf128_ps(l0, _mm_add_ps(_mm256_castps256_ps128(l0), lp), 0);
        r0 = _mm256_insertf128_ps(r0, _mm_add_ps(_mm256_castps256_ps128(r0), rp), 0);
        k += 4;
    }
    // Both channels at once: (first + second), then low + high halves (left in the low lane pair,
    // right in the high one), then lanes (0 + 2) (1 + 3), then those two.
    const __m256 sl = _mm256_add_ps(l0, l1);
    const __m256 sr = _mm256_add_ps(r0, r1);
    const __m128 ql = _mm_add_ps(_mm256_castps256_ps128(sl), _mm256_extractf128_ps(sl, 1));
    const __m128 qr = _mm_add_ps(_mm256_castps256_ps128(sr), _mm256_extractf128_ps(sr, 1));
    // { ql0 + ql2, ql1 + ql3, qr0 + qr2, qr1 + qr3 }
    const __m128 pairs = _mm_add_ps(_mm_movelh_ps(ql, qr), _mm_movehl_ps(qr, ql));
    // { (ql0 + ql2) + (ql1 + ql3), (qr0 + qr2) + (qr1 + qr3) }
    const __m128 both = _mm_add_ps(_mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(3, 3, 2, 0)),
                                   _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(3, 3, 3, 1)));
    alignas(16) float s[4];
    _mm_store_ps(s, both);
    float sums[2] = { s[0], s[1] };
    FastTail(left, right, row, delta, k, taps, t, sums);
    out[0] = sums[0];
    out[1] = sums[1];
}

} // namespace

void DotPlanarTwoRows(const float* left, const float* right, const float* row0, const float* row1, int taps,
                      double out[4]) noexcept
{
    PlanarSums(left, right, row0, row1, taps, out);
}

__attribute__((target("avx2"))) void DotPlanarTwoRowsAvx2(const float* left, const float* right, const float* row0,
                                                          const float* row1, int taps, double out[4]) noexcept
{
    PlanarSumsAvx2(left, right, row0, row1, taps, out);
}

void FastPlanarFrame(const float* left, const float* right, const float* row, const float* delta, int taps, float t,
                     float out[2]) noexcept
{
    FastPlanar(left, right, row, delta, taps, t, out);
}

__attribute__((target("avx2"))) void FastPlanarFrameAvx2(const float* left, const float* right, const float* row,
                                                         const float* delta, int taps, float t, float out[2]) noexcept
{
    FastPlanarAvx2(left, right, row, delta, taps, t, out);
}

// The loops over a block's frames. The fast ones run their body with the tap count as a constant
// when it is the engine's, so that the compiler unrolls the taps completely (the same operations);
// the exact ones keep their loop (unrolled, their many conversions crowd the registers).

void ExactPlanarJobs(const float* left, const float* right, const float* table, int taps, const FrameJob* jobs,
                     int count, float* output) noexcept
{
    for (int j = 0; j < count; ++j)
    {
        const FrameJob& job = jobs[j];
        const float* row0 = table + job.row;
        double y[4];
        PlanarSums(left + job.input, right + job.input, row0, row0 - taps, taps, y);
        float* frame = output + 2 * int64_t(job.frame);
        frame[0] = static_cast<float>(y[0] + (y[1] - y[0]) * job.t);
        frame[1] = static_cast<float>(y[2] + (y[3] - y[2]) * job.t);
    }
}

__attribute__((target("avx2"))) void ExactPlanarJobsAvx2(const float* left, const float* right, const float* table,
                                                         int taps, const FrameJob* jobs, int count,
                                                         float* output) noexcept
{
    for (int j = 0; j < count; ++j)
    {
        const FrameJob& job = jobs[j];
        const float* row0 = table + job.row;
        double y[4];
        PlanarSumsAvx2(left + job.input, right + job.input, row0, row0 - taps, taps, y);
        float* frame = output + 2 * int64_t(job.frame);
        frame[0] = static_cast<float>(y[0] + (y[1] - y[0]) * job.t);
        frame[1] = static_cast<float>(y[2] + (y[3] - y[2]) * job.t);
    }
}

void FastPlanarJobs(const float* left, const float* right, const float* table, const float* deltas, int taps,
                    const FrameJob* jobs, int count, float* output) noexcept
{
    const auto run = [&](auto tapCount)
    {
        for (int j = 0; j < count; ++j)
        {
            const FrameJob& job = jobs[j];
            FastPlanar(left + job.input, right + job.input, table + job.row, deltas + job.row, int(tapCount),
                       static_cast<float>(job.t), output + 2 * int64_t(job.frame));
        }
    };
    if (taps == kEngineTaps)
        run(std::integral_constant<int, kEngineTaps> {});
    else
        run(taps);
}

__attribute__((target("avx2"))) void FastPlanarJobsAvx2(const float* left, const float* right, const float* table,
                                                        const float* deltas, int taps, const FrameJob* jobs, int count,
                                                        float* output) noexcept
{
    const auto run = [&](auto tapCount) __attribute__((target("avx2"), always_inline))
    {
        for (int j = 0; j < count; ++j)
        {
            const FrameJob& job = jobs[j];
            FastPlanarAvx2(left + job.input, right + job.input, table + job.row, deltas + job.row, int(tapCount),
                           static_cast<float>(job.t), output + 2 * int64_t(job.frame));
        }
    };
    if (taps == kEngineTaps)
        run(std::integral_constant<int, kEngineTaps> {});
    else
        run(taps);
}

bool Avx2Available() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

} // namespace Ostrand::FenmarSynth::ResamplerKernels
