#include "presetmanager/PresetManager.h"

#include "FakePresetManagerController.h"
#include "InstrumentCatalogue.h"
#include "JuceMessageThread.h"
#include "LogRecorder.h"
#include "Params/ParamIds.h"
#include "PresetParamWrapperFakes.h"
#include "Resources.h"
#include "TestFolders.h"
#include "math/mapping/PotardMappingUtils.h"
#include "presetmanager/AsyncPresetLoader.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Halvorn::WrapperLib
{
namespace
{

using JuceHalvornLib::IPresetManager;
using JuceHalvornLib::PresetData;
using JuceHalvornLib::PresetDataId;

constexpr uint32_t kPresetLoadingId = 0x80000010u;
constexpr uint32_t kPresetModeId = 0x80000011u;

class CountingListener : public IPresetManager::IListener
{
public:
    void OnPresetNotification() override {}
    void OnCurrentPresetChanged() override {}
    void OnPresetLoadingFinished() override { ++mLoadingFinished; }
    int mLoadingFinished = 0;
};

class PresetManagerOverridesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        mController.AddInternalParam("PresetLoading", 0, kPresetLoadingId);
        mManager = std::make_unique<PresetManager>(&mController, &mHost);
    }
    void TearDown() override
    {
        mMessages.Flush();
        mManager.reset();
        CLog::DestroyInstance();
    }

    /** Makes the current preset a single (or multi) preset of `instrumentId`. */
    void SetCurrent(int32_t instrumentId, int32_t mode)
    {
        PresetData& current = mManager->GetCurrentPreset();
        current = PresetData();
        current.id.name = "Current";
        current.id.packName = "Bank";
        current.id.instrumentId = instrumentId;
        current.id.mode = mode;
        mManager->SetCurrentPresetModified(false);
    }

    Halvorn::Testing::JuceMessageThread mMessages;
    Testing::FakeParamHost mHost;
    Testing::FakePresetManagerController mController;
    std::unique_ptr<PresetManager> mManager;
};

TEST_F(PresetManagerOverridesTest, ConversionsAreRefusedWhileALoadIsInProgress)
{
    Halvorn::Testing::LogRecorder log("preset");
    SetCurrent(25, 0);
    AsyncPresetLoader& loader = mManager->GetAsyncLoader();
    loader.ExchangeLoadInProgress(true);
    EXPECT_FALSE(mManager->ConvertSingleToMulti());
    EXPECT_EQ(mManager->GetCurrentPreset().id.mode, 0);
    SetCurrent(25, 1);
    EXPECT_FALSE(mManager->ConvertMultiToSingle(2));
    EXPECT_EQ(mManager->GetCurrentPreset().id.mode, 1);
    const std::vector<std::string> warnings = log.At("warning");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("Cannot convert to multi during a preset load"), std::string::npos);
    EXPECT_NE(warnings[1].find("Cannot come back to single during a preset load"), std::string::npos);
    EXPECT_TRUE(loader.IsLoadInProgress());

    // Outside a load the conversion runs and leaves the loader's flag clear.
    loader.ExchangeLoadInProgress(false);
    SetCurrent(25, 0);
    EXPECT_TRUE(mManager->ConvertSingleToMulti());
    EXPECT_EQ(mManager->GetCurrentPreset().id.mode, 1);
    EXPECT_TRUE(mManager->ConvertMultiToSingle(2));
    EXPECT_EQ(mManager->GetCurrentPreset().id.mode, 0);
    EXPECT_FALSE(loader.IsLoadInProgress());
}

