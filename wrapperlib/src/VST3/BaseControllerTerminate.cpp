// The controller's shut-down: `terminate` in its 17 steps with its guarded stretches, the emergency
// clean-up of the host side and the process-wide toolkit bookkeeping.

#include "BaseController.h"
#include "BaseControllerMessageListener.h"

#include "ControllerPreferenceTarget.h"
#include "ControllerWatchedParams.h"
#include "Log.h"
#include "LogMacros.h"
#include "Params/ParamListenerRegistry.h"
#include "PreferenceParamValues.h"
#include "RunningControllers.h"
#include "presetmanager/AsyncPresetLoader.h"
#include "presetmanager/PresetManager.h"

#include <exception>

namespace Halvorn::WrapperLib
{

using namespace Steinberg;

namespace
{
/**
 * Runs one guarded stretch of terminate. An exception leaving it clears the host side, is logged
 * and makes the stretch answer false (terminate then stops).
 */
template <typename Body>
bool RunGuarded(BaseController& controller, Body&& body)
{
    try
    {
        body();
        return true;
    }
    catch (const std::exception& e)
    {
        controller.ClearHostSide();
        CLog::GetInstance()->LogIfEnabled("internal", CLog::kError, "could not terminate with exception : ",
                                          e.what());
    }
    catch (...)
    {
        controller.ClearHostSide();
        CLog::GetInstance()->LogIfEnabled("internal", CLog::kError, "could not terminate");
    }
    return false;
}
} // namespace

tresult PLUGIN_API BaseController::terminate()
{
    CLog* log = CLog::GetInstance();
    // 1.
    log->LogIfEnabled("exit", CLog::kDebug, "In : ", SourceFileBaseName(__FILE__), ":", __LINE__, " [", "terminate",
                      "] ");
    // 2. Value changes arriving from other threads see it while the controller is taken apart.
    OnLifecycleStep("shutting down");
    mShuttingDown.exchange(true);
    // Tasks posted before (host changes, state builds, host calls, delayed MIDI work) never run
    // on what is taken apart below; neither do changes still waiting for the message thread.
    CancelPendingTasks();
    mAutomationInbox.DiscardAll();
    // Only a controller that loaded its preferences writes them back (step 7): a failed
    // initialize would otherwise replace the user's file with an empty one.
    const bool initialised = mInitialised.load();
    IControllerNeighbours& neighbours = GetNeighbours();

    // 3. Guarded stretch 1: the keyboard's closing display, then no load may run any more.
    const bool stretch1 = RunGuarded(*this,
                                     [&]
                                     {
                                         OnLifecycleStep("closing display");
                                         if (neighbours.HasHardwareManager() &&
                                             neighbours.IsSmallThirdGenerationKeyboard())
                                             neighbours.SendHardwareDisplayText("_Q");
                                         OnLifecycleStep("preset loader");
                                         if (mPresetManager != nullptr)
                                         {
                                             mPresetManager->AbortLoading();
                                             mPresetManager->GetPresetLoader().StopThread();
                                             neighbours.WritePresetUsageStatistics();
                                         }
                                     });
    if (!stretch1)
        return kResultFalse;
    // Nothing queued for the listener may reach the controller while it is taken down; initialize
    // makes a new one.
    if (mMessageListener != nullptr)
        BaseControllerMessageListener::Retire(std::move(mMessageListener));

    // 4. and 5.1-5.2: the engines' output streams are released while the process-data manager that
    // holds their buffers still exists; then the mixer (its slot threads end), the data manager and
    // the engine manager go.
    OnLifecycleStep("processing side");
    TerminateProcessing();
    // Tasks posted to the message thread were closed at the start: those still queued, and those the
    // steps below post, find it and do nothing, so none touches what is taken down. The token's lock
    // is not held meanwhile: a queued task must be able to end so that the message thread can run
    // what the steps below wait for.

    // 5. Guarded stretch 2.
    const bool stretch2 = RunGuarded(*this,
                                     [&]
                                     {
                                         OnLifecycleStep("midi output");
                                         neighbours.ReleaseMidiOutput();
                                         OnLifecycleStep("mapping manager");
                                         neighbours.StopMappingManager();
                                         OnLifecycleStep("session statistics");
                                         if (mPresetManager != nullptr)
                                             neighbours.WriteSessionStatistics(mSessionRecord);
                                         // Only the controller's own reference: releasing until none
                                         // is left would free a view the host still holds.
                                         OnLifecycleStep("editor view");
                                         if (mPlugView != nullptr)
                                         {
                                             RavidBaseView* view = mPlugView;
                                             mPlugView = nullptr;
                                             neighbours.ReleaseEditorView(view);
                                         }
                                         // Emptied, not closed: the registry cannot be reopened by a
                                         // later initialize, and listeners leaving a closed one
                                         // would stay behind in it.
                                         OnLifecycleStep("listener tables");
                                         for (uint32_t slot = 0; slot < kSlotCount; ++slot)
                                         {
                                             mParamListenerTables->ClearSlot(slot, ParamListenerRegistry::kPrimary);
                                             mParamListenerTables->ClearSlot(slot,
                                                                             ParamListenerRegistry::kSecondary);
                                         }
                                         if (mWatchedParams != nullptr)
                                             mWatchedParams->ForgetAll();
                                     });
    if (!stretch2)
        return kResultFalse;

    // 7. Guarded stretch 3.
    const bool stretch3 = RunGuarded(*this,
                                     [&]
                                     {
                                         OnLifecycleStep("preferences");
                                         if (initialised)
                                         {
                                             ControllerPreferenceTarget preferences(*this);
                                             for (uint32_t slot = 0; slot < kSlotCount; ++slot)
                                                 StorePreferenceParamValues(slot, std::nullopt, preferences);
                                         }
                                         mSlotRecords[0].mSamplesManager.reset();
                                     });
    if (!stretch3)
        return kResultFalse;

    // 8. The parameter actions, last made first.
    OnLifecycleStep("parameter actions");
    for (ControllerSlotRecord& record : mSlotRecords)
    {
        record.mSamplesManager.reset();
        while (!record.mParamActions.empty())
            record.mParamActions.pop_back();
        while (!record.mLinkedParams.empty())
            record.mLinkedParams.pop_back();
        while (!record.mPresetParametersLocks.empty())
            record.mPresetParametersLocks.pop_back();
    }
    // 9.
    OnLifecycleStep("preset manager");
    ReleasePresetManager();

    // 10. The slots, last first (no polyphony limiter takes a "no instrument" reset yet).
    const bool stretch4 = RunGuarded(*this,
                                     [&]
                                     {
                                         OnLifecycleStep("slots");
                                         for (uint32_t slot = kSlotCount; slot-- > 0;)
                                         {
                                             CreateParameters(GetSlotData(slot, false), mReservedIds[0], 0);
                                             CreateParameters(GetSlotData(slot, true), mReservedIds[1], 0);
                                             for (ControllerSlotRecord* record :
                                                  { &mSlotRecords[slot], &mShadowSlotRecords[slot] })
                                             {
                                                 record->mInstrumentIndex = 0;
                                                 record->mInstrumentUI.clear();
                                             }
                                         }
                                         // 11.
                                         CLog::GetInstance()->LogIfEnabled(
                                             "exit", CLog::kDebug, "Out : ", SourceFileBaseName(__FILE__), ":",
                                             __LINE__, " [", "terminate", "] ");
                                         // 12.
                                         OnLifecycleStep("nks host");
                                         mNksColourTimer.reset();
                                         mNksHostNotifier.SetVst3Host(nullptr);
                                         if (mNksHost != nullptr)
                                         {
                                             mNksHost->release();
                                             mNksHost = nullptr;
                                         }
                                         // 13.
                                         OnLifecycleStep("units");
                                         ClearUnitsAndProgramLists();
                                         // 14. Buses, parameters and the host context.
                                         OnLifecycleStep("kit terminate");
                                         SingleComponentEffect::terminate();
                                     });
    if (!stretch4)
        return kResultFalse;
    // 15.
    OnLifecycleStep("default preset data");
    mDefaultPresetData = JuceHalvornLib::PresetData();
    // 16.
    OnLifecycleStep("initialised");
    mInitialised.store(false);
    // 17.
    OnLifecycleStep("toolkit instance");
    ReleaseToolkitInstance();
    return kResultOk;
}

void BaseController::ClearHostSide()
{
    ClearUnitsAndProgramLists();
    SingleComponentEffect::terminate();
    ReleaseToolkitInstance();
}

void BaseController::ReleaseToolkitInstance()
{
    RunningControllers::Remove(this);
    CLog* log = CLog::GetInstance();
    const size_t count = RunningControllers::GetCount();
    if (count > 0)
    {
        log->LogIfEnabled("gui", CLog::kError, "JUCE shutdowned asked, still ", count, " running.");
        return;
    }
    log->LogIfEnabled("gui", CLog::kNotice, "JUCE SHUTDOWN GUI ", count, " instance");
    RunningControllers::GetToolkitObjects().DestroySharedObjects();
}

} // namespace Halvorn::WrapperLib
