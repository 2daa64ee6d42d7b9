#pragma once

#include "TuningClient.h"
#include "envelopes/EnvelopeBank.h"
#include "lfo/LfoBank.h"
#include "operators/OperatorBank.h"
#include "synth/HeldNotes.h"
#include "synth/SynthVoice.h"
#include "synth/VoiceLanes.h"

#include <array>
#include <cstdint>

/*
 * The voice synthesiser inside the engine's processor.
 *
 * The processor converts parameters and calls the setters here (operator, envelope and LFO
 * settings go straight to the three banks through Operators(), Envelopes() and Lfos()); it feeds
 * note events and calls RenderSample once per internal sample at 49094.8 Hz, whatever the host
 * rate.
 *
 * Fixed point throughout: pitches in 1/4096 octave, levels in 1/256 octave, 32-bit operator
 * phases. Slow signals (LFOs, classic pitch envelope, portamento, global pitch modulation) move at
 * a control tick of about 372 Hz; each tick updates the pitches of half of the voices.
 *
 * Voices render side by side through the voice kernel (VoiceLanes) where the CPU has AVX2 and
 * no operator is in OscBypass, else one by one through OperatorBank; both give the same samples
 * bit for bit. The kernel keeps the voices' phases, increments and feedback pairs in a copy of
 * its own and writes them back into the voice records before any note, layout or reset call,
 * where the note code reads and presets them (OperatorPhase and OperatorIncrement read whichever
 * copy is live); loading the copy again gives the sounding voices the first lanes, so the kernel
 * computes as many lanes as voices sound (in steps of four), wherever they sit.
 *
 * Work follows change, not the sample clock: phase increments are recomputed only for voices
 * whose pitch moved (control ticks, note and layout calls, operator pitch settings); the plan the
 * lanes share only when a setting it reads changed (OperatorBank's generation counters); the
 * operator levels only for voices whose envelopes moved. A silent voice costs nothing: its phases
 * keep running (a voice restarted without key sync continues where it would have been) as
 * base + increment * samples, settled whenever the increment changes or the phase is read. Held
 * voices whose classic envelopes rest in their sustain skip the envelope step, which would change
 * nothing.
 *
 * Everything runs on the processor's audio thread; nothing allocates, locks or throws after
 * construction (which registers with the microtuning service, so construct and destroy off the
 * audio thread).
 */

namespace Ostrand::FenmarSynth
{

/**
 * The synth engine: 32 voices of six operators, two LFOs, nine engine-wide envelopes, note
 * bookkeeping for polyphonic, unison and monophonic play, and the per-sample rendering.
 * Audio thread only (construction and destruction excepted).
 */
class SynthEngine
{
public:
    static constexpr int32_t kVoiceCount = 32;
    /** The rate RenderSample runs at, whatever the host rate. */
    static constexpr double kInternalRate = 49094.8;
    /** The control-tick counter gains this per sample; a tick happens when it wraps. */
    static constexpr uint32_t kTickIncrement = 0x1F0A441;

    /** Every voice idle, poly count 1, unison 1, tempo 120, transpose and tuning 0; registers for tuning. */
    SynthEngine() noexcept;
    /** Deregisters from the tuning service. */
    ~SynthEngine();
    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;

    // --- Rendering -------------------------------------------------------------------------------

    /** One internal sample: out[0] left, out[1] right (a full-scale centred carrier peaks near 0.28). */
    void RenderSample(float out[2]) noexcept;
    /**
     * Up to count internal samples (out: count interleaved pairs) while nothing can sound or move:
     * writes zeros and leaves exactly the state as many RenderSample calls would (tick counter,
     * lane clock or phases). Stops before the next control tick or when anything could move;
     * returns the samples written, 0 when the next one needs RenderSample.
     */
    int32_t RenderSilence(float* out, int32_t count) noexcept
    {
        // While anything plays this is asked every sample: one test answers it.
        return mActiveVoices != 0 ? 0 : RenderSilentRun(out, count);
    }

