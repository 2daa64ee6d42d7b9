#pragma once

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * Destination kinds of "ModDest1..24" (item of 154; 0 = none). The per-operator kinds 9 to 140
 * are kind = 9 + 6 * row + op (op 0..5) with the rows below; ModMatrix converts the clamped
 * result x (0..1) and applies it as the parameter of that destination would be applied.
 *
 * | kind      | destination             | base                      | applied through                                |
 * | --------- | ----------------------- | ------------------------- | ---------------------------------------------- |
 * | 1         | output volume           | 1.0, multiplicative       | SetOutputVolumeTarget(x)                       |
 * | 2         | key transpose           | "KeyTranspose"            | SetKeyTranspose(Steps(x, 49))                  |
 * | 3         | tuning                  | "Tuning"                  | SetMasterTuning(Steps(x, 128) * 4)             |
 * | 4         | global feedback         | "Feedback"                | FeedbackScale(7x)                              |
 * | 5         | arpeggiator rate        | "ArpRatio" / "ArpRate"    | Arpeggiator::ApplyRateValue(x)                 |
 * | 6         | sequencer length        | "SeqSteps"                | StepSequencer::SetStepCount(Steps(x,31) + 2)   |
 * | 7, 8      | seq. rate (8: straight) | "SeqRatio" / "SeqRate"    | StepSequencer::ApplyRateValue(x, kind == 8)    |
 * | 9 - 14    | operator level          | 1.0, multiplicative       | SetOperatorGainTarget(op, x)                   |
 * | 15 - 20   | "FreqCoarse"            | stored                    | SetFreqCoarse(op, Steps(x, 66))                |
 * | 21 - 26   | "Detune"                | stored                    | SetDetune(op, Steps(x, 31) - 15)               |
 * | 27 - 32   | pitch offset            | 0.5                       | SetOperatorPitchOffset(op, 8x - 4)             |
 * | 33 - 38   | operator "Feedback"     | stored                    | SetOperatorFeedback(op, 7x)                    |
 * | 39 - 44   | "CarrierPan"            | stored                    | SetCarrierPanTarget(op, x)                     |
 * | 45 - 50   | envelope rate           | "SyncRateMul" / "RateMul" | SetEnvRateMultiplier(op, synced, base, eff.)   |
 * | 51 - 80   | ADSR delay, attack,     | stored                    | SetAdsrTime(op, stage, 30x, 49094.8),          |
 * |           | decay, sustain, release |                           | sustain: SetAdsrLevel(op, 1, x)                |
 * | 81 - 104  | "FenmarRate1..4"        | stored                    | SetFenmarEnvRate(op, i, 99x)                   |
 * | 105 - 128 | "FenmarLevel1..4"       | stored                    | SetFenmarEnvLevel(op, i, 99x)                  |
 * | 129 - 134 | "FilterFreq"            | stored                    | SetOpFilterCutoff(op, Cube(x, 19999.9, 0.1))   |
 * | 135 - 140 | "FilterQ"               | stored                    | SetOpFilterQ(op, Cube(x, 9.5, 0.5))            |
 * | 141, 142  | LFO rate                | "Ratio" / "Rate"          | SetLfoSyncLength(lfo, L, 49094.8) / SetLfoRate |
 * | 143, 144  | LFO "Delay"             | stored                    | SetLfoDelay(lfo, Steps(x, 100))                |
 * | 145, 146  | LFO amplitude           | 1.0, multiplicative       | SetLfoAmplitude(lfo, x)                        |
 * | 147 - 150 | effect slot wet amount  | "DryWet" of the slot      | SetEffectWet(slot, x)                          |
 * | 151       | modulation level        | 0.5                       | SetModLevelTarget(2u - 1) (below)              |
 * | 152, 153  | env. rate of carriers,  | 0                         | after the pass: SetEnvRateMultiplier(op,       |
 * |           | of modulators           |                           | synced, effective, f) (below)                  |
 *
 * "stored" is the destination's own parameter in the value store; "A" / "B" means A while the
 * destination's sync switch is on, else B. Envelope rates (45 to 50, 152, 153) use the synced
 * multiplier SyncFactor(Steps(x, 8)) when the envelope is multi-segment and synced, else
 * RateFactor(x); kinds 45 to 50 set the base and the effective multiplier. For 151,
 * u = clamp(x - 0.5 + stored "ModLevel", 0, 1), and x is kept as the modulation-level memory.
 * 152 and 153 run after the others: base = the accumulated value of the entry of kind 45 + op
 * when that is selected, else the operator's stored multiplier; f from clamp(acc + base).
 */
