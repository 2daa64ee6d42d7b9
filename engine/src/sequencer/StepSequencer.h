#pragma once

#include "sequencer/ISynthNoteSink.h"

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * The step sequencer: up to 32 steps of a value, a ramp bit and a gate bit, played forward,
 * backward, ping-pong or in a random order without repeats, at a free rate or synced to the host
 * tempo. Its output is a modulation source; a gated step retriggers the envelopes once, at its
 * first internal sample.
 *
 * The clock ticks once per internal sample (49094.8 Hz), before the arpeggiator. The sequencer
 * keeps its own copies of the rate parameters and the tempo, so a rate change from the
 * modulation matrix (ApplyRateValue) lasts until the next parameter or tempo change re-derives
 * the increment from the stored values.
 *
 * Every method runs on the processor's thread (parameter sets between blocks, ticks inside
 * Process); nothing allocates, locks or throws. Indices are held inside the table: the current
 * step is always 0..31.
 */
class StepSequencer
{
public:
    static constexpr int32_t kMaxSteps = 32;
    static constexpr uint32_t kInitialRandomState = 0x19780824;
    /** 240 * 49094.8: internal samples per whole note at one beat per minute. */
    static constexpr double kSamplesPerWholeNoteAtOneBpm = 11782752.0;

    /** Mode word bits. */
    enum Flag : uint32_t
    {
        kModeMask = 0x03,
        kFreeRunFlag = 0x04,
        kGateCheckFlag = 0x08,
        kGoingDownFlag = 0x10, ///< ping-pong direction (also set by the backward mode)
        kEndRepeatFlag = 0x20, ///< ping-pong plays its end steps twice
    };

    enum Mode : int32_t
    {
        kForward = 0,
        kBackward = 1,
        kPingPong = 2,
        kRandom = 3,
    };

    /** Per-step flag bits. */
    enum StepFlag : uint8_t
    {
        kRampStep = 0x01,
        kGateStep = 0x02,
    };

    StepSequencer() noexcept = default;

    // --- Parameters (normalised values 0..1; processor's thread) --------------------------------

    /** "SeqSync": synced from 0.5; the increment follows from the stored ratio or rate. */
    void SetSync(float v) noexcept;
    /** "SeqRate": a step lasts 10 ms at 0 up to 10 s at 1 (used while not synced). */
    void SetRate(float v) noexcept;
    /** "SeqRatio": step length item 0..16 (1/32 .. 1/2, then 1 .. 8 whole notes; used while synced). */
    void SetRatio(float v) noexcept;
    /** "SeqMode": forward, backward, ping-pong, random; a change of mode sets the direction bits. */
    void SetMode(float v) noexcept;
    /** "SeqFreeRun": from 0.5 the first key does not restart the sequencer. */
    void SetFreeRun(float v) noexcept;
    /** "SeqSteps": step count 2..32. */
    void SetSteps(float v) noexcept;
    /** "SeqValue1..32" (step 0..31). */
    void SetStepValue(int32_t step, float v) noexcept;
    /** "SeqRamp1..32" (step 0..31). */
    void SetStepRamp(int32_t step, float v) noexcept;
    /** "SeqGate1..32" (step 0..31). */
    void SetStepGate(int32_t step, float v) noexcept;
    /** "SeqBypass": from 0.5 the source is inactive and the gates do nothing. */
    void SetBypass(float v) noexcept { mBypassed = v >= 0.5f; }
    /** Host tempo in beats per minute; a synced sequencer takes its new increment. */
    void SetTempo(double bpm) noexcept;

    // --- Modulation-matrix destinations ----------------------------------------------------------

    /** Step count 2..32 (destination "sequencer length"); other values are held to that range. */
    void SetStepCount(int32_t count) noexcept;
    /**
     * Increment from a modulated value x (0..1) read as the stored parameter would be: the ratio
     * item while synced, the free rate otherwise. straight lowers the triplet items (odd items
     * below 9) by one. The stored values are not changed.
     */
    void ApplyRateValue(float x, bool straight) noexcept;

