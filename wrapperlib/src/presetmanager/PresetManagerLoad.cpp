#include "presetmanager/PresetManager.h"

#include "LogMacros.h"
#include "Preset/PresetInstruments.h"
#include "Preset/PresetVariationChecks.h"
#include "VST3/ScopedTimer.h"
#include "presetmanager/AsyncPresetLoader.h"

#include <juce_events/juce_events.h>

#include <array>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>

namespace Halvorn::WrapperLib
{

using JuceHalvornLib::IsCorrib;
using JuceHalvornLib::PresetData;
using JuceHalvornLib::PresetLoader;

namespace
{
constexpr const char* kCategory = "preset";
constexpr auto kPendingPollStep = std::chrono::milliseconds(5);
constexpr auto kEnginePollStep = std::chrono::milliseconds(1);
constexpr uint32_t kSlotCount = 3;
constexpr int kStepOneWritten = 0;
constexpr int kStepOneFailed = 1;

bool HasMessageManager()
{
    return juce::MessageManager::getInstanceWithoutCreating() != nullptr;
}

bool IsMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

/** Clears an atomic flag when the scope is left, whatever way. */
class ClearOnExit
{
public:
    explicit ClearOnExit(std::atomic<bool>& flag) : mFlag(&flag) {}
    ~ClearOnExit()
    {
        if (mFlag != nullptr)
            *mFlag = false;
    }
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;

    /** Keeps the flag as it is. */
    void Release() { mFlag = nullptr; }

private:
    std::atomic<bool>* mFlag;
};

/** Lowers the controller's step-one flag when step one ends, also by an exception. */
class StepOneScope
{
public:
    explicit StepOneScope(IPresetManagerController* controller) : mController(controller)
    {
        if (mController != nullptr)
            mController->SetStepOneFlag(true);
    }
    ~StepOneScope()
    {
        if (mController != nullptr)
            mController->SetStepOneFlag(false);
    }
    StepOneScope(const StepOneScope&) = delete;
    StepOneScope& operator=(const StepOneScope&) = delete;

private:
    IPresetManagerController* mController;
};

/** Holds the processor-slot lock against the audio thread; released when the scope is left. */
class ProcessorSlotLock
{
public:
    ProcessorSlotLock(IPresetManagerController& controller, uint32_t slot) : mController(controller), mSlot(slot)
    {
        mController.LockProcessorSlot(true, mSlot);
        mLocked = true;
    }
    ~ProcessorSlotLock()
    {
        if (!mLocked)
            return;
        try
        {
            mController.LockProcessorSlot(false, mSlot);
        }
        catch (...)
        {
            // Nothing may leave a destructor; the slot lock is a plain store in the controller.
        }
    }
    ProcessorSlotLock(const ProcessorSlotLock&) = delete;
    ProcessorSlotLock& operator=(const ProcessorSlotLock&) = delete;

    /** Releases the lock now (the normal path, at its place in the step). */
    void Unlock()
    {
        if (!mLocked)
            return;
        mLocked = false;
        mController.LockProcessorSlot(false, mSlot);
    }

private:
    IPresetManagerController& mController;
    uint32_t mSlot;
    bool mLocked = false;
};

/** The instrument of child `index` of a host preset, 0 for another preset or a missing child. */
int32_t ChildInstrument(const PresetData& preset, size_t index)
{
    if (!IsCorrib(preset.id.instrumentId) || index >= preset.children.size())
        return 0;
    return preset.children[index].instrumentId;
}
} // namespace

/**
 * A posted second step. When the message loop drops it without running it (the loop shuts down
 * with messages still queued), its destructor clears the pending flag so that no later load waits
 * for it. It reaches the manager only through the life token: after the manager is gone it does
 * nothing.
 */
class PresetManager::PostedStep2
{
public:
    PostedStep2(std::shared_ptr<LifeToken> token, Step2Closure&& closure)
        : mToken(std::move(token)), mClosure(std::move(closure))
    {
    }
    ~PostedStep2()
    {
        if (mRan)
            return;
        std::lock_guard lock(mToken->mMutex);
        if (mToken->mManager == nullptr || mToken->mManager->mStepGeneration != mClosure.mGeneration)
            return;
        mToken->mManager->mLoadPending = false;
        HLOG_ERROR(kCategory, "The second step of the load of " + mClosure.mInfo.mPath + " was dropped unrun");
    }
    PostedStep2(const PostedStep2&) = delete;
    PostedStep2& operator=(const PostedStep2&) = delete;

    /** The step was never queued: the poster clears the flag itself. */
    void Disarm() { mRan = true; }