TEST_F(PresetManagerOverridesTest, PresetLoadingDrivesTheParameterUndoAndListeners)
{
    Halvorn::Testing::LogRecorder log("audio_engine");
    CountingListener first;
    CountingListener second;
    mManager->AddListener(&first);
    mManager->AddListener(&second);

    mManager->SetPresetLoading(true, 0);
    EXPECT_TRUE(mManager->IsPresetLoading());
    EXPECT_FLOAT_EQ(mController.ValueOf(kPresetLoadingId), 1.0f);
    EXPECT_EQ(mController.Count("SnapshotPartPreset(0)"), 1u);
    EXPECT_EQ(first.mLoadingFinished, 0);

    mManager->SetPresetLoading(false, 0);
    EXPECT_FALSE(mManager->IsPresetLoading());
    EXPECT_FLOAT_EQ(mController.ValueOf(kPresetLoadingId), 0.0f);
    EXPECT_EQ(mController.Count("RecordPresetLoadUndo"), 1u);
    EXPECT_EQ(first.mLoadingFinished, 1);
    EXPECT_EQ(second.mLoadingFinished, 1);
    const std::vector<std::string> notices = log.At("notice");
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[0].find("[Controller] set param PresetLoading to 1"), std::string::npos);
    EXPECT_NE(notices[1].find("[Controller] set param PresetLoading to 0"), std::string::npos);

    // A part, or a host-state restore, changes the flag but not the parameter.
    mController.ClearCalls();
    mManager->SetPresetLoading(true, 1);
    mController.mRestoring = true;
    mManager->SetPresetLoading(true, 0);
    EXPECT_TRUE(mManager->IsPresetLoading());
    EXPECT_FLOAT_EQ(mController.ValueOf(kPresetLoadingId), 0.0f);
    EXPECT_EQ(mController.CallsStartingWith({ "SetParam(" }).size(), 0u);

    mManager->RemoveListener(&first);
    mManager->RemoveListener(&second);
}

TEST_F(PresetManagerOverridesTest, PresetModeFollowsTheCurrentPresetAndItsParts)
{
    mController.AddInternalParam("PresetMode", 0, kPresetModeId);
    mController.AddInternalParam("PresetMode", 1, kPresetModeId + 1);
    SetCurrent(60, 1);
    PresetData& current = mManager->GetCurrentPreset();
    current.children.resize(2);
    current.children[0].mode = 0;
    mManager->UpdatePresetModeParam(0);
    mManager->UpdatePresetModeParam(1);
    EXPECT_FLOAT_EQ(mController.ValueOf(kPresetModeId), 1.0f);
    EXPECT_FLOAT_EQ(mController.ValueOf(kPresetModeId + 1), 0.0f);

    // A single host preset made current as part 0 is told as part 1.
    PresetData single;
    single.id.name = "Single host";
    single.id.packName = "Bank";
    single.id.instrumentId = 60;
    single.id.mode = 0;
    single.children.resize(2);
    single.children[0].mode = 1;
    mController.ClearCalls();
    mManager->SetCurrentPreset(single, "/presets/Single host", 0);
    EXPECT_EQ(mController.CallsStartingWith({ "SetParam(" }),
              std::vector<std::string> { "SetParam(" + std::to_string(kPresetModeId + 1) + ",1.000000)" });
}

TEST_F(PresetManagerOverridesTest, EditingAFirstPartParameterOfASingleHostPresetMakesItMulti)
{
    Halvorn::Testing::LogRecorder log("internal");
    ParameterDescriptors hostSet;
    hostSet.Reserve(4, 4);
    hostSet.AddDescriptor(Testing::FloatParam("Volume", ParamFlags::kDefault), 0);
    hostSet.AddDescriptor(Testing::FloatParam("Exempt", ParamFlags::kDefault), 1);
    mController.mExemptParamName = "Exempt";
    struct Case
    {
        const char* mName;
        int32_t mInstrument;
        int32_t mMode;
        uint32_t mParamId;
        bool mWithDescriptors;
        int32_t mModeAfter;
    };
    const Case cases[] = {
        { "first-part parameter", 60, 0, 0, true, 1 },        { "exempt parameter", 60, 0, 1, true, 0 },
        { "second-part parameter", 60, 0, 1000000, true, 0 }, { "already multi", 60, 1, 0, true, 1 },
        { "not a host preset", 25, 0, 0, true, 0 },           { "no descriptors: the default one", 60, 0, 0, false, 1 },
    };
    for (const Case& c : cases)
    {
        log.Clear();
        mController.mDescriptorSets.clear();
        if (c.mWithDescriptors)
            mController.mDescriptorSets[60] = &hostSet;
        SetCurrent(c.mInstrument, c.mMode);
        mManager->NotifyPartPresetChanged(c.mParamId, 0, -1);
        EXPECT_TRUE(mManager->IsCurrentPresetModified()) << c.mName;
        EXPECT_EQ(mManager->GetCurrentPreset().id.mode, c.mModeAfter) << c.mName;
        if (!c.mWithDescriptors)
        {
            ASSERT_EQ(log.At("error").size(), 1u) << c.mName;
            EXPECT_NE(log.At("error")[0].find("out of range param id 0. Deduced slot id :0"), std::string::npos);
        }
    }
}

