#include "BaseController.h"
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

    tresult PLUGIN_API process(ProcessData&) override { return kResultOk; }

    /** Pretends an editor view is still open (never dereferenced). */
    void LeaveViewBehind() { mPlugView = reinterpret_cast<RavidBaseView*>(&mCountAtDeletion); }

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