    void Run()
    {
        mRan = true;
        std::lock_guard lock(mToken->mMutex);
        if (mToken->mManager != nullptr)
            mToken->mManager->LoadStep2(mClosure);
    }

private:
    std::shared_ptr<LifeToken> mToken;
    Step2Closure mClosure;
    bool mRan = false;
};

bool PresetManager::Load(PresetData& preset, const PresetLoader::PresetToLoadInfo& info)
{
    // 1. A request made on the message thread while a second step runs (from inside it) is dropped.
    const bool onMessageThread = IsMessageThread();
    if (onMessageThread && mLoadStepRunning)
        return true;

    // 2. Step two uses the async flag as it was when the load began.
    const int32_t async = info.mAsync;
    AsyncPresetLoader& loader = GetAsyncLoader();

    // 3 and 4. Wait until no second step is pending, then hold the mutex. The wait also ends on a
    // stop or a cancel of the loader: a synchronous request drains the worker while it keeps the
    // message thread, where the pending step would run, busy.
    std::unique_lock<std::mutex> lock(mLoadMutex, std::defer_lock);
    for (;;)
    {
        while (mLoadPending)
        {
            if (onMessageThread)
            {
                // The queued second step can only run on this thread, and it belongs to an older
                // request that this one replaces: waiting would block for ever, dropping this
                // request would lose the newest one. The queued step is retired instead.
                ++mStepGeneration;
                mLoadPending = false;
                HLOG_INFO(kCategory, "A load on the message thread replaces the queued second step");
                break;
            }
            if (mAbortLoading || loader.IsStopOrCancelRequested())
                return false;
            std::this_thread::sleep_for(kPendingPollStep);
        }
        lock.lock();
        // Another caller may have scheduled its second step between the wait and the lock.
        if (!mLoadPending)
            break;
        lock.unlock();
    }

    // 5. What a previous engine swap left behind.
    if (mController != nullptr && mController->UsesEngineSwaps())
        FinishPreviousEngineSwap(info.mSlot);

    // A preset of a newer instrument version is refused before any of its values is written.
    CheckPresetParamWrapper();
    if (!JuceHalvornLib::IsPresetVersionSupported(preset, kThisInstrument, *mPresetParamWrapper))
    {
        HLOG_ERROR(kCategory, "The preset " + preset.id.name + " was saved by a newer version of the instrument (" +
                                  preset.id.instrumentVersion + ")");
        return false;
    }

    // 6 and 7. Step one: the values, on this thread.
    int result = kStepOneFailed;
    {
        StepOneScope stepOne(mController);
        result = loader.LoadStep1(preset, info, mPresetParamWrapper.get());
    }
    if (result == kStepOneFailed)
        return false;
    if (result != kStepOneWritten)
        return true;

    // 9. Schedule step two.
    mLoadPending = true;
    Step2Closure closure { preset, info, async, ++mStepGeneration };
    lock.unlock();

    // 10. Step two on the message thread: here when this is it (or when there is no message loop).
    if (!HasMessageManager() || IsMessageThread())
        return LoadStep2(closure);
    return PostStep2(std::move(closure));
}

void PresetManager::CancelPendingLoad()
{
    GetAsyncLoader().CancelQueuedLoads();
    if (IsMessageThread() && mLoadPending && !mLoadStepRunning)
    {
        ++mStepGeneration;
        mLoadPending = false;
    }
}

bool PresetManager::PostStep2(Step2Closure&& closure)
{
    closure.mPosted = true;
    const std::string path = closure.mInfo.mPath;
    auto step = std::make_shared<PostedStep2>(mLifeToken, std::move(closure));
    bool posted = false;
    try
    {
        posted = juce::MessageManager::callAsync([step] { step->Run(); });
    }
    catch (const std::exception& error)
    {
        HLOG_ERROR(kCategory, std::string("Posting the second step failed: ") + error.what());
    }
    if (posted)
        return true;
    // The step was not queued; it must not leave the pending flag behind it.
    step->Disarm();
    step.reset();
    mLoadPending = false;
    HLOG_ERROR(kCategory, "Could not schedule the second step of the load of " + path + " on the message thread");
    return false;
}

void PresetManager::FinishPreviousEngineSwap(uint32_t slot)
{
    mController->ReturnEnginesToCache();
    if (!mController->IsRestoringHostState())
        WaitForSlotEngineState(slot);
    bool anyBusy = false;
    for (uint32_t s = 0; s < kSlotCount; ++s)
    {
        if (mController->GetSlotEngineState(s) == 3)
        {
            mController->TakeProcessorFromSlot(s);
            mController->SetSlotEngineState(s, 0);
        }
        anyBusy = anyBusy || mController->GetSlotEngineState(s) != 0;
    }
    if (!anyBusy)
        mController->StopEngineSwapTimer();
}

void PresetManager::WaitForSlotEngineState(uint32_t slot)
{
    if (mController->GetSlotEngineState(slot) == 0)
        mController->SetSlotEngineState(slot, 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(kEngineStateWaitMicroseconds);
    for (;;)
    {
        const int32_t state = mController->GetSlotEngineState(slot);
        if ((state != 1 && state != 2) || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kEnginePollStep);
    }
    mController->SetSlotEngineState(slot, 0);
}

bool PresetManager::LoadStep2(const Step2Closure& closure)
{
    // A load on the message thread replaced this step while it waited in the queue: the pending
    // flag is no longer this step's.
    if (closure.mGeneration != mStepGeneration)
        return true;
    // This step was the pending one: whatever way it ends, it is pending no more.
    ClearOnExit pending(mLoadPending);

    // 1. A second step is already running (a nested message loop): this one is dropped.
    if (mLoadStepRunning)
        return false;
    // 2. The controller is gone.
    if (mController == nullptr)
        return true;
    // 3. A newer request replaced this one while it waited in the queue (a step run directly by
    // its Load cannot have been replaced, and a host state names no file).
    if (closure.mPosted && closure.mInfo.mPath != GetPresetLoader().GetCurrentRequestPath())
        return true;
    // 4.
    if (mLoadStepRunning.exchange(true))
        return false;
    ClearOnExit running(mLoadStepRunning);

    const uint32_t slot = closure.mInfo.mSlot;
    bool completed = false;
    bool loadingStarted = false;
    try
    {
        Performance::ScopedTimer timer("Load '" + closure.mPreset.id.name + "' Step 2",
                                       mController->GetPerformanceManager(), CLog::kNotice);
        std::lock_guard<std::mutex> lock(mLoadMutex);
        pending.Release();
        mLoadPending = false;

        bool actionsChanged = false;
        RunStep2(closure, actionsChanged, loadingStarted);
        completed = true;

        // 21. An asynchronous request tells its listeners and the browser here; a synchronous one
        // is told by the loader once Load has returned.
        if (closure.mAsync == 1)
        {
            if (actionsChanged || closure.mInfo.mNotifyListeners != 0)
            {
                MarkPresetChanged();
                NotifyListeners(kCurrentPresetChanged);
            }
            if (HasPresetBrowserController())
                GetPresetBrowserController().OnPresetLoadEnded(slot != 0);
            else
                HLOG_ERROR(kCategory, "The preset Browser Controller hasn't been created yet");
        }
    }
    catch (const std::exception& error)
    {
        HLOG_ERROR(kCategory, "The second step of the load of " + closure.mInfo.mPath + " failed: " + error.what());
    }
    catch (...)
    {
        HLOG_ERROR(kCategory, "The second step of the load of " + closure.mInfo.mPath + " failed");
    }
    if (!completed && loadingStarted)
    {
        // The slot must not stay in the loading state after a failed step.
        try
        {
            SetPresetLoading(false, static_cast<int>(slot));
        }
        catch (...)
        {
            HLOG_ERROR(kCategory, "Could not leave the preset-loading state");
        }
    }
    return completed;
}

void PresetManager::RunStep2(const Step2Closure& closure, bool& actionsChanged, bool& loadingStarted)
{
    IPresetManagerController& controller = *mController;
    const PresetData& preset = closure.mPreset;
    const uint32_t slot = closure.mInfo.mSlot;
    const bool async = closure.mAsync == 1;

    // 6. Engine swap, or the wait for the slot's engine state.
    bool swapped = false;
    if (controller.UsesEngineSwaps())
    {
        if (slot == 1 || slot == 2)
            controller.SwapSlotEngine(slot,
                                      ChildInstrument(preset, slot - 1) != 0 ? ChildInstrument(preset, slot - 1)
                                                                             : preset.id.instrumentId,
                                      async);
        else
            controller.SwapEngines({ preset.id.instrumentId, ChildInstrument(preset, 0), ChildInstrument(preset, 1) },
                                   async);
        controller.ReturnEnginesToCache();
        swapped = true;
    }
    else if (!controller.IsRestoringHostState() && controller.HasEngineSwapRequests())
    {
        WaitForSlotEngineState(slot);
    }

    // 7. The loading state.
    loadingStarted = true;
    SetPresetLoading(true, static_cast<int>(slot));

    // 8 to 17 under the processor-slot lock.
    ProcessorSlotLock slotLock(controller, slot);
    if (async)
        controller.SyncPendingSlot(slot);
    if (slot == 0)
        controller.ResetMacroAssignments();
    if (!swapped)
        controller.SetSlotEngineState(slot, 0);
    controller.OnSlotPresetLoaded(slot, async);
    actionsChanged = controller.RunLoadTimeActions(slot);
    controller.BindSlotParameters(slot);
    SetCurrentPreset(preset, closure.mInfo.mPath, static_cast<int>(slot));
    controller.LoadSlotMappings(static_cast<int32_t>(slot), 0, 0);
    slotLock.Unlock();

    // 18 to 20.
    if (HasPresetBrowserController())
        GetPresetBrowserController().OnNewCurrentPreset(preset);
    controller.CompleteSlotLoad(slot, kCompleteSlotLoadMode);
    controller.NotifyHardwareOutput();
    if (!controller.IsRestoringHostState())
        controller.RestartComponent(kParamValuesChanged);
}

} // namespace Halvorn::WrapperLib
