#include "effects/ChorusFx.h"

#include "effects/blocks/ModulationExpTable.h"
#include "effects/blocks/SafeClamp.h"

#include <algorithm>
#include <cmath>

namespace Ostrand::FenmarSynth
{

namespace
{
constexpr float kTwoPi = 6.2831853f;
constexpr float kSpreadRate = 0.4f;
constexpr float kVoiceRateFactor[3] = { 1.0f, 0.70710677f, 0.35355338f };
constexpr float kExpCentre = 4095.5f;
// Three-point reads need two samples beyond the whole delay inside the mirrored window.
constexpr float kMaxReadDelay = float(ChorusFx::kWindow - 2);

float Normalised(float x) noexcept
{
    return SafeClamp(x, 0.0f, 1.0f);
}

float AdvancePhase(float phase, float increment) noexcept
{
    phase += increment;
    return phase - kTwoPi * std::trunc(phase / kTwoPi);
}

// Three-point interpolation in double precision; the result is the input delayed by delay + 1.
float ReadTap(const float* line, int written, float delay) noexcept
{
    const float d = SafeClamp(delay, 0.0f, kMaxReadDelay);
    const int n = static_cast<int>(d);
    const double q = double(d) - n;
    const double x0 = line[written - n];
    const double x1 = line[written - n - 1];
    const double x2 = line[written - n - 2];
    const double q2 = q * q;
    return static_cast<float>(x1 * (1.0 - q2) + 0.5 * (x2 * (q2 + q) + x0 * (q2 - q)));
}
} // namespace

ChorusFx::ChorusFx() : mExpTable(ModulationExpTable::Get())
{
    mLines[0].assign(kLineSize, 0.0f);
    mLines[1].assign(kLineSize, 0.0f);
    mWetGain.target = 1.0f;
}

void ChorusFx::SetType(float x) noexcept
{
    mVoicesIndex = static_cast<int>(2.0f * Normalised(x) + 0.5f);
}

void ChorusFx::SetRate(float x) noexcept
{
    mRate = 8.46f * Normalised(x) + 0.04f;
}

void ChorusFx::SetAmount(float x) noexcept
{
    mAmount.target = 0.4f * Normalised(x);
}

void ChorusFx::SetDelay(float x) noexcept
{
    mBaseDelay.target = 0.025f * Normalised(x);
}

void ChorusFx::SetStereoWidth(float x) noexcept
{
    mWidth.target = Normalised(x);
}

void ChorusFx::SetSampleRate(float) noexcept
{
    Clear();
    mDirty = true;
}

void ChorusFx::Clear() noexcept
{
    mWetGain.value = 0.0f;
    std::fill(mLines[0].begin(), mLines[0].end(), 0.0f);
    std::fill(mLines[1].begin(), mLines[1].end(), 0.0f);
    mWritePosition = kWindow;
}

void ChorusFx::Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                       const FxContext& context) noexcept
{
    if (!SilenceWithoutRate(wetL, wetR, frames, context))
        return;
    const float rate = context.sampleRate;
    if (mDirty)
    {
        mSmoothing = 1.0f - std::exp(-1.0f / (0.02f * rate));
        mDirty = false;
    }

    const float c = mSmoothing;
    const float spreadIncrement = kTwoPi * kSpreadRate / rate;
    float voiceIncrement[3];
    for (int v = 0; v < 3; ++v)
        voiceIncrement[v] = kTwoPi * mRate * kVoiceRateFactor[v] / rate;
    const int voices = std::clamp(mVoicesIndex, 0, 2) + 1;
    float* left = mLines[0].data();
    float* right = mLines[1].data();

    for (int k = 0; k < frames; ++k)
    {
        mWetGain.value += (mWetGain.target - mWetGain.value) * c;
        mAmount.value += (mAmount.target - mAmount.value) * c;
        mWidth.value += (mWidth.target - mWidth.value) * c;
        mBaseDelay.value += (mBaseDelay.target - mBaseDelay.value) * c;

        mSpreadPhase = AdvancePhase(mSpreadPhase, spreadIncrement);
        const float u = std::sin(mSpreadPhase);

        const int written = mWritePosition;
        left[written] = left[written - kWindow] = inL[k];
        right[written] = right[written - kWindow] = inR[k];
        mWritePosition = written + 1 < kLineSize ? written + 1 : kWindow;

        const float spread = 0.05f * mWidth.value;
        const float spreadL = (1.0f + u) * spread;
        const float spreadR = (1.0f - u) * spread;
        const float sweep = mAmount.value * kExpCentre;

        float yL = 0.0f;
        float yR = 0.0f;
        for (int v = 0; v < voices; ++v)
        {
            mVoicePhase[v] = AdvancePhase(mVoicePhase[v], voiceIncrement[v]);
            const float s = std::sin(mVoicePhase[v]);
            const float factor = ModulationExpTable::Read(mExpTable, kExpCentre + s * sweep);
            const float modulated = mBaseDelay.value * factor;
            yL += ReadTap(left, written, (modulated + spreadL) * rate);
            yR += ReadTap(right, written, (modulated + spreadR) * rate);
        }

        const float v = mWetGain.value;
        const float dryGain = 1.0f - v * v;
        const float wetGain = 2.0f * v - v * v;
        wetL[k] = inL[k] * dryGain + yL * wetGain;
        wetR[k] = inR[k] * dryGain + yR * wetGain;
    }
}

} // namespace Ostrand::FenmarSynth
