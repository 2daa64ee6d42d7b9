#include "lfo/LfoBank.h"

#include "tables/AmTable.h"
#include "tables/LfoTables.h"

#include <bit>
#include <cmath>

namespace Ostrand::FenmarSynth
{

namespace
{

int32_t Depth(int32_t v) noexcept
{
    v = v < 0 ? 0 : (v > 99 ? 99 : v);
    return (v * 165) >> 6;
}

/** Applies the LFO's depth factor and its delay ramp to a depth 0..255. */
int32_t RampedDepth(int32_t depth, const LfoState& lfo) noexcept
{
    return (static_cast<int32_t>(static_cast<float>(depth) * lfo.mDepthFactor) * lfo.mDelayRamp) >> 8;
}

constexpr double kAmSmoothing = 0.02016222634454612;

/** Bit-for-bit equality: a step that reproduces every bit is the identity. */
bool Unchanged(double before, double after) noexcept
{
    return std::bit_cast<uint64_t>(before) == std::bit_cast<uint64_t>(after);
}

} // namespace

void LfoBank::SetLfoPitchModDepth(int32_t v) noexcept
{
    mPitchModDepth = Depth(v);
}

void LfoBank::SetLfoAmpModDepth(int32_t v) noexcept
{
    mAmpModDepth = Depth(v);
}

void LfoBank::SetPitchModSens(int32_t s) noexcept
{
    mPitchModSens = PitchModSensTable[s < 0 ? 0 : (s > 7 ? 7 : s)];
}

void LfoBank::NoteStart() noexcept
{
    for (LfoState& lfo : mLfos)
        lfo.NoteStart();
}

void LfoBank::StepPhases(float tempo, bool tick) noexcept
{
    for (LfoState& lfo : mLfos)
    {
        const int32_t syncValue = lfo.AdvanceSyncPhase(tempo);
        if (tick)
            lfo.Tick(syncValue);
    }
}

int32_t LfoBank::PitchModulation(int32_t bend) const noexcept
{
    const LfoState& lfo = mLfos[0];
    const int32_t m = (lfo.Bipolar() * mPitchModSens) / 256;
    const int32_t depth = RampedDepth(mPitchModDepth, lfo);
    const int32_t wrapped = static_cast<int16_t>(static_cast<uint16_t>(((m * depth) >> 1) + bend));
    return (wrapped & ~7) / 4;
}

int32_t LfoBank::AmIndex() const noexcept
{
    const LfoState& lfo = mLfos[0];
    const int32_t depth = RampedDepth(mAmpModDepth, lfo);
    return ~((depth * (lfo.mValue ^ 0x7F)) >> 8) & 0xFF;
}

double LfoBank::AmGainTarget() const noexcept
{
    // 2^(-AmTable / 32)
    return std::exp(AmTable[AmIndex()] * -0.02166084939249829);
}

void LfoBank::UpdateAmTarget() noexcept
{
    // The same table index gives the same gain: the exponential is only worked out for a new one.
    const int32_t index = AmIndex();
    if (index == mAmIndex)
        return;
    mAmIndex = index;
    const double target = std::exp(AmTable[index] * -0.02166084939249829);
    if (!Unchanged(mAmTarget, target))
    {
        mAmTarget = target;
        mAmSettled = false;
    }
}

void LfoBank::SetReferenceStepping(bool on) noexcept
{
    mReferenceStepping = on;
    mAmSettled = false;
}

int32_t LfoBank::StepAmStages() noexcept
{
    const double stage1 = mAmStage1 + (mAmTarget - mAmStage1) * kAmSmoothing;
    const double stage2 = mAmStage2 + (stage1 - mAmStage2) * kAmSmoothing;
    // The one-pole stages stall within a few ulps of the target; from then on every step repeats
    // the same values, so the attenuation worked out below holds until the target moves.
    mAmSettled = !mReferenceStepping && Unchanged(mAmStage1, stage1) && Unchanged(mAmStage2, stage2);
    mAmStage1 = stage1;
    mAmStage2 = stage2;
    // The floor only matters before the first target arrives (log of 0 has no integer value).
    const double gain = mAmStage2 > 1e-30 ? mAmStage2 : 1e-30;
    mAmAttenuation = static_cast<int32_t>(std::log(gain) * -738.6598609351493);
    return mAmAttenuation;
}

} // namespace Ostrand::FenmarSynth
