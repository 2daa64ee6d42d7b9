// The controller's start-up and shut-down: the order of their steps, repeated and renewed starts,
// the browser configuration from the GUI XML, the session record, the accessibility file, the
// slot activity and the process-wide list of running controllers.

#include "AccessibilityState.h"
#include "BaseController.h"
#include "BrowserConfiguration.h"
#include "ControllerWatchedParams.h"
#include "Vst3TestSupport.h"

#include <base/source/updatehandler.h>
#include "DescriptionTestSupport.h"
#include "InstrumentCatalogue.h"
#include "JuceMessageThread.h"
#include "PathUtils.h"
#include "Params/ParamListenerRegistry.h"
#include "Resources.h"
#include "RunningControllers.h"
#include "SessionRecord.h"
#include "TestFolders.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Steinberg;
using Testing::DescriptionLoadTest;
using Testing::LineRecorder;

using FakeHost = Testing::NamedHostApplication;

/** Neighbours that write their calls into the controller's trace; one of them may throw. */
class TracingNeighbours : public IControllerNeighbours
{
public:
    TracingNeighbours(std::vector<std::string>& trace, const std::string& throwIn,
                      std::vector<std::string> controllerNames)
        : mTrace(trace), mThrowIn(throwIn), mControllerNames(std::move(controllerNames))
    {
    }
    std::vector<std::string> ParseMidiControllerNames(const std::string&) override { return mControllerNames; }
    void WriteSessionStatistics(const nlohmann::json&) override { Note("+write session statistics"); }
    void WritePresetUsageStatistics() override { Note("+write preset usage statistics"); }
    void SendInstallStatistics() override { Note("+send install statistics"); }
    void StopMappingManager() override { Note("+stop mapping manager"); }

private:
    void Note(const std::string& call)
    {
        mTrace.push_back(call);
        if (call == mThrowIn)
            throw std::runtime_error("boom");
    }
    std::vector<std::string>& mTrace;
    std::string mThrowIn;
    std::vector<std::string> mControllerNames;
};

/** A controller that records its lifecycle steps; its processing side is not started (no engine here). */
class LifecycleController : public BaseController
{
public:
    void OnLifecycleStep(const char* step) override { mTrace.push_back(step); }
    bool InitProcessing() override { return mProcessingOk; }
    std::unique_ptr<IControllerNeighbours> CreateNeighbours() override
    {
        return std::make_unique<TracingNeighbours>(mTrace, mThrowIn, mControllerNames);
    }

    using BaseController::ChooseMidiControllerName;
    using BaseController::GetParamValue;
    using BaseController::mInitialised;
    using BaseController::mParamListenerTables;
    using BaseController::mShuttingDown;

    bool HasHostContext() const { return hostContext != nullptr; }
    int32 GetUnitCountForTest() { return getUnitCount(); }

    std::vector<std::string> mTrace;
    bool mProcessingOk = true;
    std::string mThrowIn;
    std::vector<std::string> mControllerNames;

protected:
    ~LifecycleController() override = default;
};

/** The steps of initialize, in order (the neighbours' calls start with "+"). */
const std::vector<std::string> kInitializeSteps = {
    "running list", "message listener", "listener tables", "midi output manager", "instrument descriptor id",
    "host context", "nks host", "temporary folder", "preset manager", "preferences", "browser configuration",
    "hardware manager", "controller names", "slot 0 instrument", "content loader", "host name",
    "processor description", "default preset", "parameters", "mapping", "units", "parameter actions", "processing",
    "initial state", "preference values", "watched parameters", "panic", "host kind", "midi configuration",
    "soft connect", "filter display", "initialised", "preset listeners", "controlled part", "slot active",
    "session record", "processing options", "accessibility", "install statistics", "+send install statistics",
};

/** The steps of terminate, in order. */
const std::vector<std::string> kTerminateSteps = {
    "shutting down", "closing display", "preset loader", "+write preset usage statistics", "processing side",
    "midi output", "mapping manager", "+stop mapping manager", "session statistics", "+write session statistics",
    "editor view", "listener tables", "preferences", "parameter actions", "preset manager", "slots", "nks host",
    "units", "kit terminate", "default preset data", "initialised", "toolkit instance",
};

