#include "presetmanager/PresetManager.h"

#include "FakePresetManagerController.h"
#include "JuceMessageThread.h"
#include "LogRecorder.h"
#include "Preset/PresetFiles.h"
#include "PresetParamWrapperFakes.h"
#include "TestFolders.h"
#include "presetmanager/AsyncPresetLoader.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <thread>

namespace Halvorn::WrapperLib
{
namespace
{

using JuceHalvornLib::IPresetManager;
using JuceHalvornLib::PresetData;
using JuceHalvornLib::PresetLoader;
using Request = PresetLoader::PresetToLoadInfo;

constexpr uint32_t kPresetLoadingId = 0x80000010u;
/** A generous bound for waits that only end when the code under test does not wedge. */
constexpr auto kNoWedgeBound = std::chrono::seconds(20);

/** Notes the kinds of notification it is told, on the thread it is told on. */
class KindListener : public IPresetManager::IListener
{
public:
    void OnPresetNotification() override {}
    void OnCurrentPresetChanged() override { ++mCurrentChanged; }
    void OnPresetLoadingFinished() override { ++mLoadingFinished; }
    std::atomic<int> mCurrentChanged { 0 };
    std::atomic<int> mLoadingFinished { 0 };
};

class PresetManagerLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        mFolder = Halvorn::Testing::MakeTempFolder("presetmanagerload");
        mCutoffId = mHost.Add(25, Testing::FloatParam("Cutoff", ParamFlags::kSavedInPreset), false);
        mController.AddInternalParam("PresetLoading", 0, kPresetLoadingId);
        mManager = std::make_unique<PresetManager>(&mController, &mHost);
        mManager->SetPresetBrowserController(
            std::make_unique<Testing::RecordingBrowser>(mController, mFolder + "/db.db3"));
        mManager->AddListener(&mListener);
    }

    void TearDown() override
    {
        if (!mLoopStopped)
            mMessages.Flush();
        mManager->RemoveListener(&mListener);
        mManager.reset();
        std::filesystem::remove_all(mFolder);
        CLog::DestroyInstance();
    }

    /** Writes a preset file of this instrument; its request. */
    Request WritePreset(const std::string& name, float cutoff, int32_t async, const std::string& version = "1.10.0")
    {
        PresetData preset;
        preset.id.name = name;
        preset.id.packName = "Bank";
        preset.id.instrumentId = 25;
        preset.id.instrumentVersion = version;
        preset.parameters["Cutoff"] = cutoff;
        const std::string path = mFolder + "/Bank/" + name;
        std::filesystem::create_directories(mFolder + "/Bank");
        EXPECT_TRUE(JuceHalvornLib::WritePresetFile(path, preset));
        Request request;
        request.mPath = path;
        request.mInstrumentId = 25;
        request.mReaderOptions = 0;
        request.mAsync = async;
        request.mNotifyListeners = 1;
        return request;
    }

    /** What the loader does for a read request: makes it current, reads it, calls the manager's Load. */
    bool LoadThroughManager(const Request& request)
    {
        PresetData preset;
        EXPECT_EQ(mManager->GetAsyncLoader().InitPresetToLoad(request, preset), 0);
        return mManager->Load(preset, request);
    }

    /** Runs LoadThroughManager on the message thread. */
    bool LoadOnMessageThread(const Request& request)
    {
        bool loaded = false;
        mMessages.Run([&] { loaded = LoadThroughManager(request); });
        return loaded;
    }

    /** The value the wrapper wrote for Cutoff into the pending (or current) set; -1 when none. */
    float AppliedCutoff(bool pending)
    {
        const ParamValue* value = mHost.GetParamValue(mCutoffId, pending);
        return value != nullptr ? value->GetFloat() : -1.0f;
    }

    /** The step-two calls of the record, in order. */
    std::vector<std::string> StepTwoCalls() const
    {
        return mController.CallsStartingWith(
            { "Swap", "ReturnEngines", "SetSlotEngineState", "SetPresetLoadingFlag", "LockProcessorSlot",
              "SyncPendingSlot", "ResetMacro", "OnSlotPresetLoaded", "RunLoadTimeActions", "BindSlotParameters",
              "LoadSlotMappings", "Browser.", "CompleteSlotLoad", "NotifyHardwareOutput", "RestartComponent" });
    }

