#include "BaseController.h"
#include "Params/UndoSystem.h"
#include "Params/UndoableChange.h"
#include "JuceMessageThread.h"
#include "PathUtils.h"
#include "Resources.h"
#include "TestFolders.h"
#include "Vst3TestSupport.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <juce_events/juce_events.h>

#include <cstdio>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;

/** A controller on the base; records its reference count when deleted and can leave an editor view behind. */
class TestController : public BaseController
{
public:
    explicit TestController(int32* countAtDeletion = nullptr) : mCountAtDeletion(countAtDeletion) {}

    tresult PLUGIN_API process(Steinberg::Vst::ProcessData&) override { return kResultOk; }

    /** Pretends an editor view is still open (never dereferenced). */
    void LeaveViewBehind() { mPlugView = reinterpret_cast<RavidBaseView*>(&mCountAtDeletion); }
    void CloseView() { mPlugView = nullptr; }

    void RefreshHardwareSaveLed() override { ++mSaveLedRefreshes; }
    void MarkHardwarePresetModified() override { ++mHardwarePresetMarks; }

    int mSaveLedRefreshes = 0;
    int mHardwarePresetMarks = 0;

protected:
    ~TestController() override
    {
        if (mCountAtDeletion != nullptr)
            *mCountAtDeletion = getRefCount();
    }

private:
    int32* mCountAtDeletion;
};

/** Fresh logger, tasks for the message thread kept in a list, GUI support start and stop counted. */
class BaseControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        ControllerLoggerRegistration::SetTaskPoster([this](ControllerLoggerRegistration::Task task)
                                                    { mTasks.push_back(std::move(task)); });
        BaseControllerInitFirst::SetGuiSupportHooks([this] { ++mGuiStarts; }, [this] { ++mGuiStops; });
    }

    void TearDown() override
    {
        ControllerLoggerRegistration::SetTaskPoster({});
        BaseControllerInitFirst::SetGuiSupportHooks({}, {});
        CLog::DestroyInstance();
    }

    void RunTasks()
    {
        std::vector<ControllerLoggerRegistration::Task> tasks;
        tasks.swap(mTasks);
        for (auto& task : tasks)
            task();
    }

    std::vector<ControllerLoggerRegistration::Task> mTasks;
    int mGuiStarts = 0;
    int mGuiStops = 0;
};

TEST_F(BaseControllerTest, EveryEntryPointAnswersQueryInterfaceAlikeWithOneReferenceEach)
{
    auto* controller = new TestController();
    struct EntryPoint
    {
        const char* mName;
        FUnknown* mUnknown;
    };
    const std::vector<EntryPoint> entryPoints = {
        { "IEditController", static_cast<IEditController*>(controller) },
        { "IComponent", static_cast<IComponent*>(controller) },
        { "IAudioProcessor", static_cast<IAudioProcessor*>(controller) },
        { "IMidiMapping", static_cast<IMidiMapping*>(controller) },
        { "IProcessContextRequirements", static_cast<IProcessContextRequirements*>(controller) },
        { "INKS1Plugin", static_cast<nks::INKS1Plugin*>(controller) },
        { "INKSMetadataPlugin", static_cast<nks::INKSMetadataPlugin*>(controller) },
        { "IEditController2", static_cast<IEditController2*>(controller) },
        { "IUnitInfo", static_cast<IUnitInfo*>(controller) },
        { "IPluginBase of IComponent", static_cast<IPluginBase*>(static_cast<IComponent*>(controller)) },
        { "IPluginBase of IEditController", static_cast<IPluginBase*>(static_cast<IEditController*>(controller)) },
    };
    struct Query
    {
        const char* mName;
        const TUID& mIid;
        bool mAnswered;
    };
    const std::vector<Query> queries = {
        { "IMidiMapping", IMidiMapping::iid, true },
        { "INKS1Plugin", nks::INKS1Plugin::iid, true },
        { "INKSMetadataPlugin", nks::INKSMetadataPlugin::iid, true },
        { "IConnectionPoint", IConnectionPoint::iid, false },
        { "IComponent", IComponent::iid, true },
        { "IAudioProcessor", IAudioProcessor::iid, true },
        { "IProcessContextRequirements", IProcessContextRequirements::iid, true },
        { "IEditController", IEditController::iid, true },
        { "IEditController2", IEditController2::iid, true },
        { "IUnitInfo", IUnitInfo::iid, true },
        { "IPluginBase", IPluginBase::iid, true },
        { "FUnknown", FUnknown::iid, true },
        { "IMessage", IMessage::iid, false },
    };
    for (const EntryPoint& entry : entryPoints)
        for (const Query& query : queries)
        {
            SCOPED_TRACE(std::string(entry.mName) + " asked for " + query.mName);
            void* obj = reinterpret_cast<void*>(1);
            const uint32 before = controller->getRefCount();
            const tresult result = entry.mUnknown->queryInterface(query.mIid, &obj);
            if (query.mAnswered)
            {
                ASSERT_EQ(result, kResultOk);
                ASSERT_NE(obj, nullptr);
                EXPECT_EQ(controller->getRefCount(), static_cast<int32>(before) + 1);
                static_cast<FUnknown*>(obj)->release();
            }
            else
            {
                EXPECT_EQ(result, kNoInterface);
                EXPECT_EQ(obj, nullptr);
                EXPECT_EQ(controller->getRefCount(), static_cast<int32>(before));
            }
        }
    // The same object answers, whichever view asked.
    void* component = nullptr;
    ASSERT_EQ(static_cast<IMidiMapping*>(controller)->queryInterface(IComponent::iid, &component), kResultOk);
    EXPECT_EQ(component, static_cast<IComponent*>(controller));
    static_cast<IComponent*>(component)->release();
    controller->release();
}