/** Records the toolkit's shared objects being installed and destroyed. */
class RecordingToolkitObjects : public IToolkitSharedObjects
{
public:
    void InstallDefaultLookAndFeel() override { ++mInstalled; }
    void DestroySharedObjects() override { ++mDestroyed; }
    int mInstalled = 0;
    int mDestroyed = 0;
};

/**
 * A product folder with a small description of instrument 25 named "Fenmar V" (and, when asked, a
 * GUI XML and a controllers folder), and controllers that read it.
 */
class ControllerLifecycleTest : public ::testing::Test, public DescriptionLoadTest
{
protected:
    void SetUp() override
    {
        ControllerLoggerRegistration::SetTaskPoster([](ControllerLoggerRegistration::Task) {});
        RunningControllers::SetToolkitObjects(&mToolkit);
        mFolder = Halvorn::Testing::MakeTempFolder("product");
        Halvorn::Testing::WriteTextFile(mFolder + "/Fenmar V.xml", DescriptionText());
    }
    void TearDown() override
    {
        for (LifecycleController* controller : mControllers)
        {
            Terminate(*controller);
            mMessages.Run([&] { controller->release(); });
        }
        RunningControllers::SetToolkitObjects(nullptr);
        ControllerLoggerRegistration::SetTaskPoster({});
    }

    static std::string DescriptionText()
    {
        return Testing::Sections(
            R"(<param name="Cutoff"/>)",
            R"(<param name="SlotActive1"/><param name="SlotActive2"/><param name="SlotActive3"/>)"
            R"(<param name="PresetLoading"/><param name="Panic"/>)");
    }

    void WriteGuiXml(const std::string& content) { Halvorn::Testing::WriteTextFile(mFolder + "/Fenmar V_gui.xml", content); }

    /** A new controller that reads the product folder (released by TearDown). */
    LifecycleController& MakeController()
    {
        Resources::GetInstance()->SetResourcesFolder(mFolder);
        auto* controller = new LifecycleController();
        controller->InitDescriptionFiles("Fenmar V.so");
        mControllers.push_back(controller);
        return *controller;
    }

    /** Runs `call` on the message thread, where the host's start and stop calls belong. */
    template <typename Call>
    auto OnMessageThread(Call&& call)
    {
        decltype(call()) result {};
        mMessages.Run([&] { result = call(); });
        return result;
    }
    tresult Initialize(LifecycleController& controller, FUnknown* host)
    {
        return OnMessageThread([&] { return controller.initialize(host); });
    }
    tresult Terminate(LifecycleController& controller)
    {
        return OnMessageThread([&] { return controller.terminate(); });
    }

    Halvorn::Testing::JuceMessageThread mMessages;
    /** A host context that lives as long as the test's controllers. */
    FakeHost& MakeHost(std::string name = {})
    {
        mHosts.push_back(std::make_unique<FakeHost>(std::move(name)));
        return *mHosts.back();
    }

    std::vector<std::unique_ptr<FakeHost>> mHosts;
    RecordingToolkitObjects mToolkit;
    std::string mFolder;
    std::vector<LifecycleController*> mControllers;
};

TEST_F(ControllerLifecycleTest, InitializeAndTerminateRunTheirStepsInOrder)
{
    WriteGuiXml(R"(<rootnode><database instruments="Fenmar V"/></rootnode>)");
    LifecycleController& controller = MakeController();
    FakeHost& host = MakeHost("Some Host");
    ASSERT_EQ(Initialize(controller, &host), kResultOk);
    EXPECT_EQ(controller.mTrace, kInitializeSteps);
    EXPECT_TRUE(controller.mInitialised.load());
    EXPECT_FALSE(controller.mShuttingDown.load());
    EXPECT_TRUE(controller.HasBrowserConfiguration());
    EXPECT_EQ(controller.GetHostName(), "Some Host");

    controller.mTrace.clear();
    EXPECT_EQ(Terminate(controller), kResultOk);
    EXPECT_EQ(controller.mTrace, kTerminateSteps);
    EXPECT_FALSE(controller.mInitialised.load());
    EXPECT_TRUE(controller.mShuttingDown.load());
    EXPECT_FALSE(controller.HasHostContext());
    EXPECT_EQ(controller.GetPresetManager(), nullptr);
    EXPECT_EQ(controller.getParameterCount(), 0);
    EXPECT_FALSE(RunningControllers::Contains(&controller));
}

