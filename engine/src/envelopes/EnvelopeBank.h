#pragma once

#include "envelopes/EnvSettings.h"
#include "envelopes/EnvelopeKinds.h"
#include "envelopes/VoiceEnvelopes.h"

#include <array>
#include <cstdint>

/*
 * The engine's nine envelopes: their settings, their engine-wide copies, and every operation that
 * acts on the copies inside the voices.
 *
 * Assumptions about the synth engine that holds this bank:
 * - Each voice record holds one VoiceEnvelopes (six operator amplitude envelopes with the operator
 *   level they follow, and the pitch envelope). The engine attaches each voice once with
 *   AttachVoice and tells the bank how many voices are rendered (SetRenderedVoiceCount) whenever
 *   the voice layout changes; setters with live side effects touch voices 0 .. rendered - 1.
 * - The nine EnvSettings live here (envelopes 0..5 are the operators', 6 the pitch envelope,
 *   7 and 8 the modulation envelopes); the operator patches need no copy of their own.
 * - The operator level update writes OperatorEnvelope::mLevel and then calls OperatorLevelChanged.
 *   RefreshEnvelopeSettings for an operator envelope calls LevelChanged on the live envelopes
 *   directly: the operator level itself does not depend on the envelope settings, so recomputing
 *   it there would change nothing.
 * - Per sample the engine calls AdvanceOperatorEnvelopes for every voice with activity, and the
 *   pitch and engine-wide envelopes as its rendering order says (AdvancePitchEnvelope,
 *   AdvanceEngineEnvelopesEverySample, AdvanceClassicEngineEnvelopes). Operators read their
 *   envelope through OperatorOutput / OperatorStageWord.
 *
 * Everything here runs on the audio thread; nothing allocates, locks or throws.
 */

namespace Ostrand::FenmarSynth
{

/** Kind, stage number and position of one envelope, for the state and position displays. */
struct EnvelopeDisplayState
{
    int32_t mKind = kEnvClassic;
    int32_t mStage = 0;
    double mPosition = 0.0;
};

/**
 * Settings and engine-wide copies of the nine envelopes, with the setters' live side effects on
 * the rendered voices and the per-voice envelope operations. Audio thread only.
 */
class EnvelopeBank
{
public:
    /** Most voices a bank can drive. */
    static constexpr int32_t kMaxVoices = 32;
    /** The internal rate that ADSR and multi-segment times are counted in. */
    static constexpr double kInternalRate = 49094.8;
    /** One-pole step of the operator level smoothing per sample. */
    static constexpr double kLevelSmoothing = 0.006153190532355746;

    EnvelopeBank() = default;
    EnvelopeBank(const EnvelopeBank&) = delete;
    EnvelopeBank& operator=(const EnvelopeBank&) = delete;

    // --- Voices --------------------------------------------------------------------------------

    /** Registers the envelope part of voice i (0..31); set-up only. */
    void AttachVoice(int32_t index, VoiceEnvelopes* voice) noexcept;
    /** Number of rendered voices (the first n attached ones), limited to 0..32. */
    void SetRenderedVoiceCount(int32_t count) noexcept;
    int32_t RenderedVoiceCount() const noexcept { return mRenderedCount; }

    // --- Settings ------------------------------------------------------------------------------

    /** Switches envelope e to kind 0..2; on a change the new kind's objects are reset. */
    void SetEnvMode(int32_t e, int32_t mode) noexcept;
    void SetEnvRateScale(int32_t e, int32_t rateScaling) noexcept;
    /** Stores a rate factor: synced selects the multi-segment synced copy, slot base or effective. */
    void SetEnvRateMultiplier(int32_t e, bool synced, int32_t slot, float factor) noexcept;
    /** Classic rate i (0..3), 0..99. */
    void SetFenmarEnvRate(int32_t e, int32_t i, float rate) noexcept;
    /** Classic level i (0..3), 0..99; L3 and L4 refresh holding envelopes. */
    void SetFenmarEnvLevel(int32_t e, int32_t i, float level) noexcept;
    /** ADSR time of stage 0..3 (delay, attack, decay, release) in seconds (0 = instant). */
    void SetAdsrTime(int32_t e, int32_t stage, double seconds, double sampleRate = kInternalRate) noexcept;
    /** ADSR peak (which 0) or sustain (which 1), 0..1; the sustain refreshes holding envelopes. */
    void SetAdsrLevel(int32_t e, int32_t which, float level) noexcept;
    /** Point count 1..16 of a multi-segment set. */
    void SetMsegPointCount(int32_t e, int32_t set, int32_t count) noexcept;
    /** Selects the synced point set; in multi-segment kind the objects are reset. */
    void SetMsegSync(int32_t e, bool on) noexcept;
    /** Loop on or off; turning it on makes holding envelopes loop. */
    void SetMsegLoop(int32_t e, bool on) noexcept;
    /** Loop start (isEnd false) or end of a set, given as 0..15 (stored 1-based). */
    void SetMsegLoopPoint(int32_t e, int32_t set, bool isEnd, int32_t point) noexcept;
    /** Bipolar output of a modulation-source envelope (6..8 only). */
    void SetMsegBipolar(int32_t e, bool on) noexcept;
    /** Segment i (0..14) time: seconds for the free set, the synced fraction for the synced set. */
    void SetMsegRate(int32_t e, int32_t set, int32_t i, double value, double sampleRate = kInternalRate) noexcept;
    /** Point i (0..15) level 0..1. */
    void SetMsegLevel(int32_t e, int32_t set, int32_t i, float level) noexcept;
    /** Segment i (0..14) curvature (0 = straight). */
    void SetMsegCurve(int32_t e, int32_t set, int32_t i, float curve) noexcept;