    // --- Notes -----------------------------------------------------------------------------------

    /**
     * Starts a note (0..127, velocity 0..127). Returns the first voice of the started group in
     * polyphonic play, 0 in monophonic play, -1 when the note was dropped (filtered by the tuning
     * service, 32 keys down, no reusable group, or the wrong side of the monophonic priority).
     * forceTable selects the velocity table rounded to steps of four (the processor passes false).
     */
    int32_t NoteOn(int32_t note, int32_t velocity, bool forceTable = false) noexcept;
    /** Releases a note (held by the sustain pedal while it is down). */
    void NoteOff(int32_t note) noexcept;
    /** Empties the held-note ring and resets every voice hard. */
    void AllNotesOff() noexcept;
    /** Sustain pedal: 0 up, anything else down; lifting it releases the sustained voices. */
    void SetSustain(int32_t v) noexcept;
    /** Portamento pedal: 0 up, anything else down; with the sustain pedal up it also releases sustained voices. */
    void SetPortaPedal(int32_t v) noexcept;
    /** Key transposition 0..48 (24 = none); sounding groups move to their new pitches. */
    void SetKeyTranspose(int32_t t) noexcept;
    /** Step-sequencer gate: restarts the operator envelopes of every held group (not the pitch envelope). */
    void RetriggerEnvelopes() noexcept;
    /**
     * Number of keys down: note-ons not yet followed by their note-off, whatever the voice layout
     * (unison, polyphonic or monophonic play), whether or not a voice group took the key, and not
     * counting notes that only the sustain pedal holds.
     */
    int32_t HeldKeyCount() const noexcept { return mHeldNotes.DownCount(); }
    /**
     * Number of voice records whose key state is not free: in polyphonic play the groups held,
     * down or by the sustain pedal (only a group's first voice carries a key state); in monophonic
     * play the keys listed for the priority. What still holds voices, not what the keys do.
     */
    int32_t HeldRecordCount() const noexcept;

    // --- Layout and performance controls --------------------------------------------------------

    /** Silences every voice: hard resets the envelopes, soft lets classic envelopes keep their level. */
    void ResetVoices(bool hard) noexcept;
    /** MonoMode; resets the voices softly. */
    void SetMonoMode(bool on) noexcept;
    /** NumPoly 1..32; a change resets the voices softly unless mono. */
    void SetPolyphony(int32_t count) noexcept;
    /**
     * NumUnison 1..32. Into a polyphonic layout the voices reset softly; in monophonic play a
     * stack that is playing (a key down, or a release deferred by the pedal) grows or shrinks live.
     */
    void SetUnisonCount(int32_t count) noexcept;
    /** Unison pitch spread in octaves (0.0275 * UnisonDetune). */
    void SetUnisonDetune(float octaves) noexcept;
    /** Unison stereo spread 0..1 (the processor's smoothed UnisonDetune). */
    void SetUnisonDetuneSmoothed(float spread) noexcept;
    /** Pitch-bend wheel 0..127 (64 = centre); takes effect at the next control tick. */
    void SetPitchBend(int32_t v) noexcept;
    /** PortaTime 0..99 (0 = no glide). */
    void SetPortaTime(int32_t v) noexcept;
    /** DacMode: on keeps the full output resolution, off drops low bits by magnitude. */
    void SetDacMode(bool on) noexcept;

