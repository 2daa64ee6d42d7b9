#pragma once

#include "HalvornProcessor/ProcessDataWithBuffers.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Halvorn::WrapperLib
{

class PlugInHandler;

/**
 * One of the mixer's four processing records: which engine instance it runs in the current block,
 * its own process-data record and, for a slot handed to a slot thread, the wake handshake.
 *
 * Mixer slot 0 runs primary processor slot 0, slots 1 and 2 run processor slots 1 and 2 (or the
 * two instances of one of them during a transition), slot 3 runs the transition instance of
 * processor slot 0.
 *
 * Threads: owned by the mixer; written by the host's audio thread. A slot thread touches the
 * record only between a `Wake` and the moment it sets `mDone` back to 1, while the audio thread
 * spins in `WaitUntilDone`.
 */
struct MixerSlot
{
    /** Builds the record with its process-data storage. Non-audio thread. */
    MixerSlot();

    MixerSlot(const MixerSlot&) = delete;
    MixerSlot& operator=(const MixerSlot&) = delete;

    /**
     * Hands work to the slot thread: `mDone` := 0, then, under the spin byte, locks and unlocks the
     * wake mutex and notifies, so that a thread between its check of `mDone` and its wait cannot
     * miss the wake. Audio thread (or the starter / stopper of the thread).
     */
    void Wake();

    /** Spins (with a pause instruction, never sleeping) until the slot thread set `mDone` to 1. Audio thread. */
    void WaitUntilDone() const;

    /**
     * Sleeps until `mDone` is 0 (work requested). Returns at once when it already is. Slot thread.
     */
    void SleepUntilWoken();

    uint32_t mProcessorSlotIndex = 0; ///< processor slot whose instance this record runs
    bool mUseTransition = false;      ///< the instance comes from the transition vector
    std::atomic<int32_t> mDone { 1 }; ///< 1 idle, 0 work requested
    std::condition_variable mWakeCondition;
    std::shared_ptr<std::mutex> mWakeMutex;
    std::atomic<uint8_t> mSpin { 0 };
    std::atomic<bool> mActive { false }; ///< holds a slot flag and a ready handler for this block
    std::unique_ptr<ProcessDataWithBuffers> mProcessData;
    PlugInHandler* mHandler = nullptr; ///< borrowed for the block
    int64_t mNsPerFrame = 0;           ///< last processing time per frame processed
    float mLoad = 0.0f;                ///< last processing time as a fraction of the block's real time (slot thread)
    bool mThreadFailed = false;        ///< the slot thread's last run threw (its output was cleared)

    /** Output pointer pair, input pointer array and auxiliary input pair handed to the engine. */
    float* mOutputs[2] = {};
    float* mInputs[4] = {};
    float* mAux[2] = {};

private:
    void TakeSpin();
    void ReleaseSpin();
};

} // namespace Halvorn::WrapperLib