    // --- Clock -----------------------------------------------------------------------------------

    /** Transport start, or the first key while not free-running: back to the first step of the order. */
    void Restart() noexcept;
    /**
     * One internal sample: ramp, phase, step change, then the gate check. Returns true when a gate
     * fires (the first sample of a gated step, not bypassed).
     */
    bool Tick() noexcept;
    /** Tick, calling RetriggerEnvelopes on the synthesiser when a gate fires. */
    void Tick(ISynthNoteSink& synth) noexcept
    {
        if (Tick())
            synth.RetriggerEnvelopes();
    }
    /**
     * `samples` ticks of a sequencer that fires no gate (MayFireGate false), leaving the same
     * state as that many Tick calls: within a step only the phase moves, so those ticks run as a
     * plain sum and only the wrapping ones take the full tick.
     */
    void AdvanceWithoutGates(int32_t samples) noexcept;
    /** Whether a tick can fire a gate: not bypassed, and some step has its gate on. */
    bool MayFireGate() const noexcept { return !mBypassed && (mFlags & kGateCheckFlag) != 0 && mGateSteps != 0; }
    /** Set-up: previous output 0, phase 0, step 0, the random state back to its seed. */
    void Reset() noexcept;

    // --- Queries ---------------------------------------------------------------------------------

    double Output() const noexcept { return mOutput; }
    double PreviousOutput() const noexcept { return mPreviousOutput; }
    double Phase() const noexcept { return mPhase; }
    double Increment() const noexcept { return mIncrement; }
    int32_t CurrentStep() const noexcept { return mStep; }
    int32_t StepCount() const noexcept { return mStepCount; }
    uint32_t Flags() const noexcept { return mFlags; }
    int32_t GetMode() const noexcept { return static_cast<int32_t>(mFlags & kModeMask); }
    bool IsFreeRunning() const noexcept { return (mFlags & kFreeRunFlag) != 0; }
    bool IsBypassed() const noexcept { return mBypassed; }
    bool IsSynced() const noexcept { return mSynced; }
    uint32_t RandomState() const noexcept { return mRandom; }
    float StepValue(int32_t step) const noexcept { return mValues[static_cast<uint32_t>(step) % kMaxSteps]; }
    /** Modulation-source value -1..1 (output * 2 - 1); meaningless while bypassed. */
    float SourceValue() const noexcept { return static_cast<float>(mOutput * 2.0 - 1.0); }

    /** Increment of a free step length from a "SeqRate" value. */
    static double FreeIncrement(double v) noexcept;
    /** Increment of the synced step length of item k (0..16) at a tempo. */
    static double SyncedIncrement(int32_t k, double bpm) noexcept;

private:
    void RecomputeIncrement() noexcept;
    int32_t NextStep() noexcept;
    /** The random pick, moved to a neighbour when it would repeat the current step (more than 2 steps). */
    int32_t RandomStep() noexcept;
    void EnterStep(int32_t step) noexcept;
    /** Tick without the gate: ramp, phase and step change. */
    void TickClock() noexcept;

    double mPreviousOutput = 0.0;
    double mOutput = 0.0;
    double mPhase = 0.0;
    double mIncrement = 0.0;
    int32_t mStep = 0;
    int32_t mStepCount = 0; ///< 0 until "SeqSteps" is applied
    uint32_t mRandom = kInitialRandomState;
    uint32_t mFlags = kGateCheckFlag;
    std::array<float, kMaxSteps> mValues {};
    std::array<uint8_t, kMaxSteps> mStepFlags {};
    uint32_t mGateSteps = 0; ///< bit i: step i has its gate on

    // Stored copies of the rate parameters and the tempo.
    bool mSynced = false;
    bool mBypassed = false;
    bool mIncrementModulated = false; ///< the increment came from ApplyRateValue, not from the stored values
    float mRateValue = 0.0f;
    float mRatioValue = 0.0f;
    double mTempo = 120.0;
};

} // namespace Ostrand::FenmarSynth
