#include "presetmanager/AsyncPresetLoader.h"

#include "VST3/ScopedTimer.h"

#include "HalvornProcessor/IPerformanceManager.h"
#include "LogMacros.h"
#include "PathUtils.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetInstruments.h"
#include "Timing.h"
#include "presetmanager/IPresetManagerController.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

namespace Halvorn::WrapperLib
{

using JuceHalvornLib::IPresetManager;
using JuceHalvornLib::IPresetParamWrapper;
using JuceHalvornLib::PresetData;

namespace
{

constexpr const char* kThreadName = "AsyncPresetLoader";
constexpr int32_t kThisInstrument = 25;
constexpr auto kDrainPollStep = std::chrono::milliseconds(5);

/** Raises a flag for the lifetime of the scope, whatever way the scope is left. */
class ScopedFlag
{
public:
    explicit ScopedFlag(std::atomic<bool>& flag) : mFlag(flag) { mFlag = true; }
    ~ScopedFlag() { mFlag = false; }

    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    std::atomic<bool>& mFlag;
};


bool IsOnMessageThreadOrAlone()
{
    const juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager == nullptr || manager->isThisTheMessageThread();
}

} // namespace

/**
 * Shared between the loader and the result calls it posts: the loader clears `mLoader` (under the
 * mutex) before it goes, so a result that reaches the message thread later finds nobody to tell.
 */
struct AsyncPresetLoader::ResultGate
{
    std::mutex mMutex;
    AsyncPresetLoader* mLoader = nullptr;
};

AsyncPresetLoader::AsyncPresetLoader(IPresetManager* manager, IPresetManagerController* controller)
    : PresetLoader(manager), mController(controller), mResultGate(std::make_shared<ResultGate>())
{
    mResultGate->mLoader = this;
    mWorkerRunning = true;
    try
    {
        mThread = std::thread([this] { Execute(); });
    }
    catch (...)
    {
        mWorkerRunning = false;
        throw;
    }
    mWorkerId = mThread.get_id();
}

AsyncPresetLoader::~AsyncPresetLoader()
{
    StopThread();
    std::lock_guard lock(mResultGate->mMutex);
    mResultGate->mLoader = nullptr;
}

void AsyncPresetLoader::Load(const PresetToLoadInfo& request)
{
    if (request.mAsync != 0)
    {
        {
            std::lock_guard lock(mRingMutex);
            const size_t next = (mWriteIndex + 1) % kRingSize;
            if (next == mReadIndex)
            {
                HLOG_DEBUG("preset", "Preset load request dropped: the queue is full", HLOG_VAR(request.mPath));
            }
            else
            {
                mRing[mWriteIndex] = request;
                mWriteIndex = next;
            }
        }
        {
            std::lock_guard lock(mWakeMutex);
            mWake = true;
        }
        mWakeCondition.notify_one();
        return;
    }

    // A synchronous request replaces whatever waits: the worker ends its current load, drops the
    // queue and clears the cancel flag; only then does this load run, here. The cancel flag is up
    // before any wait, so a worker load waiting on the message thread (which may be this caller)
    // gives up instead of holding it.
    CancelQueuedLoads();
    LoadNow(request);
}

void AsyncPresetLoader::CancelQueuedLoads()
{
    if (IsWorkerThread())
    {
        // Asked from inside a worker load: there is nobody to wait for; drop the queue here.
        TakeQueued();
        return;
    }
    if (mWorkerRunning)
        mCancel = true;
    {
        std::lock_guard lock(mWakeMutex);
        mWake = true;
    }
    mWakeCondition.notify_one();
    WaitForDrain();
}

void AsyncPresetLoader::WaitForDrain()
{
    const auto deadline = std::chrono::steady_clock::now() + kSyncDrainBound;
    while (mWorkerRunning && mCancel)
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            HLOG_ERROR("preset", "The preset loader did not drop its queue in time; the synchronous load goes on");
            return;
        }
        std::this_thread::sleep_for(kDrainPollStep);
    }
}

