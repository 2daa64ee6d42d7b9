#include "effects/rack/EffectRack.h"

#include "ParamDecoding.h"

#include <algorithm>
#include <cmath>

namespace Ostrand::FenmarSynth
{

EffectRack::EffectRack() = default;

double EffectRack::LevelCurve(double v) noexcept
{
    return std::exp(std::exp(-3.0 * v) * -12.60079934189363 + 3.390458969917448);
}

bool EffectRack::SetParameter(uint32_t index, float value) noexcept
{
    if (index == kFxModeIndex)
    {
        SetRouting(value);
        return true;
    }
    if (index == kFxMix1Index || index == kFxMix2Index)
    {
        SetChainLevel(int(index - kFxMix1Index), value);
        return true;
    }
    if (index == kMasterVolIndex)
    {
        SetMasterVolume(value);
        return true;
    }
    if (index >= kFirstSlotIndex && index < kFirstSlotIndex + kSlotCount * EffectSlot::kParameterCount)
    {
        const uint32_t offset = index - kFirstSlotIndex;
        return SetSlotParameter(int(offset / EffectSlot::kParameterCount), int(offset % EffectSlot::kParameterCount),
                                value);
    }
    return false;
}

bool EffectRack::SetSlotParameter(int slot, int local, float value) noexcept
{
    if (slot < 0 || slot >= kSlotCount)
        return false;
    return mSlots[slot].SetParameter(local, value);
}

void EffectRack::SetRouting(float value) noexcept
{
    const uint8_t routing = Switch(value) ? 1 : 0;
    if (routing == mRouting)
        return;
    mRouting = routing;
    if (routing != 0)
    {
        // The levels were not moving in serial routing: start the split at their settings.
        mChainLevel[0].SnapAndRun(0);
        mChainLevel[1].SnapAndRun(0);
    }
}

void EffectRack::SetChainLevel(int chain, float value) noexcept
{
    mChainLevel[chain & 1].SetTarget(LevelCurve(value));
}

void EffectRack::SetMasterVolume(float value) noexcept
{
    mMasterVolume.SetTarget(LevelCurve(value));
}

void EffectRack::Reset() noexcept
{
    const double rest[3] = { 0.5, 0.5, 1.0 };
    ParamSmoother* smoothers[3] = { &mChainLevel[0], &mChainLevel[1], &mMasterVolume };
    for (int i = 0; i < 3; ++i)
    {
        smoothers[i]->SnapTo(rest[i]);
        smoothers[i]->SnapAndRun(0);
    }
}

void EffectRack::SetSampleRate(float rate)
{
    for (EffectSlot& slot : mSlots)
        slot.SetSampleRate(rate);
    if (!(rate >= 1.0f) || !std::isfinite(rate))
        return;
    for (ParamSmoother* s : { &mChainLevel[0], &mChainLevel[1], &mMasterVolume })
    {
        s->SnapAndRun(0);
        s->SetCoefficient(kLevelSmoothing, rate);
    }
}

void EffectRack::Panic() noexcept
{
    for (EffectSlot& slot : mSlots)
        slot.ClearCurrentUnit();
}

void EffectRack::SetCompMeterTarget(int slot, float* target) noexcept
{
    if (slot >= 0 && slot < kSlotCount)
        mSlots[slot].SetCompMeterTarget(target);
}

void EffectRack::BindCompMeters(float* valueStore) noexcept
{
    for (int s = 0; s < kSlotCount; ++s)
        SetCompMeterTarget(s, valueStore == nullptr ? nullptr
                                                    : valueStore + kFirstSlotIndex + s * EffectSlot::kParameterCount +
                                                          EffectSlot::kCompMeter);
}

void EffectRack::Process(float* left, float* right, int frames, const FxContext& context) noexcept
{
    ForEachFxSlice(frames, [&](int done, int n) { ProcessBlock(left + done, right + done, n, context); });
}

void EffectRack::ProcessBlock(float* left, float* right, int frames, const FxContext& context) noexcept
{
    float* scratchL = mScratch[0];
    float* scratchR = mScratch[1];
    if (mRouting == 0)
    {
        for (EffectSlot& slot : mSlots)
        {
            // An empty slot passes the signal as it is: not even the call is needed.
            if (slot.GetType() != FxType::kNone)
                slot.Run(left, right, frames, scratchL, scratchR, context);
        }
    }
    else
    {
        float* splitL = mSplit[0];
        float* splitR = mSplit[1];
        std::copy(left, left + frames, splitL);
        std::copy(right, right + frames, splitR);
        mSlots[0].Run(left, right, frames, scratchL, scratchR, context);
        mSlots[3].Run(left, right, frames, scratchL, scratchR, context);
        mSlots[1].Run(splitL, splitR, frames, scratchL, scratchR, context);
        mSlots[2].Run(splitL, splitR, frames, scratchL, scratchR, context);
        for (int k = 0; k < frames; ++k)
        {
            const float level1 = float(mChainLevel[0].Step());
            const float level2 = float(mChainLevel[1].Step());
            left[k] = splitL[k] * level2 + left[k] * level1;
            right[k] = splitR[k] * level2 + right[k] * level1;
        }
    }

    if (!mMasterVolume.IsMoving())
    {
        if (mMasterVolume.GetCurrent() == 1.0)
            return; // unity: nothing to do
        // At rest the smoother would hand out its current value every step: one factor for all.
        // One channel per loop: the compiler cannot rule out that the two overlap, and would
        // otherwise scale them a sample at a time.
        const float volume = float(mMasterVolume.GetCurrent());
        for (int k = 0; k < frames; ++k)
            left[k] *= volume;
        for (int k = 0; k < frames; ++k)
            right[k] *= volume;
        return;
    }
    for (int k = 0; k < frames; ++k)
    {
        const float volume = float(mMasterVolume.Step());
        left[k] *= volume;
        right[k] *= volume;
    }
}

} // namespace Ostrand::FenmarSynth
