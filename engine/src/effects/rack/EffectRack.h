#pragma once

#include "ParamSmoother.h"
#include "effects/FxContext.h"
#include "effects/rack/EffectSlot.h"

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * The four-slot effect rack after the output stage, with the master volume at its end.
 *
 * Serial routing runs slots 1, 2, 3, 4 in place on the output. Split routing runs two chains on
 * the same input: chain A (slot 1, then slot 4) on the output and chain B (slot 2, then slot 3)
 * on a copy, then mixes them with their chain levels ("FxMix1", "FxMix2"). Chain levels and the
 * master volume go through the level curve g(v) (-80 .. +24 dB) and ramp with one-pole smoothers;
 * the chain levels move only while the routing is split.
 *
 * All slots and units are built by the constructor (about 40 MB of fixed delay lines, so build it
 * on the heap); rate-dependent storage is sized by SetSampleRate. Everything runs on the
 * processor's thread: setters between blocks, Process on the audio thread (no allocation, no
 * lock), SetSampleRate during set-up.
 */
class EffectRack
{
public:
    static constexpr int kSlotCount = 4;
    /** Speed k of the chain-level and master-volume smoothers (coefficient 1 - exp(-k/rate)). */
    static constexpr double kLevelSmoothing = 303.03030303030306;

    // Engine parameter indices the rack answers (the slot blocks are "Fx%d%s", 1690 .. 1941).
    static constexpr uint32_t kFxModeIndex = 1689;
    static constexpr uint32_t kFirstSlotIndex = 1690;
    static constexpr uint32_t kFxMix1Index = 1942;
    static constexpr uint32_t kFxMix2Index = 1943;
    static constexpr uint32_t kMasterVolIndex = 1944;

    /** Builds the four slots with all their units. Construction thread; allocates. */
    EffectRack();

    EffectRack(const EffectRack&) = delete;
    EffectRack& operator=(const EffectRack&) = delete;

    /** True for the indices SetParameter handles: "FxMode", the four slot blocks, "FxMix1/2", "MasterVol". */
    static bool HandlesIndex(uint32_t index) noexcept { return index >= kFxModeIndex && index <= kMasterVolIndex; }

    /**
     * Applies a normalised value (0..1) of an engine parameter the rack owns (see HandlesIndex)
     * and returns true; any other index returns false. Processor's thread; no allocation.
     */
    bool SetParameter(uint32_t index, float value) noexcept;

    /** One value of slot `slot` (0..3), local index 0..62 of its block; false when either is out of range. */
    bool SetSlotParameter(int slot, int local, float value) noexcept;

    /** "FxMode": split from 0.5. Switching to split snaps both chain levels to their targets. */
    void SetRouting(float value) noexcept;
    /** "FxMix1" (chain 0) or "FxMix2" (chain 1): chain-level target g(v). */
    void SetChainLevel(int chain, float value) noexcept;
    /** "MasterVol": master-volume target g(v). */
    void SetMasterVolume(float value) noexcept;

    /**
     * The processor's Reset: chain levels 0.5 and 0.5 and master volume 1.0 (gains, not curve
     * values), each with target and current together and stopped. Effect memories are not touched.
     */
    void Reset() noexcept;

    /**
     * Clears and sets up every unit of every slot for the host rate, snaps the crossfaders and
     * gives them the speed of their type; snaps the chain levels and the master volume and gives
     * them their speed. Set-up thread: may allocate (rate-dependent lines).
     */
    void SetSampleRate(float rate);

    /** Panic: clears the unit of the current type of every slot. Processor's thread. */
    void Panic() noexcept;

    /**
     * Runs the rack and the master volume in place on the output channels. Any frame count is
     * processed in slices of kFxBlockFrames. Audio thread; no allocation.
     */
    void Process(float* left, float* right, int frames, const FxContext& context) noexcept;

    /** Where slot `slot` publishes its "CompMeter" (written only on change); null for its own store. */
    void SetCompMeterTarget(int slot, float* target) noexcept;

    /**
     * Points the four "CompMeter" outputs at their entries of the processor's value store
     * (1962 floats indexed by engine parameter index).
     */
    void BindCompMeters(float* valueStore) noexcept;

    /** Level curve g(v) = exp(exp(-3v)·-12.60079934189363 + 3.390458969917448): 0.0001, 1.784, 15.849 at 0, 0.5, 1. */
    static double LevelCurve(double v) noexcept;

    EffectSlot& GetSlot(int slot) noexcept { return mSlots[slot & 3]; }
    const EffectSlot& GetSlot(int slot) const noexcept { return mSlots[slot & 3]; }
    bool IsSplit() const noexcept { return mRouting != 0; }
    const ParamSmoother& GetChainLevel(int chain) const noexcept { return mChainLevel[chain & 1]; }
    const ParamSmoother& GetMasterVolume() const noexcept { return mMasterVolume; }

private:
    void ProcessBlock(float* left, float* right, int frames, const FxContext& context) noexcept;

    EffectSlot mSlots[kSlotCount];
    uint8_t mRouting = 0; ///< 0 serial, 1 split
    ParamSmoother mChainLevel[2];
    ParamSmoother mMasterVolume;
    alignas(16) float mScratch[2][kFxBlockFrames] = {};
    alignas(16) float mSplit[2][kFxBlockFrames] = {};
};

} // namespace Ostrand::FenmarSynth