TEST_F(BaseControllerTest, LastReleaseSetsTheCountToMinus1000ThenDeletes)
{
    int32 countAtDeletion = 0;
    auto* controller = new TestController(&countAtDeletion);
    EXPECT_EQ(controller->getRefCount(), 1);
    EXPECT_EQ(controller->addRef(), 2u);
    EXPECT_EQ(static_cast<IComponent*>(controller)->release(), 1u);
    EXPECT_EQ(countAtDeletion, 0) << "not deleted yet";
    EXPECT_EQ(static_cast<IAudioProcessor*>(controller)->release(), 0u);
    EXPECT_EQ(countAtDeletion, -1000);
    EXPECT_EQ(BaseControllerInitFirst::GetLiveCount(), 0);
}

TEST_F(BaseControllerTest, TwoControllersShareOneGuiStartOneLogConfReadAndOneBootTiming)
{
    const std::string dataFolder = Resources::GetInstance()->GetProductDataFolder();
    ASSERT_TRUE(CreateFolders(dataFolder));
    const std::string confPath = dataFolder + "log.conf";
    Halvorn::Testing::WriteTextFile(confPath, "LogInRelease 0\nfirstconf info\n");

    auto* first = new TestController();
    Halvorn::Testing::WriteTextFile(confPath, "LogInRelease 0\nsecondconf info\n");
    auto* second = new TestController();

    EXPECT_EQ(BaseControllerInitFirst::GetLiveCount(), 2);
    EXPECT_EQ(ControllerLoggerRegistration::GetCount(), 2);
    EXPECT_EQ(mGuiStarts, 1);
    CLog::Level level {};
    EXPECT_TRUE(CLog::GetInstance()->GetCategoryLevel("firstconf", level)) << "read by the first controller";
    EXPECT_FALSE(CLog::GetInstance()->GetCategoryLevel("secondconf", level)) << "not read again by the second";
    ASSERT_EQ(mTasks.size(), 1u) << "only the first controller posts the boot timing";

    RunTasks();
    const std::vector<float> boot = first->GetPerformanceRecorder().GetDataPoints("Boot first message");
    ASSERT_EQ(boot.size(), 1u);
    EXPECT_GT(boot[0], 0.0f);
    EXPECT_EQ(first->GetPerformanceRecorder().GetUnit("Boot first message"), "s");
    EXPECT_TRUE(second->GetPerformanceRecorder().GetDataPoints("Boot first message").empty());

    first->release();
    EXPECT_EQ(mGuiStops, 0) << "the second controller still lives";
    EXPECT_EQ(BaseControllerInitFirst::GetLiveCount(), 1);
    second->release();
    EXPECT_EQ(mGuiStops, 1);
    EXPECT_EQ(BaseControllerInitFirst::GetLiveCount(), 0);
    EXPECT_EQ(ControllerLoggerRegistration::GetCount(), 0);
    std::remove(confPath.c_str());
}

TEST_F(BaseControllerTest, BootTimingNeverReachesADestroyedController)
{
    auto* gone = new TestController();
    ASSERT_EQ(mTasks.size(), 1u);
    auto staleTask = std::move(mTasks.front());
    mTasks.clear();
    gone->release();

    // A new first controller (possibly at the same address) must not receive the old task's timing.
    auto* next = new TestController();
    ASSERT_EQ(mTasks.size(), 1u);
    staleTask();
    EXPECT_TRUE(next->GetPerformanceRecorder().GetDataPoints("Boot first message").empty());
    RunTasks();
    EXPECT_EQ(next->GetPerformanceRecorder().GetDataPoints("Boot first message").size(), 1u);
    next->release();

    // A task that runs after every controller is gone does nothing.
    auto* last = new TestController();
    last->release();
    RunTasks();
}