    /** Master tuning in pitch units (tuning step 0..127 times 4; step 64 puts note 69 at 440 Hz). */
    void SetMasterTuning(int32_t pitchUnits) noexcept { mMasterTuning = pitchUnits; }
    /** PitchEnvAmount 0..1. */
    void SetPitchEnvAmount(float amount) noexcept { mPitchEnvAmount = amount; }
    /** PitchBendRange 0..24 semitones (used by the next SetPitchBend). */
    void SetBendRange(int32_t semitones) noexcept { mBendRange = semitones; }
    /** PitchBendStep 0..24 semitones, 0 = free (used by the next SetPitchBend). */
    void SetBendStep(int32_t semitones) noexcept { mBendStep = semitones; }
    void SetGlissando(bool on) noexcept { mGlissando = on ? 1 : 0; }
    /** The portamento mode (PortaMono in monophonic play, PortaPoly otherwise). */
    void SetPortaMode(bool on) noexcept { mPortaMode = on ? 1 : 0; }
    void SetVelocityRange(bool on) noexcept { mVelocityRange = on ? 1 : 0; }
    /** Host tempo in beats per minute (synced LFOs and envelopes). */
    void SetTempo(float bpm) noexcept { mTempo = bpm; }

    // --- Queries ---------------------------------------------------------------------------------

    /**
     * The voice the oscilloscope follows: in polyphonic play the held group with the lowest note
     * (its first voice; the first such on ties), in monophonic play 0 while voice 0 is held;
     * -1 when none.
     */
    int32_t ScopeVoice() const noexcept;
    /** Operator frequencies of a voice in cycles per internal sample (0 for silent operators). */
    void GetVoiceOperatorFrequencies(int32_t voice, float out[kOperatorCount]) const noexcept;
    /** Key-follow value of a note: about -1 at note 0, 0 at 60, 1 at 127. Any thread. */
    static float KeyFollowValue(int32_t note) noexcept;

    bool IsMonophonic() const noexcept;
    int32_t GroupCount() const noexcept { return mGroupCount; }
    int32_t RenderedVoiceCount() const noexcept { return mGroupCount * mUnisonCount; }
    bool MonoMode() const noexcept { return mMono != 0; }
    int32_t PolyCount() const noexcept { return mPolyCount; }
    int32_t UnisonCount() const noexcept { return mUnisonCount; }
    int32_t UnisonDetuneStep() const noexcept { return mUnisonDetuneStep; }
    int32_t UnisonPanStep() const noexcept { return mUnisonPanStep; }
    int32_t UnisonGainCorrection() const noexcept { return mUnisonGainCorrection; }
    int32_t KeyTranspose() const noexcept { return mKeyTranspose; }
    int32_t MasterTuning() const noexcept { return mMasterTuning; }
    /** The stored bend word (1/16384 octave); it reaches the pitch at the next control tick. */
    int32_t PitchBendWord() const noexcept { return mPitchBend; }
    /** LFO pitch modulation plus bend, in pitch units, as of the last control tick. */
    int32_t GlobalPitchModulation() const noexcept { return mGlobalPitchMod; }
    int32_t PortaRate() const noexcept { return mPortaRate; }
    bool DacMode() const noexcept { return mDacMode != 0; }
    bool SustainPedal() const noexcept { return mSustain != 0; }
    bool PortaPedal() const noexcept { return mPortaPedal != 0; }
    /** The voice last started; the engine-wide envelopes take its pitch for rate scaling. */
    int32_t DisplayVoice() const noexcept { return mDisplayVoice; }
    /** Monophonic bookkeeping: the note that sounds, the priority (0 low, 1 high), the held count. */
    int32_t LastNote() const noexcept { return mLastNote; }
    int32_t PriorityDirection() const noexcept { return mPriorityHigh; }
    int32_t MonoHeldCount() const noexcept { return mMonoHeldCount; }
    bool ReleaseDeferred() const noexcept { return mDeferredRelease != 0; }
    int32_t NextVoiceGroup() const noexcept { return mNextGroup; }
    const HeldNoteRing& HeldNotes() const noexcept { return mHeldNotes; }
    /** Voice record i (0..31). */
    const SynthVoice& Voice(int32_t i) const noexcept { return mVoices[static_cast<uint32_t>(i) % kVoiceCount]; }