TEST_F(ControllerLifecycleTest, InitializeAfterTerminateBuildsEverythingAgain)
{
    LifecycleController& controller = MakeController();
    FakeHost& host = MakeHost();
    ASSERT_EQ(Initialize(controller, &host), kResultOk);
    const int32 parameters = controller.getParameterCount();
    const int32 units = controller.GetUnitCountForTest();
    ASSERT_GT(parameters, 0);
    const size_t watched = controller.mParamListenerTables->GetListenerCount(
        *controller.GetReservedParamIdTables().GetFirst(ReservedParamIdTables::kSlotActive1, 0),
        ParamListenerRegistry::kPrimary);
    EXPECT_EQ(watched, 1u);

    ASSERT_EQ(Terminate(controller), kResultOk);
    controller.mTrace.clear();
    ASSERT_EQ(Initialize(controller, &host), kResultOk);
    EXPECT_EQ(controller.mTrace.size(), kInitializeSteps.size());
    EXPECT_TRUE(controller.HasHostContext());
    EXPECT_NE(controller.GetPresetManager(), nullptr);
    EXPECT_EQ(controller.getParameterCount(), parameters);
    EXPECT_EQ(controller.GetUnitCountForTest(), units);
    EXPECT_TRUE(controller.mInitialised.load());
    EXPECT_EQ(RunningControllers::GetCount(), 1u);
    // Registered once again, not twice.
    EXPECT_EQ(controller.mParamListenerTables->GetListenerCount(
                  *controller.GetReservedParamIdTables().GetFirst(ReservedParamIdTables::kSlotActive1, 0),
                  ParamListenerRegistry::kPrimary),
              1u);
}

// The kit registers the controller as a dependent of each program list in a process-wide table
// keyed by the list's address; terminate must take those entries back, or a later object at the
// same address calls the released controller on its first change.
TEST_F(ControllerLifecycleTest, TerminateLeavesNoProgramListDependents)
{
    Steinberg::UpdateHandler* updates = Steinberg::UpdateHandler::instance();
    const size_t before = updates->countDependencies();
    LifecycleController& controller = MakeController();
    FakeHost& host = MakeHost();
    ASSERT_EQ(Initialize(controller, &host), kResultOk);
    ASSERT_GT(controller.getProgramListCount(), 0);
    EXPECT_GT(updates->countDependencies(), before);
    ASSERT_EQ(Terminate(controller), kResultOk);
    EXPECT_EQ(updates->countDependencies(), before);
    // Again after a second start: nothing piles up.
    ASSERT_EQ(Initialize(controller, &host), kResultOk);
    ASSERT_EQ(Terminate(controller), kResultOk);
    EXPECT_EQ(updates->countDependencies(), before);
}

TEST_F(ControllerLifecycleTest, RepeatedInitializeChangesNothing)
{
    struct Case
    {
        const char* mHostName;
        tresult mSecondResult;
    };
    const Case cases[] = {
        { "Plain Host", kResultOk },    // answered at once
        { "VST3-AU Wrapper", kResultFalse }, // refused at the host context, nothing replaced before
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mHostName);
        LifecycleController& controller = MakeController();
        FakeHost& host = MakeHost(c.mHostName);
        ASSERT_EQ(Initialize(controller, &host), kResultOk);
        const auto* listener = controller.GetMessageListener();
        const auto* presetManager = controller.GetPresetManager();
        const size_t running = RunningControllers::GetCount();
        controller.mTrace.clear();

        EXPECT_EQ(Initialize(controller, &host), c.mSecondResult);
        EXPECT_EQ(controller.GetMessageListener(), listener);
        EXPECT_EQ(controller.GetPresetManager(), presetManager);
        EXPECT_EQ(RunningControllers::GetCount(), running);
        EXPECT_TRUE(controller.mInitialised.load());
        const std::vector<std::string> expected =
            c.mSecondResult == kResultOk ? std::vector<std::string>() : std::vector<std::string> { "running list" };
        EXPECT_EQ(controller.mTrace, expected);
    }
}