enum ModDestinationKind : int32_t
{
    kModDestNone = 0,
    kModDestOutputVolume = 1,
    kModDestKeyTranspose = 2,
    kModDestTuning = 3,
    kModDestGlobalFeedback = 4,
    kModDestArpRate = 5,
    kModDestSeqLength = 6,
    kModDestSeqRate = 7,
    kModDestSeqRateStraight = 8,
    kModDestOperatorFirst = 9, ///< first per-operator kind (row 0, operator 1)
    kModDestOperatorLast = 140,
    kModDestLfoRate1 = 141,
    kModDestLfoDelay1 = 143,
    kModDestLfoAmplitude1 = 145,
    kModDestFxWet1 = 147,
    kModDestModLevel = 151,
    kModDestCarrierEnvRate = 152,
    kModDestModulatorEnvRate = 153,
    kModDestinationKindCount = 154,
};

/** Rows of the per-operator kinds: kind = kModDestOperatorFirst + 6 * row + op. */
enum ModOperatorRow : int32_t
{
    kModRowLevel = 0,
    kModRowCoarse = 1,
    kModRowDetune = 2,
    kModRowPitchOffset = 3,
    kModRowFeedback = 4,
    kModRowPan = 5,
    kModRowEnvRate = 6,
    kModRowAdsrDelay = 7,
    kModRowAdsrAttack = 8,
    kModRowAdsrDecay = 9,
    kModRowAdsrSustain = 10,
    kModRowAdsrRelease = 11,
    kModRowFenmarRate1 = 12,  ///< rows 12 .. 15
    kModRowFenmarLevel1 = 16, ///< rows 16 .. 19
    kModRowFilterFreq = 20,
    kModRowFilterQ = 21,
};

/** Destination flags of an active-list entry. */
enum ModDestinationFlag : uint32_t
{
    kModDestOperatorMask = 0x07,   ///< operator + 1 for the envelope-rate kinds 45 to 50, else 0
    kModDestMultiplicative = 0x08, ///< base 1.0, sources multiply
};

/**
 * The setters the modulation matrix applies its destinations through (sequencer and arpeggiator
 * destinations excepted: the matrix drives those directly). Every method mirrors one setter of
 * the engine with the same arguments, so the processor's implementation is one line each:
 *
 * | method                                     | wiring                                                      |
 * | ------------------------------------------ | ----------------------------------------------------------- |
 * | SetOutputVolumeTarget(x)                   | the processor's output-volume smoother: SetTarget(x)        |
 * | SetOperatorGainTarget(op, x)               | operator gain smoother op: SetTarget(x)                     |
 * | SetCarrierPanTarget(op, x)                 | operator pan smoother op: SetTarget(x)                      |
 * | SetModLevelTarget(x)                       | modulation-level smoother: SetTarget(x)                     |
 * | SetKeyTranspose(t)                         | SynthEngine::SetKeyTranspose(t)                             |
 * | SetMasterTuning(units)                     | SynthEngine::SetMasterTuning(units)                         |
 * | FeedbackScale(x)                           | OperatorBank::FeedbackScale(x)                              |
 * | SetFreqCoarse(op, index)                   | OperatorBank::SetFreqCoarse(op, index)                      |
 * | SetDetune(op, v)                           | OperatorBank::SetDetune(op, v)                              |
 * | SetOperatorPitchOffset(op, octaves)        | OperatorBank::SetOperatorPitchOffset(op, octaves)           |
 * | SetOperatorFeedback(op, x)                 | OperatorBank::SetOperatorFeedback(op, x)                    |
 * | SetOpFilterCutoff(op, hz)                  | OperatorBank::SetOpFilterCutoff(op, hz)                     |
 * | SetOpFilterQ(op, q)                        | OperatorBank::SetOpFilterQ(op, q)                           |
 * | IsCarrier(op)                              | OperatorBank::Algorithm().mControl[op] & kAlgCarrier        |
 * | SetEnvRateMultiplier(env, synced, slot, f) | EnvelopeBank::SetEnvRateMultiplier(env, synced, slot, f)    |
 * | SetAdsrTime(env, stage, seconds, rate)     | EnvelopeBank::SetAdsrTime(env, stage, seconds, rate)        |
 * | SetAdsrLevel(env, which, level)            | EnvelopeBank::SetAdsrLevel(env, which, level)               |
 * | SetFenmarEnvRate(env, i, rate)             | EnvelopeBank::SetFenmarEnvRate(env, i, rate)                |
 * | SetFenmarEnvLevel(env, i, level)           | EnvelopeBank::SetFenmarEnvLevel(env, i, level)              |
 * | SetLfoRate(lfo, rate)                      | LfoBank::SetLfoRate(lfo, rate)                              |
 * | SetLfoSyncLength(lfo, bars, rate)          | LfoBank::SetLfoSyncLength(lfo, bars, rate)                  |
 * | SetLfoDelay(lfo, delay)                    | LfoBank::SetLfoDelay(lfo, delay)                            |
 * | SetLfoAmplitude(lfo, factor)               | LfoBank::SetLfoAmplitude(lfo, factor)                       |
 * | SetEffectWet(slot, x)                      | EffectRack::GetSlot(slot): when not bypassed, the flanger's |
 * |                                            | SetMix(x) (type 8) or the crossfader's SetTarget(x)         |
 *
 * EffectSlot has no public setter that moves the wet target without storing it as "DryWet";
 * SetDryWet(x) gives the same sound (a bypassed slot only stores it, and the matrix re-applies
 * the destination every block and restores the stored "DryWet" when it is deselected), but a small
 * EffectSlot::ModulateWet(x) with the rule above would keep the stored value untouched.
 *
 * Called on the processor's audio thread (evaluation) and on its parameter thread (restore);
 * implementations must not allocate or lock.
 */
