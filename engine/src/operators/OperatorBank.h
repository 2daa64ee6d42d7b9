#pragma once

#include "envelopes/EnvelopeBank.h"
#include "envelopes/VoiceEnvelopes.h"
#include "operators/AlgorithmCompiler.h"
#include "operators/LevelScaling.h"
#include "operators/OperatorPatch.h"
#include "operators/VoiceOperator.h"

#include <array>
#include <cstdint>

/*
 * The six FM operators of the engine: their settings, the compiled algorithm, the engine-wide
 * operator state, and every per-voice operator operation.
 *
 * Assumptions about the synth engine that holds this bank (and the envelope bank beside it):
 * - Each voice record holds one OperatorVoice (six VoiceOperators, the feedback pair, key pitch,
 *   velocity word, filter key) and one VoiceEnvelopes. The engine attaches each voice once with
 *   AttachVoice and keeps SetRenderedVoiceCount at groups * unisonCount; setters with live side
 *   effects touch the first that many voices ("all rendered voices"), SetOpFilterOn all 32.
 * - The operator level and its smoothed copy are VoiceEnvelopes::mOperators[k].mLevel and
 *   .mSmoothedLevel; UpdateOperatorLevel writes the level and tells the live envelope through
 *   EnvelopeBank::OperatorLevelChanged. The operators' amplitude EnvSettings are envelopes 0..5 of
 *   the EnvelopeBank, which the bank reads for the envelope outputs and stage words.
 * - The engine owns the activity flags, the pitches with and without pitch envelope, the global
 *   pitch modulation, the member's detuned pitch modulation, the pan offset and the master tuning,
 *   and passes them in. It writes the AM attenuation every sample (SetAmAttenuation) and the
 *   unison gain correction when the unison count changes.
 * - Per sample, for every rendered member: RenderOperators when activity bit 1 is set (else the
 *   member contributes 0), then AdvancePhases. Note starts call UpdateOperatorLevel (through the
 *   velocity and key pitch), ResetOperatorPhases and UpdateFilterKeyTracking; ResetVoices calls
 *   ResetVoiceOperators.
 *
 * Data layout: everything an operator decides on (control bytes, bypass, carrier, filter mode,
 * feedback divisors, wave) is engine-wide, and the per-voice records hold only numbers; the same
 * instruction sequence therefore serves every voice, and a later pass can run several voices side
 * by side (one voice per lane) with identical integer results.
 *
 * Everything here runs on the audio thread; nothing allocates, locks or throws.
 */

namespace Ostrand::FenmarSynth
{

/** One sample of a voice's operators: the panned carrier sums, each -65536..65535. */
struct OperatorSample
{
    int32_t mLeft = 0;
    int32_t mRight = 0;
};

/**
 * The operators of the synth engine: patches, algorithm, engine-wide operator state, setters with
 * their live side effects, and the per-voice operations. Audio thread only.
 */
class OperatorBank
{
public:
    /** Most voices a bank can drive. */
    static constexpr int32_t kMaxVoices = 32;
    /** Carrier attenuation (level units, with the carrier gain) from which a carrier is silent. */
    static constexpr int32_t kCarrierSilentFrom = 4076;

    /** The bank reads envelope outputs and settings from (and reports level changes to) envelopes. */
    explicit OperatorBank(EnvelopeBank& envelopes) noexcept;
    OperatorBank(const OperatorBank&) = delete;
    OperatorBank& operator=(const OperatorBank&) = delete;

    // --- Voices --------------------------------------------------------------------------------

    /** Registers the operator and envelope parts of voice i (0..31); set-up only. */
    void AttachVoice(int32_t index, OperatorVoice* voice, VoiceEnvelopes* envelopes) noexcept;
    /** Number of rendered voices (the first n attached ones), limited to 0..32. */
    void SetRenderedVoiceCount(int32_t count) noexcept;
    int32_t RenderedVoiceCount() const noexcept { return mRenderedCount; }

    // --- Operator setters (k = 0..5; values already converted) ---------------------------------