TEST_F(ControllerLifecycleTest, UnknownInstrumentInTheGuiXmlFailsInitializeWithItsMessage)
{
    WriteGuiXml(R"(<rootnode><database instruments="Fenmar V, Nope"/></rootnode>)");
    LifecycleController& controller = MakeController();
    LineRecorder log({ "internal" });
    FakeHost& host = MakeHost();
    EXPECT_EQ(Initialize(controller, &host), kResultFalse);
    EXPECT_TRUE(log.Contains("internal", "assert fail  => Error: Unknown instrument name 'Nope' in gui xml. "));
    EXPECT_FALSE(controller.mInitialised.load());
    // The failed controller stays listed until terminate cleans it.
    EXPECT_TRUE(RunningControllers::Contains(&controller));
    EXPECT_EQ(Terminate(controller), kResultOk);
    EXPECT_FALSE(RunningControllers::Contains(&controller));
}

TEST_F(ControllerLifecycleTest, BrowserConfigurationFromTheGuiXml)
{
    struct Case
    {
        const char* mName;
        const char* mContent; // null: no file
        bool mRead;
        std::vector<std::string> mNames;
        std::vector<uint32_t> mIndices;
        const char* mError;
    };
    const std::string thisName = InstrumentCatalogue::GetName(25, true);
    const std::string stem = InstrumentCatalogue::GetName(25, false);
    const Case cases[] = {
        { "missing file", nullptr, false, {}, {}, nullptr },
        { "malformed", "<rootnode><database", false, {}, {}, nullptr },
        { "no rootnode", "<other/>", false, {}, {}, nullptr },
        { "no database", "<rootnode/>", true, { thisName }, { 25 }, nullptr },
        { "no attribute", "<rootnode><database/></rootnode>", true, { stem }, { 25 }, nullptr },
        { "listed, trimmed", "<rootnode><database instruments=\" Fenmar V ,Fenmar V\"/></rootnode>", true,
          { "Fenmar V", "Fenmar V" }, { 25, 25 }, nullptr },
        { "unknown", "<rootnode><database instruments=\"Fenmar V,Nope\"/></rootnode>", true, {}, {},
          "Error: Unknown instrument name 'Nope' in gui xml. " },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        const std::string path = Halvorn::Testing::MakeTempFolder("gui") + "/gui.xml";
        if (c.mContent != nullptr)
            Halvorn::Testing::WriteTextFile(path, c.mContent);
        if (c.mError != nullptr)
        {
            EXPECT_EQ(Testing::ErrorOf([&] { BrowserConfiguration::Read(path, 25); }), c.mError);
            continue;
        }
        const BrowserConfiguration configuration = BrowserConfiguration::Read(path, 25);
        EXPECT_EQ(configuration.mGuiXmlRead, c.mRead);
        EXPECT_EQ(configuration.mInstrumentNames, c.mNames);
        EXPECT_EQ(configuration.mInstrumentIndices, c.mIndices);
    }
}

TEST_F(ControllerLifecycleTest, MissingGuiXmlIsLoggedAndInitializeGoesOnWithoutABrowser)
{
    LifecycleController& controller = MakeController();
    LineRecorder log({ "init" });
    FakeHost& host = MakeHost();
    EXPECT_EQ(Initialize(controller, &host), kResultOk);
    EXPECT_FALSE(controller.HasBrowserConfiguration());
    EXPECT_TRUE(log.Contains("init", "GUI XML file not found for database initialization "));
}

/** The session record of a controller started under "Some Host"; the MIDI controller as given. */
void ExpectSessionRecord(const nlohmann::json& record, const std::string& controllerName)
{
    const nlohmann::json& data = record.at("session_data");
    EXPECT_EQ(data.size(), 6u);
    EXPECT_EQ(data.at("AppName"), "Fenmar V");
    EXPECT_EQ(data.at("Version_Id"), SessionRecord::GetProductVersion());
    EXPECT_EQ(data.at("wrapper"), "Some Host");
    // The test binary is no known host: its file name stands in.
    EXPECT_EQ(data.at("host"), "wrappervst3tests");
    EXPECT_EQ(data.at("controller"), controllerName);
    EXPECT_EQ(data.at("rev"), 2);
}

