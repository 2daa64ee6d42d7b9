#include "effects/OverdriveFx.h"

#include "effects/blocks/ControlCurves.h"
#include "effects/blocks/SafeClamp.h"

#include <algorithm>
#include <cmath>

namespace Ostrand::FenmarSynth
{

namespace
{
constexpr int kUpdateMask = 31;
constexpr float kGlideSeconds = 0.1f;
constexpr float kLevelGain = 0.9783966f;
constexpr float kDiodeSlope = 22.071781f;
constexpr float kDiodeScale = 0.09061344f;

float Normalised(float x) noexcept
{
    return SafeClamp(x, 0.0f, 1.0f);
}
} // namespace

OverdriveFx::OverdriveFx()
{
    SetSampleRate(44100.0f);
}

void OverdriveFx::SetDrive(float x) noexcept
{
    mDriveValue = Normalised(x);
}

void OverdriveFx::SetTone(float x) noexcept
{
    mTone.target = Normalised(x);
}

void OverdriveFx::SetLevel(float x) noexcept
{
    mLevel.target = Normalised(x);
}

float OverdriveFx::WrightOmega(float m) noexcept
{
    if (m > 20.0f)
        return m - std::log(m);
    if (m > 0.0f)
        return ((((-1.6799623e-6f * m + 0.00014539552f) * m - 0.004629406f) * m + 0.07086761f) * m + 0.36189625f) * m +
               0.56714326f;
    if (m >= -7.0f)
        return ((((-1.7108663e-5f * m + 0.000116507035f) * m + 0.008224752f) * m + 0.08612126f) * m + 0.36189625f) * m +
               0.56714326f;
    return 0.0f; // also a NaN input: the diodes then add nothing
}

void OverdriveFx::SetSampleRate(float rate) noexcept
{
    mReady = rate >= 1.0f && std::isfinite(rate);
    if (!mReady)
        return; // Process stays silent until a usable rate arrives.

    const double r = rate;
    const double p = 0.027594 * r;
    const double x = 2.0 * r;
    mInA = float(0.02754 * r / (1.0 + p));
    mInB = float((1.0 - p) / (1.0 + p));
    mR1 = 9.80392141e9 / r;
    mK60 = float((500000.0 / r) / (500000.0 / r + 10000.0));
    mK64 = float((2.0 * 10638298.0 / r) / (10638298.0 / r + 4700.0));
    mK68 = float(0.5 * r / 10638298.0);
    mA0 = (0.00021296 * r + 4.9324) * x + 11000.0;
    mA1 = (0.0242 * r + 58.3) * x;
    mA2 = (-60.5 - 0.0242 * r) * x;
    mB0 = 0.968 * r + 10000.0;
    mB1 = 114.4 * r;
    mB2 = -110.0 * r;
    mB3 = 10000.0 - 0.968 * r;
    mC0 = 22000.0 - 0.00021296 * x * x;
    mC1 = 0.0242 * x * x;
    mD0 = (0.00021296 * r - 4.9324) * x + 11000.0;
    mD1 = (0.0242 * r - 58.3) * x;
    mD2 = (60.5 - 0.0242 * r) * x;

    const float step = float(kUpdateMask + 1) / (kGlideSeconds * rate);
    mDrive.step = step;
    mTone.step = step;
    mLevel.step = step;
    ResetState();
    UpdateControls(true);
}

void OverdriveFx::Clear() noexcept
{
    ResetState();
    // Keep the coefficients in step with the zeroed controls: a control whose target is 0 does not
    // move at the next update, and would otherwise keep the gain it had before the clear.
    ComputeDrive();
    ComputeTone();
    mOutputGain = kLevelGain * mLevel.current;
}

void OverdriveFx::ResetState() noexcept
{
    mChannel[0] = Channel {};
    mChannel[1] = Channel {};
    mDrive.current = 0.0f;
    mTone.current = 0.0f;
    mLevel.current = 0.0f;
}

void OverdriveFx::ComputeDrive() noexcept
{
    const double rd = 500000.0 * double(mDrive.current) + 51000.0;
    const double e = rd / (mR1 + rd);
    const double c = 0.568 + e * mR1;
    const double u = 5.5620887e-8 * c;
    mDriveResistance = float(rd);
    mK76 = float(e);
    mK80 = float(5.04e-9 * c);
    mK84 = float(std::log(u) + u);
    mK88 = float(0.5 * e * mR1 / c);
}

void OverdriveFx::ComputeTone() noexcept
{
    const double o = mTone.current;
    const double o2 = o * o;
    const double den = mA0 + mA1 * o + mA2 * o2;
    const double w = mB1 * o + mB2 * o2;
    mToneB0 = float((mB0 + w) / den);
    mToneB1 = float(20000.0 / den);
    mToneB2 = float((mB3 - w) / den);
    mToneA1 = float((mC1 * o2 - mC1 * o + mC0) / den);
    mToneA2 = float((mD0 + mD1 * o + mD2 * o2) / den);
}

void OverdriveFx::UpdateControls(bool force) noexcept
{
    if (mDriveValue != mLastDriveValue)
    {
        mDrive.target = ControlCurves::AudioTaper(mDriveValue);
        mLastDriveValue = mDriveValue;
    }
    if (mDrive.Update() || force)
        ComputeDrive();
    if (mTone.Update() || force)
        ComputeTone();
    if (mLevel.Update() || force)
        mOutputGain = kLevelGain * mLevel.current;
}

inline float OverdriveFx::Tick(Channel& c, float x) noexcept
{
    // Input high-pass.
    const float u = mInA * x;
    const float b = c.highPass + u;
    c.highPass = -(mInB * b + u);

    // Network around the diodes.
    const float s1 = c.s1;
    const float e1 = mK60 * (b + s1);
    const float g = (c.s2 + b + s1 - e1) * mK64;
    c.s1 = s1 - 2.0f * e1;
    c.s2 = c.s2 - g;
    const float f0 = mK68 * g * mDriveResistance;
    const float f = (f0 - c.s3) * mK76 - f0;

    // Diode pair: the two branches are mirror images.
    float l;
    if (f >= 0.0f)
        l = mK80 + f - kDiodeScale * WrightOmega(kDiodeSlope * f + mK84);
    else
        l = f - mK80 + kDiodeScale * WrightOmega(-kDiodeSlope * f + mK84);
    const float fOut = (f - l) * mK88 - f;
    c.s3 = 2.0f * fOut - c.s3;
    const float v = b + s1 - e1 + fOut;

    // Tone stage and level.
    const float y = mToneB0 * v + c.t1;
    c.t1 = mToneB1 * v + c.t2 - mToneA1 * y;
    c.t2 = mToneB2 * v - mToneA2 * y;
    return y * mOutputGain;
}

void OverdriveFx::Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                          const FxContext& context) noexcept
{
    if (!SilenceWithoutRate(wetL, wetR, frames, context))
        return;
    if (!mReady)
    {
        std::fill(wetL, wetL + std::max(frames, 0), 0.0f);
        std::fill(wetR, wetR + std::max(frames, 0), 0.0f);
        return;
    }
    if (frames <= 0)
        return;

    if (frames <= kUpdateMask + 1)
    {
        // One control update, before the first sample: both channels see the same coefficients,
        // so they can run side by side (the two recursions then overlap in the processor).
        UpdateControls(false);
        for (int k = 0; k < frames; ++k)
        {
            wetL[k] = Tick(mChannel[0], inL[k]);
            wetR[k] = Tick(mChannel[1], inR[k]);
        }
        return;
    }

    // Longer calls: the left pass moves the controls every 32 samples, the right pass then runs
    // with the coefficients as the left pass left them.
    for (int k = 0; k < frames; ++k)
    {
        if ((k & kUpdateMask) == 0)
            UpdateControls(false);
        wetL[k] = Tick(mChannel[0], inL[k]);
    }
    for (int k = 0; k < frames; ++k)
        wetR[k] = Tick(mChannel[1], inR[k]);
}

} // namespace Ostrand::FenmarSynth