    /** Mute switch: off while the operator's Mute parameter is below 0.5; levels follow. */
    void SetOperatorOn(int32_t k, bool off) noexcept;
    void SetOscBypass(int32_t k, bool on) noexcept;
    void SetOscPolarity(int32_t k, bool on) noexcept;
    void SetOscRetrig(int32_t k, bool on) noexcept;
    void SetPitchEnvBypass(int32_t k, bool on) noexcept;
    /** Amplitude-modulation sensitivity 0..3. */
    void SetAmpModSens(int32_t k, int32_t sens) noexcept;
    /** Wave table (WaveTables::Get); null selects table 0. */
    void SetOscWave(int32_t k, const uint16_t* table) noexcept;
    void SetOscFixedMode(int32_t k, bool on) noexcept;
    /** FreqCoarse 0..65 (CoarseTable). */
    void SetFreqCoarse(int32_t k, int32_t index) noexcept;
    /** FreqFine 0..1 (1 = one octave). */
    void SetFreqFine(int32_t k, double v) noexcept;
    /** Fixed frequency in Hz. */
    void SetFreqFixed(int32_t k, double hz) noexcept;
    /** Pitch offset in octaves (modulation destination). */
    void SetOperatorPitchOffset(int32_t k, double v) noexcept;
    /** Detune -15..15. */
    void SetDetune(int32_t k, int32_t v) noexcept;
    /** Filter on or off; switching it on clears operator k's filter state in all 32 voices. */
    void SetOpFilterOn(int32_t k, bool on) noexcept;
    /** Filter mode 0 low-pass, 1 band-pass, 2 high-pass. */
    void SetOpFilterMode(int32_t k, int32_t mode) noexcept;
    /** Cutoff in Hz; on a change the rendered voices' coefficients follow. */
    void SetOpFilterCutoff(int32_t k, float hz) noexcept;
    /** Key follow; on a change the rendered voices' coefficients follow. */
    void SetOpFilterKeyFollow(int32_t k, bool on) noexcept;
    /** Q; on a change the rendered voices' r and G follow. */
    void SetOpFilterQ(int32_t k, float q) noexcept;
    void SetLevelScaleBreakPoint(int32_t k, int32_t breakPoint) noexcept;
    /** Depth 0..99 of side 0 (left) or 1 (right). */
    void SetLevelScaleDepth(int32_t k, int32_t side, int32_t depth) noexcept;
    /** Curve 0..3 of side 0 (left) or 1 (right). */
    void SetLevelScaleCurve(int32_t k, int32_t side, int32_t curve) noexcept;
    /** The drawn curve (count held to 0..32). */
    void SetLevelScaleData(int32_t k, const LevelScaleCurveData& data) noexcept;
    /** The drawn curve from its 384-byte data block. */
    void SetLevelScaleDataBlock(int32_t k, const uint8_t* block) noexcept;
    /** 0 classic, 1 drawn curve. */
    void SetLevelScaleMode(int32_t k, int32_t mode) noexcept;
    /** Output level 0..99. */
    void SetOutputLevel(int32_t k, int32_t level) noexcept;
    /** Velocity sensitivity 0..7 (read at the next level update). */
    void SetVelocitySens(int32_t k, int32_t sens) noexcept;
    /** Self-feedback amount x = 7v (0 = none). */
    void SetOperatorFeedback(int32_t k, float x) noexcept;
    /** Level gain from the per-operator level smoother (1 = unity). */
    void SetOperatorGain(int32_t k, double gain) noexcept;
    /** Carrier pan 0..1 from the per-operator pan smoother. */
    void SetCarrierPan(int32_t k, double pan) noexcept;

    // --- Engine-wide setters -------------------------------------------------------------------

    /** Global feedback amount x = 7v for the algorithm's feedback loop (0 = none). */
    void FeedbackScale(float x) noexcept;
    /** ModLevel -1..1: level offset of every modulator (carriers are not affected). */
    void SetModLevel(double x) noexcept;
    /** Compiles an algorithm matrix (see AlgorithmCompiler). */
    void SetAlgorithmMatrix(const AlgorithmRows& rows) noexcept;
    /** Amplitude-modulation attenuation in level units, written by the engine every sample. */
    void SetAmAttenuation(int32_t attenuation) noexcept { mAmAttenuation = attenuation; }
    /** Unison gain correction in level units, added to every carrier's attenuation. */
    void SetUnisonGainCorrection(int32_t correction) noexcept;

    // --- Queries -------------------------------------------------------------------------------

    const OperatorPatch& Patch(int32_t k) const noexcept { return mPatches[ClampOperator(k)]; }
    /**
     * Changes whenever a setting changed that is shared by every voice's operators in one sample:
     * the algorithm, operator gain, wave, polarity, amplitude-modulation sensitivity, feedback
     * divisors, filter switch and mode, pan, bypass, mute, modulator level offset or carrier gain.
     * A copy of those kept elsewhere (the voice kernel's) is remade only when it moved.
     */
    uint32_t PlanGeneration() const noexcept { return mPlanGeneration; }
    /** Changes whenever an operator's frequency word, detune or pitch-envelope bypass changed. */
    uint32_t PitchGeneration() const noexcept { return mPitchGeneration; }
    const CompiledAlgorithm& Algorithm() const noexcept { return mAlgorithm; }
    int32_t ModLevelOffset() const noexcept { return mModLevelOffset; }
    int32_t GlobalFeedbackDivisor() const noexcept { return mGlobalFeedbackDivisor; }
    /** Level-scaling display value of operator k at key index key (0..127): -(entry) / 128. */
    float LevelScalingValue(int32_t k, int32_t key) const noexcept;
    /**
     * Frequencies of a voice's operators in cycles per internal sample (0 for operators that are
     * muted, at output level 0 or with an idle envelope): the key pitch with master tuning, no
     * detune, pitch envelope or modulation.
     */
    void GetVoiceOperatorFrequencies(const OperatorVoice& voice, const VoiceEnvelopes& envelopes, int32_t masterTuning,
                                     float out[kOperatorCount]) const noexcept;