TEST_F(ControllerLifecycleTest, SessionRecordWithoutControllersFolderNamesNoController)
{
    LifecycleController& controller = MakeController();
    FakeHost& host = MakeHost("Some Host");
    ASSERT_EQ(Initialize(controller, &host), kResultOk);
    ExpectSessionRecord(controller.GetSessionRecord(), "");
    const std::string version = SessionRecord::GetProductVersion();
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3);
    EXPECT_EQ(SessionRecord::GetHostText(PluginHostType::kUnknownHost, "/usr/bin/some-daw"), "some-daw");
    EXPECT_EQ(SessionRecord::GetHostText(PluginHostType::kDigitalPerformer, "/x"),
              GetPluginHostTypeName(PluginHostType::kDigitalPerformer));
}

TEST_F(ControllerLifecycleTest, SessionRecordNamesTheControllerChosenFromTheControllersFolder)
{
    std::filesystem::create_directories(mFolder + "/controllers");
    Halvorn::Testing::WriteTextFile(mFolder + "/controllers/controllers.prefmidi.xml", "<rootnode/>");
    LifecycleController& controller = MakeController();
    controller.mControllerNames = { "Generic MIDI Controller", "KeyLab" };
    FakeHost& host = MakeHost("Some Host");
    ASSERT_EQ(Initialize(controller, &host), kResultOk);
    // Two names and no preference: the first one, item 0 of the parameter's two.
    ExpectSessionRecord(controller.GetSessionRecord(), "Generic MIDI Controller");
    const auto id = controller.GetReservedParamIdTables().GetThird(ReservedParamIdTables::kMidiController, 0);
    ASSERT_TRUE(id.has_value());
    EXPECT_FLOAT_EQ(OnMessageThread([&] { return controller.GetParamValue(*id); }), 0.0f);
}

TEST_F(ControllerLifecycleTest, MidiControllerChoice)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(LifecycleController::ChooseMidiControllerName({}, "Generic 9 Knobs", "x"), "Generic 9 Knobs");
    EXPECT_EQ(LifecycleController::ChooseMidiControllerName({}, "Something", "x"), "Generic MIDI Controller");
    EXPECT_EQ(LifecycleController::ChooseMidiControllerName(Names { "A" }, "B", "x"), "A");
    EXPECT_EQ(LifecycleController::ChooseMidiControllerName(Names { "A", "B" }, "", "x"), "A");
    EXPECT_EQ(LifecycleController::ChooseMidiControllerName(Names { "A", "B" }, "B", "x"), "x");
}

TEST_F(ControllerLifecycleTest, AccessibilityFileDecidesOrIsCreatedFromTheParameter)
{
    struct Case
    {
        const char* mName;
        const char* mContent; // null: no file
        bool mOn;
        const char* mFileAfter;
    };
    const Case cases[] = {
        // Created from the parameter's default, "On".
        { "missing", nullptr, true, "1" },
        { "one", "1", true, "1" },
        { "one and a line break", "1\nmore", true, "1\nmore" },
        { "ten", "10", false, "10" },
        { "word", "on", false, "on" },
        { "empty", "", false, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        LifecycleController& controller = MakeController();
        const std::string path = controller.GetAccessibilityStatePath();
        std::filesystem::remove(path);
        if (c.mContent != nullptr)
        {
            std::filesystem::create_directories(GetParentFolder(path));
            Halvorn::Testing::WriteTextFile(path, c.mContent);
        }
        AccessibilityState::SetOn(!c.mOn);
        FakeHost& host = MakeHost();
        ASSERT_EQ(Initialize(controller, &host), kResultOk);
        EXPECT_EQ(AccessibilityState::IsOn(), c.mOn);
        const auto id = controller.GetReservedParamIdTables().GetThird(ReservedParamIdTables::kEnableAccessibility, 0);
        ASSERT_TRUE(id.has_value());
        EXPECT_FLOAT_EQ(controller.GetParamValue(*id), c.mOn ? 1.0f : 0.0f);
        EXPECT_EQ(Halvorn::Testing::ReadTextFile(path), c.mFileAfter);
    }
}

TEST_F(ControllerLifecycleTest, AccessibilityWriteReplacesTheFileAndSetsTheMirrorEvenWhenItFails)
{
    const std::string folder = Halvorn::Testing::MakeTempFolder("access");
    const std::string path = folder + "/sub/AccessibilityState.txt";
    EXPECT_TRUE(AccessibilityState::Write(path, true));
    EXPECT_EQ(Halvorn::Testing::ReadTextFile(path), "1");
    EXPECT_TRUE(AccessibilityState::IsOn());
    EXPECT_TRUE(AccessibilityState::Write(path, false));
    EXPECT_EQ(Halvorn::Testing::ReadTextFile(path), "0");
    EXPECT_EQ(AccessibilityState::Read(path), std::optional<bool>(false));
    // A folder in the file's place cannot be replaced: the mirror still follows.
    std::filesystem::create_directories(folder + "/blocked/AccessibilityState.txt");
    EXPECT_FALSE(AccessibilityState::Write(folder + "/blocked/AccessibilityState.txt", true));
    EXPECT_TRUE(AccessibilityState::IsOn());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder + "/blocked"),
                            std::filesystem::directory_iterator()),
              1) << "no temporary file left behind";
}