class IModDestinationApplier
{
public:
    virtual void SetOutputVolumeTarget(double x) noexcept = 0;
    virtual void SetOperatorGainTarget(int32_t op, double x) noexcept = 0;
    virtual void SetCarrierPanTarget(int32_t op, double x) noexcept = 0;
    virtual void SetModLevelTarget(double x) noexcept = 0;

    virtual void SetKeyTranspose(int32_t transpose) noexcept = 0;
    virtual void SetMasterTuning(int32_t pitchUnits) noexcept = 0;

    virtual void FeedbackScale(float x) noexcept = 0;
    virtual void SetFreqCoarse(int32_t op, int32_t index) noexcept = 0;
    virtual void SetDetune(int32_t op, int32_t detune) noexcept = 0;
    virtual void SetOperatorPitchOffset(int32_t op, double octaves) noexcept = 0;
    virtual void SetOperatorFeedback(int32_t op, float x) noexcept = 0;
    virtual void SetOpFilterCutoff(int32_t op, float hz) noexcept = 0;
    virtual void SetOpFilterQ(int32_t op, float q) noexcept = 0;
    /** Whether operator op is a carrier of the compiled algorithm. */
    virtual bool IsCarrier(int32_t op) const noexcept = 0;

    virtual void SetEnvRateMultiplier(int32_t env, bool synced, int32_t slot, float factor) noexcept = 0;
    virtual void SetAdsrTime(int32_t env, int32_t stage, double seconds, double sampleRate) noexcept = 0;
    virtual void SetAdsrLevel(int32_t env, int32_t which, float level) noexcept = 0;
    virtual void SetFenmarEnvRate(int32_t env, int32_t i, float rate) noexcept = 0;
    virtual void SetFenmarEnvLevel(int32_t env, int32_t i, float level) noexcept = 0;

    virtual void SetLfoRate(int32_t lfo, int32_t rate) noexcept = 0;
    virtual void SetLfoSyncLength(int32_t lfo, double bars, double sampleRate) noexcept = 0;
    virtual void SetLfoDelay(int32_t lfo, int32_t delay) noexcept = 0;
    virtual void SetLfoAmplitude(int32_t lfo, float factor) noexcept = 0;

    virtual void SetEffectWet(int32_t slot, float x) noexcept = 0;

protected:
    ~IModDestinationApplier() = default;
};

} // namespace Ostrand::FenmarSynth
