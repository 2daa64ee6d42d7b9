#include "effects/EqFx.h"

#include "effects/blocks/ControlCurves.h"
#include "effects/blocks/SafeClamp.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Ostrand::FenmarSynth
{

namespace
{
constexpr float kGlideSeconds = 0.2f;
constexpr float kPeak2Rest = 0.5f;
// Keeps the tuning angles below a quarter turn: at low rates the widest peak around 5 kHz or
// the 20 kHz shelf would otherwise pass it, and the tangent would flip the filters unstable.
constexpr double kMaxAngle = 0.49 * M_PI;
// Filter states this small are inaudible; zeroing them keeps the float states out of the slow
// denormal range while the input is silent.
constexpr float kTinyState = 1e-15f;

float Normalised(float x) noexcept
{
    return SafeClamp(x, 0.0f, 1.0f);
}

void Flush(float& s) noexcept
{
    if (std::fabs(s) < kTinyState)
        s = 0.0f;
}
} // namespace

EqFx::EqFx()
{
    std::fill(std::begin(mLastSeen), std::end(mLastSeen), -1.0f);
    SetLowFreq(0.0f);
    SetLowGain(0.0f);
    SetMidFreq(0.0f);
    SetMidWidth(0.0f);
    SetMidGain(0.0f);
    SetHighFreq(0.0f);
    SetHighGain(0.0f);
    for (Control c : { kPeak2Freq, kPeak2Width, kPeak2Gain })
        mControl[c].target = kPeak2Rest;
    SetSampleRate(mRate);
}

double EqFx::GainOf(double control) noexcept
{
    return std::exp2(5.9794707 * control - 2.9897354);
}

void EqFx::SetLowFreq(float x) noexcept
{
    mControl[kLowFreq].target = ControlCurves::AudioTaper(Normalised(x));
}

void EqFx::SetLowGain(float x) noexcept
{
    mControl[kLowGain].target = Normalised(x);
}

void EqFx::SetMidFreq(float x) noexcept
{
    mControl[kMidFreq].target = ControlCurves::AudioTaper(Normalised(x));
}

void EqFx::SetMidWidth(float x) noexcept
{
    mControl[kMidWidth].target = ControlCurves::ReverseTaper(Normalised(x));
}

void EqFx::SetMidGain(float x) noexcept
{
    mControl[kMidGain].target = Normalised(x);
}

void EqFx::SetHighFreq(float x) noexcept
{
    mControl[kHighFreq].target = ControlCurves::AudioTaper(Normalised(x));
}

void EqFx::SetHighGain(float x) noexcept
{
    mControl[kHighGain].target = Normalised(x);
}

void EqFx::SetSampleRate(float rate) noexcept
{
    if (rate >= 1.0f && std::isfinite(rate))
        mRate = rate;
    mStep = float(kFxBlockFrames) / (kGlideSeconds * mRate);
    mPiOverRate = M_PI / double(mRate);
    for (StepLimitedControl& c : mControl)
        c.step = mStep;
    Clear();
    UpdateControls(true);
}

void EqFx::Clear() noexcept
{
    for (StepLimitedControl& c : mControl)
        c.current = 0.0f;
    for (ChannelState& s : mState)
        s = ChannelState();
}

bool EqFx::Moved(Control c, bool force) noexcept
{
    const float current = mControl[c].current;
    if (!force && current == mLastSeen[c])
        return false;
    mLastSeen[c] = current;
    return true;
}

bool EqFx::AnyMoved(std::initializer_list<Control> controls, bool force) noexcept
{
    // No short circuit: a control not recorded now would count as moved once more next time.
    bool moved = false;
    for (const Control c : controls)
        moved = Moved(c, force) || moved;
    return moved;
}

EqFx::Shelf EqFx::LowShelf() const noexcept
{
    const double r = mRate;
    const double k = M_PI * (20.0 + 280.0 * double(mControl[kLowFreq].current));
    const double g = GainOf(mControl[kLowGain].current);
    Shelf s;
    s.b0 = float((g * k + r) / (k + r));
    s.b1 = float((g * k - r) / (k + r));
    s.a1 = float((k - r) / (k + r));
    return s;
}

EqFx::Peak EqFx::PeakBand(Control freq, Control width, Control gain) const noexcept
{
    const double hz = 250.0 + 4750.0 * double(mControl[freq].current);
    const double w = 18.0 - 17.7 * double(mControl[width].current);
    const double omega = 2.0 * std::min(hz * mPiOverRate, kMaxAngle);
    const double t = std::tan(std::min(omega / (2.0 * w), kMaxAngle));
    const double g = GainOf(mControl[gain].current);
    // Cuts narrow the band by their own gain, so a cut and a boost of the same size mirror each other.
    const double d = std::min(g, 1.0);
    Peak p;
    p.b0 = float((g * t + d) / (d + t));
    p.b1 = float(-2.0 * std::cos(omega) * d / (d + t));
    p.b2 = float((d - g * t) / (d + t));
    p.a2 = float((d - t) / (d + t));
    return p;
}

EqFx::Shelf EqFx::HighShelf() const noexcept
{
    const double hz = 1000.0 + 19000.0 * double(mControl[kHighFreq].current);
    const double t = std::tan(std::min(hz * mPiOverRate, kMaxAngle));
    const double g = GainOf(mControl[kHighGain].current);
    Shelf s;
    s.b0 = float(g * (t + 1.0) / (g * t + 1.0));
    s.b1 = float(g * (t - 1.0) / (g * t + 1.0));
    s.a1 = float((g * t - 1.0) / (g * t + 1.0));
    return s;
}

void EqFx::UpdateControls(bool force) noexcept
{
    // A forced update only recomputes: the controls keep the values the states were built with.
    if (!force)
    {
        for (StepLimitedControl& c : mControl)
            c.Update();
    }
    // Each band is recomputed only when one of its controls moved since it was last seen.
    if (AnyMoved({ kLowFreq, kLowGain }, force))
        mLow = LowShelf();
    if (AnyMoved({ kMidFreq, kMidWidth, kMidGain }, force))
        mPeak = PeakBand(kMidFreq, kMidWidth, kMidGain);
    if (AnyMoved({ kPeak2Freq, kPeak2Width, kPeak2Gain }, force))
        mPeak2 = PeakBand(kPeak2Freq, kPeak2Width, kPeak2Gain);
    if (AnyMoved({ kHighFreq, kHighGain }, force))
        mHigh = HighShelf();
}

void EqFx::Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                   const FxContext& context) noexcept
{
    if (!SilenceWithoutRate(wetL, wetR, frames, context))
        return;
    const float* in[2] = { inL, inR };
    float* wet[2] = { wetL, wetR };
    for (int k = 0; k < frames; ++k)
    {
        if ((k & (kFxBlockFrames - 1)) == 0)
            UpdateControls(false);
        for (int ch = 0; ch < 2; ++ch)
        {
            ChannelState& s = mState[ch];
            float x = in[ch][k];

            float y = mLow.b0 * x + s.low;
            s.low = mLow.b1 * x - mLow.a1 * y;
            x = y;

            y = mPeak.b0 * x + s.peak[0];
            s.peak[0] = mPeak.b1 * (x - y) + s.peak[1];
            s.peak[1] = mPeak.b2 * x - mPeak.a2 * y;
            x = y;

            y = mPeak2.b0 * x + s.peak2[0];
            s.peak2[0] = mPeak2.b1 * (x - y) + s.peak2[1];
            s.peak2[1] = mPeak2.b2 * x - mPeak2.a2 * y;
            x = y;

            y = mHigh.b0 * x + s.high;
            s.high = mHigh.b1 * x - mHigh.a1 * y;
            wet[ch][k] = y;
        }
    }
    FlushTinyStates();
}

void EqFx::FlushTinyStates() noexcept
{
    for (ChannelState& s : mState)
    {
        Flush(s.low);
        Flush(s.peak[0]);
        Flush(s.peak[1]);
        Flush(s.peak2[0]);
        Flush(s.peak2[1]);
        Flush(s.high);
    }
}

} // namespace Ostrand::FenmarSynth