TEST_F(ControllerLifecycleTest, SetSlotActiveMirrorsOccupancyIntoTheSlotParameters)
{
    LifecycleController& controller = MakeController();
    FakeHost& host = MakeHost();
    ASSERT_EQ(Initialize(controller, &host), kResultOk);
    const uint32_t first = *controller.GetReservedParamIdTables().GetFirst(ReservedParamIdTables::kSlotActive1, 0);
    // After initialize: slot 1 holds this instrument, slots 2 and 3 are empty.
    EXPECT_FLOAT_EQ(controller.GetParamValue(first), 1.0f);
    EXPECT_FLOAT_EQ(controller.GetParamValue(first + 1), 0.0f);
    EXPECT_FLOAT_EQ(controller.GetParamValue(first + 2), 0.0f);

    LineRecorder log({ "audio_engine" });
    mMessages.Run(
        [&]
        {
            controller.SetSlotActive(2, 7);
            controller.SetSlotActive(1, 0);
        });
    EXPECT_FLOAT_EQ(controller.GetParamValue(first + 1), 1.0f);
    EXPECT_FLOAT_EQ(controller.GetParamValue(first), 0.0f);
    const auto lines = log.Messages("audio_engine", "notice");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[Controller] set param SlotActive to 1 on slot 2");
    EXPECT_EQ(lines[1], "[Controller] set param SlotActive to 0 on slot 1");
}

TEST_F(ControllerLifecycleTest, TwoControllersShareTheToolkitObjectsUntilTheLastStops)
{
    LineRecorder log({ "gui" });
    LifecycleController& first = MakeController();
    LifecycleController& second = MakeController();
    FakeHost& host = MakeHost();
    ASSERT_EQ(Initialize(first, &host), kResultOk);
    ASSERT_EQ(Initialize(second, &host), kResultOk);
    EXPECT_EQ(RunningControllers::GetCount(), 2u);
    EXPECT_EQ(mToolkit.mInstalled, 1);
    // The preferences also write to "gui" (a missing preference file): only the toolkit lines count.
    const auto toolkitLines = [&log](const char* level)
    {
        std::vector<std::string> lines;
        for (const std::string& line : log.Messages("gui", level))
            if (line.rfind("JUCE", 0) == 0)
                lines.push_back(line);
        return lines;
    };
    EXPECT_EQ(toolkitLines("notice"), std::vector<std::string> { "JUCE INITIALIZE GUI" });
    EXPECT_EQ(toolkitLines("error"), std::vector<std::string> { "JUCE already initialized, 1 running." });

    log.Clear();
    ASSERT_EQ(Terminate(first), kResultOk);
    EXPECT_EQ(toolkitLines("error"), std::vector<std::string> { "JUCE shutdowned asked, still 1 running." });
    EXPECT_EQ(mToolkit.mDestroyed, 0);
    ASSERT_EQ(Terminate(second), kResultOk);
    EXPECT_EQ(toolkitLines("notice"), std::vector<std::string> { "JUCE SHUTDOWN GUI 0 instance" });
    EXPECT_EQ(mToolkit.mDestroyed, 1);
    EXPECT_EQ(RunningControllers::GetCount(), 0u);
}