    /** Resets the objects of envelope e's current kind in the rendered voices and the engine-wide copy. */
    void SwitchEnvelopeMode(int32_t e) noexcept;
    /** Tells the live copies of envelope e that a holding level changed. */
    void RefreshEnvelopeSettings(int32_t e) noexcept;

    // --- Queries -------------------------------------------------------------------------------

    const EnvSettings& Settings(int32_t e) const noexcept { return mSettings[Clamp(e)]; }
    int32_t GetEnvType(int32_t e) const noexcept { return mSettings[Clamp(e)].mMode; }
    bool IsMsegSynced(int32_t e) const noexcept { return mSettings[Clamp(e)].mMsegSynced != 0; }
    /** Modulation-source value of engine-wide envelope e; bipolar tells whether it is -1..1. */
    float EnvelopeOutput(int32_t e, bool& bipolar) const noexcept;
    /** Display state of operator k's envelope in a voice. */
    EnvelopeDisplayState GetEnvelopeDisplayState(const VoiceEnvelopes& voice, int32_t k) const noexcept;
    /** Display state of a voice's pitch envelope. */
    EnvelopeDisplayState GetEnvelopeDisplayState(const VoiceEnvelopes& voice) const noexcept;
    /** Display state of engine-wide envelope e. */
    EnvelopeDisplayState GetEnvelopeDisplayState(int32_t e) const noexcept;
    /** Host transport start: every looping multi-segment copy restarts at its loop start. */
    void RestartSyncedMsegs() noexcept;

    // --- Per-voice operations ------------------------------------------------------------------

    /**
     * One sample of a voice's operator envelopes: level smoothing into the level offsets, then
     * Process. Clears bit 0 of activityFlags when every live operator envelope is at stage 0.
     * pitch is the voice's pitch with envelope (for rate scaling). Answers bit k set while
     * operator k's stage word is not 0; with outputs given, writes operator k's output (as
     * OperatorOutput gives it) to outputs[k * stride].
     */
    int32_t AdvanceOperatorEnvelopes(VoiceEnvelopes& voice, int32_t pitch, float tempoFactor, int32_t& activityFlags,
                                     int32_t* outputs = nullptr, int32_t stride = 0) noexcept;
    /** Voice start: KeyOn on each live operator envelope; the smoothed levels jump to the levels. */
    void TriggerOperatorEnvelopes(VoiceEnvelopes& voice) noexcept;
    /** KeyOff on each live operator envelope. */
    void ReleaseOperatorEnvelopes(VoiceEnvelopes& voice) noexcept;
    /** Operator k's level changed: its live envelope follows. */
    void OperatorLevelChanged(VoiceEnvelopes& voice, int32_t k) noexcept;
    /** Output (envelope units) of operator k's live envelope. */
    int32_t OperatorOutput(const VoiceEnvelopes& voice, int32_t k) const noexcept
    {
        return voice.mOperators[k].mKinds.Value(mSettings[k].mMode);
    }
    /** Stage word of operator k's live envelope (0 = idle). */
    int32_t OperatorStageWord(const VoiceEnvelopes& voice, int32_t k) const noexcept
    {
        return voice.mOperators[k].mKinds.StageWord(mSettings[k].mMode);
    }

