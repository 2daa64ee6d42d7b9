#pragma once

#include "modmatrix/ModDestinations.h"
#include "modmatrix/ModSources.h"

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

class Arpeggiator;
class StepSequencer;

/**
 * The modulation matrix: 24 source slots drive 24 destination slots in three groups of eight
 * (slots 1-8, 9-16, 17-24; a source acts only inside its group). Within group g, source slot k
 * acts on destination slot d with "ModAmount" number 64g + 8k + d + 1, read as h = 2 * amount - 1.
 *
 * Once per engine block, before rendering, Evaluate collects the selected destinations in the
 * order of first appearance, starts each from its unmodulated value (from the stored parameters),
 * adds the contributions of additive destinations or multiplies those of multiplicative ones
 * (base 1.0; factor = m * h + 1 with m = s - 1 for h > 0, else s + 1 for a bipolar source or s
 * for a unipolar one; a factor <= 0 gives 0), clamps the result to 0..1 and applies it as that
 * destination's parameter would be applied. A selected destination is re-applied every block, so
 * it overrides direct changes of its own parameter. RestoreDestination gives a deselected
 * destination its unmodulated value back.
 *
 * The matrix reads the processor's value store (1962 floats by engine parameter index), its
 * sources through IModSourceReader and the sequencer, and writes through IModDestinationApplier
 * and directly into the sequencer and the arpeggiator. Between blocks it keeps only the
 * modulation-level memory (the last value applied to destination 151, which the "ModLevel"
 * parameter adds to).
 *
 * Evaluate does all of that every block. Update, the processor's per-block call, gives the same
 * results while doing only what may have changed: the destinations, their bases and the sources
 * that only read stored parameters are collected again after Invalidate (which the owner calls
 * whenever a parameter or data block changes, or anything else may have overwritten a modulated
 * destination); the sources that move by themselves (LFOs, envelopes, the sequencer, the note
 * state) are read every block, and the destinations are worked out and applied again only when
 * one of them changed. A destination whose application is not the same every time (smoother
 * targets, the sequencer and arpeggiator rates the tempo resets every block, envelope levels that
 * refresh holding envelopes, the effect wet amounts) is applied again every block all the same.
 *
 * Processor's thread only; nothing allocates, locks or throws. Every index is decoded by Steps
 * and stays inside its table.
 */
class ModMatrix
{
public:
    static constexpr int32_t kSlotCount = 24;
    static constexpr int32_t kGroupSize = 8;
    static constexpr double kInternalRate = 49094.8;

    /** One active destination of an evaluation. */
    struct Entry
    {
        int32_t mKind = 0;
        uint32_t mFlags = 0;
        float mValue = 0.0f; ///< accumulated value, unclamped
    };

    /**
     * Binds the matrix to its collaborators, which must outlive it: values is the processor's
     * value store (at least 1962 floats). Construction thread.
     */
    ModMatrix(const float* values, IModSourceReader& sources, IModDestinationApplier& destinations,
              StepSequencer& sequencer, Arpeggiator& arpeggiator) noexcept;

    ModMatrix(const ModMatrix&) = delete;
    ModMatrix& operator=(const ModMatrix&) = delete;

    /** One evaluation for the coming block. Audio thread. */
    void Evaluate() noexcept;

    /**
     * The evaluation for the coming block, with the results and the order of applications of
     * Evaluate, skipping what cannot have changed since the last Update (see the class comment).
     * Audio thread.
     */
    void Update() noexcept;
    /**
     * Tells Update that stored values may have changed, or that destinations may have been set
     * outside the matrix: its next call collects and applies everything again. Processor's thread.
     */
    void Invalidate() noexcept { mStale = true; }
    /**
     * Whether destination kind `kind` is applied again every block by Update whatever changed:
     * applying it has effects beyond storing the value, or something outside the matrix resets it
     * between blocks.
     */
    static bool ReappliedEveryBlock(int32_t kind) noexcept;

