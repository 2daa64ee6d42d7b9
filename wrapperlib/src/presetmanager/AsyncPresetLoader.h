#pragma once

#include "Preset/PresetLoader.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Halvorn::WrapperLib
{

class IPresetManagerController;

/**
 * The plug-in preset manager's loader. Asynchronous requests go into a ring of 11 entries (at
 * most 10 queued; a request arriving when 10 wait is dropped) and are carried out by a worker
 * thread of its own ("AsyncPresetLoader"), which takes the whole queue at once and loads only the
 * latest request of each slot (a request for slot 0 discards every earlier one). A synchronous
 * request first drains the worker (cancel: the worker ends its current load and drops the queue),
 * then loads on the caller's thread. LoadStep1 is the first step of every load, whatever thread
 * runs it.
 *
 * Threads: Load from any thread (the ring is guarded); the worker runs the queued loads; StopThread
 * and the destructor join the worker (a load in progress finishes first).
 */
class AsyncPresetLoader : public JuceHalvornLib::PresetLoader
{
public:
    /** The ring's size: one entry stays free, so at most kRingSize - 1 requests wait. */
    static constexpr size_t kRingSize = 11;

    /**
     * How long a synchronous request waits for the worker to drop its queue. A worker stuck in a
     * load (waiting for the message thread that is itself the caller, say) cannot hold the caller
     * longer than this; the synchronous load then goes on and the wait is logged as an error.
     */
    static constexpr std::chrono::milliseconds kSyncDrainBound { 2000 };

    /** Results of LoadStep1. */
    enum Step1Result : int
    {
        kStep1Written = 0,
        kStep1Failed = 1,
        kStep1Skipped = 2,
    };

    /** Binds the loader to its manager and controller (either may be null) and starts the worker. */
    AsyncPresetLoader(JuceHalvornLib::IPresetManager* manager, IPresetManagerController* controller);
    /** Stops and joins the worker. */
    ~AsyncPresetLoader() override;

    /**
     * Asynchronous request: queued (dropped when 10 wait) and the worker woken. Synchronous
     * request: the worker drained first (bounded by kSyncDrainBound), then loaded on the caller's
     * thread. Any thread.
     */
    void Load(const PresetToLoadInfo& request) override;
    /**
     * The first step of a load, on the thread of the manager's Load: prepares the slots of a
     * multi-part preset and writes the values through `wrapper`. kStep1Skipped without a
     * controller, on stop or cancel, or when a queued request (same slot or slot 0) replaces it.
     */
    int LoadStep1(JuceHalvornLib::PresetData& preset, const PresetToLoadInfo& request,
                  JuceHalvornLib::IPresetParamWrapper* wrapper) override;
    /** Sets stop, wakes the worker and joins it (a load in progress finishes first). Any thread but the worker. */
    void StopThread() override;
    /** Whether the worker is carrying out a request. Any thread. */
    bool IsBusy() override { return mBusy.load(); }

    /**
     * Drops every queued request and waits (bounded) until the worker has ended its current load:
     * the first half of a synchronous request. Any thread.
     */
    void CancelQueuedLoads();

    /** Whether a stop or a cancel was asked (waits of the manager's Load end on it). Any thread. */
    bool IsStopOrCancelRequested() const { return mStop.load() || mCancel.load(); }
    /** Whether the stop was asked. Any thread. */
    bool IsStopRequested() const { return mStop.load(); }

    /**
     * The load-in-progress flag the single/multi conversions test and clear: raised when a load
     * starts applying values. Any thread.
     */
    bool IsLoadInProgress() const { return mLoadInProgress.load(); }
    bool ExchangeLoadInProgress(bool value) { return mLoadInProgress.exchange(value); }

    /** The number of queued requests. Any thread. */
    size_t GetQueuedCount() const;

    /**
     * Folds queued requests in order into the latest request per slot 0..2: a slot-0 request
     * empties all three, every request replaces its slot's; slots above 2 are dropped.
     */
    static std::array<std::optional<PresetToLoadInfo>, 3> MergeQueuedLoads(const std::vector<PresetToLoadInfo>& queued);

private:
    /** Lets results posted to the message thread find out whether the loader still exists. */
    struct ResultGate;

    void Execute();
    /** One pass of the worker: the queue taken, merged, loaded in slot order. Worker thread. */
    void RunQueuedLoads();
    /** Reads and loads one request; its result code. Worker thread. */
    int LoadQueuedRequest(const PresetToLoadInfo& request);
    /** Hands a result code to the browser controller, on the message thread when there is one. */
    void ReportResult(int code);
    /** Takes every queued request out of the ring, oldest first. */
    std::vector<PresetToLoadInfo> TakeQueued();
    /** Sets the slots' instruments before a multi-part preset's values are written. */
    void PrepareSlots(const JuceHalvornLib::PresetData& preset, uint32_t slot);
    /** Waits (bounded) until the worker has dropped its queue after a cancel. */
    void WaitForDrain();
    bool IsWorkerThread() const { return std::this_thread::get_id() == mWorkerId.load(); }
    /** Whether the oldest queued request (slot 0 or `slot`) replaces a load of `slot`. */
    bool IsReplacedByQueued(uint32_t slot) const;

    IPresetManagerController* mController;
    std::shared_ptr<ResultGate> mResultGate;
    mutable std::mutex mRingMutex;
    std::array<PresetToLoadInfo, kRingSize> mRing;
    size_t mWriteIndex = 0;
    size_t mReadIndex = 0;

    std::mutex mWakeMutex;
    std::condition_variable mWakeCondition;
    bool mWake = false;
    std::atomic<bool> mStop { false };
    std::atomic<bool> mCancel { false };
    std::atomic<bool> mBusy { false };
    std::atomic<bool> mLoadInProgress { false };
    /** Raised from the worker's start to its end. */
    std::atomic<bool> mWorkerRunning { false };
    /** Serialises StopThread's join. */
    std::mutex mThreadMutex;
    std::thread mThread;
    /** The worker's id, set when the worker starts. */
    std::atomic<std::thread::id> mWorkerId;
};

} // namespace Halvorn::WrapperLib
