#include "presetmanager/AsyncPresetLoader.h"

#include "HalvornProcessor/IPerformanceManager.h"
#include "JuceMessageThread.h"
#include "Preset/PresetFiles.h"
#include "PresetManagerFakes.h"
#include "TestFolders.h"
#include "Vst3TestSupport.h"
#include "presetmanager/IPresetManagerController.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using JuceHalvornLib::PresetData;
using Request = JuceHalvornLib::PresetLoader::PresetToLoadInfo;
using Testing::LogLines;

/** Polls `condition` until it holds or a generous deadline passes (a hang, not a timing check). */
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string CurrentThreadName()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

/** A gate a fake load can be held at until the test opens it. */
class Gate
{
public:
    void Close()
    {
        std::lock_guard lock(mMutex);
        mOpen = false;
    }
    void Open()
    {
        {
            std::lock_guard lock(mMutex);
            mOpen = true;
        }
        mCondition.notify_all();
    }
    void Pass()
    {
        std::unique_lock lock(mMutex);
        mCondition.wait(lock, [this] { return mOpen; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mOpen = true;
};

class RecordingPerformanceManager : public IPerformanceManager
{
public:
    bool IsRecording() override { return true; }
    void AddDataPoint(const std::string& label, const std::string& unit, float) override
    {
        std::lock_guard lock(mMutex);
        mLabels.push_back(label + " [" + unit + "]");
    }
    std::vector<std::string> Labels()
    {
        std::lock_guard lock(mMutex);
        return mLabels;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mLabels;
};

/** The controller as the loader sees it: slot preparations and the loader-thread mark recorded. */
class FakeLoaderController : public IPresetManagerController
{
public:
    bool IsRestoringHostState() const override { return mRestoring; }
    bool IsPresetLoadingFlag() const override { return false; }
    void SetPresetLoadingFlag(bool) override {}
    void SetStepOneFlag(bool) override {}
    void MarkPresetLoaderThread(bool isLoaderThread) override
    {
        std::lock_guard lock(mMutex);
        mMarkedThreads.push_back((isLoaderThread ? "+" : "-") + CurrentThreadName());
    }
    bool UsesEngineSwaps() const override { return mEngineSwaps; }
    void SetSlotInstrument(uint32_t slot, int32_t instrumentId) override
    {
        std::lock_guard lock(mMutex);
        mSlotInstruments.emplace_back(slot, instrumentId);
    }
    uint32_t GetSlotInstrumentId(uint32_t, bool) override { return 25; }
    void LockProcessorSlot(bool, uint32_t) override {}
    void SyncPendingSlot(uint32_t) override {}
    void OnSlotPresetLoaded(uint32_t, bool) override {}
    bool RunLoadTimeActions(uint32_t) override { return false; }
    bool BindSlotParameters(uint32_t) override { return true; }
    void CompleteSlotLoad(uint32_t, int32_t) override {}
    bool RestartComponent(int32_t) override { return false; }
    IPerformanceManager* GetPerformanceManager() override { return &mPerformance; }
    std::optional<uint32_t> FindInternalParamId(const std::string&, int32_t) override { return std::nullopt; }
    bool SetParamFloatThreadSafe(uint32_t, float) override { return false; }
    std::optional<float> GetParamFloatValue(uint32_t) override { return std::nullopt; }
    const ParameterDescriptors* GetInstrumentDescriptors(uint32_t) override { return nullptr; }
    const ParamDescriptor& GetDefaultDescriptor() override { return mDescriptor; }
    bool IsParameterFileParsed(int32_t) override { return true; }

    std::vector<std::string> MarkedThreads()
    {
        std::lock_guard lock(mMutex);
        return mMarkedThreads;
    }

    std::atomic<bool> mRestoring { false };
    bool mEngineSwaps = false;
    std::vector<std::pair<uint32_t, int32_t>> mSlotInstruments;
    RecordingPerformanceManager mPerformance;

private:
    std::mutex mMutex;
    std::vector<std::string> mMarkedThreads;
    ParamDescriptor mDescriptor;
};

/** The browser's side: the result codes and the thread they arrived on. */
class ResultBrowser : public ::Halvorn::Testing::FakeBrowserController
{
public:
    ResultBrowser() : FakeBrowserController("") {}
    void OnPresetLoadResult(int code) override
    {
        std::lock_guard lock(mMutex);
        mResults.emplace_back(code, std::this_thread::get_id());
    }
    std::vector<std::pair<int, std::thread::id>> Results()
    {
        std::lock_guard lock(mMutex);
        return mResults;
    }

private:
    std::mutex mMutex;
    std::vector<std::pair<int, std::thread::id>> mResults;
};

/**
 * A manager whose Load only records what reaches it (entry and exit, in order) and can be held
 * at a gate, so that the worker stays busy while a test queues requests.
 */
class RecordingManager : public JuceHalvornLib::IPresetManager
{
public:
    explicit RecordingManager(IPresetManagerController* controller)
        : IPresetManager(std::make_unique<AsyncPresetLoader>(nullptr, controller))
    {
    }
    // The worker calls Load on this object: it must be gone before this part of the object is.
    ~RecordingManager() override { GetPresetLoader().StopThread(); }

    bool Load(PresetData& preset, const Request& info) override
    {
        Note("enter " + preset.id.name + (info.mAsync != 0 ? "" : " sync"));
        {
            std::lock_guard lock(mMutex);
            mLoadThreads.push_back(std::this_thread::get_id());
            mLoaderThreadNames.push_back(CurrentThreadName());
        }
        if (mWhileLoading)
            mWhileLoading();
        mGate.Pass();
        Note("leave " + preset.id.name);
        return mAnswer;
    }

    AsyncPresetLoader& Loader() { return static_cast<AsyncPresetLoader&>(GetPresetLoader()); }

    std::vector<std::string> Events()
    {
        std::lock_guard lock(mMutex);
        return mEvents;
    }
    /** The names of the presets whose load was entered, in order. */
    std::vector<std::string> Entered()
    {
        std::vector<std::string> names;
        for (const std::string& event : Events())
            if (event.rfind("enter ", 0) == 0)
                names.push_back(event.substr(6));
        return names;
    }
    size_t EnteredCount() { return Entered().size(); }

    Gate mGate;
    std::atomic<bool> mAnswer { true };
    /** Runs inside Load before the gate (worker or caller thread). */
    std::function<void()> mWhileLoading;
    std::vector<std::thread::id> mLoadThreads;
    std::vector<std::string> mLoaderThreadNames;

private:
    void Note(const std::string& event)
    {
        std::lock_guard lock(mMutex);
        mEvents.push_back(event);
    }

    std::mutex mMutex;
    std::vector<std::string> mEvents;
};

class AsyncPresetLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        mFolder = ::Halvorn::Testing::MakeTempFolder("asyncloader");
    }

    void TearDown() override
    {
        mManager.mGate.Open();
        CLog::DestroyInstance();
    }

    /** Writes a readable preset file named after `name`; its path. */
    std::string PresetFile(const std::string& name)
    {
        PresetData preset;
        preset.id.name = name;
        preset.id.packName = "Bank";
        preset.id.instrumentId = 25;
        preset.parameters = { { "Gain", 0.5f } };
        const std::string path = mFolder + "/" + name + ".fenpreset";
        EXPECT_TRUE(JuceHalvornLib::WritePresetFile(path, preset));
        return path;
    }

    static Request Async(const std::string& path, uint32_t slot)
    {
        Request request;
        request.mPath = path;
        request.mSlot = slot;
        request.mReaderOptions = 0;
        request.mAsync = 1;
        return request;
    }

    void InstallBrowser()
    {
        mMessages.Run([this] { mManager.SetPresetBrowserController(std::make_unique<ResultBrowser>()); });
    }
    ResultBrowser& Browser() { return static_cast<ResultBrowser&>(mManager.GetPresetBrowserController()); }

    /** Holds the worker inside the load of a first request, so that later ones wait in the queue. */
    void HoldWorker(const std::string& name = "Held")
    {
        const size_t before = mManager.EnteredCount();
        mManager.mGate.Close();
        mManager.Loader().Load(Async(PresetFile(name), 0));
        ASSERT_TRUE(WaitUntil([&] { return mManager.EnteredCount() == before + 1; }));
    }

    ::Halvorn::Testing::JuceMessageThread mMessages;
    std::string mFolder;
    FakeLoaderController mController;
    RecordingManager mManager { &mController };
};

TEST(AsyncPresetLoaderMerge, LatestRequestPerSlotWinsAndSlotZeroDiscardsEarlierOnes)
{
    auto request = [](const std::string& path, uint32_t slot)
    {
        Request info;
        info.mPath = path;
        info.mSlot = slot;
        return info;
    };
    struct Case
    {
        std::vector<Request> queued;
        std::array<std::string, 3> expected; // path per slot, "" for none
    };
    const std::vector<Case> cases = {
        { {}, { "", "", "" } },
        { { request("a", 1), request("b", 2), request("c", 1) }, { "", "c", "b" } },
        { { request("a", 1), request("b", 2), request("c", 0), request("d", 2) }, { "c", "", "d" } },
        { { request("a", 0), request("b", 0) }, { "b", "", "" } },
        { { request("a", 3), request("b", 1), request("c", 7) }, { "", "b", "" } },
    };
    for (size_t index = 0; index < cases.size(); ++index)
    {
        const auto merged = AsyncPresetLoader::MergeQueuedLoads(cases[index].queued);
        for (size_t slot = 0; slot < 3; ++slot)
        {
            const std::string got = merged[slot] ? merged[slot]->mPath : "";
            EXPECT_EQ(got, cases[index].expected[slot]) << "case " << index << " slot " << slot;
            if (merged[slot])
            {
                EXPECT_EQ(merged[slot]->mSlot, slot);
            }
        }
    }
}

TEST_F(AsyncPresetLoaderTest, TheWorkerIsNamedAndMarkedAsTheLoaderThread)
{
    mManager.Loader().Load(Async(PresetFile("One"), 0));
    ASSERT_TRUE(WaitUntil([this] { return mManager.EnteredCount() == 1; }));
    EXPECT_EQ(mManager.mLoaderThreadNames.at(0), "AsyncPresetLoad"); // Linux keeps 15 bytes
    ASSERT_EQ(mController.MarkedThreads().size(), 1u);
    EXPECT_EQ(mController.MarkedThreads()[0], "+AsyncPresetLoad");
}

TEST_F(AsyncPresetLoaderTest, TheEleventhQueuedRequestIsDroppedAndOnlyTheLatestOfASlotLoads)
{
    HoldWorker();
    for (int index = 1; index <= 11; ++index)
        mManager.Loader().Load(Async(PresetFile("P" + std::to_string(index)), 1));
    EXPECT_EQ(mManager.Loader().GetQueuedCount(), 10u);

    mManager.mGate.Open();
    ASSERT_TRUE(WaitUntil([this] { return mManager.EnteredCount() == 2 && !mManager.Loader().IsBusy(); }));
    EXPECT_EQ(mManager.Entered(), (std::vector<std::string> { "Held", "P10" }));
    EXPECT_EQ(mManager.Loader().GetQueuedCount(), 0u);
}

TEST_F(AsyncPresetLoaderTest, APassLoadsSlotZeroFirstAndDropsWhatItSupersedes)
{
    HoldWorker();
    for (const auto& [name, slot] : std::vector<std::pair<std::string, uint32_t>> {
             { "A1", 1 }, { "B2", 2 }, { "C0", 0 }, { "D2", 2 }, { "E1", 1 } })
        mManager.Loader().Load(Async(PresetFile(name), slot));

    mManager.mGate.Open();
    ASSERT_TRUE(WaitUntil([this] { return mManager.EnteredCount() == 4 && !mManager.Loader().IsBusy(); }));
    // A1 and B2 came before the whole-instrument request C0; part 2 (D2) loads after C0, not instead of it.
    EXPECT_EQ(mManager.Entered(), (std::vector<std::string> { "Held", "C0", "E1", "D2" }));
}

TEST_F(AsyncPresetLoaderTest, ResultCodesReachTheBrowserOnTheMessageThread)
{
    InstallBrowser();
    const std::string unreadable = mFolder + "/Broken.fenpreset";
    ::Halvorn::Testing::WriteTextFile(unreadable, "this is no preset");
    struct Case
    {
        std::string path;
        bool managerAnswer;
        int expected;
    };
    const std::vector<Case> cases = {
        { PresetFile("Good"), true, 0 },
        { mFolder + "/Missing.fenpreset", true, 1 },
        { unreadable, true, 2 },
        { PresetFile("Refused"), false, 2 },
    };
    for (size_t index = 0; index < cases.size(); ++index)
    {
        mManager.mAnswer = cases[index].managerAnswer;
        mManager.Loader().Load(Async(cases[index].path, 0));
        ASSERT_TRUE(WaitUntil([&] { return Browser().Results().size() == index + 1; })) << "case " << index;
        EXPECT_EQ(Browser().Results()[index].first, cases[index].expected) << "case " << index;
        EXPECT_EQ(Browser().Results()[index].second, mMessages.GetThreadId()) << "case " << index;
    }
}

TEST_F(AsyncPresetLoaderTest, WithoutABrowserControllerTheWorkerGoesOn)
{
    mManager.Loader().Load(Async(PresetFile("First"), 0));
    ASSERT_TRUE(WaitUntil([this] { return mManager.EnteredCount() == 1; }));
    mMessages.Flush();
    mManager.Loader().Load(Async(mFolder + "/Missing.fenpreset", 0));
    mManager.Loader().Load(Async(PresetFile("Second"), 1));
    ASSERT_TRUE(WaitUntil([this] { return mManager.EnteredCount() == 2 && !mManager.Loader().IsBusy(); }));

    InstallBrowser();
    mManager.Loader().Load(Async(PresetFile("Third"), 2));
    ASSERT_TRUE(WaitUntil([this] { return Browser().Results().size() == 1; }));
    EXPECT_EQ(Browser().Results()[0].first, 0);
}

TEST_F(AsyncPresetLoaderTest, ASynchronousRequestWaitsForTheCurrentLoadDropsTheQueueAndLoadsOnTheCaller)
{
    HoldWorker();
    mManager.Loader().Load(Async(PresetFile("Queued"), 1));
    Request sync = Async(PresetFile("Sync"), 0);
    sync.mAsync = 0;

    std::thread::id callerId;
    std::thread caller(
        [&]
        {
            callerId = std::this_thread::get_id();
            mManager.Loader().Load(sync);
        });
    ASSERT_TRUE(WaitUntil([this] { return mManager.Loader().IsStopOrCancelRequested(); }));
    // Still held: the synchronous load has not started.
    EXPECT_EQ(mManager.Entered(), (std::vector<std::string> { "Held" }));

    mManager.mGate.Open();
    caller.join();
    EXPECT_EQ(mManager.Events(),
              (std::vector<std::string> { "enter Held", "leave Held", "enter Sync sync", "leave Sync" }));
    EXPECT_EQ(mManager.mLoadThreads.back(), callerId);
    EXPECT_EQ(mManager.Loader().GetQueuedCount(), 0u);
    EXPECT_FALSE(mManager.Loader().IsStopOrCancelRequested());

    // The worker still serves later requests.
    mManager.Loader().Load(Async(PresetFile("Later"), 2));
    ASSERT_TRUE(WaitUntil([this] { return mManager.EnteredCount() == 3; }));
}

TEST_F(AsyncPresetLoaderTest, ASynchronousRequestOnTheMessageThreadReleasesAWorkerWaitingForIt)
{
    LogLines log({ "preset" });
    // Like the manager's wait for a pending second step: the worker waits for the message thread
    // and gives up on cancel or stop.
    std::atomic<bool> messageThreadRan { false };
    std::atomic<bool> workerGaveUp { false };
    mManager.mWhileLoading = [&]
    {
        if (mMessages.GetThreadId() == std::this_thread::get_id())
            return;
        juce::MessageManager::callAsync([&] { messageThreadRan = true; });
        while (!messageThreadRan)
        {
            if (mManager.Loader().IsStopOrCancelRequested())
            {
                workerGaveUp = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    const std::string heldPath = PresetFile("Waiting");
    Request sync = Async(PresetFile("Sync"), 0);
    sync.mAsync = 0;

    mMessages.Run(
        [&]
        {
            mManager.Loader().Load(Async(heldPath, 0));
            while (mManager.EnteredCount() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            mManager.Loader().Load(sync);
        });
    EXPECT_TRUE(workerGaveUp);
    EXPECT_EQ(mManager.Entered(), (std::vector<std::string> { "Waiting", "Sync sync" }));
    EXPECT_TRUE(log.Matching("did not drop its queue in time").empty());
}

TEST_F(AsyncPresetLoaderTest, TheSynchronousDrainIsBoundedWhenTheWorkerIsStuck)
{
    LogLines log({ "preset" });
    HoldWorker("Stuck");
    Request sync = Async(PresetFile("Sync"), 0);
    sync.mAsync = 0;
    std::thread caller([&] { mManager.Loader().Load(sync); });
    // The synchronous load starts while the worker is still held in its load.
    const bool started = WaitUntil([this] { return mManager.EnteredCount() == 2; });
    mManager.mGate.Open();
    caller.join();
    ASSERT_TRUE(started);
    EXPECT_EQ(log.Matching("did not drop its queue in time").size(), 1u);
    EXPECT_EQ(mManager.Entered(), (std::vector<std::string> { "Stuck", "Sync sync" }));
}

TEST_F(AsyncPresetLoaderTest, StopWhileBusyLetsTheLoadFinishThenJoinsWithoutLoadingTheQueue)
{
    HoldWorker();
    mManager.Loader().Load(Async(PresetFile("Queued"), 1));
    std::atomic<bool> stopped { false };
    std::thread stopper(
        [&]
        {
            mManager.Loader().StopThread();
            stopped = true;
        });
    ASSERT_TRUE(WaitUntil([this] { return mManager.Loader().IsStopRequested(); }));
    EXPECT_FALSE(stopped); // the held load keeps the join waiting
    mManager.mGate.Open();
    stopper.join();
    EXPECT_EQ(mManager.Events(), (std::vector<std::string> { "enter Held", "leave Held" }));
    EXPECT_FALSE(mManager.Loader().IsBusy());
    mManager.Loader().StopThread(); // a second stop is harmless
}

TEST_F(AsyncPresetLoaderTest, SeveralThreadsQueueAtOnce)
{
    InstallBrowser();
    std::vector<std::string> paths;
    for (int index = 0; index < 4; ++index)
        paths.push_back(PresetFile("T" + std::to_string(index)));
    std::vector<std::thread> producers;
    for (uint32_t producer = 0; producer < 4; ++producer)
        producers.emplace_back(
            [&, producer]
            {
                for (int index = 0; index < 50; ++index)
                    mManager.Loader().Load(Async(paths[producer], producer % 3));
            });
    for (std::thread& producer : producers)
        producer.join();
    // The ring drops requests while it is full; with the producers gone only the worker changes it,
    // so once it has room "Last" is sure to be queued: the latest of slot 2, loaded last in its pass.
    ASSERT_TRUE(WaitUntil([this] { return mManager.Loader().GetQueuedCount() < AsyncPresetLoader::kRingSize - 1; }));
    mManager.Loader().Load(Async(PresetFile("Last"), 2));
    ASSERT_TRUE(WaitUntil(
        [this]
        {
            const std::vector<std::string> entered = mManager.Entered();
            return !entered.empty() && entered.back() == "Last" && Browser().Results().size() == entered.size();
        }));
    for (const auto& [code, thread] : Browser().Results())
    {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(thread, mMessages.GetThreadId());
    }
}

// ---- step one ----------------------------------------------------------------------------------

/** A wrapper that also notes whether the loader showed a load in progress while applying. */
class ProbeWrapper : public ::Halvorn::Testing::FakeWrapper
{
public:
    explicit ProbeWrapper(AsyncPresetLoader& loader) : mLoader(loader) {}
    bool ApplyPreset(PresetData& preset, uint32_t slot, int target) override
    {
        mInProgressWhileApplying = mLoader.IsLoadInProgress();
        return FakeWrapper::ApplyPreset(preset, slot, target);
    }

    AsyncPresetLoader& mLoader;
    bool mInProgressWhileApplying = false;
};

PresetData NamedPreset(const std::string& name, int32_t instrumentId = 25)
{
    PresetData preset;
    preset.id.name = name;
    preset.id.packName = "Bank";
    preset.id.instrumentId = instrumentId;
    return preset;
}

TEST_F(AsyncPresetLoaderTest, StepOneWritesTheValuesAndTimesItself)
{
    LogLines log({ "timing" });
    AsyncPresetLoader& loader = mManager.Loader();
    ProbeWrapper wrapper(loader);
    PresetData preset = NamedPreset("Bells");

    EXPECT_EQ(loader.LoadStep1(preset, Async("x", 1), &wrapper), AsyncPresetLoader::kStep1Written);
    EXPECT_EQ(wrapper.mApplied, (std::vector<std::string> { "Bells/1/1" }));
    EXPECT_EQ(wrapper.mMode, "preset load");
    EXPECT_TRUE(wrapper.mInProgressWhileApplying);
    EXPECT_FALSE(loader.IsLoadInProgress());
    EXPECT_EQ(log.Matching("Load 'Bells' Step 1 Async").size(), 1u);

    Request sync = Async("x", 0);
    sync.mAsync = 0;
    mController.mRestoring = true;
    EXPECT_EQ(loader.LoadStep1(preset, sync, &wrapper), AsyncPresetLoader::kStep1Written);
    EXPECT_EQ(wrapper.mMode, "state");
    EXPECT_EQ(wrapper.mApplied.back(), "Bells/0/0");
    EXPECT_EQ(log.Matching("Load 'Bells' Step 1 Sync").size(), 1u);
    EXPECT_EQ(mController.mPerformance.Labels(),
              (std::vector<std::string> { "Load 'Bells' Step 1 Async [ms]", "Load 'Bells' Step 1 Sync [ms]" }));

    PresetData nameless = NamedPreset("");
    EXPECT_EQ(loader.LoadStep1(nameless, Async("x", 0), &wrapper), AsyncPresetLoader::kStep1Failed);
    EXPECT_EQ(loader.LoadStep1(preset, Async("x", 0), nullptr), AsyncPresetLoader::kStep1Failed);
}

TEST_F(AsyncPresetLoaderTest, StepOneIsSkippedWhenAQueuedRequestReplacesIt)
{
    HoldWorker();
    AsyncPresetLoader& loader = mManager.Loader();
    struct Case
    {
        uint32_t queuedSlot;
        uint32_t loadSlot;
        int expected;
    };
    const std::vector<Case> cases = {
        { 1, 1, AsyncPresetLoader::kStep1Skipped }, { 0, 2, AsyncPresetLoader::kStep1Skipped },
        { 0, 0, AsyncPresetLoader::kStep1Skipped }, { 2, 1, AsyncPresetLoader::kStep1Written },
        { 1, 0, AsyncPresetLoader::kStep1Written },
    };
    for (const Case& test : cases)
    {
        ::Halvorn::Testing::FakeWrapper wrapper;
        // The worker is held, so the queued request stays at the head of the ring.
        ASSERT_EQ(loader.GetQueuedCount(), 0u);
        loader.Load(Async(PresetFile("Queued"), test.queuedSlot));
        PresetData preset = NamedPreset("Loading");
        EXPECT_EQ(loader.LoadStep1(preset, Async("x", test.loadSlot), &wrapper), test.expected)
            << "queued " << test.queuedSlot << " loading " << test.loadSlot;
        EXPECT_EQ(wrapper.mApplied.empty(), test.expected == AsyncPresetLoader::kStep1Skipped);
        // Let the worker load what waits, then hold it again for the next case.
        mManager.mGate.Open();
        ASSERT_TRUE(WaitUntil([&] { return loader.GetQueuedCount() == 0 && !loader.IsBusy(); }));
        HoldWorker("Held again");
    }
}

TEST_F(AsyncPresetLoaderTest, StepOneIsSkippedOnStopAndWithoutAController)
{
    ::Halvorn::Testing::FakeWrapper wrapper;
    PresetData preset = NamedPreset("Bells");
    {
        AsyncPresetLoader alone(nullptr, nullptr);
        EXPECT_EQ(alone.LoadStep1(preset, Async("x", 0), &wrapper), AsyncPresetLoader::kStep1Skipped);
    }
    mManager.Loader().StopThread();
    EXPECT_EQ(mManager.Loader().LoadStep1(preset, Async("x", 0), &wrapper), AsyncPresetLoader::kStep1Skipped);
    EXPECT_TRUE(wrapper.mApplied.empty());
}

TEST_F(AsyncPresetLoaderTest, StepOnePreparesTheSlotsOfAMultiPartPreset)
{
    LogLines log({ "preset" });
    AsyncPresetLoader& loader = mManager.Loader();
    ::Halvorn::Testing::FakeWrapper wrapper;

    PresetData oneChild = NamedPreset("Split", 60);
    oneChild.children = { NamedPreset("Left", 25).id };
    EXPECT_EQ(loader.LoadStep1(oneChild, Async("x", 2), &wrapper), AsyncPresetLoader::kStep1Written);
    EXPECT_EQ(mController.mSlotInstruments, (std::vector<std::pair<uint32_t, int32_t>> { { 2, 0 } }));
    EXPECT_EQ(log.Matching("Cannot get instrument on slot 2 - only 1 slots availables").size(), 1u);

    struct Case
    {
        int32_t instrumentId;
        bool engineSwaps;
        std::vector<std::pair<uint32_t, int32_t>> expected;
    };
    const std::vector<Case> cases = {
        { 60, true, { { 0, 25 }, { 1, 25 }, { 2, 7 } } },
        { 50, false, { { 1, 25 }, { 2, 7 } } },
        { 25, true, {} },
    };
    for (const Case& test : cases)
    {
        mController.mSlotInstruments.clear();
        mController.mEngineSwaps = test.engineSwaps;
        PresetData twoChildren = NamedPreset("Layer", test.instrumentId);
        twoChildren.children = { NamedPreset("Left", 25).id, NamedPreset("Right", 7).id };
        EXPECT_EQ(loader.LoadStep1(twoChildren, Async("x", 0), &wrapper), AsyncPresetLoader::kStep1Written);
        EXPECT_EQ(mController.mSlotInstruments, test.expected) << "instrument " << test.instrumentId;
    }
}

} // namespace
} // namespace Halvorn::WrapperLib