    EnvelopeBank& Envelopes() noexcept { return mEnvelopes; }
    const EnvelopeBank& Envelopes() const noexcept { return mEnvelopes; }
    OperatorBank& Operators() noexcept { return mOperators; }
    const OperatorBank& Operators() const noexcept { return mOperators; }
    LfoBank& Lfos() noexcept { return mLfos; }
    const LfoBank& Lfos() const noexcept { return mLfos; }
    /** The tuning-service client (MTS_HasMaster). */
    const TuningClient& Tuning() const noexcept { return mTuning; }

    /** The current phase of operator k (0..5) of a voice. */
    uint32_t OperatorPhase(int32_t voice, int32_t k) const noexcept;
    /** The phase increment operator k of a voice stepped by last. */
    int32_t OperatorIncrement(int32_t voice, int32_t k) const noexcept;
    /**
     * Reference rendering: every voice through OperatorBank's scalar code and every envelope
     * stepped every sample, even where the voice kernel and the resting-envelope skip would give
     * the same result faster (tests comparing the two, benchmarks). Audio thread.
     */
    void SetReferenceRendering(bool on) noexcept
    {
        mReferenceRendering = on;
        mLaneChoiceStale = true;
    }
    /** Whether the last sample was rendered by the voice kernel. */
    bool RendersWithLanes() const noexcept { return mRenderingLanes; }

private:
    // Rendering (SynthEngineRender.cpp)
    void ControlTick(float tempoFactor) noexcept;
    /**
     * Sets the voice's pitches; a voice whose pitch moved gets its phase increments recomputed.
     * Returns whether they moved.
     */
    bool UpdateVoicePitch(SynthVoice& voice, int32_t source, int32_t offset) noexcept;
    /** The engine-wide settings a control tick's voice pitch update reads (besides the voice). */
    struct PitchInputs
    {
        int32_t mMasterTuning = 0;
        uint32_t mPitchEnvAmountBits = 0; ///< compared bit for bit
        int32_t mPitchEnvMode = 0;
        int32_t mPitchEnvBipolar = 0;
        int32_t mPortaRate = 0;
        int32_t mGlissando = 0;
        int32_t mKeyTranspose = 0;
        int32_t mLastNote = 0;
        bool operator==(const PitchInputs&) const noexcept = default;
    };
    PitchInputs CurrentPitchInputs() const noexcept;
    /**
     * Step 6: the operator envelopes of every voice with activity except those resting in their
     * sustain (lanes: and their outputs for the kernel).
     */
    void AdvanceVoiceEnvelopes(float tempoFactor, bool lanes) noexcept;
    /** Whether resting operator envelopes may skip their step (all classic, no reference rendering). */
    bool EnvelopesMayRest() const noexcept;
    /** RenderSilence's work once no voice is active. */
    int32_t RenderSilentRun(float* out, int32_t count) noexcept;
    /** Whether RenderSilence may stand in for RenderSample: no voice, envelope, LFO or setting would move. */
    bool SilenceHolds() const noexcept;
    /** Step 8 with OperatorBank's scalar code, voice by voice; phases step by the cached increments. */
    void MixScalar(int32_t& left, int32_t& right) noexcept;

