// The host state on the real controller over the shipped description and a real JUCE message
// loop: what getState writes restores a second controller, the reserved entries travel both ways,
// and streams that hold nothing usable leave the running instrument as it was.
#include "BaseController.h"
#include "ControllerParamTestSupport.h"
#include "DescriptionFileSupport.h"
#include "JuceMessageThread.h"
#include "MessageThread.h"
#include "Params/ItemList.h"
#include "Preset/NullPresetBrowserController.h"
#include "Preset/PresetArchive.h"
#include "Preset/PresetFiles.h"
#include "Preset/PresetUpgrade.h"
#include "TestFolders.h"
#include "presetmanager/PresetManager.h"
#include "presetmanager/PresetParamWrapper.h"

#include "TestMemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Testing;
using Halvorn::Testing::MemoryStream;
using JuceHalvornLib::PresetData;
using Steinberg::IBStream;
using Steinberg::int32;
using Steinberg::int64;
using Steinberg::tresult;


class StateController : public BaseController
{
public:
    void CallHost(std::function<void()> call) override { call(); }
    using BaseController::mHostName;
    using BaseController::mInitialised;

protected:
    ~StateController() override = default;
};

/** Every value of a controller by id (floats and data alike). */
using Snapshot = std::map<uint32_t, ParamValue>;

class ControllerStateTest : public ::testing::Test, public ShippedDescriptionTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(LoadShippedDescription(), 1);
        // The plug-in reads every state through the preset read steps its first initialize installs
        // for the process (the upgrade of older releases' values among them); installed here too, a
        // restore reads the same whether or not an earlier test in this process initialised one.
        BaseController::InstallPresetFileServicesOnce();
        ControllerLoggerRegistration::SetTaskPoster([](ControllerLoggerRegistration::Task) {});
        mSource = MakeController();
        mTarget = MakeController();
    }
    void TearDown() override
    {
        mMessages.Flush();
        for (StateController* controller : { mSource, mTarget })
        {
            controller->ReleasePresetManager();
            controller->setComponentHandler(nullptr);
            controller->release();
        }
        mMessages.Flush();
        ControllerLoggerRegistration::SetTaskPoster({});
    }

    StateController* MakeController()
    {
        // Built on the test's thread, as initialize runs on the host's main thread.
        auto* controller = new StateController;
        for (const bool shadow : { false, true })
            controller->CreateParameters(controller->GetSlotData(0, shadow),
                                         controller->GetReservedParamIdTables(shadow), kInstrument);
        controller->setComponentHandler(&mHandler);
        controller->mInitialised.store(true);
        controller->CreateMessageListener();
        controller->CreatePresetManager();
        EXPECT_TRUE(controller->CreatePresetBrowserController("presets.db", {}, false));
        return controller;
    }

    /** The ids the host state saves (the wrapper's state filter), asked on the message thread. */
    std::vector<uint32_t> StateIds(StateController& controller)
    {
        std::vector<uint32_t> ids;
        mMessages.Run(
            [&]
            {
                JuceHalvornLib::IPresetParamWrapper* wrapper = controller.GetPresetManager()->GetPresetParamWrapper();
                wrapper->SetStateLoadMode();
                ids = wrapper->GetParamIds(0, 0);
            });
        return ids;
    }
    Snapshot Values(StateController& controller, const std::vector<uint32_t>& ids)
    {
        Snapshot values;
        mMessages.Run(
            [&]
            {
                for (const uint32_t id : ids)
                    if (const ParamValue* value = controller.GetParamValue(id, false))
                        values.emplace(id, *value);
            });
        return values;
    }
    /**
     * Gives every float value saved in the state a value of its own, and the controller name a text.
     * The values lie off the grid k/32 on which older releases stored "Algorithm", which a read
     * converts to k/31 for releases before 1.10.0.
     */
    void ChangeSavedValues(StateController& controller)
    {
        const std::vector<uint32_t> ids = StateIds(controller);
        mMessages.Run(
            [&]
            {
                for (const uint32_t id : ids)
                {
                    const ParamValue* value = controller.GetParamValue(id, false);
                    if (value != nullptr && value->IsFloat())
                        controller.ForceParamValue(id, ParamValue(value->GetFloat() > 0.5f ? 0.3f : 0.7f),
                                                   BaseController::kOriginInternal);
                }
                // The name's parameter holds 32 bytes: zero-terminated text, zero-padded.
                std::string name = "Tastra 49";
                name.resize(32, '\0');
                controller.ForceParamValue(*controller.FindInternalParamId("MidiControllerName", 0),
                                           ParamValue(name.data(), name.size()), BaseController::kOriginInternal);
            });
    }
    std::string SavedChunk(StateController& controller)
    {
        MemoryStream stream;
        EXPECT_EQ(controller.getState(&stream), Steinberg::kResultOk);
        return stream.mBytes;
    }
    /** setState from the test's thread (not the message thread), then waits for the apply. */
    tresult Restore(StateController& controller, const std::string& bytes)
    {
        MemoryStream stream(bytes);
        const tresult result = controller.setState(&stream);
        mMessages.Flush();
        return result;
    }
    static PresetData Parse(const std::string& bytes)
    {
        PresetData record;
        std::istringstream in(bytes);
        JuceHalvornLib::LoadPresetDataFromStream(record, in);
        return record;
    }
    static std::string Archive(PresetData record)
    {
        std::ostringstream out;
        JuceHalvornLib::SavePresetDataToStream(out, record);
        return out.str();
    }
    JuceHalvornLib::NullPresetBrowserController& Browser(StateController& controller)
    {
        return dynamic_cast<JuceHalvornLib::NullPresetBrowserController&>(
            controller.GetPresetManager()->GetPresetBrowserController());
    }

    Halvorn::Testing::JuceMessageThread mMessages;
    RecordingHandler mHandler;
    StateController* mSource = nullptr;
    StateController* mTarget = nullptr;
};

