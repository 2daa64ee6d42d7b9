#pragma once

#include "HalvornProcessor/MixerSlot.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace Halvorn::WrapperLib
{

/** What a slot thread runs for its mixer slot when it is woken: one block of that slot's engine. */
class ISlotRunner
{
public:
    /** Processes mixer slot `mixerSlot` (which is active). Slot thread; must not throw. */
    virtual void RunSlotOnThread(uint32_t mixerSlot) = 0;

protected:
    ~ISlotRunner() = default;
};

/**
 * A real-time thread that processes one mixer slot's engine block whenever the audio thread hands
 * it one through the slot's wake handshake, so that the engine runs at real-time priority while
 * the audio thread spins for the result within the same host block.
 *
 * The thread asks for the round-robin real-time policy at 90 % of the way from the lowest to the
 * highest priority; when the system refuses (no permission), it runs at normal priority.
 *
 * Threads: `Start`, `Stop` and destruction from the controller between processing calls
 * (`setActive`); the body runs on the thread it starts.
 */
class SlotThread
{
public:
    /** A thread for mixer slot `mixerSlot` (1 is named "Slot A", others "Slot B"); not started. */
    SlotThread(ISlotRunner& runner, MixerSlot& slot, uint32_t mixerSlot);
    /** Stops and joins the thread. */
    ~SlotThread();

    SlotThread(const SlotThread&) = delete;
    SlotThread& operator=(const SlotThread&) = delete;

    /**
     * Starts the thread and spins until it reports that it runs (the slot's `mDone` back at 1).
     * False, with nothing started, when the system cannot create a thread. Nothing when it runs.
     */
    bool Start();

    /** Asks the thread to end, wakes it and joins it; it ends without processing. Nothing when not started. */
    void Stop();

    /** Whether the thread was started and not stopped. */
    bool IsRunning() const { return mThread.joinable(); }

    /** The priority asked for: min + (max − min) × 9 / 10 of the SCHED_RR range (integer arithmetic). */
    static int GetRealTimePriority();

    /** Switches the calling thread to SCHED_RR at GetRealTimePriority(); false when refused (ignored by callers). */
    static bool RaiseCurrentThreadPriority();

private:
    void Main();

    ISlotRunner& mRunner;
    MixerSlot& mSlot;
    uint32_t mMixerSlot = 0;
    std::atomic<bool> mStop { false };
    std::thread mThread;
};

} // namespace Halvorn::WrapperLib