int AsyncPresetLoader::LoadStep1(PresetData& preset, const PresetToLoadInfo& request, IPresetParamWrapper* wrapper)
{
    if (mController == nullptr || IsStopOrCancelRequested() || IsReplacedByQueued(request.mSlot))
        return kStep1Skipped;

    const bool async = request.mAsync != 0;
    Performance::ScopedTimer timer("Load '" + preset.id.name + "' Step 1 " + (async ? "Async" : "Sync"),
                                   mController->GetPerformanceManager(), CLog::kNotice);

    PrepareSlots(preset, request.mSlot);

    if (IsStopOrCancelRequested() || IsReplacedByQueued(request.mSlot))
        return kStep1Skipped;
    if (wrapper == nullptr)
    {
        HLOG_ERROR("preset", "No parameter wrapper to load the preset into", HLOG_VAR(request.mPath));
        return kStep1Failed;
    }

    bool applied = false;
    {
        // Up while values are being written: the single/multi conversions refuse meanwhile.
        ScopedFlag loadInProgress(mLoadInProgress);
        applied =
            LoadPreset(preset, static_cast<int>(request.mSlot), *wrapper, mController->IsRestoringHostState(), async);
    }

    if (IsStopOrCancelRequested() || IsReplacedByQueued(request.mSlot))
        return kStep1Skipped;
    return applied ? kStep1Written : kStep1Failed;
}

void AsyncPresetLoader::PrepareSlots(const PresetData& preset, uint32_t slot)
{
    if (!JuceHalvornLib::IsCorrib(preset.id.instrumentId))
        return;
    const size_t childCount = preset.children.size();
    if (slot != 0)
    {
        int32_t instrument = 0;
        if (slot <= childCount)
        {
            instrument = preset.children[slot - 1].instrumentId;
        }
        else
        {
            HLOG_INFO("preset", "Cannot get instrument on slot " + std::to_string(slot) + " - only " +
                                    std::to_string(childCount) + " slots availables");
        }
        mController->SetSlotInstrument(slot, instrument);
        return;
    }
    if (mController->UsesEngineSwaps())
        mController->SetSlotInstrument(0, kThisInstrument);
    for (uint32_t part = 1; part <= 2 && part <= childCount; ++part)
        mController->SetSlotInstrument(part, preset.children[part - 1].instrumentId);
}

void AsyncPresetLoader::StopThread()
{
    if (IsWorkerThread())
    {
        // The worker cannot join itself: it leaves its loop after the current load instead.
        mStop = true;
        return;
    }
    std::lock_guard threadLock(mThreadMutex);
    if (!mThread.joinable())
        return;
    mStop = true;
    {
        std::lock_guard lock(mWakeMutex);
        mWake = true;
    }
    mWakeCondition.notify_one();
    mThread.join();
}

size_t AsyncPresetLoader::GetQueuedCount() const
{
    std::lock_guard lock(mRingMutex);
    return (mWriteIndex + kRingSize - mReadIndex) % kRingSize;
}

std::array<std::optional<AsyncPresetLoader::PresetToLoadInfo>, 3>
AsyncPresetLoader::MergeQueuedLoads(const std::vector<PresetToLoadInfo>& queued)
{
    std::array<std::optional<PresetToLoadInfo>, 3> latest;
    for (const PresetToLoadInfo& request : queued)
    {
        if (request.mSlot == 0)
            latest = {};
        if (request.mSlot < latest.size())
            latest[request.mSlot] = request;
    }
    return latest;
}

std::vector<AsyncPresetLoader::PresetToLoadInfo> AsyncPresetLoader::TakeQueued()
{
    std::vector<PresetToLoadInfo> queued;
    std::lock_guard lock(mRingMutex);
    for (; mReadIndex != mWriteIndex; mReadIndex = (mReadIndex + 1) % kRingSize)
        queued.push_back(std::move(mRing[mReadIndex]));
    return queued;
}

bool AsyncPresetLoader::IsReplacedByQueued(uint32_t slot) const
{
    std::lock_guard lock(mRingMutex);
    if (mReadIndex == mWriteIndex)
        return false;
    const uint32_t queuedSlot = mRing[mReadIndex].mSlot;
    return queuedSlot == 0 || queuedSlot == slot;
}