TEST_F(ControllerStateTest, ASavedStateRestoresEverySavedValueOnAnotherController)
{
    const std::vector<uint32_t> ids = StateIds(*mSource);
    ASSERT_TRUE(std::any_of(ids.begin(), ids.end(), [](uint32_t id) { return (id & 0x80000000u) == 0; }));
    ASSERT_TRUE(std::any_of(ids.begin(), ids.end(), [](uint32_t id) { return (id & 0x80000000u) != 0; }));
    ChangeSavedValues(*mSource);
    const Snapshot saved = Values(*mSource, ids);
    // The target plays a preset file first: the state must still load after a file load.
    PresetData preset;
    preset.id.name = "Bright";
    preset.id.packName = "Bank";
    preset.id.instrumentId = static_cast<int32_t>(kInstrument);
    const std::string path = Halvorn::Testing::MakeTempFolder("statepresets") + "/Bank/Bright";
    ASSERT_TRUE(JuceHalvornLib::WritePresetFile(path, preset));
    ASSERT_TRUE(mTarget->LoadPresetFileNow(path));
    const Snapshot before = Values(*mTarget, ids);
    ASSERT_NE(before, saved);

    const std::string chunk = SavedChunk(*mSource);
    ASSERT_EQ(chunk.rfind("22 serialization::archive", 0), 0u);
    mHandler.mCalls.clear();
    EXPECT_EQ(Restore(*mTarget, chunk), Steinberg::kResultOk);

    const Snapshot restored = Values(*mTarget, ids);
    for (const auto& [id, value] : saved)
        EXPECT_EQ(restored.at(id), value) << "parameter " << id;
    // A restore tells the host nothing: it asked for the state itself.
    EXPECT_EQ(std::count(mHandler.mCalls.begin(), mHandler.mCalls.end(), "restart 4"), 0);
    // The saved controller name was applied by the host-state message (legacy name mapped).
    EXPECT_EQ(Browser(*mTarget).GetMidiControllerName(), "Tastra");
}

/** A host-visible float parameter saved in the state whose value is not `avoid`. */
uint32_t HostVisibleFloatId(const std::vector<uint32_t>& ids, const std::map<uint32_t, ParamValue>& values, float avoid)
{
    for (const uint32_t id : ids)
    {
        const auto found = values.find(id);
        if ((id & 0x80000000u) == 0 && found != values.end() && found->second.IsFloat() &&
            found->second.GetFloat() != avoid)
            return id;
    }
    return 0xFFFFFFFFu;
}