    Halvorn::Testing::JuceMessageThread mMessages;
    std::string mFolder;
    Testing::FakeParamHost mHost;
    uint32_t mCutoffId = 0;
    Testing::FakePresetManagerController mController;
    KindListener mListener;
    std::unique_ptr<PresetManager> mManager;
    /** Set by a test that ends the message loop (nothing can be flushed then). */
    bool mLoopStopped = false;
};

TEST_F(PresetManagerLoadTest, AsynchronousStepTwoRunsOnTheMessageThreadInOrder)
{
    const Request request = WritePreset("Bright", 0.25f, 1);
    std::promise<void> release = mMessages.Block();
    EXPECT_TRUE(LoadThroughManager(request));
    // Step one wrote into the pending set; step two waits for the message thread.
    EXPECT_FLOAT_EQ(AppliedCutoff(true), 0.25f);
    EXPECT_TRUE(mManager->IsLoadPending());
    EXPECT_EQ(mController.Count("LockProcessorSlot(1,0)"), 0u);
    release.set_value();
    mMessages.Flush();

    const std::vector<std::string> expected = {
        "SetPresetLoadingFlag(1)",
        "LockProcessorSlot(1,0)",
        "SyncPendingSlot(0)",
        "ResetMacroAssignments",
        "SetSlotEngineState(0,0)",
        "OnSlotPresetLoaded(0,1)",
        "RunLoadTimeActions(0)",
        "BindSlotParameters(0)",
        "LoadSlotMappings(0,0,0)",
        "LockProcessorSlot(0,0)",
        "Browser.OnNewCurrentPreset(Bright)",
        "CompleteSlotLoad(0,4)",
        "NotifyHardwareOutput",
        "RestartComponent(4)",
        "Browser.OnPresetLoadEnded(0)",
    };
    EXPECT_EQ(StepTwoCalls(), expected);
    EXPECT_EQ(mController.ThreadOf("LockProcessorSlot(1,0)"), mMessages.GetThreadId());
    EXPECT_EQ(mController.ThreadOf("RestartComponent(4)"), mMessages.GetThreadId());
    EXPECT_FLOAT_EQ(mController.ValueOf(kPresetLoadingId), 1.0f);
    EXPECT_EQ(mManager->GetCurrentPreset().id.name, "Bright");
    EXPECT_EQ(mManager->GetCurrentPresetPath(), request.mPath);
    EXPECT_EQ(mListener.mCurrentChanged.load(), 2); // the new current preset, then the notify flag
    EXPECT_TRUE(mManager->TestAndClearPresetChanged());
    EXPECT_FALSE(mManager->IsLoadPending());
    EXPECT_FALSE(mManager->IsLoadStepRunning());
}

TEST_F(PresetManagerLoadTest, EngineSwapsFollowThePartThatIsLoaded)
{
    struct Case
    {
        uint32_t mSlot;
        std::vector<std::string> mSwaps;
    };
    const Case cases[] = {
        { 0, { "SwapEngines(25,0,0,0)", "ReturnEnginesToCache" } },
        { 2, { "SwapSlotEngine(2,25,0)", "ReturnEnginesToCache" } },
    };
    mController.mUsesEngineSwaps = true;
    // The engine answers a state request at once.
    mController.OnCall("SetSlotEngineState(0,1)", [this](const std::string&) { mController.mEngineStates[0] = 0; });
    mController.OnCall("SetSlotEngineState(2,1)", [this](const std::string&) { mController.mEngineStates[2] = 0; });
    for (const Case& c : cases)
    {
        mController.ClearCalls();
        Request request = WritePreset("Swap" + std::to_string(c.mSlot), 0.5f, 0);
        request.mSlot = c.mSlot;
        EXPECT_TRUE(LoadOnMessageThread(request)) << c.mSlot;
        const std::vector<std::string> swaps = mController.CallsStartingWith({ "Swap", "ReturnEngines" });
        // Load hands the engines of a previous swap back first; step two swaps, then hands them back.
        ASSERT_EQ(swaps.size(), 3u) << c.mSlot;
        EXPECT_EQ(swaps[0], "ReturnEnginesToCache");
        EXPECT_EQ(std::vector<std::string>(swaps.begin() + 1, swaps.end()), c.mSwaps) << c.mSlot;
        EXPECT_EQ(mController.Count("LockProcessorSlot(1," + std::to_string(c.mSlot) + ")"), 1u);
        // After a swap the engine state is the swap's business, not step two's.
        EXPECT_EQ(mController.Count("SetSlotEngineState(" + std::to_string(c.mSlot) + ",0)"), 1u) << c.mSlot;
    }
}

