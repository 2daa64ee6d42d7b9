// The controller's wiring of its message listener, undo bridge, preference values, part tables,
// parameter actions and default preset.
#include "BaseControllerMessageListener.h"
#include "ControllerParamTestSupport.h"
#include "ControllerPreferenceTarget.h"
#include "JuceMessageThread.h"
#include "Params/ParamIds.h"
#include "Params/UndoSystem.h"
#include "Preset/PresetArchive.h"
#include "Resources.h"
#include "TestFolders.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Testing;
using namespace Steinberg;
using Halvorn::Testing::JuceMessageThread;
using Halvorn::Testing::MakeTempFolder;
using Halvorn::Testing::ReadTextFile;
using Halvorn::Testing::WriteTextFile;

/** The test controller with the product's file members reachable. */
class WiringController : public ParamTestController
{
public:
    using BaseController::mParamActionsXML;

protected:
    ~WiringController() override = default;
};

/** Slot 0's parameters of a description with preference-file and MPE parameters. */
class ControllerWiringTest : public ::testing::Test, public DescriptionLoadTest
{
protected:
    static constexpr uint32_t kCutoff = 0;
    static constexpr uint32_t kTuning = 1;
    static constexpr uint32_t kMpeEnabled = 2;

    WiringController& MakeController()
    {
        const std::string text = Sections(R"(<param name="Cutoff" defaultvalnorm="0.2"/>)"
                                          R"(<param name="Tuning" defaultvalnorm="0.5" savedinpreffile="1"/>)"
                                          R"(<param name="MPE_Enabled" savedinpreffile="1"/>)",
                                          R"(<param name="PresetLoading"/>)");
        EXPECT_EQ(Load(WriteDescription(text)), 1);
        ControllerLoggerRegistration::SetTaskPoster([](ControllerLoggerRegistration::Task) {});
        mController = new WiringController;
        mController->CreateParameters(mController->GetSlotData(0), mController->GetReservedParamIdTables(),
                                      kInstrument);
        mController->setComponentHandler(&mHandler);
        mController->mInitialised.store(true);
        return *mController;
    }

    ~ControllerWiringTest() override
    {
        if (mController != nullptr)
        {
            mController->setComponentHandler(nullptr);
            mController->release();
        }
        ControllerLoggerRegistration::SetTaskPoster({});
    }

    /** Sets up processing at `rate` (32-bit samples, 512 per block). */
    void SetupAt(double rate)
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, rate };
        mController->setupProcessing(setup);
    }

    RecordingHandler mHandler;
    WiringController* mController = nullptr;
};

TEST_F(ControllerWiringTest, OffTheMessageThreadChangesAndTheSampleRateNoticeGoThroughTheListener)
{
    WiringController& controller = MakeController();
    JuceMessageThread loop;
    EXPECT_EQ(controller.GetMessageListener(), nullptr);
    controller.CreateMessageListener();
    ASSERT_NE(controller.GetMessageListener(), nullptr);

    {
        std::promise<void> release = loop.Block();
        EXPECT_TRUE(controller.SetParamValue(kCutoff, ParamValue(0.6f), BaseController::kOriginUiQuiet));
        EXPECT_FLOAT_EQ(controller.GetParamValue(kCutoff), 0.2f) << "queued, not applied";
        release.set_value();
    }
    loop.Flush();
    EXPECT_FLOAT_EQ(controller.GetParamValue(kCutoff), 0.6f);

    // Each change into the unsupported range shows the notice once: here (no editor) the host is
    // asked to re-read the latency.
    const std::string restart = "restart " + std::to_string(Vst::kLatencyChanged);
    SetupAt(22050.0);
    SetupAt(11025.0);
    loop.Flush();
    EXPECT_EQ(mHandler.mCalls, std::vector<std::string>({ restart }));
    SetupAt(48000.0);
    SetupAt(500000.0);
    loop.Flush();
    EXPECT_EQ(mHandler.mCalls, std::vector<std::string>({ restart, restart }));
}

TEST_F(ControllerWiringTest, AReplacedListenerDropsWhatWasPostedToIt)
{
    WiringController& controller = MakeController();
    JuceMessageThread loop;
    controller.CreateMessageListener();
    BaseControllerMessageListener* first = controller.GetMessageListener();
    {
        std::promise<void> release = loop.Block();
        EXPECT_TRUE(controller.ForceParamValue(kCutoff, ParamValue(0.9f), BaseController::kOriginUiQuiet));
        controller.CreateMessageListener();
        EXPECT_NE(controller.GetMessageListener(), first);
        EXPECT_TRUE(controller.ForceParamValue(kCutoff, ParamValue(0.4f), BaseController::kOriginUiQuiet));
        release.set_value();
    }
    loop.Flush();
    EXPECT_FLOAT_EQ(controller.GetParamValue(kCutoff), 0.4f) << "the first listener's 0.9 never applied";
}