TEST_F(ControllerStateTest, HostChangesWaitingWhenTheStateIsTakenAreInItAndStaleOnesNeverLandOnARestore)
{
    const std::vector<uint32_t> ids = StateIds(*mSource);
    const uint32_t id = HostVisibleFloatId(ids, Values(*mSource, ids), 0.125f);
    ASSERT_NE(id, 0xFFFFFFFFu);

    // The host sets a value from its own thread and saves at once, while the message thread is
    // still busy: the state holds the value the host reads back.
    std::string chunk;
    {
        std::promise<void> release = mMessages.Block();
        ASSERT_EQ(mSource->setParamNormalized(id, 0.125), Steinberg::kResultOk);
        auto saving = std::async(std::launch::async, [&] { return SavedChunk(*mSource); });
        for (int i = 0; i < 2000 && MessageThread::GetUrgentTaskCount() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        release.set_value();
        chunk = saving.get();
    }
    ASSERT_FALSE(chunk.empty());
    EXPECT_FLOAT_EQ(static_cast<float>(mSource->getParamNormalized(id)), 0.125f);

    // On the target, a host change made before the host restores the state (on the message
    // thread, as a host whose UI thread runs our loop does) must not land after the restore.
    {
        std::promise<void> release = mMessages.Block();
        std::promise<tresult> restored;
        std::future<tresult> restoredResult = restored.get_future();
        MessageThread::Post(
            [&]
            {
                MemoryStream stream(chunk);
                restored.set_value(mTarget->setState(&stream));
            });
        ASSERT_EQ(mTarget->setParamNormalized(id, 0.875), Steinberg::kResultOk);
        release.set_value();
        EXPECT_EQ(restoredResult.get(), Steinberg::kResultOk);
    }
    mMessages.Flush();
    mMessages.Flush();
    EXPECT_FLOAT_EQ(Values(*mTarget, { id }).at(id).GetFloat(), 0.125f);
    EXPECT_FLOAT_EQ(static_cast<float>(mTarget->getParamNormalized(id)), 0.125f);
}

TEST_F(ControllerStateTest, ASecondRestoreThatChangesWhatTheFirstLeftAsksTheHostToReadTheValuesAgain)
{
    // A host restores the component's chunk, reads the values, then restores the controller's
    // chunk: when the two differ the host must read again; otherwise it is told nothing.
    const std::string first = SavedChunk(*mSource);
    ChangeSavedValues(*mSource);
    const std::string second = SavedChunk(*mSource);
    ASSERT_NE(first, second);
    const auto restarts = [this] { return std::count(mHandler.mCalls.begin(), mHandler.mCalls.end(), "restart 4"); };

    mHandler.mCalls.clear();
    EXPECT_EQ(Restore(*mTarget, first), Steinberg::kResultOk);
    EXPECT_EQ(Restore(*mTarget, first), Steinberg::kResultOk);
    EXPECT_EQ(restarts(), 0) << "the same state twice changes nothing the host read";
    EXPECT_EQ(Restore(*mTarget, second), Steinberg::kResultOk);
    mMessages.Flush();
    EXPECT_EQ(restarts(), 1);

    // After a change of the user's own, a restore is one the host asked for and reads itself.
    ChangeSavedValues(*mTarget);
    mHandler.mCalls.clear();
    EXPECT_EQ(Restore(*mTarget, first), Steinberg::kResultOk);
    mMessages.Flush();
    EXPECT_EQ(restarts(), 0);
}

TEST_F(ControllerStateTest, AnUnnamedSoundIsSavedAsStateWithTheReservedEntries)
{
    const PresetData record = Parse(SavedChunk(*mSource));
    EXPECT_EQ(record.id.name, "STATE");
    EXPECT_EQ(record.id.packName, "STATE");
    EXPECT_EQ(record.dataParameters.at("__STATE__RESERVED__MODIFIED"), "0");
    EXPECT_EQ(record.dataParameters.count("__STATE__RESERVED__MIDICONFIG"), 1u);
    // Nothing selected in the browser or a playlist: none of their entries.
    for (const char* key : { "__STATE__RESERVED__LIKED", "__STATE__RESERVED__PL", "__STATE__RESERVED__PL__UUID",
                             "__STATE__RESERVED__STAGE_VIEW" })
        EXPECT_EQ(record.dataParameters.count(key), 0u) << key;
    // The same sound gives the same bytes.
    EXPECT_EQ(SavedChunk(*mSource), SavedChunk(*mSource));
}

TEST_F(ControllerStateTest, AFreshControllersStateIsThisBuildsAndReadsBackUnchanged)
{
    // A fresh controller has never loaded anything. Its sound carries a macro target that the
    // upgrade of releases up to 1.8.0 moves: a state read as one of theirs would lose it.
    using JuceHalvornLib::PresetUpgrade;
    const std::string target = PresetUpgrade::MappedIdText(11390u | PresetUpgrade::kInternalBit);
    mMessages.Run([&] { mSource->GetPresetManager()->GetCurrentPreset().dataParameters["Macro1_Mapped1"] = target; });
    ChangeSavedValues(*mSource);
    const std::vector<uint32_t> ids = StateIds(*mSource);
    const Snapshot saved = Values(*mSource, ids);

    const std::string chunk = SavedChunk(*mSource);
    const PresetData record = Parse(chunk);
    EXPECT_FALSE(record.id.instrumentVersion.empty());
    EXPECT_EQ(record.id.instrumentVersion, PresetParamWrapper::GetBuildVersion());
    ASSERT_EQ(record.dataParameters.count("Macro1_Mapped1"), 1u);

    ASSERT_EQ(Restore(*mTarget, chunk), Steinberg::kResultOk);
    const PresetData read = mTarget->GetHostStatePresetData();
    ASSERT_EQ(read.dataParameters.count("Macro1_Mapped1"), 1u);
    EXPECT_EQ(PresetUpgrade::ReadMappedId(read.dataParameters.at("Macro1_Mapped1")), 11390u | PresetUpgrade::kInternalBit);
    EXPECT_EQ(Values(*mTarget, ids), saved);
    // What the restored controller saves is the very state it was given, from the first save on.
    EXPECT_TRUE(SavedChunk(*mTarget) == chunk) << "the first save of a fresh controller reads back as other bytes";
}

TEST_F(ControllerStateTest, TheModifiedMarkIsHonouredOnlyOnceInitialised)
{
    mMessages.Run([&] { mSource->GetPresetManager()->SetCurrentPresetModified(true); });
    const std::string chunk = SavedChunk(*mSource);
    ASSERT_EQ(Parse(chunk).dataParameters.at("__STATE__RESERVED__MODIFIED"), "1");

    mTarget->mInitialised.store(false);
    EXPECT_EQ(Restore(*mTarget, chunk), Steinberg::kResultOk);
    EXPECT_FALSE(mTarget->GetPresetManager()->IsCurrentPresetModified());
    EXPECT_EQ(mTarget->GetHostStatePresetData().dataParameters.count("__STATE__RESERVED__MODIFIED"), 1u);

    mTarget->mInitialised.store(true);
    EXPECT_EQ(Restore(*mTarget, chunk), Steinberg::kResultOk);
    EXPECT_TRUE(mTarget->GetPresetManager()->IsCurrentPresetModified());
    EXPECT_EQ(mTarget->GetHostStatePresetData().dataParameters.count("__STATE__RESERVED__MODIFIED"), 0u);
    EXPECT_EQ(mTarget->GetPresetManager()->GetCurrentPreset().id.name, "STATE");
}

TEST_F(ControllerStateTest, TheMidiConfigurationAndTheBrowserEntriesTravelWithTheState)
{
    mMessages.Run(
        [&]
        {
            JuceHalvornLib::MidiAssignmentConfig& config = mSource->GetCurrentMidiConfig(false);
            config.SetName("Studio");
            JuceHalvornLib::MidiCCAssignment cc;
            cc.mParamId = 12;
            cc.mMin = 0;
            cc.mMax = 127;
            cc.mTakeover = JuceHalvornLib::kMidiTakeoverScale;
            config.mCCAssignments[JuceHalvornLib::MidiAssignmentConfig::GetControllerIndex(74, 2)] = cc;
        });
    PresetData record = Parse(SavedChunk(*mSource));
    record.dataParameters["__STATE__RESERVED__LIKED"] = "1";
    record.dataParameters["__STATE__RESERVED__PL"] = "Live set";
    record.dataParameters["__STATE__RESERVED__PL__UUID"] = "0b6e";
    EXPECT_EQ(Restore(*mTarget, Archive(record)), Steinberg::kResultOk);

    mMessages.Run(
        [&]
        {
            EXPECT_TRUE(mTarget->IsMidiConfigFromHostState());
            JuceHalvornLib::MidiAssignmentConfig& config = mTarget->GetCurrentMidiConfig(false);
            EXPECT_EQ(config.GetName(), "Studio");
            const auto found =
                config.mCCAssignments.find(JuceHalvornLib::MidiAssignmentConfig::GetControllerIndex(74, 2));
            ASSERT_NE(found, config.mCCAssignments.end());
            EXPECT_EQ(found->second.mParamId, 12);
            EXPECT_EQ(found->second.mTakeover, JuceHalvornLib::kMidiTakeoverScale);
            EXPECT_EQ(mTarget->GetCurrentMidiConfigText(), mSource->GetCurrentMidiConfigText());
        });
    EXPECT_EQ(Browser(*mTarget).GetBrowserMode(), 1);
    // The playlist does not exist here: its entries are dropped; the configuration stays.
    const PresetData left = mTarget->GetHostStatePresetData();
    for (const char* key : { "__STATE__RESERVED__LIKED", "__STATE__RESERVED__PL", "__STATE__RESERVED__PL__UUID" })
        EXPECT_EQ(left.dataParameters.count(key), 0u) << key;
    EXPECT_EQ(left.dataParameters.count("__STATE__RESERVED__MIDICONFIG"), 1u);
}

TEST_F(ControllerStateTest, StreamsWithoutAUsableStateLeaveTheInstrumentAsItWas)
{
    const std::vector<uint32_t> ids = StateIds(*mTarget);
    ChangeSavedValues(*mTarget);
    const Snapshot running = Values(*mTarget, ids);

    std::string corrupt = SavedChunk(*mSource);
    corrupt.replace(corrupt.size() / 2, 12, "not a number");
    const std::string truncated = SavedChunk(*mSource).substr(0, 60);
    struct Case
    {
        const char* mName;
        std::string mBytes;
        tresult mExpected;
    };
    const std::vector<Case> cases = {
        { "corrupt archive", corrupt, Steinberg::kResultFalse },
        { "truncated archive", truncated, Steinberg::kResultFalse },
        { "foreign bytes only", std::string(40, 'x'), Steinberg::kResultFalse },
        { "empty stream", "", Steinberg::kResultOk },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Restore(*mTarget, c.mBytes), c.mExpected) << c.mName;
        EXPECT_EQ(Values(*mTarget, ids), running) << c.mName;
    }
    EXPECT_EQ(mTarget->setState(nullptr), Steinberg::kResultOk);
}