    // --- Per-voice operations ------------------------------------------------------------------

    /** Recomputes operator k's level from output level, key scaling and velocity; the envelope follows. */
    void UpdateOperatorLevel(const OperatorVoice& voice, VoiceEnvelopes& envelopes, int32_t k) noexcept;
    /** UpdateOperatorLevel for all six operators. */
    void UpdateOperatorLevels(const OperatorVoice& voice, VoiceEnvelopes& envelopes) noexcept;
    /** Records the voice's key and recomputes the filter coefficients of its six operators. */
    void UpdateFilterKeyTracking(OperatorVoice& voice, int32_t key) noexcept;
    /** Phase preset of the key-synced operators (pitch with envelope, global modulation, no unison detune). */
    void ResetOperatorPhases(OperatorVoice& voice, int32_t pitchWithEnvelope, int32_t globalPitchMod) const noexcept;
    /** Voice reset: operator filter states cleared. */
    static void ResetVoiceOperators(OperatorVoice& voice) noexcept;

    /** TakeFilterChanges bit: the filter coefficients of some voice records changed. */
    static constexpr uint32_t kFilterCoefficientsChanged = 1u << 8;

    /**
     * What the setters did to the voice records' filters since the last call, and forgets it: bit
     * k when SetOpFilterOn cleared operator k's filter state in all voices, and
     * kFilterCoefficientsChanged when coefficients were recomputed. A copy of the filters kept
     * elsewhere (the voice kernel's) follows the records with it. Audio thread.
     */
    uint32_t TakeFilterChanges() noexcept
    {
        const uint32_t changes = mFilterChanges;
        mFilterChanges = 0;
        return changes;
    }
    /** Whether TakeFilterChanges has something to tell. */
    bool FilterChangesPending() const noexcept { return mFilterChanges != 0; }

    /**
     * One sample of a voice: evaluates the algorithm from operator 6 down to 1 and returns the
     * panned carrier sums. Clears bit 1 of activityFlags when nothing sounds any more.
     * panOffset is the unison member's pan offset.
     */
    OperatorSample RenderOperators(OperatorVoice& voice, const VoiceEnvelopes& envelopes, int32_t panOffset,
                                   int32_t& activityFlags) noexcept;

    /**
     * Steps the six phases by one sample. Ratio operators follow the voice pitch (without the
     * pitch envelope when PitchEnvBypass is set) plus the member's detuned modulation; fixed ones
     * take only the global pitch modulation (LFO and bend).
     */
    void AdvancePhases(OperatorVoice& voice, int32_t pitchWithEnvelope, int32_t pitchWithoutEnvelope,
                       int32_t globalPitchMod, int32_t memberPitchMod) const noexcept;

private:
    static int32_t ClampOperator(int32_t k) noexcept
    {
        return k < 0 ? 0 : (k >= kOperatorCount ? kOperatorCount - 1 : k);
    }
    static bool IsOperator(int32_t k) noexcept { return k >= 0 && k < kOperatorCount; }

    /** Recomputes operator k's frequency word. */
    void RefreshFrequencyWord(int32_t k) noexcept;
    /** Rebuilds operator k's classic table; the levels follow in classic mode. */
    void RebuildClassicTable(int32_t k) noexcept;
    /** UpdateOperatorLevel of operator k in every rendered voice. */
    void UpdateLevelInRenderedVoices(int32_t k) noexcept;
    /** Recomputes operator k's filter coefficients in every rendered voice for its key. */
    void UpdateFilterInRenderedVoices(int32_t k) noexcept;
    /** Carrier attenuation and bypass gain after a change of algorithm or unison correction. */
    void RefreshCarrierGain() noexcept;
    /** Stores value into field; a change moves the plan generation. */
    template <class T, class V>
    void SetPlanField(T& field, V value) noexcept
    {
        const T stored = static_cast<T>(value);
        if (field != stored)
        {
            field = stored;
            ++mPlanGeneration;
        }
    }

    EnvelopeBank& mEnvelopes;
    const uint16_t* mExpTable;
    std::array<OperatorPatch, kOperatorCount> mPatches {};
    CompiledAlgorithm mAlgorithm {};
    int32_t mGlobalFeedbackDivisor = 0;
    int32_t mModLevelOffset = 0;
    int32_t mAmAttenuation = 0;
    int32_t mUnisonGainCorrection = 0;
    int32_t mCarrierAttenuation = 0; ///< unison correction + CarrierGain[carrier count - 1]
    double mBypassGain = 1.0;        ///< 2^(-carrier attenuation / 256) for bypassed carriers
    std::array<OperatorVoice*, kMaxVoices> mVoices {};
    std::array<VoiceEnvelopes*, kMaxVoices> mVoiceEnvelopes {};
    int32_t mRenderedCount = 0;
    uint32_t mFilterChanges = 0; ///< see TakeFilterChanges
    uint32_t mPlanGeneration = 0;
    uint32_t mPitchGeneration = 0;
};

} // namespace Ostrand::FenmarSynth