TEST_F(ControllerLifecycleTest, AnExceptionInAGuardedStretchClearsTheHostSideAndAnswersFalse)
{
    LifecycleController& controller = MakeController();
    controller.mThrowIn = "+write session statistics";
    FakeHost& host = MakeHost();
    ASSERT_EQ(Initialize(controller, &host), kResultOk);
    ASSERT_GT(controller.GetUnitCountForTest(), 0);
    LineRecorder log({ "internal" });
    controller.mTrace.clear();
    EXPECT_EQ(Terminate(controller), kResultFalse);
    EXPECT_EQ(controller.mTrace.back(), "+write session statistics") << "the later steps did not run";
    EXPECT_TRUE(log.Contains("internal", "could not terminate with exception : boom"));
    EXPECT_FALSE(controller.HasHostContext());
    EXPECT_EQ(controller.GetUnitCountForTest(), 0);
    EXPECT_FALSE(RunningControllers::Contains(&controller));
    controller.mThrowIn.clear();
}

TEST_F(ControllerLifecycleTest, FailingProcessingSetUpAnswersFalseAndTerminateStillCleans)
{
    LifecycleController& controller = MakeController();
    controller.mProcessingOk = false;
    FakeHost& host = MakeHost();
    EXPECT_EQ(Initialize(controller, &host), kResultFalse);
    EXPECT_EQ(controller.mTrace.back(), "processing");
    EXPECT_FALSE(controller.mInitialised.load());
    EXPECT_EQ(Terminate(controller), kResultOk);
    EXPECT_FALSE(controller.HasHostContext());
}

TEST(ControllerWatchedParamsTest, CollectsTheReservedRunsAndRegistersEachIdOnce)
{
    ReservedParamIdTables tables;
    tables.mFirst[0][ReservedParamIdTables::kKeyboardNote1] = 100;
    tables.mFirst[0][ReservedParamIdTables::kSlotActive1] = 300;
    tables.mFirst[0][ReservedParamIdTables::kPresetLoading] = 400;
    tables.mSecond[0][ReservedParamIdTables::kVstProgramChange0] = 500;
    tables.mThird[0][ReservedParamIdTables::kMapped0] = 600; // never watched
    tables.mThird[0][ReservedParamIdTables::kHwMapped0] = 700;
    tables.mThird[0][2] = 800;
    const std::vector<uint32_t> ids = ControllerWatchedParams::CollectIds(tables);
    ASSERT_EQ(ids.size(), 128u + 2u + 1u + 16u + 20u + 1u);
    EXPECT_EQ(ids.front(), 100u);
    EXPECT_EQ(ids[127], 227u);
    EXPECT_EQ(ids[128], 300u);
    EXPECT_EQ(ids[129], 301u);
    EXPECT_EQ(ids[130], 400u);
    EXPECT_EQ(ids[131], 500u);
    EXPECT_EQ(ids[146], 515u);
    EXPECT_EQ(ids[147], 700u);
    EXPECT_EQ(ids.back(), 800u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 600u), 0);

    ParamListenerRegistry registry;
    std::vector<uint32_t> changed;
    ControllerWatchedParams watched([&](uint32_t id, const ParamValue&, int) { changed.push_back(id); });
    const auto exists = [](uint32_t id) { return id != 101; };
    EXPECT_EQ(watched.Register(registry, ids, exists), ids.size() - 1);
    EXPECT_EQ(watched.Register(registry, ids, exists), 0u);
    EXPECT_FALSE(watched.IsWatched(101));
    EXPECT_EQ(registry.GetListenerCount(300, ParamListenerRegistry::kPrimary), 1u);
    registry.NotifyListeners(300, ParamValue(1.0f), 2);
    EXPECT_EQ(changed, std::vector<uint32_t> { 300 });
}

} // namespace
} // namespace Halvorn::WrapperLib