void AsyncPresetLoader::Execute()
{
    mWorkerId = std::this_thread::get_id();
    SetCurrentThreadName(kThreadName, std::strlen(kThreadName));
    try
    {
        if (mController != nullptr)
            mController->MarkPresetLoaderThread(true);
    }
    catch (const std::exception& e)
    {
        HLOG_ERROR("preset", "Could not mark the preset loader's thread", HLOG_VAR(e.what()));
    }

    std::unique_lock lock(mWakeMutex);
    while (!mStop)
    {
        mWakeCondition.wait(lock, [this] { return mWake || mStop.load(); });
        mWake = false;
        lock.unlock();

        try
        {
            RunQueuedLoads();
            if (mCancel)
                TakeQueued();
        }
        catch (const std::exception& e)
        {
            HLOG_ERROR("preset", "Exception in the preset loader's thread", HLOG_VAR(e.what()));
        }
        catch (...)
        {
            HLOG_ERROR("preset", "Unknown exception in the preset loader's thread");
        }
        // Cleared on every path, so that a synchronous request waiting for the drain goes on.
        if (mCancel)
            mCancel = false;

        lock.lock();
    }
    lock.unlock();

    // A synchronous request still waiting for the drain need not wait for a worker that is gone.
    mCancel = false;
    mWorkerRunning = false;
}

void AsyncPresetLoader::RunQueuedLoads()
{
    while (!IsStopOrCancelRequested() && GetQueuedCount() != 0)
    {
        std::array<std::optional<PresetToLoadInfo>, 3> latest = MergeQueuedLoads(TakeQueued());
        for (std::optional<PresetToLoadInfo>& record : latest)
        {
            if (IsStopOrCancelRequested())
                break;
            if (!record)
                continue;
            ScopedFlag busy(mBusy);
            ReportResult(LoadQueuedRequest(*record));
            record.reset();
        }
    }
}

int AsyncPresetLoader::LoadQueuedRequest(const PresetToLoadInfo& request)
{
    try
    {
        PresetData preset;
        const int init = InitPresetToLoad(request, preset);
        if (init != kInitOk)
            return init;
        return LoadCurrentPreset(preset) ? 0 : 2;
    }
    catch (const std::exception& e)
    {
        HLOG_ERROR("preset", "Exception while loading a preset", HLOG_VAR(request.mPath), HLOG_VAR(e.what()));
    }
    catch (...)
    {
        HLOG_ERROR("preset", "Unknown exception while loading a preset", HLOG_VAR(request.mPath));
    }
    return 2;
}

void AsyncPresetLoader::ReportResult(int code)
{
    std::shared_ptr<ResultGate> gate = mResultGate;
    auto deliver = [gate, code]
    {
        try
        {
            std::lock_guard lock(gate->mMutex);
            if (gate->mLoader == nullptr)
                return;
            IPresetManager* manager = gate->mLoader->GetPresetManager();
            // No browser controller yet (or any more): the result has nobody to go to.
            if (manager != nullptr && manager->HasPresetBrowserController())
                manager->GetPresetBrowserController().OnPresetLoadResult(code);
        }
        catch (const std::exception& e)
        {
            HLOG_ERROR("preset", "Could not report a preset load result", HLOG_VAR(code), HLOG_VAR(e.what()));
        }
        catch (...)
        {
            HLOG_ERROR("preset", "Could not report a preset load result", HLOG_VAR(code));
        }
    };

    if (IsOnMessageThreadOrAlone())
    {
        deliver();
        return;
    }
    try
    {
        if (!juce::MessageManager::callAsync(std::move(deliver)))
            HLOG_ERROR("preset", "The message loop is shutting down: preset load result dropped", HLOG_VAR(code));
    }
    catch (const std::exception& e)
    {
        HLOG_ERROR("preset", "Could not post a preset load result", HLOG_VAR(code), HLOG_VAR(e.what()));
    }
}

} // namespace Halvorn::WrapperLib
