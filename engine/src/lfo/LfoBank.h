#pragma once

#include "lfo/LfoState.h"

#include <array>
#include <cstdint>

/*
 * The engine's two LFOs with LFO 1's pitch and amplitude modulation.
 *
 * Assumptions about the synth engine that holds this bank: per internal sample it calls
 * AdvanceSample(tempo, tick) first (tick = this sample is a control tick); on a tick it then
 * calls UpdateAmTarget and PitchModulation(bend) for the global pitch modulation; every sample it
 * calls StepAmSmoothing for the amplitude-modulation attenuation the operators use. Note starts
 * call NoteStart, host transport starts ResetLfoPhase for both LFOs.
 *
 * Both per-sample calls cost one test while they would change nothing: AdvanceSample without a
 * tick and without a synced LFO, and StepAmSmoothing once both smoothing stages have stopped
 * moving in floating point (until the next different target).
 */

namespace Ostrand::FenmarSynth
{

/**
 * Two LfoState records, LFO 1's pitch and amplitude modulation depths and the pitch-modulation
 * sensitivity, and the smoothing of the amplitude-modulation gain. Audio thread only.
 */
class LfoBank
{
public:
    static constexpr int32_t kLfoCount = 2;

    LfoState& Lfo(int32_t n) noexcept { return mLfos[n & 1]; }
    const LfoState& Lfo(int32_t n) const noexcept { return mLfos[n & 1]; }

    void SetLfoWave(int32_t n, int32_t wave) noexcept { Lfo(n).SetWave(wave); }
    void SetLfoRate(int32_t n, int32_t rate) noexcept { Lfo(n).SetRate(rate); }
    /** Synced length by index 0..16 (8 bars .. 1/32 bar). */
    void SetLfoSyncLength(int32_t n, int32_t index) noexcept { Lfo(n).SetSyncLength(index); }
    /** Synced length in bars at a sample rate. */
    void SetLfoSyncLength(int32_t n, double bars, double sampleRate) noexcept
    {
        Lfo(n).SetSyncLength(bars, sampleRate);
    }
    void SetLfoDelay(int32_t n, int32_t delay) noexcept { Lfo(n).SetDelay(delay); }
    void SetLfoRetrig(int32_t n, bool on) noexcept { Lfo(n).SetRetrig(on); }
    void SetLfoSync(int32_t n, bool on) noexcept { Lfo(n).SetSync(on); }
    void SetLfoAmplitude(int32_t n, float factor) noexcept { Lfo(n).SetAmplitude(factor); }
    void ResetLfoPhase(int32_t n) noexcept { Lfo(n).ResetPhase(); }
    /** Modulation-source value of LFO n. */
    float LfoOutput(int32_t n, bool bipolar) const noexcept { return Lfo(n).Output(bipolar); }
    /** Display phase 0..1 of LFO n. */
    double LfoPhase(int32_t n) const noexcept { return Lfo(n).Phase(); }

    /** LFO 1 pitch-modulation depth 0..99 (stored as v * 165 >> 6). */
    void SetLfoPitchModDepth(int32_t v) noexcept;
    /** LFO 1 amplitude-modulation depth 0..99 (stored as v * 165 >> 6). */
    void SetLfoAmpModDepth(int32_t v) noexcept;
    /** Pitch-modulation sensitivity 0..7 (PitchModSensTable). */
    void SetPitchModSens(int32_t s) noexcept;

    int32_t PitchModDepth() const noexcept { return mPitchModDepth; }
    int32_t AmpModDepth() const noexcept { return mAmpModDepth; }
    int32_t PitchModSensitivity() const noexcept { return mPitchModSens; }

    /** Note start: key handling of both LFOs. */
    void NoteStart() noexcept;
    /** Control tick of LFO n with the sync value taken before this sample's sync step. */
    void TickLfo(int32_t n, int32_t syncValue) noexcept { Lfo(n).Tick(syncValue); }
    /** One internal sample: synced phases step; on a control tick both LFOs tick. */
    void AdvanceSample(float tempo, bool tick) noexcept
    {
        // A free LFO's sync step does nothing: without a tick only synced LFOs have work.
        if (tick || (mLfos[0].mSync | mLfos[1].mSync) != 0)
            StepPhases(tempo, tick);
    }

    /** LFO 1 pitch modulation plus the pitch bend (1/16384 octave), in pitch units. */
    int32_t PitchModulation(int32_t bend) const noexcept;
    /** LFO 1 amplitude-modulation gain 0..1 for the current LFO value. */
    double AmGainTarget() const noexcept;
    /** Control tick: takes the new gain target. */
    void UpdateAmTarget() noexcept;
    /** Every sample: two smoothing stages toward the target; returns the attenuation in level units. */
    int32_t StepAmSmoothing() noexcept
    {
        // Settled stages step to themselves: the attenuation stays what the last step gave.
        if (mAmSettled)
            return mAmAttenuation;
        return StepAmStages();
    }
    int32_t AmAttenuation() const noexcept { return mAmAttenuation; }
    /** Whether a sample without a control tick would change nothing: no synced LFO, smoothing settled. */
    bool QuietBetweenTicks() const noexcept { return (mLfos[0].mSync | mLfos[1].mSync) == 0 && mAmSettled; }
    /** Whether the amplitude smoothing has settled on its target (its steps change nothing). */
    bool AmSmoothingSettled() const noexcept { return mAmSettled; }

    /**
     * Reference stepping: the amplitude smoothing steps every sample even when settled (tests
     * comparing the two, benchmarks). Audio thread.
     */
    void SetReferenceStepping(bool on) noexcept;

private:
    /** AmTable index of LFO 1's amplitude modulation for the current LFO value. */
    int32_t AmIndex() const noexcept;
    /** AdvanceSample's work: the synced phases, and the ticks of both LFOs on a control tick. */
    void StepPhases(float tempo, bool tick) noexcept;
    /** StepAmSmoothing's work: both stages, the attenuation, and whether the stages settled. */
    int32_t StepAmStages() noexcept;

    std::array<LfoState, kLfoCount> mLfos {};
    int32_t mPitchModDepth = 0;
    int32_t mAmpModDepth = 0;
    int32_t mPitchModSens = 0;
    double mAmTarget = 0.0;
    int32_t mAmIndex = -1; ///< the table index mAmTarget was made from (-1 before the first target)
    double mAmStage1 = 0.0;
    double mAmStage2 = 0.0;
    int32_t mAmAttenuation = 0;
    bool mAmSettled = false; ///< the last step changed neither stage (and the target has not moved since)
    bool mReferenceStepping = false;
};

} // namespace Ostrand::FenmarSynth
