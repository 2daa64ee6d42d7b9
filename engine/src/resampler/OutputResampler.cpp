#include "resampler/OutputResampler.h"
#include "resampler/ResamplerKernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Ostrand::FenmarSynth
{

namespace
{
constexpr double kPi = 3.14159265358979323846;
// Cutoff just below the output's Nyquist frequency when downsampling.
constexpr double kDownsampleCutoff = 0.970873786407767;
constexpr int kMaxTaps = 8192;
constexpr int kMaxPhases = 8192;
constexpr double kLowestRate = 1.0;
constexpr double kHighestRate = 1e9;
// Caps the frames one block may ask for, whatever the ratio.
constexpr double kMaxInputPerBlock = 1 << 24;

double SaneRate(double rate) noexcept
{
    return rate >= kLowestRate ? (rate < kHighestRate ? rate : kHighestRate) : kLowestRate;
}

// Blackman-Harris window over T taps, evaluated at the fractional tap position t.
double Window(double t, double taps) noexcept
{
    const double p = 2.0 * kPi * t / taps;
    return 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2.0 * p) - 0.01168 * std::cos(3.0 * p);
}

// Dot product of one channel of interleaved input with a table row: float products summed in
// double, four at a time.
double Dot(const float* x, int stride, const float* row, int taps) noexcept
{
    double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    int k = 0;
    for (; k + 4 <= taps; k += 4)
    {
        a0 += double(x[k * stride] * row[k]);
        a1 += double(x[(k + 1) * stride] * row[k + 1]);
        a2 += double(x[(k + 2) * stride] * row[k + 2]);
        a3 += double(x[(k + 3) * stride] * row[k + 3]);
    }
    for (; k < taps; ++k)
        a0 += double(x[k * stride] * row[k]);
    return (a0 + a1) + (a2 + a3);
}

// Compiler vector types (GCC and Clang): SSE2 on x86-64, NEON on ARM, plain code elsewhere.
using Float4 = float __attribute__((vector_size(16)));
using Double2 = double __attribute__((vector_size(16)));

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
} // namespace