TEST_F(ControllerWiringTest, WithoutAListenerAChangeOffTheMessageThreadIsDroppedAndLogged)
{
    WiringController& controller = MakeController();
    LineRecorder log({ "internal" });
    JuceMessageThread loop;
    EXPECT_TRUE(controller.ForceParamValue(kCutoff, ParamValue(0.9f), BaseController::kOriginUiQuiet));
    loop.Flush();
    EXPECT_FLOAT_EQ(controller.GetParamValue(kCutoff), 0.2f);
    EXPECT_TRUE(log.Contains("internal", "No message listener: parameter change dropped"));
}

TEST_F(ControllerWiringTest, UndoHistorySwitchAndListenersAreTheBridges)
{
    WiringController& controller = MakeController();
    EXPECT_EQ(&controller.GetUndoSystem(), &controller.GetUndoBridge().GetUndoSystem());

    struct History : IUndoSystem::Listener
    {
        void OnUndoHistoryChanged() override { ++mChanges; }
        int mChanges = 0;
    } history;
    JuceHalvornLib::IUndoSystemGetter& getter = controller;
    getter.AddUndoListener(&history);

    controller.ForceParamValue(kCutoff, ParamValue(0.3f), BaseController::kOriginMacro);
    EXPECT_EQ(controller.GetUndoSystem().GetNbTransactions(), 1);
    EXPECT_GE(history.mChanges, 1);

    // Off: nothing more is recorded, the history stays; off with clearing empties it.
    IBaseController& base = controller;
    base.SetUndoActive(false);
    EXPECT_FALSE(controller.GetUndoBridge().IsUndoActive());
    controller.ForceParamValue(kCutoff, ParamValue(0.5f), BaseController::kOriginMacro);
    EXPECT_EQ(controller.GetUndoSystem().GetNbTransactions(), 1);
    controller.SetUndoActive(false, true);
    EXPECT_EQ(controller.GetUndoSystem().GetNbTransactions(), 0);
    controller.SetUndoActive(true);
    EXPECT_TRUE(base.IsUndoActive());

    const int changes = history.mChanges;
    getter.RemoveUndoListener(&history);
    controller.GetUndoSystem().Clear();
    EXPECT_EQ(history.mChanges, changes);
}

TEST_F(ControllerWiringTest, PreferenceFileValuesAreStoredOnChangeAndAppliedAsLoadedValues)
{
    WiringController& controller = MakeController();
    const char* xdg = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(xdg, nullptr);
    const std::string resources = std::string(xdg) + "/wiring_prefs/resources";
    Preferences& preferences = controller.GetSlotRecord(0).mPreferences;
    preferences.SetFolder(resources);
    ASSERT_FALSE(preferences.GetFilePath().empty());

    // A change of a preference-file parameter writes the file at once.
    controller.ForceParamValue(kTuning, ParamValue(0.75f), BaseController::kOriginInternal);
    const std::string written = ReadTextFile(preferences.GetFilePath());
    EXPECT_NE(written.find("Tuning"), std::string::npos) << written;
    EXPECT_NE(written.find("0.750000"), std::string::npos) << written;

    // Applying the record: the value arrives as a loaded value, and the MPE cache follows.
    preferences.SetParam("Tuning", 0.25f);
    preferences.SetParam("MPE_Enabled", 1.0f);
    EXPECT_FALSE(controller.GetMpeSettings().mEnabled);
    ControllerPreferenceTarget target(controller);
    ApplyPreferenceParamValues(0, target);
    bool loaded = false;
    EXPECT_FLOAT_EQ(controller.GetParamValueAndLoadedFlag(kTuning, loaded), 0.25f);
    EXPECT_TRUE(loaded);
    EXPECT_FLOAT_EQ(controller.GetParamValue(kMpeEnabled), 1.0f);
    EXPECT_TRUE(controller.GetMpeSettings().mEnabled);
    EXPECT_EQ(target.GetSlotInstrumentId(0), kInstrument);
    EXPECT_EQ(target.GetSlotPreferences(3), nullptr);
}

TEST_F(ControllerWiringTest, TerminateWritesThePreferencesBackOnlyAfterASuccessfulInitialize)
{
    WiringController& controller = MakeController();
    const char* xdg = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(xdg, nullptr);
    controller.GetSlotRecord(0).mPreferences.SetFolder(std::string(xdg) + "/wiring_terminate/resources");
    const std::string path = controller.GetSlotRecord(0).mPreferences.GetFilePath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string users = R"(<?xml version="1.0"?><rootnode><param name="Tuning" value="0.900000"/></rootnode>)";

    // Not initialised (a failed initialize): the user's file stays as it is.
    WriteTextFile(path, users);
    controller.mInitialised.store(false);
    EXPECT_EQ(controller.terminate(), kResultOk);
    EXPECT_EQ(ReadTextFile(path), users);

    // Initialised: the current values are written back (the slot is rebuilt, as a new initialize would).
    controller.CreateParameters(controller.GetSlotData(0), controller.GetReservedParamIdTables(), kInstrument);
    controller.GetSlotRecord(0).mPreferences.SetFolder(std::string(xdg) + "/wiring_terminate/resources");
    controller.mInitialised.store(true);
    EXPECT_EQ(controller.terminate(), kResultOk);
    const std::string written = ReadTextFile(path);
    EXPECT_NE(written.find("\"Tuning\" value=\"0.500000\""), std::string::npos) << written;
    EXPECT_FALSE(controller.mInitialised.load());
}