TEST_F(PresetManagerOverridesTest, ValueTextsOfListAndContinuousParameters)
{
    ItemList items;
    items.mTexts = { "Sine", "Saw", "Square", "Noise" };
    ItemList oldItems;
    oldItems.mTexts = { "Old sine", "Old saw" };
    ParameterDescriptors set;
    set.Reserve(4, 4);
    ParamDescriptor wave = Testing::FloatParam("Wave", ParamFlags::kDefault);
    wave.mIsList = true;
    wave.mItemList = &items;
    set.AddDescriptor(wave, 0);
    ParamDescriptor versioned = wave;
    versioned.mName = "Versioned";
    versioned.mDisplayName = "Versioned shown";
    versioned.mVersionedDefinitions.emplace_back("1.0.0");
    versioned.mVersionedDefinitions.back().mItemList = &oldItems;
    versioned.mVersionedDefinitions.emplace_back("1.5.0");
    set.AddDescriptor(versioned, 1);
    ParamDescriptor level = Testing::FloatParam("Level", ParamFlags::kDefault);
    level.mMapping = MappingTools::PotardMappingUtils::CreateMapping("linear", -1, 0.0f, 99.0f);
    set.AddDescriptor(level, 2);
    ParamDescriptor flipped = level;
    flipped.mName = "Flipped";
    flipped.mDisplayName = "Flipped shown";
    flipped.mMapping.SetReverse(true);
    set.AddDescriptor(flipped, 3);
    mController.mDescriptorSets[25] = &set;

    struct Case
    {
        const char* mName;
        float mValue;
        Version mVersion;
        const char* mShownName;
        const char* mText;
    };
    const Case cases[] = {
        { "Wave", 0.99f, { 1, 10, 0 }, "Wave shown", "Noise" },
        { "Wave", 1.0f, { 1, 10, 0 }, "Wave shown", "Noise" },
        { "Wave", 0.0f, { 1, 10, 0 }, "Wave shown", "Sine" },
        { "Wave", 0.5f, { 1, 10, 0 }, "Wave shown", "Square" },
        { "Wave", -0.5f, { 1, 10, 0 }, "Wave shown", "Sine" },
        // A value saved by version 1.2 is shown with the list that version had.
        { "Versioned", 0.75f, { 1, 2, 0 }, "Versioned shown", "Old saw" },
        // The newest definition has no list of its own, and newer versions use the plain list.
        { "Versioned", 0.75f, { 1, 6, 0 }, "Versioned shown", "Noise" },
        { "Versioned", 0.75f, { 0, 9, 0 }, "Versioned shown", "Old saw" },
        { "Level", 0.5f, { 1, 10, 0 }, "Level shown", "49.5" },
        { "Level", 2.0f, { 1, 10, 0 }, "Level shown", "99" },
        { "Flipped", 0.25f, { 1, 10, 0 }, "Flipped shown", "74.25" },
        { "Unknown", 0.5f, { 1, 10, 0 }, "Unknown", "0.500000" },
    };
    for (const Case& c : cases)
    {
        const auto [shown, text] = mManager->GetParamNameAndValueText(25, c.mName, c.mValue, c.mVersion);
        EXPECT_EQ(shown, c.mShownName) << c.mName << " " << c.mValue;
        EXPECT_EQ(text, c.mText) << c.mName << " " << c.mValue;
    }
    EXPECT_EQ(mManager->GetParamNameAndValueText(7, "Wave", 0.25f, { 1, 0, 0 }),
              std::make_pair(std::string("Wave"), std::string("0.250000")));
    EXPECT_EQ(mManager->GetParamDisplayNameByName(25, "Level"), "Level shown");
    EXPECT_EQ(mManager->GetParamDisplayNameByName(25, "Nope"), "Nope");
}

