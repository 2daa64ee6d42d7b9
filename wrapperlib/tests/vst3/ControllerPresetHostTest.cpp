// The preset parameter wrapper over the real controller and the shipped description: what a preset
// record holds reaches the parameters by the path the wrapper's mode chooses, and comes back when
// the values are captured.
#include "ControllerParamTestSupport.h"
#include "DescriptionFileSupport.h"
#include "Params/ParamIds.h"
#include "Preset/IPresetFileServices.h"
#include "Preset/PresetFiles.h"
#include "Preset/PresetFilesServices.h"
#include "presetmanager/PresetParamWrapper.h"
#include "Resources.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Testing;
using JuceHalvornLib::PresetData;

const std::map<std::string, float> kFloats = { { "Unison Detune", 0.75f }, { "Mod Level", 0.125f },
                                                { "Op 1 Freq Fine", 0.5f } };
const std::string kDataName = "Algorithm Matrix";
const std::string kDataBytes = std::string("\x01\x02\x03\x04\x05\x06", 6);

class ControllerPresetHostTest : public ::testing::Test, public ShippedDescriptionTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(LoadShippedDescription(), 1);
        ControllerLoggerRegistration::SetTaskPoster([](ControllerLoggerRegistration::Task) {});
        mController = new ParamTestController;
        mController->CreateParameters(mController->GetSlotData(0), mController->GetReservedParamIdTables(),
                                      kInstrument);
        mController->setComponentHandler(&mHandler);
        mController->mInitialised.store(true);
        mListener.emplace();
        for (const auto& [name, value] : kFloats)
            Listen(Id(name));
        Listen(Id(kDataName));
        mWrapper.emplace(*mController);
    }
    void TearDown() override
    {
        mWrapper.reset();
        mListener.reset();
        mController->setComponentHandler(nullptr);
        mController->release();
        ControllerLoggerRegistration::SetTaskPoster({});
    }

    uint32_t Id(const std::string& name)
    {
        const std::optional<uint32_t> id = mController->GetParamIdFromName(name);
        EXPECT_TRUE(id.has_value()) << name;
        return id.value_or(ParamIds::kInvalidId);
    }
    void Listen(uint32_t id)
    {
        mController->GetSlotData(0).mRegistry->AddListener(&*mListener, id, ParamListenerRegistry::kPrimary);
    }
    /** A named, banked record with the test values. */
    static PresetData Record()
    {
        PresetData preset;
        preset.id.name = "Bright";
        preset.id.packName = "Factory";
        preset.id.instrumentId = static_cast<int32_t>(kInstrument);
        for (const auto& [name, value] : kFloats)
            preset.parameters[name] = value;
        preset.dataParameters[kDataName] = kDataBytes;
        return preset;
    }
    std::string HeldBytes(const std::string& name)
    {
        const std::optional<ParamValue> value = mController->GetCurrentValue(Id(name));
        if (!value || value->IsFloat())
            return "not data";
        return std::string(reinterpret_cast<const char*>(value->GetData()), value->GetSize());
    }
    void ExpectRecordHeld()
    {
        for (const auto& [name, value] : kFloats)
            EXPECT_EQ(mController->GetParamValue(Id(name)), value) << name;
        EXPECT_EQ(HeldBytes(kDataName), kDataBytes);
    }

    RecordingHandler mHandler;
    ParamTestController* mController = nullptr;
    std::optional<CountingListener> mListener;
    std::optional<PresetParamWrapper> mWrapper;
};

TEST_F(ControllerPresetHostTest, APresetLoadStoresQuietlyThenTellsTheListenersAndSavingGivesTheValuesBack)
{
    for (const auto& [name, value] : kFloats)
        ASSERT_TRUE(mController->GetParamDescriptor(Id(name)).HasFlags(ParamFlags::kSavedInPreset)) << name;
    ASSERT_NE(HeldBytes(kDataName), kDataBytes);

    PresetData preset = Record();
    mWrapper->SetPresetLoadMode();
    EXPECT_TRUE(mWrapper->ApplyPreset(preset, 0, 0));
    ExpectRecordHeld();
    // The preset-lock path stores without telling anyone; the host is never told of a preset's values.
    EXPECT_TRUE(mListener->mIds.empty());
    EXPECT_TRUE(mHandler.mCalls.empty());
    EXPECT_TRUE(mController->mModified.empty());
    bool loaded = false;
    mController->GetParamValueAndLoadedFlag(Id("Unison Detune"), loaded);
    EXPECT_TRUE(loaded);

    // The end of the load tells the listeners of what changed, with the preset-lock origin.
    mController->SetPresetLoading(0, BaseController::kOriginPresetLock);
    EXPECT_EQ(mListener->mIds.size(), kFloats.size() + 1);
    for (const int origin : mListener->mOrigins)
        EXPECT_EQ(origin, BaseController::kOriginPresetLock);

    PresetData captured;
    mWrapper->SetPresetSaveMode();
    for (const uint32_t id : mWrapper->GetParamIds(0, 0))
        mWrapper->StoreParamInPreset(captured, id, 0);
    for (const auto& [name, value] : kFloats)
        EXPECT_EQ(captured.parameters[name], value) << name;
    EXPECT_EQ(captured.dataParameters[kDataName], kDataBytes);
}