namespace ResamplerKernels
{

// Both channels of interleaved stereo against two adjacent rows in one pass over the input:
// out = { left·row0, left·row1, right·row0, right·row1 }. Four taps at a time: float products,
// widened and summed in double.
void DotStereoTwoRows(const float* x, const float* row0, const float* row1, int taps, double out[4]) noexcept
{
    Double2 l0a = {}, l0b = {}, l1a = {}, l1b = {}, r0a = {}, r0b = {}, r1a = {}, r1b = {};
    int k = 0;
    for (; k + 4 <= taps; k += 4)
    {
        Float4 first;
        Float4 second;
        Float4 c0;
        Float4 c1;
        std::memcpy(&first, x + 2 * k, sizeof(first));       // L R L R of taps k, k + 1
        std::memcpy(&second, x + 2 * k + 4, sizeof(second)); // ... of taps k + 2, k + 3
        std::memcpy(&c0, row0 + k, sizeof(c0));
        std::memcpy(&c1, row1 + k, sizeof(c1));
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
// the "b" pair), and the sums are closed in the same order, so the result is the same bit for bit. No fused
// multiply-add: the target enables AVX2 only.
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

bool Avx2Available() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

} // namespace ResamplerKernels

namespace
{
/** Whether this CPU runs DotStereoTwoRowsAvx2; decided once when the library loads. */
const bool kHasAvx2 = ResamplerKernels::Avx2Available();
} // namespace

using ResamplerKernels::DotStereoTwoRows;
using ResamplerKernels::DotStereoTwoRowsAvx2;

OutputResampler::OutputResampler()
{
    ConfigureResampler(0, 0, 1, 64, 32);
}

void OutputResampler::ConfigureResampler(int linear, int, int fir, int taps, int phases)
{
    mLinear = linear != 0;
    mFir = fir != 0;
    if (mFir)
    {
        taps = std::clamp(taps, 2, kMaxTaps);
        mTaps = (taps + 1) & ~1;
        mPhaseLimit = std::clamp(phases, 1, kMaxPhases);
    }
    else
    {
        mTaps = 2; // linear interpolation or a held sample needs two frames around the read position
    }
    mPhasesValid = false;
    ChoosePhases();
    BuildTable();
    SizeInputBuffer();
}

void OutputResampler::SetResamplerRates(double inputRate, double outputRate)
{
    inputRate = SaneRate(inputRate);
    outputRate = SaneRate(outputRate);
    if (inputRate != mInputRate || outputRate != mOutputRate)
    {
        mInputRate = inputRate;
        mOutputRate = outputRate;
        mRatio = inputRate / outputRate;
        mPhasesValid = false;
    }
    // Everything the block path needs is prepared here, so that it never allocates.
    ChoosePhases();
    BuildTable();
    SizeInputBuffer();
}

void OutputResampler::ResetResampler(double position)
{
    mBuffered = 0;
    mPromised = 0;
    mPosition = position > 0.0 && std::isfinite(position) ? position : 0.0;
    SizeInputBuffer();
}

void OutputResampler::ChoosePhases() noexcept
{
    if (mPhasesValid)
        return;
    int u = 0;
    if (mRatio < 1.0)
    {
        const double quotient = mOutputRate / mInputRate;
        const double k = std::floor(quotient + 0.5);
        if (k > 1.0 && k < double(std::numeric_limits<int>::max()) && quotient == k)
            u = static_cast<int>(k);
    }
    else if (mRatio == std::floor(mRatio))
    {
        u = 1;
    }
    if (u >= 1)
    {
        mTablePhases = u <= 2 * mPhaseLimit ? u : mPhaseLimit;
        mExact = mTablePhases == u;
    }
    else
    {
        mTablePhases = mPhaseLimit;
        mExact = false;
    }
    mExactPhases = mExact ? u : 0;
    mPhasesValid = true;
}

void OutputResampler::BuildTable()
{
    if (!mFir)
        return;
    const double cutoff = mRatio > 1.0 ? kDownsampleCutoff / mRatio : 1.0;
    const int d = mTablePhases;
    const int taps = mTaps;
    if (mTableBuilt && cutoff == mTableCutoff && taps == mTableTaps && d == mTableRows - 1)
        return;

    mTableBuilt = false;
    const int64_t count = int64_t(d + 1) * taps;
    const int64_t bytes = count * int64_t(sizeof(float));
    if (bytes > std::numeric_limits<int32_t>::max())
        return;
    mTable.Resize(static_cast<int32_t>(bytes), true);
    if (mTable.Size() != bytes)
        return; // no memory: the block path produces nothing until a later set-up succeeds
    float* table = mTable.As<float>();

    // The first half of the table (count is even, T being even); the second half is its mirror image.
    const int half = d / 2;
    const int centre = taps / 2;
    double sum = 0.0;
    for (int j = 0; j <= half; ++j)
    {
        const int rowTaps = (j == half && d % 2 == 0) ? taps / 2 : taps;
        for (int i = 0; i < rowTaps; ++i)
        {
            double value;
            if (j == 0 && i == centre)
            {
                value = 1.0;
            }
            else
            {
                const double t = double(j) / d + i;
                const double a = (t - 0.5 * taps) * kPi * cutoff;
                value = std::sin(a) / a * Window(t, taps);
                // Rows other than 0 stand for themselves and their mirror image.
                sum += j == 0 ? value : 2.0 * value;
            }
            table[j * taps + i] = static_cast<float>(value);
        }
    }
    // Scale so that the rows 0 .. d - 1 (one input frame of phases) sum to d: a DC gain of 1.
    const double scale = double(d) / (sum + 1.0);
    const int64_t firstHalf = count / 2;
    for (int64_t n = 0; n < firstHalf; ++n)
        table[n] = static_cast<float>(double(table[n]) * scale);
    for (int64_t n = 0; n < firstHalf; ++n)
        table[count - 1 - n] = table[n];

    mTableCutoff = cutoff;
    mTableTaps = taps;
    mTableRows = d + 1;
    mTableBuilt = true;
}

int OutputResampler::FramesForBuffer() const noexcept
{
    // The largest fill a block asks for, plus the zero padding of a short delivery.
    const int64_t fill = int64_t(mTaps) + int64_t(std::min(kMaxOutputFrames * mRatio, kMaxInputPerBlock)) + 4;
    const int64_t frames = 3 * fill + 2 * int64_t(mTaps);
    return static_cast<int>(std::min<int64_t>(frames, std::numeric_limits<int32_t>::max() / 8));
}

void OutputResampler::SizeInputBuffer()
{
    const int32_t bytes = FramesForBuffer() * 2 * int32_t(sizeof(float));
    mInput.Resize(bytes, false);
}

const float* OutputResampler::GetTableRow(int row) const noexcept
{
    if (!mFir || !mTableBuilt || row < 0 || row >= mTableRows)
        return nullptr;
    return mTable.As<float>() + int64_t(row) * mTableTaps;
}

OutputResampler::InputRequest OutputResampler::ResamplerInputCount(int outputFrames, int channels) noexcept
{
    InputRequest request;
    if (channels != 1 && channels != 2)
        return request;
    const int64_t capacityFrames = mInput.Capacity() / int64_t(sizeof(float) * channels);
    float* buffer = mInput.As<float>();

    const int preRoll = PreRollFrames();
    if (mBuffered < preRoll)
    {
        if (preRoll > capacityFrames)
            return request;
        // Zero pre-roll: centres the first output frame on the first rendered frame.
        std::memset(buffer, 0, size_t(preRoll) * channels * sizeof(float));
        mBuffered = preRoll;
    }

    const double wanted = std::min(std::max(outputFrames, 0) * mRatio, kMaxInputPerBlock);
    int64_t n = int64_t(mTaps) + int64_t(wanted) - mBuffered + 4;
    n = std::max<int64_t>(n, 0);
    while (mBuffered + n > capacityFrames && n >= 5)
        n /= 2;
    if (mBuffered + n > capacityFrames)
        n = 0;

    mPromised = static_cast<int>(n);
    request.frames = mPromised;
    request.write = buffer ? buffer + int64_t(mBuffered) * channels : nullptr;
    return request;
}

void OutputResampler::Interpolate(const float* input, float* output, int channels) const noexcept
{
    const int i0 = static_cast<int>(mPosition);
    const double frac = mPosition - i0;
    const float* x = input + int64_t(i0) * channels;
    const int taps = mTaps;

    if (!mFir)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            const double a = x[ch];
            const double b = x[channels + ch];
            output[ch] = static_cast<float>(mLinear ? a + (b - a) * frac : a);
        }
        return;
    }

