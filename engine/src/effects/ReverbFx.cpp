#include "effects/ReverbFx.h"

#include "effects/blocks/SafeClamp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Ostrand::FenmarSynth
{

namespace
{
// Line lengths in samples at 44.1 kHz.
constexpr int kCombTunings[ReverbFx::kCombs] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617, 1685, 1748 };
constexpr int kAllPassTunings[ReverbFx::kAllPasses] = { 556, 441, 341, 225, 180, 153 };
constexpr double kTuningRate = 44100.0;

constexpr double kAllPassFeedback = 0.5;
constexpr double kCoreGain = 0.015;
constexpr double kToneDamping = 4.0 / 3.0;
constexpr double kMaxCutoffOfRate = 0.49;
constexpr double kOutputFactor = 1.0;

float Normalised(float x) noexcept
{
    return SafeClamp(x, 0.0f, 1.0f);
}

int LineLength(int tuning, double rate) noexcept
{
    return std::max(static_cast<int>(double(tuning) * rate / kTuningRate), 1);
}

void ZeroLine(double* data, int length) noexcept
{
    std::memset(data, 0, size_t(length) * sizeof(double));
}
} // namespace

ReverbFx::ReverbFx(GrowableBuffer::ReallocFunction reallocate)
    : mCombs(MakeLines(reallocate, std::make_index_sequence<2 * kCombs>())),
      mAllPasses(MakeLines(reallocate, std::make_index_sequence<2 * kAllPasses>())), mRing(4096, reallocate)
{
    // One-sample placeholders until SetSampleRate sizes the lines.
    for (Line& line : mCombs)
        SizeLine(line, 1);
    for (Line& line : mAllPasses)
        SizeLine(line, 1);
    SetDelay(0.0f);
    SetRoomSize(0.0f);
    SetWidth(0.0f);
    SetTone(0.0f);
    SetTame(0.0f);
    SetGain(0.0f);
    SetSize(true);
}

void ReverbFx::SetDelay(float x) noexcept
{
    mPreDelay = static_cast<int>(0.5 * double(Normalised(x)) * double(mRate) + 0.5);
}

void ReverbFx::SetRoomSize(float x) noexcept
{
    const double feedback = 1.0261530305789666 - 0.7261530305789665 * std::exp(-3.0 * double(Normalised(x)));
    if (feedback != mCombFeedback)
    {
        mCombFeedback = feedback;
        SetSize(false);
    }
}

void ReverbFx::SetWidth(float x) noexcept
{
    mWidth = 0.5 + 0.5 * double(Normalised(x));
}

void ReverbFx::SetTone(float x) noexcept
{
    const double tone = Normalised(x);
    if (tone != mTone)
    {
        mTone = tone;
        mToneDirty = true;
    }
}

void ReverbFx::SetTame(float x) noexcept
{
    const bool tame = x >= 0.5f;
    if (tame != mTame)
    {
        mTame = tame;
        mToneDirty = true;
    }
}

void ReverbFx::SetGain(float x) noexcept
{
    mGain = std::exp(2.763102111592855 * double(Normalised(x)) - 1.3815510557964275);
}

int ReverbFx::GetCombLength(int channel, int index) const noexcept
{
    return mCombs[size_t((channel & 1) * kCombs + std::clamp(index, 0, kCombs - 1))].length;
}

int ReverbFx::GetAllPassLength(int channel, int index) const noexcept
{
    return mAllPasses[size_t((channel & 1) * kAllPasses + std::clamp(index, 0, kAllPasses - 1))].length;
}

void ReverbFx::SizeLine(Line& line, int length)
{
    const int64_t bytes = int64_t(length) * int64_t(sizeof(double));
    if (bytes == line.buffer.Size() || bytes > std::numeric_limits<int32_t>::max())
        return;
    line.buffer.Resize(static_cast<int32_t>(bytes), true);
    // When the buffer could not be resized it keeps its old block and size: so does the line.
    const int held = line.buffer.Size() / int32_t(sizeof(double));
    line.data = held > 0 ? line.buffer.As<double>() : &line.fallback;
    line.length = std::max(held, 1);
    line.position = 0;
    ZeroLine(line.data, line.length);
}

void ReverbFx::SetSize(bool clear) noexcept
{
    double damping = 0.4 * mDampingControl;
    if (mRate >= 1.0f && double(mRate) != kTuningRate)
        damping = std::pow(damping, kTuningRate / double(mRate));
    mCombDamping = damping;
    if (!clear)
        return;
    for (Line& line : mCombs)
    {
        ZeroLine(line.data, line.length);
        line.store = 0.0;
    }
    for (Line& line : mAllPasses)
        ZeroLine(line.data, line.length);
}

