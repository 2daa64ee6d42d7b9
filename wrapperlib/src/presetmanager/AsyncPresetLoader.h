#pragma once

#include "Preset/PresetLoader.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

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

    /** Binds the loader to its manager and controller (either may be null) and starts the worker. */
    AsyncPresetLoader(JuceHalvornLib::IPresetManager* manager, IPresetManagerController* controller);
    /** Stops and joins the worker. */
    ~AsyncPresetLoader() override;

    void Load(const PresetToLoadInfo& request) override;
    int LoadStep1(JuceHalvornLib::PresetData& preset, const PresetToLoadInfo& request,
                  JuceHalvornLib::IPresetParamWrapper* wrapper) override;
    void StopThread() override;
    bool IsBusy() override { return mBusy.load(); }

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
    void Execute();
    /** Whether the oldest queued request (slot 0 or `slot`) replaces a load of `slot`. */
    bool IsReplacedByQueued(uint32_t slot) const;

    IPresetManagerController* mController;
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
    std::thread mThread;
};

} // namespace Halvorn::WrapperLib