    /** KeyOn on the voice's live pitch envelope. */
    void TriggerPitchEnvelope(VoiceEnvelopes& voice) noexcept;
    /** KeyOff on the voice's live pitch envelope. */
    void ReleasePitchEnvelope(VoiceEnvelopes& voice) noexcept;
    /**
     * One step of the voice's live pitch envelope (pitch = the voice's pitch without envelope).
     * A resting envelope's step is the identity and is left out.
     */
    void AdvancePitchEnvelope(VoiceEnvelopes& voice, int32_t pitch, float tempoFactor) noexcept
    {
        if (mReferenceStepping || !PitchEnvelopeResting(voice))
            StepPitchEnvelope(voice, pitch, tempoFactor);
    }
    /** Whether the voice's live pitch envelope rests: its next step would change nothing. */
    bool PitchEnvelopeResting(const VoiceEnvelopes& voice) const noexcept
    {
        switch (mSettings[kPitchEnvelope].mMode)
        {
        case kEnvAdsr:
            return voice.mPitch.mAdsr.IsResting();
        case kEnvMseg:
            return voice.mPitch.mMseg.IsResting();
        default:
            return voice.mPitch.mClassic.IsResting();
        }
    }
    /** Output of the voice's live pitch envelope (centre 0x4000). */
    int32_t PitchEnvelopeValue(const VoiceEnvelopes& voice) const noexcept
    {
        return voice.mPitch.Value(mSettings[kPitchEnvelope].mMode);
    }

    /**
     * Voice reset: levels back to 4095; the live envelopes are reset (hard), or for the classic
     * kind released from where they stand (soft: KeyOff, KeyOn, KeyOff).
     */
    void ResetVoiceEnvelopes(VoiceEnvelopes& voice, bool hard) noexcept;

    // --- Engine-wide copies --------------------------------------------------------------------

    /** KeyOn on the live engine-wide envelopes 0 .. count - 1, in order. */
    void TriggerEngineEnvelopes(int32_t count = kEnvCount) noexcept;
    /** KeyOff on the nine live engine-wide envelopes, in order. */
    void ReleaseEngineEnvelopes() noexcept;
    /**
     * Every sample: the engine-wide envelopes of the ADSR and multi-segment kinds. A copy whose
     * step changed nothing sleeps (is not stepped) until an operation on it wakes it: a resting
     * step is the identity, so the skip is exact.
     */
    void AdvanceEngineEnvelopesEverySample(int32_t pitch, float tempoFactor) noexcept
    {
        if (mEngineAwake != 0)
            StepAwakeEngineEnvelopes(pitch, tempoFactor);
    }
    /** Every second control tick: the engine-wide envelopes of the classic kind. */
    void AdvanceClassicEngineEnvelopes(int32_t pitch, float tempoFactor) noexcept;
    /** Reset: all nine (hard) or only those of the ADSR and multi-segment kinds (soft). */
    void ResetEngineEnvelopes(bool hard) noexcept;
    /** The engine-wide copy of envelope e (tests and displays). */
    const PitchEnvelopes& EngineEnvelope(int32_t e) const noexcept { return mEngineWide[Clamp(e)]; }
    /** Whether engine-wide envelope e is stepped per sample (it did not rest yet since it was last woken). */
    bool IsEngineEnvelopeAwake(int32_t e) const noexcept { return (mEngineAwake >> Clamp(e) & 1u) != 0; }
    /** Whether any engine-wide envelope is still stepped per sample. */
    bool AnyEngineEnvelopeAwake() const noexcept { return mEngineAwake != 0; }

    /**
     * Reference stepping: the pitch and engine-wide envelopes are stepped every time, resting or
     * not (tests comparing the two, benchmarks). Audio thread.
     */
    void SetReferenceStepping(bool on) noexcept;

private:
    static int32_t Clamp(int32_t e) noexcept { return e < 0 ? 0 : (e >= kEnvCount ? kEnvCount - 1 : e); }

    /** Calls fn(kinds) for envelope e's copy in every rendered voice, then for the engine-wide copy. */
    template <class Fn>
    void ForEachCopy(int32_t e, Fn&& fn) noexcept;
    /** Calls fn(msegEnv) for every copy of e when e is in multi-segment kind. */
    template <class Fn>
    void ForEachMseg(int32_t e, Fn&& fn) noexcept;
    /** AdvanceEngineEnvelopesEverySample's work: the awake copies, each put to sleep once it rests. */
    void StepAwakeEngineEnvelopes(int32_t pitch, float tempoFactor) noexcept;
    /** AdvancePitchEnvelope's work: one step of the live kind. */
    void StepPitchEnvelope(VoiceEnvelopes& voice, int32_t pitch, float tempoFactor) noexcept;

    std::array<EnvSettings, kEnvCount> mSettings {};
    std::array<PitchEnvelopes, kEnvCount> mEngineWide {};
    std::array<VoiceEnvelopes*, kMaxVoices> mVoices {};
    int32_t mRenderedCount = 0;
    /** Bit e: engine-wide copy e may change at its next per-sample step. */
    uint32_t mEngineAwake = (1u << kEnvCount) - 1;
    bool mReferenceStepping = false;
};

} // namespace Ostrand::FenmarSynth