void ReverbFx::SizeRing()
{
    const int64_t maxPreDelay = static_cast<int64_t>(std::ceil(double(mRate) / 2.0));
    const int64_t half = maxPreDelay + kFxBlockFrames;
    const int64_t bytes = 2 * half * int64_t(sizeof(float));
    mRingPresent = false;
    if (bytes <= std::numeric_limits<int32_t>::max())
    {
        mRing.Resize(static_cast<int32_t>(bytes), false);
        mRingPresent = mRing.Size() == bytes;
    }
    if (!mRingPresent)
    {
        // Without its ring the reverb runs without pre-delay until a later set-up succeeds.
        mRing.Free();
        mMaxPreDelay = 0;
        mRingHalf = 0;
        mRingWrite = 0;
        return;
    }
    mMaxPreDelay = static_cast<int>(maxPreDelay);
    mRingHalf = static_cast<int>(half);
    ClearRing();
}

void ReverbFx::ClearRing() noexcept
{
    if (mRingPresent)
        std::memset(mRing.Data(), 0, size_t(mRingHalf) * 2 * sizeof(float));
    mRingWrite = 0;
}

void ReverbFx::SetSampleRate(float rate)
{
    // A repeated rate runs the same steps: nothing is reallocated, the unit is cleared, and
    // storage that an earlier set-up could not get is asked for again.
    if (!(rate >= 1.0f && rate <= kMaxSampleRate))
    {
        Clear();
        return;
    }
    mRate = rate;
    for (int ch = 0; ch < 2; ++ch)
    {
        const int spread = ch == 0 ? 0 : kStereoSpread;
        for (int i = 0; i < kCombs; ++i)
            SizeLine(mCombs[size_t(ch * kCombs + i)], LineLength(kCombTunings[i] + spread, rate));
        for (int i = 0; i < kAllPasses; ++i)
            SizeLine(mAllPasses[size_t(ch * kAllPasses + i)], LineLength(kAllPassTunings[i] + spread, rate));
    }
    SetSize(true);
    for (int ch = 0; ch < 2; ++ch)
    {
        mHighPass[ch].Reset();
        mLowPass[ch].Reset();
    }
    SizeRing();
    mToneDirty = true;
}

void ReverbFx::Clear() noexcept
{
    SetSize(true);
    for (int ch = 0; ch < 2; ++ch)
    {
        mHighPass[ch].Reset();
        mLowPass[ch].Reset();
    }
    ClearRing();
}

ReverbFx::ToneSettings ReverbFx::ComputeTone(double tone, bool tame) noexcept
{
    double a = SafeClamp(tone, 0.0, 1.0);
    if (a > 0.5)
        a = 0.7 * a + 0.15;
    const double e5 = std::exp(5.0) - 1.0;
    ToneSettings s { 10.0, 20000.0, 1.0 };
    if (!tame)
    {
        if (a >= 0.5)
            s.highPassHz = 10.0 + 19990.0 * (std::exp(10.0 * a - 5.0) - 1.0) / e5;
        else
            s.lowPassHz = 50.0 + 19950.0 * (std::exp(10.0 * a) - 1.0) / e5;
        return s;
    }
    // Tame: both edges of a band rise together, and the band gets louder the narrower it is.
    const double b = a >= 0.5 ? 4.0 * (a - a * a) : 4.0 * a * a;
    s.boost = 1.0 + 1.7 * b;
    s.highPassHz = 10.0 + 19990.0 * (std::exp(5.0 * a) - 1.0) / e5;
    s.lowPassHz = 50.0 + 19950.0 * (std::exp(3.0 * a) - 1.0) / (std::exp(3.0) - 1.0);
    return s;
}

void ReverbFx::UpdateTone() noexcept
{
    const ToneSettings s = ComputeTone(mTone, mTame);
    mBoost = s.boost;
    // Before the first set-up the rate is 0: the filters then sit at their highest tuning.
    const double rate = mRate >= 1.0f ? double(mRate) : 0.0;
    auto tuning = [rate](double hz)
    {
        const double u = rate > 0.0 ? std::min(hz / rate, kMaxCutoffOfRate) : kMaxCutoffOfRate;
        return std::tan(M_PI * u);
    };
    const double gHigh = tuning(s.highPassHz);
    const double gLow = tuning(s.lowPassHz);
    for (int ch = 0; ch < 2; ++ch)
    {
        mHighPass[ch].SetCoefficients(gHigh, kToneDamping);
        mLowPass[ch].SetCoefficients(gLow, kToneDamping);
    }
    mToneDirty = false;
}

void ReverbFx::Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                       const FxContext& context) noexcept
{
    if (!SilenceWithoutRate(wetL, wetR, frames, context))
        return;
    ForEachFxSlice(frames, [&](int done, int n) { ProcessSlice(inL + done, inR + done, wetL + done, wetR + done, n); });
}

