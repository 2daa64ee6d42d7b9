#pragma once

#include "AudioTransitionState.h"

#include <array>
#include <cstdint>

namespace Halvorn::WrapperLib
{

/**
 * What the transition machine needs of the processor slots: the three engine lists (active,
 * outgoing, incoming), the swap lock taken the audio thread's way, the processing lock's waiting
 * byte, slot 0's held notes and the transition settings. The controller implements it over its
 * plug-ins manager and process-data manager; tests give a fake.
 *
 * Threads: the audio thread, from inside `process`; no operation may wait or allocate.
 */
class ITransitionSlots
{
public:
    virtual ~ITransitionSlots() = default;

    /** Entries of the active list (the processor slot count). */
    virtual uint32_t GetSlotCount() = 0;
    /** Transition kind: 0 none, 1 switch at first note, 2 play both, 3 auto. */
    virtual int32_t GetTransitionKind() = 0;
    virtual bool GetWaitForAsyncLoad() = 0;
    virtual void ExchangeActiveAndIncoming(uint32_t slot) = 0;
    virtual void ExchangeActiveAndOutgoing(uint32_t slot) = 0;
    /**
     * The swap lock the audio thread's way: true when the audio thread already holds it
     * (`takenHere` false) or when one compare-and-swap from free took it while no writer waits
     * (`takenHere` true).
     */
    virtual bool TryTakeSwapLock(uint32_t slot, bool& takenHere) = 0;
    virtual void ReleaseSwapLock(uint32_t slot) = 0;
    /** Raises the processing lock's waiting byte: the mixer leaves the slot's new engine alone. */
    virtual void RaiseProcessingWaiting(uint32_t slot) = 0;
    /** Slot 0's held-note bitmap and count. */
    virtual void CopyHeldNotes(uint64_t (&words)[2], int32_t& count) = 0;
    /** Slot 0's active handler stays (true), its outgoing one leaves (false), where present. */
    virtual void EndSlot0Transition() = 0;
    /** Hook after an engine swap of a slot (nothing by default). */
    virtual void OnEngineSwapped(uint32_t /*slot*/) {}
};

/**
 * The audio-thread half of smooth preset transitions and preset-load fades: before the mixer
 * renders a block it takes the pending engine swap requests and fade requests of the slot records,
 * after the block it advances the fade gains and finishes the transitions whose fade reached
 * silence. The mixer, between the two halves, renders with the state they leave.
 *
 * Threads: the audio thread (`process`); the slot records' states are exchanged atomically with
 * the threads that post requests.
 */
class AudioTransitionMachine
{
public:
    using SlotFields = std::array<SlotTransitionFields, AudioTransitionState::kSlots>;

    explicit AudioTransitionMachine(ITransitionSlots& slots) : mSlots(slots) {}

    /**
     * Steps before the mixer: copies the per-block settings, takes swap requests (unless the
     * transition kind is 0) and fade requests. Raises `transitionBusy` when a request is taken.
     * Audio thread.
     */
    void BeforeMixer(AudioTransitionState& state, SlotFields& fields, int32_t hostKind, bool multiCore,
                     std::atomic<bool>& transitionBusy);

    /**
     * Steps after the mixer: advances the fades by `numSamples` and finishes transitions. Answers
     * whether any slot is busy (the OR of the mixer's busy bytes). Audio thread.
     */
    bool AfterMixer(AudioTransitionState& state, SlotFields& fields, int32_t numSamples);

private:
    uint32_t SlotCount() const;
    /** Step 6: the swap requests. */
    void TakeSwapRequests(AudioTransitionState& state, SlotFields& fields, int32_t kind,
                          std::atomic<bool>& transitionBusy);
    /** Rotates slot j's engines (incoming becomes active) and re-tags it. */
    void SwapSlot(AudioTransitionState& state, SlotTransitionFields& slot, uint32_t j);
    /** Step 7: the fade requests. */
    void TakeFadeRequests(AudioTransitionState& state, SlotFields& fields);

    ITransitionSlots& mSlots;
    uint32_t mCount = 0;
};

} // namespace Halvorn::WrapperLib