    /**
     * A destination slot left destination kind: its unmodulated value comes back (both LFO rate
     * forms for 141 and 142, base and effective multipliers for 45 to 50, the effective
     * multipliers of every operator for 152 and 153). Kind 0 does nothing. Processor's thread.
     */
    void RestoreDestination(int32_t kind) noexcept;

    /** The last value applied to destination 151 (0.5 at start), added to by "ModLevel". */
    float ModLevelMemory() const noexcept { return mModLevelMemory; }

    /** Active destinations of the last evaluation, in order of first appearance. */
    int32_t ActiveCount() const noexcept { return mActiveCount; }
    const Entry& ActiveEntry(int32_t i) const noexcept { return mActive[static_cast<uint32_t>(i) % kSlotCount]; }

    /** Flags of a destination kind (multiplicative bit, operator + 1 for kinds 45 to 50). */
    static uint32_t DestinationFlags(int32_t kind) noexcept;
    /** The unmodulated value a destination starts from, read from the stored parameters. */
    float BaseValue(int32_t kind) const noexcept;
    /** Applies a destination with a result x (0..1). kinds 152, 153 and out-of-range kinds do nothing. */
    void Apply(int32_t kind, float x) noexcept;

private:
    /** A source slot's value for additive and for multiplicative destinations, with its flags. */
    struct SourceSample
    {
        float mAdditive = 0.0f;
        float mMultiplicative = 0.0f;
        uint32_t mFlags = 0;
    };

    float Value(uint32_t index) const noexcept { return mValues[index]; }
    SourceSample ReadSource(int32_t kind) const noexcept;
    void ReadGroupSources(int32_t group) noexcept;
    /** Envelope env (0..5) runs multi-segment and synced, by its stored parameters. */
    bool EnvelopeSynced(int32_t env) const noexcept;
    bool LfoSynced(int32_t lfo) const noexcept;
    void ApplyEnvRate(int32_t op, float x) noexcept;
    void RunEnvelopeRatePass(const Entry& entry) noexcept;

    /** Step 1: the selected destinations in order of first appearance, each at its base value. */
    void CollectDestinations() noexcept;
    /** Step 2: the sources of each group (read by the caller) act on that group's destination slots. */
    void AccumulateSources() noexcept;
    /** Step 3: every entry applied, then the envelope-rate passes. */
    void ApplyEntries() noexcept;
    /** Update: the sources of every group with a selected destination, noting which move by themselves. */
    void ReadUsedSources() noexcept;
    /** Update: the sources that move by themselves read again; returns whether any changed. */
    bool ReadMovingSources() noexcept;
    /** A source that can change without any stored value changing. */
    static bool MovesByItself(int32_t kind) noexcept;

    const float* mValues;
    IModSourceReader& mSources;
    IModDestinationApplier& mDestinations;
    StepSequencer& mSequencer;
    Arpeggiator& mArpeggiator;

    std::array<Entry, kSlotCount> mActive {};
    int32_t mActiveCount = 0;
    std::array<int8_t, kSlotCount> mSlotEntry {};  ///< list entry of each destination slot, -1 for none
    std::array<int8_t, kSlotCount> mSourceKind {}; ///< source kind of each source slot this evaluation
    std::array<SourceSample, kSlotCount> mSourceSample {};
    float mModLevelMemory = 0.5f;

    // Update's memory between blocks.
    std::array<float, kSlotCount> mBase {}; ///< base value of each entry, as collected
    uint32_t mUsedGroups = 0;               ///< bit g: group g has a selected destination slot
    uint32_t mMovingSources = 0;            ///< bit slot: a source of a used group that moves by itself
    uint32_t mReappliedEntries = 0;         ///< bit i: entry i is applied again every block
    bool mStale = true;                     ///< collect everything again at the next Update
};

} // namespace Ostrand::FenmarSynth