void ReverbFx::ProcessSlice(const float* inL, const float* inR, float* wetL, float* wetR, int frames) noexcept
{
    if (mToneDirty)
        UpdateTone();
    const double factor = mGain * mBoost * kOutputFactor;

    double delayedL[kFxBlockFrames];
    double delayedR[kFxBlockFrames];
    ReadPreDelay(inL, inR, delayedL, delayedR, frames);

    double outL[kFxBlockFrames];
    double outR[kFxBlockFrames];
    Render(delayedL, delayedR, outL, outR, frames);

    const double* rendered[2] = { outL, outR };
    float* wet[2] = { wetL, wetR };
    for (int ch = 0; ch < 2; ++ch)
    {
        TptStateVariableFilter& hp = mHighPass[ch];
        TptStateVariableFilter& lp = mLowPass[ch];
        for (int k = 0; k < frames; ++k)
        {
            const double high = hp.Process(rendered[ch][k]).highPass;
            wet[ch][k] = static_cast<float>(lp.Process(high).lowPass * factor);
        }
    }
}

void ReverbFx::ReadPreDelay(const float* inL, const float* inR, double* outL, double* outR, int frames) noexcept
{
    if (!mRingPresent)
    {
        for (int k = 0; k < frames; ++k)
        {
            outL[k] = inL[k];
            outR[k] = inR[k];
        }
        return;
    }
    const int half = mRingHalf;
    float* ringL = mRing.As<float>();
    float* ringR = ringL + half;
    int w = mRingWrite;
    for (int k = 0; k < frames; ++k)
    {
        ringL[w] = inL[k];
        ringR[w] = inR[k];
        if (++w >= half)
            w = 0;
    }
    // The ring holds P + 32 samples, so a read up to P behind the sub-block never meets its writes.
    const int delay = std::clamp(mPreDelay, 0, mMaxPreDelay);
    int r = mRingWrite + half - delay;
    if (r >= half)
        r -= half;
    for (int k = 0; k < frames; ++k)
    {
        outL[k] = ringL[r];
        outR[k] = ringR[r];
        if (++r >= half)
            r = 0;
    }
    mRingWrite = w;
}

void ReverbFx::Render(const double* inL, const double* inR, double* outL, double* outR, int frames) noexcept
{
    std::fill(outL, outL + frames, 0.0);
    std::fill(outR, outR + frames, 0.0);
    RunCombs(mCombs.data(), inL, outL, frames);
    RunCombs(mCombs.data() + kCombs, inR, outR, frames);
    RunAllPasses(mAllPasses.data(), outL, frames);
    RunAllPasses(mAllPasses.data() + kAllPasses, outR, frames);

    const double h = mWidth;
    for (int k = 0; k < frames; ++k)
    {
        const double mL = kCoreGain * outL[k];
        const double mR = kCoreGain * outR[k];
        outL[k] = h * mL + (1.0 - h) * mR;
        outR[k] = h * mR + (1.0 - h) * mL;
    }
}

void ReverbFx::RunCombs(Line* combs, const double* in, double* out, int frames) noexcept
{
    const double feedback = mCombFeedback;
    const double d = mCombDamping;
    // Two tunings per loop share the walk over the sub-block.
    for (int c = 0; c < kCombs; c += 2)
    {
        Line& a = combs[c];
        Line& b = combs[c + 1];
        double* lineA = a.data;
        double* lineB = b.data;
        const int lengthA = a.length;
        const int lengthB = b.length;
        int pA = a.position;
        int pB = b.position;
        double storeA = a.store;
        double storeB = b.store;
        for (int k = 0; k < frames; ++k)
        {
            const double x = in[k];
            const double yA = lineA[pA];
            storeA = yA + d * (storeA - yA);
            lineA[pA] = storeA * feedback + x;
            if (++pA >= lengthA)
                pA = 0;
            const double yB = lineB[pB];
            storeB = yB + d * (storeB - yB);
            lineB[pB] = storeB * feedback + x;
            if (++pB >= lengthB)
                pB = 0;
            out[k] += yA + yB;
        }
        a.position = pA;
        b.position = pB;
        a.store = storeA;
        b.store = storeB;
    }
}

void ReverbFx::RunAllPasses(Line* allPasses, double* io, int frames) noexcept
{
    for (int i = 0; i < kAllPasses; ++i)
    {
        Line& a = allPasses[i];
        double* line = a.data;
        const int length = a.length;
        int p = a.position;
        for (int k = 0; k < frames; ++k)
        {
            const double x = io[k];
            const double b = line[p];
            line[p] = kAllPassFeedback * b + x;
            io[k] = b - x;
            if (++p >= length)
                p = 0;
        }
        a.position = p;
    }
}

} // namespace Ostrand::FenmarSynth