TEST_F(BaseControllerTest, DestructorLogsAndReportsAnEditorViewLeftBehind)
{
    Testing::LogLines lines({ "exit", "init", "internal" });
    auto* controller = new TestController();
    std::ostringstream address;
    address << static_cast<const void*>(static_cast<BaseController*>(controller));
    ASSERT_EQ(lines.Matching(" BaseController " + address.str()).size(), 1u);

    controller->LeaveViewBehind();
    controller->release();

    const auto exitLines = lines.Matching("~BaseController " + address.str() + " FirstCtorLastDtor::Id 1");
    ASSERT_EQ(exitLines.size(), 1u);
    EXPECT_NE(exitLines[0].find("BaseController:"), std::string::npos);
    const auto check = lines.Matching("Condition failed  => mPlugView == 0\nin file : BaseController:");
    ASSERT_EQ(check.size(), 1u);
    EXPECT_NE(check[0].find("\nPlugView should have been reset in terminate"), std::string::npos);
    EXPECT_EQ(BaseControllerInitFirst::GetLiveCount(), 0) << "destruction went on";
}

TEST_F(BaseControllerTest, ConstructionNamesTheExecutableAndTheAccessibilityFile)
{
    auto* controller = new TestController();
    EXPECT_EQ(controller->GetExecutableName(), "wrappervst3tests");
    EXPECT_EQ(controller->GetAccessibilityStatePath(),
              Resources::GetInstance()->GetProductDataFolder() + "AccessibilityState.txt");
    controller->release();
    EXPECT_EQ(BaseController::ExecutableNameFromPath("/a/b/libFenmar V.so"), "Fenmar V.so");
    EXPECT_EQ(BaseController::ExecutableNameFromPath("/lib/x/Fenmar V.so"), "Fenmar V.so");
}

/** Records the parameter selections it is told about; can leave the listeners while told. */
class SelectionListener : public JuceHalvornLib::MidiConfigManager::IListener
{
public:
    explicit SelectionListener(JuceHalvornLib::MidiConfigManager& manager, bool leaveWhenTold = false)
        : mManager(manager), mLeaveWhenTold(leaveWhenTold)
    {
        mManager.AddListener(this);
    }
    ~SelectionListener() override { mManager.RemoveListener(this); }

    void OnMidiConfigChanged() override {}
    void OnParamSelectedForAssignment(int32_t paramId, bool fallback) override
    {
        mSelections.push_back({ paramId, fallback });
        if (mLeaveWhenTold)
            mManager.RemoveListener(this);
    }
    void OnMidiAssignmentChanged(int32_t, int32_t, int32_t, bool, float, float) override {}
    void OnMidiRangeChanged(int32_t, int32_t, bool, float, float) override {}
    void OnMidiRelativeChanged(int32_t, bool) override {}
    void OnFallbackMidiConfigChanged() override {}

    JuceHalvornLib::MidiConfigManager& mManager;
    bool mLeaveWhenTold;
    std::vector<std::pair<int32_t, bool>> mSelections;
};

/** Counts the changes of an undo history. */
struct HistoryListener : IUndoSystem::Listener
{
    void OnUndoHistoryChanged() override { ++mChanges; }
    int mChanges = 0;
};

TEST_F(BaseControllerTest, MidiConfigurationStateIsABaseWithEveryTableReset)
{
    auto* controller = new TestController();
    JuceHalvornLib::MidiConfigManager& manager = controller->GetMidiConfigManager();
    EXPECT_EQ(static_cast<void*>(&manager),
              static_cast<void*>(static_cast<JuceHalvornLib::MidiConfigManager*>(controller)));
    EXPECT_TRUE(manager.GetCurrentMidiConfigName().empty());
    EXPECT_TRUE(manager.GetCurrentFallbackMidiConfigName().empty());
    for (bool fallback : { false, true })
    {
        const JuceHalvornLib::MidiAssignmentConfig& config = manager.GetCurrentMidiConfig(fallback);
        EXPECT_TRUE(config.GetName().empty() && config.mCCAssignments.empty() && config.mParamIndex.empty());
        EXPECT_TRUE(!config.mModified && config.mReadOnly && !config.mFactory);
    }
    for (size_t bank = 0; bank < 2; ++bank)
        for (size_t index = 0; index < 2080; ++index)
        {
            const JuceHalvornLib::MidiTakeoverState& state = manager.GetTakeoverState(bank, index);
            ASSERT_TRUE(state.mLastControl == -1.0f && state.mLastParam == -1.0f && state.mHooked == 0)
                << bank << "/" << index;
        }
    controller->release();
}

