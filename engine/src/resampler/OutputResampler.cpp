#include "resampler/OutputResampler.h"
#include "resampler/ResamplerKernels.h"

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

} // namespace

OutputResampler::OutputResampler()
{
    // Decided once per instance, at construction: the block path calls through these.
    const bool avx2 = ResamplerKernels::Avx2Available();
    mInterleavedKernel = avx2 ? ResamplerKernels::DotStereoTwoRowsAvx2 : ResamplerKernels::DotStereoTwoRows;
    mExactJobs = avx2 ? ResamplerKernels::ExactPlanarJobsAvx2 : ResamplerKernels::ExactPlanarJobs;
    mFastJobs = avx2 ? ResamplerKernels::FastPlanarJobsAvx2 : ResamplerKernels::FastPlanarJobs;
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
    ForgetSilence();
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
    ForgetSilence();
}

void OutputResampler::ResetResampler(double position)
{
    mBuffered = 0;
    mPromised = 0;
    mPosition = position > 0.0 && std::isfinite(position) ? position : 0.0;
    SizeInputBuffer();
    // Nothing buffered: nothing sounds, whatever layout the next frames come in.
    mMirrored = 0;
    mSoundFirst = 0;
    mSoundLast = -1;
    mSoundChannels = 0;
}

void OutputResampler::ForgetSilence() noexcept
{
    // The buffered frames are kept but may now be read differently: any of them may sound until
    // they have been consumed.
    mSoundFirst = 0;
    mSoundLast = std::numeric_limits<int>::max();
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
    BuildDeltas();
}

void OutputResampler::SetPrecision(Precision precision)
{
    mPrecision = precision;
    BuildDeltas();
}

void OutputResampler::BuildDeltas()
{
    mDeltasBuilt = false;
    if (mPrecision != Precision::Fast || !mFir || !mTableBuilt)
        return;
    const int64_t count = int64_t(mTableRows) * mTableTaps;
    mDeltas.Resize(static_cast<int32_t>(count * int64_t(sizeof(float))), true);
    if (mDeltas.Size() != count * int64_t(sizeof(float)))
        return; // no memory: the sums stay exact
    const float* table = mTable.As<float>();
    float* deltas = mDeltas.As<float>();
    std::fill(deltas, deltas + mTableTaps, 0.0f);
    for (int64_t n = mTableTaps; n < count; ++n)
        deltas[n] = table[n - mTableTaps] - table[n];
    mDeltasBuilt = true;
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
    // One array per channel for every stereo frame the buffer can hold; without them the filter
    // reads the interleaved frames.
    const int64_t frames = mInput.Capacity() / int64_t(2 * sizeof(float));
    const int32_t planarBytes = static_cast<int32_t>(frames * int64_t(sizeof(float)));
    mLeft.Resize(planarBytes, false);
    mRight.Resize(planarBytes, false);
    mPlanarFrames = mLeft.Size() == planarBytes && mRight.Size() == planarBytes ? frames : 0;
    mMirrored = 0;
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
        mMirrored = 0;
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
        // Only when the per-channel arrays could not be had (RunPlanar serves the others).
        double y[4];
        mInterleavedKernel(x, row0, row1, taps, y);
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

void OutputResampler::Mirror(const float* buffer, int64_t available) noexcept
{
    float* left = mLeft.As<float>();
    float* right = mRight.As<float>();
    for (int64_t i = mMirrored; i < available; ++i)
    {
        left[i] = buffer[2 * i];
        right[i] = buffer[2 * i + 1];
    }
    mMirrored = available;
}

int OutputResampler::RunPlanar(float* output, int outputFrames, int64_t last) noexcept
{
    // The engine's case. Per frame as Interpolate does it, in two passes per group of frames: the
    // positions, rows and phases here (frames whose taps see only silence written at once), the
    // sums in one call for the group.
    const int taps = mTaps;
    const int d = mTablePhases;
    const double phases = d;
    const bool fast = mPrecision == Precision::Fast && mDeltasBuilt;
    const int64_t soundFirst = mSoundFirst;
    const int64_t soundLast = mSoundLast;
    const double ratio = mRatio;
    double position = mPosition;
    int produced = 0;
    ResamplerKernels::FrameJob jobs[kMaxOutputFrames];
    while (produced < outputFrames)
    {
        int count = 0;
        const int groupEnd = std::min(outputFrames, produced + kMaxOutputFrames);
        for (; produced < groupEnd; ++produced)
        {
            const int64_t i0 = static_cast<int64_t>(position);
            if (i0 >= last)
                break;
            if (i0 > soundLast || i0 + taps <= soundFirst)
            {
                output[2 * int64_t(produced)] = 0.0f;
                output[2 * int64_t(produced) + 1] = 0.0f;
            }
            else
            {
                const double c = (position - double(i0)) * phases;
                const int h = std::min(static_cast<int>(c), d - 1);
                jobs[count++] = { i0, int64_t(d - h) * taps, c - h, produced };
            }
            position += ratio;
        }
        if (count > 0 && fast)
            mFastJobs(mLeft.As<float>(), mRight.As<float>(), mTable.As<float>(), mDeltas.As<float>(), taps, jobs, count,
                      output);
        else if (count > 0)
            mExactJobs(mLeft.As<float>(), mRight.As<float>(), mTable.As<float>(), taps, jobs, count, output);
        if (produced < groupEnd)
            break; // the input ran short
    }
    mPosition = position;
    return produced;
}

int OutputResampler::RunSilent(float* output, int outputFrames, int64_t last, int channels) noexcept
{
    // Nothing buffered sounds, so every frame the filter would produce is +0: only the read
    // position has to move, by the same sums in the same order as frame by frame. The position
    // never falls (the ratio is positive), so when the last of four frames is still readable,
    // so are the three before it.
    const double ratio = mRatio;
    double position = mPosition;
    int produced = 0;
    for (; produced + 4 <= outputFrames; produced += 4)
    {
        const double p3 = ((position + ratio) + ratio) + ratio;
        if (static_cast<int64_t>(p3) >= last)
            break;
        position = p3 + ratio;
    }
    for (; produced < outputFrames; ++produced)
    {
        if (static_cast<int64_t>(position) >= last)
            break;
        position += ratio;
    }
    mPosition = position;
    if (produced > 0)
        std::memset(output, 0, size_t(produced) * size_t(channels) * sizeof(float));
    return produced;
}

void OutputResampler::TrackDelivered(const float* frames, int first, int count, int channels) noexcept
{
    // One pass that any compiler vectorises answers the common questions: all silent, or not.
    const int values = count * channels;
    uint32_t any = 0;
    for (int i = 0; i < values; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, frames + i, sizeof(bits));
        any |= bits & 0x7fffffffu; // -0 is silent too: its products sum to +0 as well
    }
    if (any == 0)
        return;
    const auto sounds = [&](int frame)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            uint32_t bits;
            std::memcpy(&bits, frames + frame * channels + ch, sizeof(bits));
            if ((bits & 0x7fffffffu) != 0)
                return true;
        }
        return false;
    };
    int last = count - 1;
    while (!sounds(last))
        --last;
    if (mSoundLast < mSoundFirst)
    {
        int firstSounding = 0;
        while (!sounds(firstSounding))
            ++firstSounding;
        mSoundFirst = first + firstSounding;
    }
    mSoundLast = first + last;
}