    // Rendering with the voice kernel (SynthEngineLanes.cpp)
    /** Whether this sample renders with the voice kernel (AVX2, no bypassed operator, not reference rendering). */
    bool UseLanes() const noexcept;
    /** Step 8 with the voice kernel: the slots that sound, side by side. */
    void MixLanes(int32_t& left, int32_t& right) noexcept;
    /** MixLanes' work when something moved: filters, increments, pan offsets, plan, prepared levels. */
    [[gnu::noinline]] void FollowLaneChanges() noexcept;
    /** Slots that fell silent in the kernel: their voices stop sounding. */
    [[gnu::noinline]] void SilenceSlots(uint32_t fell) noexcept;
    /** Bit g set when any of slots 8g..8g+7 is set in slots. */
    static uint32_t GroupsOf(uint32_t slots) noexcept;
    /**
     * Copies phases, increments, feedback pairs and operator filters of all voices into the
     * kernel state, the sounding voices into the first slots.
     */
    void LoadLaneState() noexcept;
    /**
     * While the kernel state is loaded: brings the setters' changes to the voice records' filters
     * (cleared states, new coefficients) into it.
     */
    void FollowFilterChanges() noexcept;
    /** Writes the kernel state back into the voice records, where the note and reset code reads it. */
    void SyncVoiceState() noexcept;
    /**
     * The phase increments of the rendered voices marked in mIncrementsDirty, as
     * OperatorBank::AdvancePhases computes them every sample (into the lane state while it is
     * loaded, where the phase bases follow, else into the voice records).
     */
    void RefreshIncrements() noexcept;
    /** The plan the lanes share, from the operator settings; marks the levels when theirs moved. */
    void BuildLanePlan() noexcept;
    /** The plan's amplitude-modulation terms for the LFO's attenuation am. */
    void FollowAmplitudeModulation(int32_t am) noexcept;
    /** After a render: whether the self-feedback pairs of operators without self-feedback have run out to 0. */
    void SettleSelfFeedback() noexcept;
    /** The phase of operator k in a slot at the lane clock. */
    uint32_t LanePhase(int32_t k, int32_t slot) const noexcept
    {
        return mLaneState.mPhaseBase[k][slot] + static_cast<uint32_t>(mLaneState.mIncrement[k][slot]) * mLaneClock;
    }

    // Notes (SynthEngineNotes.cpp)
    int32_t PolyNoteOn(int32_t note, int32_t key, int32_t keyPitch, int32_t retuning, int32_t attenuation) noexcept;
    int32_t MonoNoteOn(int32_t note, int32_t key, int32_t keyPitch, int32_t retuning, int32_t attenuation) noexcept;
    void StartVoice(SynthVoice& voice, int32_t key, int32_t pitch, int32_t retuning, int32_t velocityWord,
                    bool resetPhases) noexcept;
    void SetVoicePitchAndVelocity(SynthVoice& voice, int32_t pitch, int32_t velocityWord) noexcept;
    void PolyNoteOff(int32_t note) noexcept;
    void MonoNoteOff(int32_t note) noexcept;
    void ReleaseSustained() noexcept;
    void TriggerGlobalEnvelopes(int32_t voice) noexcept;
    void ReleaseGlobalEnvelopes() noexcept;
    /** Pitch envelope KeyOff, then the operator envelopes. */
    void ReleaseVoice(SynthVoice& voice) noexcept;
    void ReleaseGroup(int32_t group) noexcept;
    /** Moves every voice of a group to a key without retriggering: jump or glide, then the filter key. */
    void MoveGroupToKey(int32_t group, int32_t key) noexcept;
    void ResetOperatorPhases(SynthVoice& voice) noexcept;
    /** Starts or releases the voices a monophonic stack gained or lost. */
    void ResizeMonophonicStack(int32_t from, int32_t to) noexcept;

    // Layout (SynthEngine.cpp)
    /** Recomputes the group count and tells the banks how many voices render. */
    void ApplyLayout() noexcept;
    void RefreshUnisonSteps() noexcept;
    int32_t FirstVoice(int32_t group) const noexcept { return group * mUnisonCount; }
    /** The active voices among the rendered ones. */
    uint32_t RenderedActiveVoices() const noexcept
    {
        const int32_t rendered = RenderedVoiceCount();
        return mActiveVoices & (rendered >= kVoiceCount ? ~0u : (1u << rendered) - 1u);
    }
    int32_t RetuningOfKey(int32_t key) const noexcept;

    TuningClient mTuning;
    EnvelopeBank mEnvelopes;
    OperatorBank mOperators { mEnvelopes };
    LfoBank mLfos;
    std::array<SynthVoice, kVoiceCount> mVoices {};
    /** Bit v set while voice v's activity flags are not 0 (so per-sample loops skip idle voices). */
    uint32_t mActiveVoices = 0;