TEST_F(PresetManagerOverridesTest, TheSoundDesignMarkerIsWrittenAndReadBack)
{
    const std::string folder = std::filesystem::path(PresetManager::GetSoundDesignMarkerPath()).parent_path();
    std::filesystem::create_directories(folder);
    const std::string marker = PresetManager::GetSoundDesignMarkerPath();
    const std::string validator = folder + "/validatormode.txt";
    std::filesystem::remove(marker);
    std::filesystem::remove(validator);

    struct Step
    {
        const char* mName;
        std::function<void()> mArrange;
        bool mFilePresent;
        bool mSoundDesign;
        bool mValidator;
    };
    const Step steps[] = {
        { "no marker", [] {}, false, false, false },
        { "set on", [this] { mManager->SetSoundDesignMode(true); }, true, true, false },
        { "set off", [this] { mManager->SetSoundDesignMode(false); }, true, false, false },
        { "empty marker", [&] { Halvorn::Testing::WriteTextFile(marker, ""); }, true, true, false },
        { "validator beside sound design", [&] { Halvorn::Testing::WriteTextFile(validator, ""); }, true, true, false },
        { "validator alone", [&] { std::filesystem::remove(marker); }, false, false, true },
    };
    for (const Step& step : steps)
    {
        step.mArrange();
        PresetManager reread(&mController, &mHost);
        EXPECT_EQ(reread.IsSoundDesignModeFilePresent(), step.mFilePresent) << step.mName;
        EXPECT_EQ(reread.IsSoundDesignMode(), step.mSoundDesign) << step.mName;
        EXPECT_EQ(reread.IsValidatorMode(), step.mValidator) << step.mName;
    }
    mManager->SetSoundDesignMode(true);
    EXPECT_EQ(Halvorn::Testing::ReadTextFile(marker), "1");
    EXPECT_FALSE(std::filesystem::exists(marker + ".tmp"));
    std::filesystem::remove(marker);
    std::filesystem::remove(validator);
}

TEST_F(PresetManagerOverridesTest, MacrosPartsAndSlots)
{
    mController.mRemapSucceedsOnPart = 2;
    SetCurrent(25, 0);
    EXPECT_FALSE(mManager->RemapMacros());
    EXPECT_EQ(
        mController.CallsStartingWith({ "RemapMacro" }),
        (std::vector<std::string> { "RemapMacro(0,0)", "RemapMacro(0,1)", "RemapMacro(0,2)", "RemapMacro(0,3)" }));
    mController.ClearCalls();
    SetCurrent(60, 1);
    EXPECT_TRUE(mManager->RemapMacros());
    const std::vector<std::string> calls = mController.CallsStartingWith({ "RemapMacro" });
    ASSERT_EQ(calls.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
              (std::vector<std::string> { "RemapMacro(1,0)", "RemapMacro(2,0)", "RemapMacro(0,0)" }));

    mController.ClearCalls();
    mManager->SetCurrentPart(2);
    mManager->SetCurrentPart(0);
    EXPECT_EQ(mManager->GetCurrentPart(), 0);
    EXPECT_EQ(mController.Calls(), (std::vector<std::string> { "SelectBrowserPart(2)", "SetMappingCurrentPart(2)",
                                                               "SetMappingCurrentPart(0)" }));

    // A slot is removed only from a preset with a name and a bank.
    PresetData& current = mManager->GetCurrentPreset();
    current.children.resize(2);
    current.children[1].name = "Part two";
    current.children[1].instrumentId = 25;
    current.id.instrumentPart2 = 25;
    current.id.packName.clear();
    mManager->RemoveSlotFromCurrentPreset(2);
    EXPECT_EQ(current.children[1].name, "Part two");
    current.id.packName = "Bank";
    mManager->RemoveSlotFromCurrentPreset(2);
    EXPECT_TRUE(current.children.size() < 2 || current.children[1].name.empty());
}

TEST_F(PresetManagerOverridesTest, WithoutAControllerEveryForwardAnswersItsDefault)
{
    PresetManager alone(nullptr, &mHost);
    EXPECT_EQ(alone.GetCurrentPreset().id.instrumentId, 25);
    alone.SetPresetLoading(true, 0);
    EXPECT_FALSE(alone.IsPresetLoading());
    EXPECT_FALSE(alone.IsSettingState());
    EXPECT_EQ(alone.GetMapControllerTab(), 0.0);
    EXPECT_FALSE(alone.RemapMacros());
    EXPECT_FALSE(alone.IsParameterFileParsed(25));
    EXPECT_EQ(alone.GetInstrumentName(1), InstrumentCatalogue::GetName(25, true));
    EXPECT_EQ(alone.GetParamNameAndValueText(25, "Wave", 0.5f, { 1, 0, 0 }).second, "0.500000");
}

} // namespace
} // namespace Halvorn::WrapperLib