TEST_F(ControllerStateTest, AShortWriteIsAFailure)
{
    MemoryStream stream;
    stream.mWriteLimit = 100;
    EXPECT_EQ(mSource->getState(&stream), Steinberg::kResultFalse);
    EXPECT_EQ(mSource->getState(nullptr), Steinberg::kInvalidArgument);
}

TEST_F(ControllerStateTest, TheComponentStateIsIgnoredOutsideTheAuWrapper)
{
    ChangeSavedValues(*mSource);
    const std::string chunk = SavedChunk(*mSource);
    const std::vector<uint32_t> ids = StateIds(*mTarget);
    const Snapshot running = Values(*mTarget, ids);

    MemoryStream stream(chunk);
    EXPECT_EQ(mTarget->setComponentState(&stream), Steinberg::kResultOk);
    EXPECT_EQ(stream.mPosition, 0);
    mMessages.Flush();
    EXPECT_EQ(Values(*mTarget, ids), running);
}

TEST_F(ControllerStateTest, ASavedControllerNameSelectsItsMidiControllerItem)
{
    const uint32_t id = *mTarget->FindInternalParamId("MIDI Controller", 0);
    ItemList* items = mTarget->GetParamDescriptor(id).mItemList;
    ASSERT_NE(items, nullptr);
    // The shipped description lists no controller layouts: a list of our own for this test.
    const std::vector<std::string> shipped = items->mTexts;
    items->mTexts = { "None", "Tastra", "Tastra mk3", "Petrel" };
    struct Case
    {
        const char* mSaved;
        float mExpected;
    };
    for (const Case& c : { Case { "tastra 49 MK3", 2.0f / 3.0f }, Case { "PETREL", 1.0f },
                           Case { "Tastra 20 mk3", 0.0f }, Case { "Unknown", 0.0f } })
    {
        mMessages.Run([&] { mTarget->SetMidiControllerFromName(c.mSaved); });
        EXPECT_FLOAT_EQ(mTarget->GetParamValue(id), c.mExpected) << c.mSaved;
        EXPECT_EQ(Browser(*mTarget).GetMidiControllerName(), c.mSaved);
    }
    items->mTexts = shipped;
}

} // namespace
} // namespace Halvorn::WrapperLib