    uint32_t mTickCounter = 0;
    float mTempo = 120.0f;
    uint8_t mMono = 0;
    int32_t mPolyCount = 1;
    int32_t mUnisonCount = 1;
    int32_t mGroupCount = 1;
    int32_t mGlobalPitchMod = 0;
    int32_t mUnisonDetuneStep = 0;
    int32_t mUnisonPanStep = 0;
    int32_t mUnisonGainCorrection = 0;
    uint8_t mDacMode = 0;
    uint8_t mTickParity = 0;
    int32_t mLastPlayedPitch = 0;
    int32_t mPortaRate = 0;
    uint8_t mGlissando = 0;
    uint8_t mPortaPedal = 0;
    uint8_t mPortaMode = 0;
    int32_t mMasterTuning = 0;
    float mPitchEnvAmount = 0.0f;
    int32_t mPitchBend = 0;
    int32_t mBendRange = 0;
    int32_t mBendStep = 0;
    int32_t mKeyTranspose = 0;
    int32_t mLastNote = 0;
    uint8_t mPriorityHigh = 0;
    uint8_t mDeferredRelease = 0;
    uint8_t mSustain = 0;
    uint8_t mVelocityRange = 0;
    HeldNoteRing mHeldNotes;
    int32_t mNextGroup = 0;
    int32_t mMonoHeldCount = 0;
    int32_t mDisplayVoice = 0;
    float mUnisonDetune = 0.0f;
    float mUnisonSpread = 0.0f;

    /** Voices whose phase increments must be recomputed before the next phase step. */
    uint32_t mIncrementsDirty = ~0u;
    /** OperatorBank::PitchGeneration as of the last increment refresh. */
    uint32_t mSeenPitchGeneration = 0;
    /**
     * Voices whose last control-tick pitch update changed nothing (retuning, glide, glissando and
     * pitches stayed): with the same inputs the update would again change nothing, so it is
     * skipped while mPitchInputs and the voice's pitch-envelope value hold. Cleared by every note,
     * layout and reset call (SyncVoiceState) and whenever an engine-wide input moved.
     */
    uint32_t mPitchSettled = 0;
    PitchInputs mPitchInputs {};
    /** The pitch-envelope value each settled voice's last update read. */
    std::array<int32_t, kVoiceCount> mSettledEnvelope {};
    /** Voices whose classic envelopes were found resting (holding, level settled) and not stepped since. */
    uint32_t mRestingVoices = 0;

    // Voice kernel
    const bool mLanesAvailable;
    bool mReferenceRendering = false; ///< no kernel, no envelope skip (tests, benchmarks)
    bool mLaneChoiceStale = true;     ///< UseLanes must be asked again
    bool mLanesChosen = false;        ///< what UseLanes answered last
    bool mRenderingLanes = false;     ///< the path of the last sample
    bool mLaneStateLoaded = false;    ///< mLaneState holds the live phases, feedback pairs and filter states
    bool mPlanStale = true;           ///< mLanePlan must be rebuilt before the next render
    bool mSelfFeedbackSettling = false; ///< some operator without self-feedback still has pairs not 0
    /** OperatorBank::PlanGeneration as of the last plan and kernel choice. */
    uint32_t mSeenPlanGeneration = 0;
    /** The lane clock: the number of the next sample in the phases' base + increment * clock. */
    uint32_t mLaneClock = 0;
    /** Slots whose voices sound (the kernel renders them), and the groups of eight that hold them. */
    uint32_t mSoundingSlots = 0;
    uint32_t mSoundingGroups = 0;
    /** Groups of eight slots whose prepared levels are out of date. */
    uint32_t mLevelsDirty = 0;
    int32_t mLaneRendered = 0; ///< rendered voice count while the lane state is loaded
    int32_t mPlanAm = 0;       ///< the LFO attenuation the plan's amplitude-modulation terms were made for
    int32_t mLanePanStep = -1; ///< the pan step the lane pan offsets were made for
    LanePlan mLanePlan;
    LaneState mLaneState;
};

} // namespace Ostrand::FenmarSynth
