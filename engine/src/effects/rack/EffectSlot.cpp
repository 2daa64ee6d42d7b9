#include "effects/rack/EffectSlot.h"

#include "ParamDecoding.h"
#include "effects/blocks/SafeClamp.h"

#include <cmath>

namespace Ostrand::FenmarSynth
{

EffectSlot::EffectSlot() = default;

double EffectSlot::CrossfadeTime(int32_t type) noexcept
{
    if (type >= FxType::kAnalogDelay && type <= FxType::kReverb)
        return 0.01;
    if (type >= FxType::kFilter && type < FxType::kCount && type != FxType::kFlanger)
        return 0.0033;
    return 0.0;
}

void EffectSlot::SetCrossfadeSpeed() noexcept
{
    const double time = CrossfadeTime(GetType());
    if (time > 0.0)
        mCrossfader.SetCoefficient(1.0 / time, mRate);
}

void EffectSlot::SetType(float value) noexcept
{
    const int32_t type = Steps(value, FxType::kCount);
    if (type == GetType())
        return;
    mTypeWord = (mTypeWord & 1) | (type << 1);
    if (CrossfadeTime(type) > 0.0)
    {
        mCrossfader.SnapAndRun(0); // on its target, stopped
        SetCrossfadeSpeed();
    }
    mUnits.Clear(type);
    mTypeWord = (mTypeWord & ~1) | (Switch(mBypassValue) ? 1 : 0);
    ApplyWetTarget();
}

void EffectSlot::SetBypass(float value) noexcept
{
    mBypassValue = value;
    const bool bypass = Switch(value);
    if (bypass == IsBypassed())
        return;
    mTypeWord = (mTypeWord & ~1) | (bypass ? 1 : 0);
    ApplyWetTarget();
}

void EffectSlot::SetDryWet(float value) noexcept
{
    mDryWetValue = SafeClamp(value, 0.0f, 1.0f);
    if (!IsBypassed())
        ApplyWetTarget();
}

void EffectSlot::ApplyWetTarget() noexcept
{
    const float target = IsBypassed() ? 0.0f : mDryWetValue;
    if (GetType() == FxType::kFlanger)
        mUnits.flanger.SetMix(target);
    else
        mCrossfader.SetTarget(target);
}

void EffectSlot::SetSampleRate(float rate)
{
    mUnits.SetSampleRate(rate);
    if (rate >= 1.0f && std::isfinite(rate))
        mRate = rate;
    mCrossfader.SnapAndRun(0);
    SetCrossfadeSpeed();
}

bool EffectSlot::SetParameter(int local, float value) noexcept
{
    // clang-format off
    switch (local)
    {
    case kType: SetType(value); return true;
    case kBypass: SetBypass(value); return true;
    case kDryWet: SetDryWet(value); return true;
    case kCompMeter: return true; // an output: the processor only stores it
    default: return SetUnitParameter(local, value);
    }
    // clang-format on
}

bool EffectSlot::SetUnitParameter(int local, float x) noexcept
{
    FxSlotUnits& u = mUnits;
    // clang-format off
    switch (local)
    {
    case kAnalogDelayTime: u.analogDelay.SetTime(x); break;
    case kAnalogDelayFeedback: u.analogDelay.SetFeedback(x); break;
    case kAnalogDelayTone: u.analogDelay.SetTone(x); break;
    case kAnalogDelayRate: u.analogDelay.SetRate(x); break;
    case kAnalogDelayDepth: u.analogDelay.SetDepth(x); break;
    case kChorusType: u.chorus.SetType(x); break;
    case kChorusRate: u.chorus.SetRate(x); break;
    case kChorusAmount: u.chorus.SetAmount(x); break;
    case kChorusDelay: u.chorus.SetDelay(x); break;
    case kChorusStereoWidth: u.chorus.SetStereoWidth(x); break;
    case kDigiDelayTime: u.digiDelay.SetTime(x); break;
    case kDigiDelayRatio: u.digiDelay.SetRatio(x); break;
    case kDigiDelayFeedback: u.digiDelay.SetFeedback(x); break;
    case kDigiDelaySync: u.digiDelay.SetSync(x); break;
    case kDigiDelayPingPong: u.digiDelay.SetPingPong(x); break;
    case kPhaserRate1: u.phaser.SetRate(0, x); break;
    case kPhaserRatio1: u.phaser.SetRatio(0, x); break;
    case kPhaserDepth1: u.phaser.SetDepth(0, x); break;
    case kPhaserRate2: u.phaser.SetRate(1, x); break;
    case kPhaserRatio2: u.phaser.SetRatio(1, x); break;
    case kPhaserDepth2: u.phaser.SetDepth(1, x); break;
    case kPhaserFeedback: u.phaser.SetFeedback(x); break;
    case kPhaserSync: u.phaser.SetSync(x); break;
    case kPhaserDualMode: u.phaser.SetDualMode(x); break;
    case kReverbDelay: u.reverb.SetDelay(x); break;
    case kReverbSize: u.reverb.SetRoomSize(x); break;
    case kReverbWidth: u.reverb.SetWidth(x); break;
    case kReverbTone: u.reverb.SetTone(x); break;
    case kReverbTame: u.reverb.SetTame(x); break;
    case kReverbGain: u.reverb.SetGain(x); break;
    case kFilterMode: u.filter.SetMode(x); break;
    case kFilterFreq: u.filter.SetFreq(x); break;
    case kFilterQ: u.filter.SetQ(x); break;
    case kOverdriveDrive: u.overdrive.SetDrive(x); break;
    case kOverdriveTone: u.overdrive.SetTone(x); break;
    case kOverdriveLevel: u.overdrive.SetLevel(x); break;
    case kFlangerRate: u.flanger.SetRate(x); break;
    case kFlangerDepth: u.flanger.SetDepth(x); break;
    case kFlangerDelay: u.flanger.SetDelay(x); break;
    case kFlangerFeedback: u.flanger.SetFeedback(x); break;
    case kDestroyRate: u.bitCrusher.SetRate(x); break;
    case kDestroyBits: u.bitCrusher.SetBits(x); break;
    case kDestroyDistort: u.bitCrusher.SetDistort(x); break;
    case kDestroyClip: u.bitCrusher.SetClip(x); break;
    case kDestroyTone: u.bitCrusher.SetTone(x); break;
    case kDestroyLevel: u.bitCrusher.SetLevel(x); break;
    case kEqLowFreq: u.equalizer.SetLowFreq(x); break;
    case kEqLowGain: u.equalizer.SetLowGain(x); break;
    case kEqMidFreq: u.equalizer.SetMidFreq(x); break;
    case kEqMidWidth: u.equalizer.SetMidWidth(x); break;
    case kEqMidGain: u.equalizer.SetMidGain(x); break;
    case kEqHighFreq: u.equalizer.SetHighFreq(x); break;
    case kEqHighGain: u.equalizer.SetHighGain(x); break;
    case kCompInGain: u.compressor.SetInGain(x); break;
    case kCompThresh: u.compressor.SetThreshold(x); break;
    case kCompRatio: u.compressor.SetRatio(x); break;
    case kCompAttack: u.compressor.SetAttack(x); break;
    case kCompRelease: u.compressor.SetRelease(x); break;
    case kCompOutGain: u.compressor.SetOutGain(x); break;
    default: return false;
    }
    // clang-format on
    return true;
}

void EffectSlot::RunUnit(int32_t type, const float* left, const float* right, float* wetL, float* wetR, int frames,
                         const FxContext& context) noexcept
{
    FxSlotUnits& u = mUnits;
    // clang-format off
    switch (type)
    {
    case FxType::kAnalogDelay: u.analogDelay.Process(left, right, wetL, wetR, frames, context); break;
    case FxType::kChorus: u.chorus.Process(left, right, wetL, wetR, frames, context); break;
    case FxType::kDigiDelay: u.digiDelay.Process(left, right, wetL, wetR, frames, context); break;
    case FxType::kPhaser: u.phaser.Process(left, right, wetL, wetR, frames, context); break;
    case FxType::kReverb: u.reverb.Process(left, right, wetL, wetR, frames, context); break;
    case FxType::kFilter: u.filter.Process(left, right, wetL, wetR, frames, context); break;
    case FxType::kOverdrive: u.overdrive.Process(left, right, wetL, wetR, frames, context); break;
    case FxType::kBitCrusher: u.bitCrusher.Process(left, right, wetL, wetR, frames, context); break;
    case FxType::kEqualizer: u.equalizer.Process(left, right, wetL, wetR, frames, context); break;
    case FxType::kCompressor: u.compressor.Process(left, right, wetL, wetR, frames, context); break;
    default: break;
    }
    // clang-format on
}

void EffectSlot::Mix(float* left, float* right, const float* wetL, const float* wetR, int frames) noexcept
{
    const bool equalPower = UsesEqualPowerMix(GetType());
    const bool moving = mCrossfader.IsMoving();
    float a = float(mCrossfader.GetCurrent());
    for (int k = 0; k < frames; ++k)
    {
        if (moving)
            a = float(mCrossfader.Step());
        // Equal power: wet·(2a - a²) + dry·(1 - a²); linear: wet·a + dry·(1 - a).
        const float wetGain = equalPower ? a * (2.0f - a) : a;
        const float dryGain = equalPower ? 1.0f - a * a : 1.0f - a;
        left[k] = wetL[k] * wetGain + left[k] * dryGain;
        right[k] = wetR[k] * wetGain + right[k] * dryGain;
    }
}

void EffectSlot::PublishMeter(float value) noexcept
{
    if (*mMeterTarget != value)
        *mMeterTarget = value;
}

void EffectSlot::Run(float* left, float* right, int frames, float* scratchL, float* scratchR,
                     const FxContext& context) noexcept
{
    const int32_t type = GetType();
    if (type == FxType::kNone)
        return;
    if (frames > kFxBlockFrames)
    {
        // The scratch pair holds one block.
        ForEachFxSlice(frames,
                       [&](int done, int n) { Run(left + done, right + done, n, scratchL, scratchR, context); });
        return;
    }
    if (type == FxType::kFlanger)
    {
        // Bypassed or not: a bypassed flanger has its own mix at 0.
        mUnits.flanger.Process(left, right, frames);
        return;
    }

    float meter = 0.0f;
    const bool bypassed = IsBypassed();
    if (!bypassed || mCrossfader.IsMoving() || mCrossfader.GetCurrent() != 0.0)
    {
        RunUnit(type, left, right, scratchL, scratchR, frames, context);
        Mix(left, right, scratchL, scratchR, frames);
        if (bypassed && !mCrossfader.IsMoving() && mCrossfader.GetCurrent() == 0.0)
            mUnits.Clear(type); // faded out: restart silent when switched back on
        else if (type == FxType::kCompressor)
            meter = mUnits.compressor.GetMeter();
    }
    if (type == FxType::kCompressor)
        PublishMeter(meter);
}

} // namespace Ostrand::FenmarSynth