TEST_F(PresetManagerLoadTest, SynchronousLoadOnTheMessageThreadCompletesBothSteps)
{
    const Request request = WritePreset("Sync", 0.75f, 0);
    bool loaded = false;
    bool completedInside = false;
    mMessages.Run(
        [&]
        {
            loaded = LoadThroughManager(request);
            completedInside = mController.Count("CompleteSlotLoad(0,4)") == 1 && !mManager->IsLoadPending();
        });
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(completedInside);
    EXPECT_FLOAT_EQ(AppliedCutoff(false), 0.75f);
    EXPECT_EQ(mController.Count("SyncPendingSlot(0)"), 0u);
    // A synchronous request's listeners and browser are told by the loader, not by step two.
    EXPECT_EQ(mController.Count("Browser.OnPresetLoadEnded(0)"), 0u);
    EXPECT_EQ(mManager->GetCurrentPreset().id.name, "Sync");
}

TEST_F(PresetManagerLoadTest, RestoringTheHostStateSendsNoRestart)
{
    mController.mRestoring = true;
    EXPECT_TRUE(LoadOnMessageThread(WritePreset("State", 0.5f, 0)));
    EXPECT_EQ(mController.Count("CompleteSlotLoad(0,4)"), 1u);
    EXPECT_EQ(mController.Count("RestartComponent(4)"), 0u);
}

TEST_F(PresetManagerLoadTest, PresetsOfANewerInstrumentVersionAreRefusedBeforeAnyValueIsWritten)
{
    // This build is 1.10.x; only major and minor count.
    struct Case
    {
        const char* mVersion;
        bool mLoaded;
    };
    const Case cases[] = {
        { "1.11.0", false }, { "2.0.0", false }, { "1.10.9", true }, { "1.9.3", true }, { "", true }
    };
    for (const Case& c : cases)
    {
        mController.ClearCalls();
        mHost.mValues.clear();
        EXPECT_EQ(LoadOnMessageThread(WritePreset("Version", 0.5f, 0, c.mVersion)), c.mLoaded) << c.mVersion;
        EXPECT_EQ(AppliedCutoff(false) >= 0.0f, c.mLoaded) << c.mVersion;
        EXPECT_EQ(mController.Count("LockProcessorSlot(1,0)"), c.mLoaded ? 1u : 0u) << c.mVersion;
    }
}

/**
 * The queued second step can only run on the message thread: a load made there replaces it (the
 * newest request wins) instead of being dropped or waiting for ever.
 */
TEST_F(PresetManagerLoadTest, AMessageThreadRequestWhileAStepTwoIsPendingReplacesIt)
{
    const Request first = WritePreset("First", 0.25f, 1);
    const Request second = WritePreset("Second", 0.5f, 0);
    // The message thread is held in a task queued before the first load's second step, and loads
    // there once that step is pending.
    std::promise<void> go;
    std::shared_future<void> goSignal = go.get_future().share();
    std::promise<bool> secondLoaded;
    std::future<bool> secondResult = secondLoaded.get_future();
    juce::MessageManager::callAsync(
        [&, goSignal]
        {
            goSignal.wait();
            // Through the loader, as the browser asks: it becomes the loader's current request.
            secondLoaded.set_value(mManager->GetAsyncLoader().LoadNow(second) == 0);
        });
    EXPECT_TRUE(LoadThroughManager(first));
    ASSERT_TRUE(mManager->IsLoadPending());
    go.set_value();
    EXPECT_TRUE(secondResult.get());
    mMessages.Flush();

    EXPECT_EQ(mController.Count("CompleteSlotLoad(0,4)"), 1u);
    EXPECT_EQ(mController.Count("Browser.OnNewCurrentPreset(First)"), 0u);
    EXPECT_EQ(mManager->GetCurrentPreset().id.name, "Second");
    EXPECT_FLOAT_EQ(AppliedCutoff(false), 0.5f);
    EXPECT_FALSE(mManager->IsLoadPending());
}