    const float* table = mTable.As<float>();
    if (mExact)
    {
        const int u = mExactPhases;
        const int h = static_cast<int>(frac * u + 0.5);
        const float* row = table + int64_t(u - h) * taps;
        for (int ch = 0; ch < channels; ++ch)
            output[ch] = static_cast<float>(Dot(x + ch, channels, row, taps));
        return;
    }

    const int d = mTablePhases;
    const double c = frac * d;
    const int h = std::min(static_cast<int>(c), d - 1);
    const float* row0 = table + int64_t(d - h) * taps;
    const float* row1 = row0 - taps;
    if (channels == 2)
    {
        double y[4];
        if (kHasAvx2)
            DotStereoTwoRowsAvx2(x, row0, row1, taps, y);
        else
            DotStereoTwoRows(x, row0, row1, taps, y);
        output[0] = static_cast<float>(y[0] + (y[1] - y[0]) * (c - h));
        output[1] = static_cast<float>(y[2] + (y[3] - y[2]) * (c - h));
        return;
    }
    for (int ch = 0; ch < channels; ++ch)
    {
        const double y0 = Dot(x + ch, channels, row0, taps);
        const double y1 = Dot(x + ch, channels, row1, taps);
        output[ch] = static_cast<float>(y0 + (y1 - y0) * (c - h));
    }
}

int OutputResampler::ResamplerProcess(float* output, int delivered, int outputFrames, int channels) noexcept
{
    if (channels != 1 && channels != 2)
        return 0;
    const int promised = mPromised;
    mPromised = 0;
    if (mFir && !mTableBuilt)
        return 0;

    const int64_t capacityFrames = mInput.Capacity() / int64_t(sizeof(float) * channels);
    float* buffer = mInput.As<float>();
    delivered = std::clamp(delivered, 0, promised);
    int64_t available = int64_t(mBuffered) + delivered;
    if (delivered < promised)
    {
        // Frames that never came count as silence rather than whatever the buffer held.
        const int64_t padding = 2 * (int64_t(promised - delivered) + mTaps);
        if (available + padding <= capacityFrames)
        {
            std::memset(buffer + available * channels, 0, size_t(padding * channels) * sizeof(float));
            available += padding;
        }
    }

    int produced = 0;
    const int64_t last = available - mTaps - 1;
    while (produced < outputFrames)
    {
        if (int64_t(mPosition) >= last)
            break;
        Interpolate(buffer, output + int64_t(produced) * channels, channels);
        ++produced;
        mPosition += mRatio;
    }

    const int64_t consumed = std::min<int64_t>(static_cast<int64_t>(mPosition), available);
    mPosition -= double(consumed);
    if (mExact)
        mPosition = std::floor(mPosition * mExactPhases + 0.5) / mExactPhases;
    const int64_t remaining = available - consumed;
    if (remaining > 0 && consumed > 0)
        std::memmove(buffer, buffer + consumed * channels, size_t(remaining * channels) * sizeof(float));
    mBuffered = static_cast<int>(remaining);
    return produced;
}

} // namespace Ostrand::FenmarSynth