int OutputResampler::ResamplerProcess(float* output, int delivered, int outputFrames, int channels) noexcept
{
    if (channels != 1 && channels != 2)
        return 0;
    const int promised = mPromised;
    mPromised = 0;
    if (mFir && !mTableBuilt)
        return 0;
    if (channels != mSoundChannels && mSoundChannels != 0)
        ForgetSilence(); // the frames are now read with another layout
    mSoundChannels = channels;

    const int64_t capacityFrames = mInput.Capacity() / int64_t(sizeof(float) * channels);
    float* buffer = mInput.As<float>();
    delivered = std::clamp(delivered, 0, promised);
    int64_t available = int64_t(mBuffered) + delivered;
    if (delivered > 0)
        TrackDelivered(buffer + int64_t(mBuffered) * channels, mBuffered, delivered, channels);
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
    const bool planar = channels == 2 && mFir && !mExact && available <= mPlanarFrames;
    // In silence no frame is summed, so the per-channel arrays are left behind (and filled anew
    // once something sounds); so are they on the other paths.
    const bool mirrored = planar && mSoundFirst <= mSoundLast;
    if (mirrored)
        Mirror(buffer, available);
    else
        mMirrored = 0;
    if (mFir && mSoundLast < mSoundFirst)
        produced = RunSilent(output, outputFrames, last, channels);
    else if (planar)
        produced = RunPlanar(output, outputFrames, last);
    while (produced < outputFrames)
    {
        const int64_t i0 = static_cast<int64_t>(mPosition);
        if (i0 >= last)
            break;
        float* frame = output + int64_t(produced) * channels;
        // A filter over frames i0 .. i0 + taps - 1 that all are (±)0 sums to +0 in every path.
        if (mFir && (i0 > mSoundLast || i0 + mTaps <= mSoundFirst))
        {
            for (int ch = 0; ch < channels; ++ch)
                frame[ch] = 0.0f;
        }
        else
        {
            Interpolate(buffer, frame, channels);
        }
        ++produced;
        mPosition += mRatio;
    }

    const int64_t consumed = std::min<int64_t>(static_cast<int64_t>(mPosition), available);
    mPosition -= double(consumed);
    if (mExact)
        mPosition = std::floor(mPosition * mExactPhases + 0.5) / mExactPhases;
    const int64_t remaining = available - consumed;
    if (remaining > 0 && consumed > 0)
    {
        std::memmove(buffer, buffer + consumed * channels, size_t(remaining * channels) * sizeof(float));
        if (mirrored)
        {
            std::memmove(mLeft.As<float>(), mLeft.As<float>() + consumed, size_t(remaining) * sizeof(float));
            std::memmove(mRight.As<float>(), mRight.As<float>() + consumed, size_t(remaining) * sizeof(float));
        }
    }
    mBuffered = static_cast<int>(remaining);
    if (mirrored)
        mMirrored = remaining;

    // The sounding span moves with the frames; what left the buffer no longer counts.
    const int64_t soundLast = std::min<int64_t>(int64_t(mSoundLast) - consumed, remaining - 1);
    if (soundLast < 0 || soundLast < int64_t(mSoundFirst) - consumed)
    {
        mSoundFirst = 0;
        mSoundLast = -1;
    }
    else
    {
        mSoundFirst = static_cast<int>(std::max<int64_t>(int64_t(mSoundFirst) - consumed, 0));
        mSoundLast = static_cast<int>(soundLast);
    }
    return produced;
}

} // namespace Ostrand::FenmarSynth
