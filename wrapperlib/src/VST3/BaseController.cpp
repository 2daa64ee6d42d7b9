#include "BaseController.h"

#include "BaseControllerMessageListener.h"
#include "ControllerParamActions.h"
#include "ControllerPresetManagerLink.h"
#include "ControllerWatchedParams.h"
#include "RunningControllers.h"

#include "HalvornProcessor/PlugInsManager.h"
#include "HalvornProcessor/PlugInsMixer.h"
#include "HalvornProcessor/ProcessDataManager.h"
#include "Log.h"
#include "LogMacros.h"
#include "MessageThread.h"
#include "ModuleState.h"
#include "Params/ContentLoader.h"
#include "Params/IAsyncCaller.h"
#include "Params/ParamListenerRegistry.h"
#include "Params/UndoSystem.h"
#include "PathUtils.h"
#include "Resources.h"
#include "presetmanager/PresetManager.h"

namespace Halvorn::WrapperLib
{

namespace
{
/** Runs the undo system's continuations later on the message thread, the way its owner posts. */
class MessageThreadAsyncCaller : public IAsyncCaller
{
public:
    explicit MessageThreadAsyncCaller(std::function<void(std::function<void()>)> post) : mPost(std::move(post)) {}
    void CallAsync(std::function<void()> function) override { mPost(std::move(function)); }

private:
    std::function<void(std::function<void()>)> mPost;
};
} // namespace

BaseController::BaseController()
    : mPerformanceRecorder(std::make_unique<PerformanceRecorder>()),
      mParamListenerTables(std::make_unique<ParamListenerRegistry>())
{
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        mSlotRecords[slot].mSlotNumber = slot;
        mShadowSlotRecords[slot].mSlotNumber = slot;
    }
    // An undo walk's continuation applies values: it runs only while this controller's lifecycle lasts.
    mUndoAsyncCaller = std::make_unique<MessageThreadAsyncCaller>(
        [this](std::function<void()> function)
        { MessageThread::Post(WhileAlive([function = std::move(function)](BaseController&) { function(); })); });
    mUndoBridge = std::make_unique<ControllerUndoBridge>(*this, *mUndoAsyncCaller);
    mParamActions = std::make_unique<ControllerParamActions>(*this);
    mAliveToken = std::make_shared<std::pair<std::recursive_mutex, BaseController*>>();
    mAliveToken->second = this;
    mLoggerRegistration.emplace(mPerformanceRecorder.get());
    CLog::GetInstance()->LogIfEnabled("init", CLog::kInfo, SourceFileBaseName(__FILE__), ":", __LINE__,
                                      " BaseController ", static_cast<const void*>(this));
    if (mLoggerRegistration->IsFirst())
        mLoggerRegistration->PostBootTiming();
    InitDescriptionFiles(ExecutableNameFromPath(ModuleState::GetModulePath()));
    // The installed bundle is read-only on Linux: the file lives in the product's data folder.
    mAccessibilityStatePath = Resources::GetInstance()->GetProductDataFolder() + "AccessibilityState.txt";
}

BaseController::~BaseController()
{
    CLog::GetInstance()->LogIfEnabled("exit", CLog::kInfo, SourceFileBaseName(__FILE__), ":", __LINE__,
                                      " ~BaseController ", static_cast<const void*>(this), " FirstCtorLastDtor::Id ",
                                      ControllerLoggerRegistration::GetCount());
    // Compared with 0 so that the logged condition reads "mPlugView == 0".
    HCHECK("internal", mPlugView == 0, "PlugView should have been reset in terminate");
    // Nothing posted before may run from here on, nor while the members below go.
    CancelPendingTasks();
    // Without terminate the engines, the mixer's threads and the data manager's timer (which calls
    // back into this controller) would outlive what they use: they go first (release stopped them
    // already unless the object is destroyed some other way).
    StopProcessingSideForRelease();
    // Without terminate the loader's worker would outlive the records it loads into.
    ReleasePresetManager();
    // First of all: waits for work the listener is doing and cuts it off, so that nothing posted
    // to it later reaches this controller.
    BaseControllerMessageListener::Retire(std::move(mMessageListener));
    {
        // Changes posted to the message thread that have not run yet find no controller any more.
        std::lock_guard lock(mAliveToken->first);
        mAliveToken->second = nullptr;
    }
    // Not listened to any more, and no longer counted as running (a host that skipped terminate).
    mWatchedParams.reset();
    RunningControllers::Remove(this);
    // The process-wide update table must not keep this controller as a program-list dependent.
    ClearUnitsAndProgramLists();
    mNksHostNotifier.SetVst3Host(nullptr);
    if (mNksHost != nullptr)
        mNksHost->release();
    // The logger is left before the members go, so a pending boot task finds nothing to record in.
    mLoggerRegistration.reset();
}

Steinberg::uint32 PLUGIN_API BaseController::release()
{
    // A host never adds a reference while it drops the last one: a count of 1 is the last release.
    if (getRefCount() == 1)
    {
        CancelPendingTasks();
        StopProcessingSideForRelease();
    }
    return SingleComponentEffect::release();
}

void BaseController::StopProcessingSideForRelease()
{
    if (mProcessDataManager == nullptr && mPlugInsManager == nullptr)
        return;
    try
    {
        TerminateProcessing();
    }
    catch (...)
    {
        CLog::GetInstance()->LogIfEnabled("exit", CLog::kError, "The processing side failed to stop at release");
    }
}

void BaseController::CancelPendingTasks()
{
    // Under the token's lock: a task running now ends first, and every later one sees the new number.
    std::lock_guard lock(mAliveToken->first);
    mLifecycleGeneration.fetch_add(1);
    mTasksClosed.store(true);
}

void BaseController::OpenTasks()
{
    std::lock_guard lock(mAliveToken->first);
    mLifecycleGeneration.fetch_add(1);
    mTasksClosed.store(false);
}

std::string BaseController::ExecutableNameFromPath(const std::string& path)
{
    return RemoveLibPrefix(GetLastPathComponent(path));
}

} // namespace Halvorn::WrapperLib