TEST_F(PresetManagerLoadTest, OfTwoAsynchronousLoadsInQuickSuccessionOnlyTheSecondIsApplied)
{
    const Request first = WritePreset("First", 0.25f, 1);
    const Request second = WritePreset("Second", 0.5f, 1);
    std::promise<void> release = mMessages.Block();
    EXPECT_TRUE(LoadThroughManager(first));
    // The second request becomes the loader's current one, then waits for the first's step two.
    std::future<bool> secondLoad = std::async(std::launch::async, [&] { return LoadThroughManager(second); });
    while (mManager->GetAsyncLoader().GetCurrentRequestPath() != second.mPath)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    release.set_value();
    ASSERT_EQ(secondLoad.wait_for(kNoWedgeBound), std::future_status::ready);
    EXPECT_TRUE(secondLoad.get());
    mMessages.Flush();

    EXPECT_EQ(mController.Count("OnSlotPresetLoaded(0,1)"), 1u);
    EXPECT_EQ(mController.Count("Browser.OnNewCurrentPreset(First)"), 0u);
    EXPECT_EQ(mController.Count("Browser.OnNewCurrentPreset(Second)"), 1u);
    EXPECT_EQ(mManager->GetCurrentPreset().id.name, "Second");
    EXPECT_FALSE(mManager->IsLoadPending());
}

/** After each failure the flags are clear, the slot and the mutex free, and the next load works. */
TEST_F(PresetManagerLoadTest, AFailureInStepTwoDoesNotWedgeLaterLoads)
{
    Halvorn::Testing::LogRecorder log("preset");
    struct Case
    {
        const char* mName;
        std::function<void()> mArrange;
        const char* mLogged;
        /** Whether the failure left the step before the slot load was completed. */
        bool mInterrupted;
    };
    const Case cases[] = {
        { "throwing controller",
          [this] {
              mController.OnCall("BindSlotParameters(0)",
                                 [](const std::string&) { throw std::runtime_error("engine gone"); });
          },
          "failed: engine gone", true },
        { "missing browser", [this] { mManager->SetPresetBrowserController(nullptr); },
          "The preset Browser Controller hasn't been created yet", false },
    };
    for (const Case& c : cases)
    {
        mController.ClearCalls();
        log.Clear();
        c.mArrange();
        EXPECT_TRUE(LoadThroughManager(WritePreset("Broken", 0.25f, 1))) << c.mName;
        mMessages.Flush();
        EXPECT_FALSE(mManager->IsLoadPending()) << c.mName;
        EXPECT_FALSE(mManager->IsLoadStepRunning()) << c.mName;
        EXPECT_FALSE(mController.mSlotLocked.load()) << c.mName;
        if (c.mInterrupted) // an interrupted step leaves the loading state itself
        {
            EXPECT_FALSE(mController.mPresetLoading.load()) << c.mName;
        }
        bool logged = false;
        for (const std::string& line : log.At("error"))
            logged = logged || line.find(c.mLogged) != std::string::npos;
        EXPECT_TRUE(logged) << c.mName;

        mController.OnCall("BindSlotParameters(0)", nullptr);
        mController.ClearCalls();
        std::future<bool> next =
            std::async(std::launch::async, [&] { return LoadThroughManager(WritePreset("Next", 0.5f, 1)); });
        ASSERT_EQ(next.wait_for(kNoWedgeBound), std::future_status::ready) << c.mName;
        EXPECT_TRUE(next.get());
        mMessages.Flush();
        EXPECT_EQ(mController.Count("CompleteSlotLoad(0,4)"), 1u) << c.mName;
        EXPECT_EQ(mManager->GetCurrentPreset().id.name, "Next") << c.mName;
    }
}