TEST_F(ControllerWiringTest, PartTablesSwapBetweenTheMainAndTheShadowCopies)
{
    WiringController& controller = MakeController();
    const std::optional<uint32_t> marker =
        controller.GetReservedParamIdTables().GetFirst(ReservedParamIdTables::kPresetLoading, 0);
    ASSERT_TRUE(marker.has_value());
    controller.SwapPartParamTables(0, false);
    EXPECT_EQ(controller.GetReservedParamIdTables().GetFirst(ReservedParamIdTables::kPresetLoading, 0), marker);
    controller.SwapPartParamTables(0, true);
    EXPECT_FALSE(controller.GetReservedParamIdTables().GetFirst(ReservedParamIdTables::kPresetLoading, 0));
    EXPECT_EQ(controller.GetReservedParamIdTables(true).GetFirst(ReservedParamIdTables::kPresetLoading, 0), marker);

    // The pair query reads the copy of the calling thread: the shadow one on the loader's thread in mode 1.
    controller.GetReservedParamIdTables(true).mVst3Controllers[2][3] = { 7, true };
    EXPECT_FALSE(controller.IsIdInPartPairGroups(7));
    controller.mLoaderMode = 1;
    BaseController::SetPresetLoaderThreadFlag(true);
    EXPECT_TRUE(controller.IsIdInPartPairGroups(7));
    BaseController::SetPresetLoaderThreadFlag(false);
    EXPECT_FALSE(controller.IsIdInPartPairGroups(7));
}

TEST_F(ControllerWiringTest, TheShippedActionsFileGivesSlotZeroItsLimiterAndEngineCache)
{
    WiringController& controller = MakeController();
    ControllerSlotRecord& slot = controller.GetSlotRecord(0);

    controller.mParamActionsXML.clear();
    controller.CreateAndAddAllParamActions(slot, "Fenmar V");
    EXPECT_EQ(slot.mEngineCache, nullptr) << "no file, no actions";
    EXPECT_EQ(controller.GetPolyLimiter(0), nullptr);

    controller.mParamActionsXML = std::string(FENMAR_RESOURCES_DIR) + "/Fenmar V_actions.xml";
    controller.CreateAndAddAllParamActions(slot, "Fenmar V");
    EXPECT_NE(slot.mEngineCache, nullptr);
    ASSERT_NE(slot.mPolyLimiter, nullptr);
    EXPECT_EQ(controller.GetPolyLimiter(0), slot.mPolyLimiter.get());
    EXPECT_EQ(controller.GetPolyLimiter(1), nullptr);
    EXPECT_EQ(controller.GetPolyLimiter(3), nullptr);

    // A damaged file is logged and passed on.
    const std::string broken = MakeTempFolder("wiring_actions") + "/broken_actions.xml";
    WriteTextFile(broken, "<notroot/>");
    controller.mParamActionsXML = broken;
    LineRecorder log({ "description" });
    EXPECT_ANY_THROW(controller.CreateAndAddAllParamActions(slot, "Fenmar V"));
    EXPECT_TRUE(log.Contains("description", "[XML] Error on parse file "));
}

TEST_F(ControllerWiringTest, TheDefaultPresetIsFoundBelowThePresetsRoot)
{
    WiringController& controller = MakeController();
    const char* xdg = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(xdg, nullptr);
    EXPECT_EQ(controller.GetPresetsRootPath(), Resources::GetInstance()->GetProgramDataPath() + "/Halvorn/Presets");
    EXPECT_EQ(Resources::GetInstance()->GetProgramDataPath(), std::string(xdg));

    const std::filesystem::path product = controller.GetPresetsRootPath() + "/Fenmar V";
    std::filesystem::create_directories(product / "Factory" / "Bank");
    WriteTextFile((product / "presets.featured.xml").string(),
                  R"(<?xml version="1.0"?><rootnode><item path="Fenmar V/Factory/Bank/Lead"/></rootnode>)");
    JuceHalvornLib::PresetData preset;
    preset.id.name = "Lead";
    preset.id.packName = "Factory";
    std::ostringstream archive;
    JuceHalvornLib::SavePresetDataToStream(archive, preset);
    WriteTextFile((product / "Factory" / "Bank" / "Lead").string(), archive.str());

    EXPECT_TRUE(controller.InitDefaultPreset());
    EXPECT_EQ(controller.GetDefaultPresetData().id.name, "Lead");
    std::filesystem::remove_all(product);

    // Nothing found: logged, and the record stays as it was.
    LineRecorder log({ "init" });
    EXPECT_FALSE(controller.InitDefaultPreset());
    EXPECT_EQ(controller.GetDefaultPresetData().id.name, "Lead");
    EXPECT_EQ(log.Messages("init", "error"),
              std::vector<std::string>({ "Load default preset failed - init preset path empty" }));
}

} // namespace
} // namespace Halvorn::WrapperLib
