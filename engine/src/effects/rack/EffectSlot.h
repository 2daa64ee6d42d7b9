#pragma once

#include "ParamSmoother.h"
#include "effects/FxContext.h"
#include "effects/rack/FxSlotUnits.h"

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * One slot of the effect rack: every effect unit, the type word (type·2 + bypass bit), the
 * wet/dry crossfader and the parameter setters of the slot's 63 parameters ("Fx%d%s").
 *
 * The chosen unit reads the slot's signal and writes its wet signal into a scratch pair; the
 * slot then blends it in with an equal-power (delays, chorus, phaser, reverb) or linear mix
 * (filter, overdrive, bit crusher, equaliser, compressor) while the crossfader ramps. The flanger
 * mixes inside its own unit. A bypassed slot fades its wet signal out, then clears the unit and
 * costs nothing until it is switched back on.
 *
 * Everything runs on the processor's thread: setters between blocks, Run inside Process,
 * SetSampleRate during set-up (the only call that may allocate).
 */
class EffectSlot
{
public:
    /** Local indices of the slot's parameter block. */
    enum Local : int
    {
        kType = 0,
        kBypass,
        kDryWet,
        kAnalogDelayTime,
        kAnalogDelayFeedback,
        kAnalogDelayTone,
        kAnalogDelayRate,
        kAnalogDelayDepth,
        kChorusType,
        kChorusRate,
        kChorusAmount,
        kChorusDelay,
        kChorusStereoWidth,
        kDigiDelayTime,
        kDigiDelayRatio,
        kDigiDelayFeedback,
        kDigiDelaySync,
        kDigiDelayPingPong,
        kPhaserRate1,
        kPhaserRatio1,
        kPhaserDepth1,
        kPhaserRate2,
        kPhaserRatio2,
        kPhaserDepth2,
        kPhaserFeedback,
        kPhaserSync,
        kPhaserDualMode,
        kReverbDelay,
        kReverbSize,
        kReverbWidth,
        kReverbTone,
        kReverbTame,
        kReverbGain,
        kFilterMode,
        kFilterFreq,
        kFilterQ,
        kOverdriveDrive,
        kOverdriveTone,
        kOverdriveLevel,
        kFlangerRate,
        kFlangerDepth,
        kFlangerDelay,
        kFlangerFeedback,
        kDestroyRate,
        kDestroyBits,
        kDestroyDistort,
        kDestroyClip,
        kDestroyTone,
        kDestroyLevel,
        kEqLowFreq,
        kEqLowGain,
        kEqMidFreq,
        kEqMidWidth,
        kEqMidGain,
        kEqHighFreq,
        kEqHighGain,
        kCompInGain,
        kCompThresh,
        kCompRatio,
        kCompAttack,
        kCompRelease,
        kCompOutGain,
        kCompMeter,
        kParameterCount
    };

    /** Builds every unit (allocates the fixed delay lines). Type none, not bypassed, wet 0. */
    EffectSlot();

    EffectSlot(const EffectSlot&) = delete;
    EffectSlot& operator=(const EffectSlot&) = delete;

    /**
     * Applies one normalised value (0..1) of the slot's block: type, bypass and dry/wet by their
     * rules, locals 3 to 61 into the units' parameters; "CompMeter" (62) is an output and only
     * accepted. Returns false for a local outside 0..62. Processor's thread; no allocation.
     */
    bool SetParameter(int local, float value) noexcept;

    /**
     * "Type": selects the unit by Steps(v, 12). The same type again does nothing; a new type snaps
     * the crossfader and sets its speed for the type, clears the new unit, re-reads the stored
     * bypass and applies the wet target.
     */
    void SetType(float value) noexcept;
    /** "Bypass": on from 0.5; a change starts the fade out (or in) of the wet signal. */
    void SetBypass(float value) noexcept;
    /** "DryWet": the wet amount; while bypassed it is only stored. */
    void SetDryWet(float value) noexcept;

    /**
     * Runs the slot in place on `frames` stereo frames, using the scratch pair (kFxBlockFrames
     * floats each; longer calls are sliced) for the wet signal, and publishes the compressor
     * meter. Audio thread; no allocation.
     */
    void Run(float* left, float* right, int frames, float* scratchL, float* scratchR,
             const FxContext& context) noexcept;

    /** Clears and sets up every unit for the rate, snaps the crossfader and sets its speed. Set-up thread. */
    void SetSampleRate(float rate);

    /** Clears the unit of the current type (panic). Processor's thread; no allocation. */
    void ClearCurrentUnit() noexcept { mUnits.Clear(GetType()); }

    /**
     * Where the slot publishes its "CompMeter" while its type is the compressor: a float written
     * only when the value changes (the processor's value store). Null restores the slot's own.
     */
    void SetCompMeterTarget(float* target) noexcept { mMeterTarget = target != nullptr ? target : &mOwnMeter; }

    /** Crossfade time constant T in seconds of a type; 0 for the types without a crossfader (0, 8). */
    static double CrossfadeTime(int32_t type) noexcept;
    /** True for the types mixed with the equal-power law (1 to 5). */
    static bool UsesEqualPowerMix(int32_t type) noexcept
    {
        return type >= FxType::kAnalogDelay && type <= FxType::kReverb;
    }

    int32_t GetTypeWord() const noexcept { return mTypeWord; }
    int32_t GetType() const noexcept { return mTypeWord >> 1; }
    bool IsBypassed() const noexcept { return (mTypeWord & 1) != 0; }
    /** The crossfader; its current value is the wet amount. */
    const ParamSmoother& GetCrossfader() const noexcept { return mCrossfader; }
    /** The last published "CompMeter" value. */
    float GetCompMeter() const noexcept { return *mMeterTarget; }
    /** The slot's units (parameters, inspection). Processor's thread. */
    FxSlotUnits& Units() noexcept { return mUnits; }
    const FxSlotUnits& Units() const noexcept { return mUnits; }

private:
    bool SetUnitParameter(int local, float value) noexcept;
    void ApplyWetTarget() noexcept;
    void SetCrossfadeSpeed() noexcept;
    void RunUnit(int32_t type, const float* left, const float* right, float* wetL, float* wetR, int frames,
                 const FxContext& context) noexcept;
    void Mix(float* left, float* right, const float* wetL, const float* wetR, int frames) noexcept;
    void PublishMeter(float value) noexcept;

    FxSlotUnits mUnits;
    ParamSmoother mCrossfader;
    int32_t mTypeWord = 0;
    float mBypassValue = 0.0f; ///< last "Bypass" value
    float mDryWetValue = 0.0f; ///< last "DryWet" value
    float mRate = 44100.0f;
    float mOwnMeter = 0.0f;
    float* mMeterTarget = &mOwnMeter;
};

} // namespace Ostrand::FenmarSynth