TEST_F(PresetManagerLoadTest, AStepTwoThatCannotBePostedFailsTheLoadAndLeavesNothingPending)
{
    Halvorn::Testing::LogRecorder log("preset");
    const Request request = WritePreset("Unposted", 0.25f, 1);
    // A message loop that has been told to quit takes no more messages.
    juce::MessageManager::getInstance()->stopDispatchLoop();
    mLoopStopped = true;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        std::future<bool> load = std::async(std::launch::async, [&] { return LoadThroughManager(request); });
        ASSERT_EQ(load.wait_for(kNoWedgeBound), std::future_status::ready);
        EXPECT_FALSE(load.get());
        EXPECT_FALSE(mManager->IsLoadPending());
    }
    EXPECT_EQ(mController.Count("LockProcessorSlot(1,0)"), 0u);
    EXPECT_FALSE(log.At("error").empty());
}

TEST_F(PresetManagerLoadTest, AbortingEndsALoadWaitingForAPendingStepTwo)
{
    std::promise<void> release = mMessages.Block();
    EXPECT_TRUE(LoadThroughManager(WritePreset("First", 0.25f, 1)));
    std::future<bool> waiting =
        std::async(std::launch::async, [&] { return LoadThroughManager(WritePreset("Second", 0.5f, 1)); });
    mManager->AbortLoading();
    ASSERT_EQ(waiting.wait_for(kNoWedgeBound), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
    release.set_value();
}

/**
 * The worker waits for a step two that only the message thread can run while the message thread
 * drains the worker for a synchronous request: the drain's cancel ends the worker's wait.
 */
TEST_F(PresetManagerLoadTest, AWorkerWaitingForAPendingStepTwoDoesNotDeadlockASynchronousDrain)
{
    const Request first = WritePreset("First", 0.25f, 1);
    const Request second = WritePreset("Second", 0.5f, 1);
    const Request sync = WritePreset("Sync", 0.75f, 0);
    std::promise<void> go;
    std::shared_future<void> goSignal = go.get_future().share();
    std::promise<void> drained;
    std::future<void> drainEnded = drained.get_future();
    // Queued before the first load's step two: the message thread is busy in the drain below.
    juce::MessageManager::callAsync(
        [&, goSignal]
        {
            goSignal.wait();
            mManager->PostLoadRequest(sync);
            drained.set_value();
        });
    AsyncPresetLoader& loader = mManager->GetAsyncLoader();
    mManager->PostLoadRequest(first);
    while (!mManager->IsLoadPending())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    mManager->PostLoadRequest(second);
    // The worker is on the second request once it is the loader's current one.
    while (loader.GetCurrentRequestPath() != second.mPath)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    go.set_value();

    ASSERT_EQ(drainEnded.wait_for(kNoWedgeBound), std::future_status::ready);
    mMessages.Flush();
    EXPECT_FALSE(mManager->IsLoadPending());
    EXPECT_FALSE(mManager->IsLoadStepRunning());
    // The second request gave up waiting and wrote nothing; the synchronous one, the newest, loaded.
    EXPECT_EQ(mController.Count("Browser.OnNewCurrentPreset(Second)"), 0u);
    EXPECT_EQ(mController.Count("Browser.OnNewCurrentPreset(Sync)"), 1u);
    EXPECT_EQ(mManager->GetCurrentPreset().id.name, "Sync");

    // Nothing is wedged: the next load goes through.
    mController.ClearCalls();
    EXPECT_TRUE(LoadOnMessageThread(WritePreset("After", 0.5f, 0)));
    EXPECT_EQ(mController.Count("CompleteSlotLoad(0,4)"), 1u);
}

} // namespace
} // namespace Halvorn::WrapperLib