TEST_F(ControllerPresetHostTest, TheApplyModeGoesThroughTheControllerAsItsOwnChanges)
{
    PresetData preset = Record();
    mWrapper->SetPresetApplyMode();
    EXPECT_TRUE(mWrapper->ApplyPreset(preset, 0, 0));
    ExpectRecordHeld();
    // Origin 2: every listener at once, and the host is told of the host-visible values.
    EXPECT_EQ(mListener->mIds.size(), kFloats.size() + 1);
    for (const int origin : mListener->mOrigins)
        EXPECT_EQ(origin, BaseController::kOriginInternal);
    const uint32_t detune = Id("Unison Detune");
    EXPECT_NE(std::find(mHandler.mCalls.begin(), mHandler.mCalls.end(),
                        "perform " + std::to_string(detune) + " " + std::to_string(0.75)),
              mHandler.mCalls.end());
}

TEST_F(ControllerPresetHostTest, AStateLoadStoresSilently)
{
    PresetData preset = Record();
    mWrapper->SetStateLoadMode();
    EXPECT_TRUE(mWrapper->ApplyPreset(preset, 0, 0));
    ExpectRecordHeld();
    EXPECT_TRUE(mListener->mIds.empty());
    EXPECT_TRUE(mHandler.mCalls.empty());
    EXPECT_TRUE(mController->mModified.empty());
}

TEST_F(ControllerPresetHostTest, TheHostAnswersForTheMainAndTheShadowRecords)
{
    IPresetParamWrapperHost& host = *mController;
    EXPECT_EQ(host.GetSlotCount(), 3u);
    EXPECT_EQ(host.GetSlotInstrumentId(0, false), kInstrument);
    EXPECT_EQ(host.GetSlotInstrumentId(0, true), 0u);
    EXPECT_EQ(host.GetSlotInstrumentId(5, false), 0u);
    EXPECT_EQ(host.GetInstrumentDescriptors(kInstrument), &Descriptors());
    EXPECT_EQ(host.GetInstrumentDescriptors(0), nullptr);
    EXPECT_NE(host.GetParamValue(Id("Mod Level"), false), nullptr);
    EXPECT_EQ(host.GetParamValue(Id("Mod Level"), true), nullptr);
    EXPECT_EQ(host.GetParamValue(ParamIds::kInvalidId, false), nullptr);

    // A preset loaded into the pending set leaves the live parameters alone.
    mController->GetSlotRecord(0, true).mInstrumentIndex = kInstrument;
    host.EnsureSlotParameters(0, true);
    PresetData preset = Record();
    mWrapper->SetPresetLoadMode();
    EXPECT_TRUE(mWrapper->ApplyPreset(preset, 0, 1));
    const ParamValue* pending = host.GetParamValue(Id("Unison Detune"), true);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->GetFloat(), 0.75f);
    EXPECT_NE(mController->GetParamValue(Id("Unison Detune")), 0.75f);
}

/** The presets root and the preset-file services the controller installs. */
class ControllerPresetServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        JuceHalvornLib::InstallPresetFileServices(nullptr);
        ControllerLoggerRegistration::SetTaskPoster([](ControllerLoggerRegistration::Task) {});
    }
    void TearDown() override
    {
        JuceHalvornLib::InstallPresetFileServices(nullptr);
        ControllerLoggerRegistration::SetTaskPoster({});
    }
};

TEST_F(ControllerPresetServicesTest, InstalledOnceUnlessSomeoneElseWasFirst)
{
    BaseController::InstallPresetFileServicesOnce();
    JuceHalvornLib::IPresetFileServices* installed = JuceHalvornLib::GetPresetFileServices();
    ASSERT_NE(installed, nullptr);
    BaseController::InstallPresetFileServicesOnce();
    EXPECT_EQ(JuceHalvornLib::GetPresetFileServices(), installed);

    // Categories are brought into the current taxonomy: a first-generation type becomes the type.
    JuceHalvornLib::PresetDataId id;
    id.name = "Bright";
    id.instrumentId = 25;
    id.legacyType = "Keys";
    installed->CompletePresetCategories(id);
    EXPECT_EQ(id.type, "Keys");

    // A preset read without a stored variation gets one from its parameters.
    PresetData stored;
    stored.id.name = "Bright";
    stored.id.packName = "Bank";
    stored.id.instrumentId = 25;
    stored.id.instrumentVariation = -1;
    const std::string file = Halvorn::Testing::MakeTempFolder("read_steps") + "/Bank/Bright";
    ASSERT_TRUE(JuceHalvornLib::WritePresetFile(file, stored));
    PresetData read;
    ASSERT_TRUE(JuceHalvornLib::ReadPresetFile(file, read, 0));
    EXPECT_EQ(read.id.instrumentVariation, 0);

    JuceHalvornLib::PresetFilesServices other;
    JuceHalvornLib::InstallPresetFileServices(&other);
    BaseController::InstallPresetFileServicesOnce();
    EXPECT_EQ(JuceHalvornLib::GetPresetFileServices(), &other);
}

TEST_F(ControllerPresetServicesTest, TheControllerUsesThePresetFolderBesideTheResourcesWhenItExists)
{
    Resources* resources = Resources::GetInstance();
    const std::string previous = resources->GetResourcesFolder();
    const std::string bundle = Halvorn::Testing::MakeTempFolder("presets_root") + "/Fenmar V.vst3/Contents";
    std::filesystem::create_directories(bundle + "/Resources");
    resources->SetResourcesFolder(bundle + "/Resources");

    ParamTestController* controller = new ParamTestController;
    const std::string userRoot = resources->GetProgramDataPath() + "/Halvorn/Presets";
    EXPECT_EQ(controller->GetPresetsRootPath(), userRoot);
    EXPECT_TRUE(std::filesystem::is_directory(userRoot));
    std::filesystem::create_directories(bundle + "/preset");
    EXPECT_EQ(controller->GetPresetsRootPath(), bundle + "/preset");
    controller->release();
    resources->SetResourcesFolder(previous);
}

} // namespace
} // namespace Halvorn::WrapperLib