TEST_F(BaseControllerTest, MidiLearnAnswersOfTheController)
{
    auto* controller = new TestController();
    JuceHalvornLib::IMidiAssignmentManager& learn = *controller;
    struct Dimensions
    {
        int32_t mChannels;
        int32_t mControllers;
        bool mAccepted;
    };
    for (const Dimensions& d : { Dimensions { 16, 130, true }, Dimensions { 16, 128, false },
                                 Dimensions { 15, 130, false }, Dimensions { 130, 16, false } })
        EXPECT_EQ(learn.CheckMidiDimensions(d.mChannels, d.mControllers), d.mAccepted)
            << d.mChannels << "x" << d.mControllers;
    for (int32_t cc : { 0, 127, 128, 129, 130 })
    {
        EXPECT_EQ(learn.IsMidiAftertouch(cc), cc == 128) << cc;
        EXPECT_EQ(learn.IsMidiPitchBend(cc), cc == 129) << cc;
    }

    {
        SelectionListener stays(*controller);
        SelectionListener leaves(*controller, true);
        learn.SelectParamForAssignment(42, true);
        learn.SelectParamForAssignment(-1, false);
        EXPECT_EQ(stays.mSelections, (std::vector<std::pair<int32_t, bool>> { { 42, true }, { -1, false } }));
        EXPECT_EQ(leaves.mSelections, (std::vector<std::pair<int32_t, bool>> { { 42, true } }))
            << "a listener that left while told is not told again";
    }
    controller->release();
}

TEST_F(BaseControllerTest, DefaultAnswersOfTheProgramInterfaces)
{
    auto* controller = new TestController();
    IBaseController& base = *controller;
    EXPECT_TRUE(base.GetInitialStateFlag());
    EXPECT_EQ(base.GetInstrumentDescriptors(), nullptr) << "no instrument before initialisation";
    EXPECT_TRUE(base.IsUndoActive());
    base.SetUndoActive(false);
    EXPECT_FALSE(base.IsUndoActive());
    EXPECT_FALSE(base.TestAndClearProcessCalled());
    EXPECT_EQ(controller->GetSysexConvertor(), nullptr);

    // Preset notifications: a changed preset refreshes the Save indicator, a changed header marks
    // the hardware preset; the others do nothing.
    JuceHalvornLib::IPresetManager::IListener& presets = *controller;
    presets.OnPresetNotification();
    presets.OnPresetLoadingFinished();
    EXPECT_EQ(controller->mSaveLedRefreshes + controller->mHardwarePresetMarks, 0);
    presets.OnCurrentPresetChanged();
    presets.OnPresetInfoChanged(JuceHalvornLib::PresetDataId {}, 0, -1);
    EXPECT_EQ(controller->mSaveLedRefreshes, 1);
    EXPECT_EQ(controller->mHardwarePresetMarks, 1);

    // The undo getter reaches the controller's own history.
    JuceHalvornLib::IUndoSystemGetter& undo = *controller;
    HistoryListener history;
    undo.AddUndoListener(&history);
    undo.GetUndoSystem().Clear();
    EXPECT_EQ(history.mChanges, 1);
    undo.RemoveUndoListener(&history);
    undo.GetUndoSystem().Clear();
    EXPECT_EQ(history.mChanges, 1);

    // Messages of a standalone application are accepted and change nothing yet.
    JuceHalvornLib::IStandaloneHostListener& standalone = *controller;
    for (int32_t type : { 0, 1, 4, 99 })
        standalone.OnStandaloneHostMessage(type, type == 4 ? nullptr : "port");
    controller->release();
}

TEST_F(BaseControllerTest, AboutBoxAnswersOkAndShowsNothingWithoutAView)
{
    auto* controller = new TestController();
    IEditController2* edit = controller;
    EXPECT_EQ(edit->openAboutBox(true), kResultOk) << "asked only whether it can";
    EXPECT_EQ(edit->openAboutBox(false), kResultOk) << "no editor view";
    controller->LeaveViewBehind();
    EXPECT_EQ(edit->openAboutBox(true), kResultOk) << "asked only whether it can, with a view";
    EXPECT_EQ(edit->openAboutBox(false), kResultOk);
    controller->CloseView();
    controller->release();
}

using Halvorn::Testing::JuceMessageThread;

TEST(BaseControllerMessageThreadTest, BootTimingRunsOnTheMessageThreadAndSkipsAControllerGoneMeanwhile)
{
    CLog::DestroyInstance();
    JuceMessageThread messageThread;
    {
        std::promise<void> release = messageThread.Block();
        auto* gone = new TestController();
        gone->release();
        release.set_value();
        messageThread.Flush();
    }
    auto* controller = new TestController();
    messageThread.Flush();
    EXPECT_EQ(controller->GetPerformanceRecorder().GetDataPoints("Boot first message").size(), 1u);
    controller->release();
    CLog::DestroyInstance();
}

} // namespace
} // namespace Halvorn::WrapperLib
