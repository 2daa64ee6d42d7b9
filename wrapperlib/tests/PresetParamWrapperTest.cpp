// The preset parameter wrapper against a controller side of plain tables.

#include "presetmanager/PresetParamWrapper.h"

#include "DescriptionTestSupport.h"
#include "Log.h"
#include "PresetParamWrapperFakes.h"

#include <gtest/gtest.h>

namespace Halvorn::WrapperLib
{
namespace
{

using JuceHalvornLib::PresetData;
using Testing::Bytes;
using Testing::DataParam;
using Testing::FakeParamHost;
using Testing::FloatParam;
namespace F = ParamFlags;

constexpr uint64_t kPreset = F::kSavedInState | F::kSavedInPreset;

/** Whether an error line of `category` containing `text` was logged. */
bool Logged(const Testing::LineRecorder& recorder, const char* category, const std::string& text)
{
    for (const std::string& message : recorder.Messages(category, "error"))
        if (message.find(text) != std::string::npos)
            return true;
    return false;
}

class PresetParamWrapperTest : public testing::Test
{
protected:
    void SetUp() override { CLog::DestroyInstance(); }
    void TearDown() override { CLog::DestroyInstance(); }

    FakeParamHost mHost;
    PresetParamWrapper mWrapper { mHost, "1.10.0.7" };
};

TEST_F(PresetParamWrapperTest, FiltersSelectIdsInDescriptorOrderAndResetOnLoadAlwaysPasses)
{
    const uint32_t stateOnly = mHost.Add(25, FloatParam("StateOnly", F::kSavedInState), false);
    const uint32_t preset = mHost.Add(25, FloatParam("Preset", kPreset | F::kMidiAssignable), false);
    const uint32_t reset = mHost.Add(25, FloatParam("Reset", F::kResetOnLoad), false);
    const uint32_t internal = mHost.Add(25, FloatParam("Internal", kPreset), true);
    mHost.Add(26, FloatParam("OtherPart", kPreset | F::kMidiAssignable), false);
    mHost.mInstruments = { 25, 26, 0 };

    struct Case
    {
        void (PresetParamWrapper::*mSelect)();
        std::vector<uint32_t> mSlot0;
    };
    const Case cases[] = {
        { &PresetParamWrapper::ClearParamFilter, { internal, stateOnly, preset, reset } },
        { &PresetParamWrapper::SetStateLoadMode, { internal, stateOnly, preset, reset } },
        { &PresetParamWrapper::SetPresetLoadMode, { internal, preset, reset } },
        { &PresetParamWrapper::SetMidiAssignableMode, { preset, reset } },
    };
    for (const Case& c : cases)
    {
        (mWrapper.*c.mSelect)();
        EXPECT_EQ(mWrapper.GetParamIds(0, 0).size(), c.mSlot0.size() + 1) << "slot 0 covers the filled part 1 too";
        EXPECT_EQ(mWrapper.GetParamIds(0, 0).back(), 1000000u);
        std::vector<uint32_t> slot0 = mWrapper.GetParamIds(0, 0);
        slot0.pop_back();
        EXPECT_EQ(slot0, c.mSlot0);
    }
    // The pending table decides for target 1: an empty pending part 1 is not listed.
    mWrapper.ClearParamFilter();
    EXPECT_EQ(mWrapper.GetParamIds(0, 1).size(), 4u);
    EXPECT_EQ(mWrapper.GetParamIds(1, 0), std::vector<uint32_t> { 1000000u });
}

TEST_F(PresetParamWrapperTest, ApplyingAPresetWritesStoredDefaultAndResetValuesThroughTheChosenPath)
{
    const uint32_t stored = mHost.Add(25, FloatParam("Stored", kPreset), false);
    const uint32_t missing = mHost.Add(25, FloatParam("Missing", kPreset, 0.25f), false);
    const uint32_t reset = mHost.Add(25, FloatParam("Reset", F::kResetOnLoad, 0.75f), false);
    const uint32_t stateOnly = mHost.Add(25, FloatParam("StateOnly", F::kSavedInState), false);
    PresetData preset;
    preset.parameters = { { "Stored", 0.1f }, { "Reset", 0.9f }, { "StateOnly", 0.3f } };

    mWrapper.SetPresetLoadMode();
    EXPECT_TRUE(mWrapper.ApplyPreset(preset, 0, 0));
    EXPECT_EQ(mHost.mEnsured, std::vector<uint32_t> { 0 });
    ASSERT_EQ(mHost.mApplied.size(), 3u);
    EXPECT_EQ(mHost.LastApplied(stored)->mValue, ParamValue(0.1f));
    EXPECT_EQ(mHost.LastApplied(stored)->mModeOrOrigin, 4);
    EXPECT_FALSE(mHost.LastApplied(stored)->mThroughSetter);
    EXPECT_EQ(mHost.LastApplied(missing)->mValue, ParamValue(0.25f));
    EXPECT_EQ(mHost.LastApplied(reset)->mValue, ParamValue(0.75f));
    EXPECT_EQ(mHost.LastApplied(stateOnly), nullptr);

    // Mode 2 hands values to the controller's setter with origin 2; state mode stores silently (1).
    mHost.mApplied.clear();
    mWrapper.SetPresetApplyMode();
    mWrapper.ApplyPreset(preset, 0, 0);
    EXPECT_TRUE(mHost.LastApplied(stored)->mThroughSetter);
    EXPECT_EQ(mHost.LastApplied(stored)->mModeOrOrigin, 2);
    mHost.mApplied.clear();
    mWrapper.SetStateLoadMode();
    mWrapper.ApplyPreset(preset, 0, 0);
    EXPECT_EQ(mHost.LastApplied(stateOnly)->mModeOrOrigin, 1);

    // Without a filter the preset is still converted and stamped, but nothing is applied.
    mHost.mApplied.clear();
    mWrapper.ClearParamFilter();
    preset.id.instrumentId = 25;
    mWrapper.ApplyPreset(preset, 0, 0);
    EXPECT_TRUE(mHost.mApplied.empty());
    EXPECT_EQ(preset.id.instrumentVersion, "1.10.0.7");
}

TEST_F(PresetParamWrapperTest, OptimizeLoadSkipsUnchangedFloatsExceptIntoThePendingSet)
{
    const uint32_t same = mHost.Add(25, FloatParam("Same", kPreset | F::kOptimizeLoad), false);
    const uint32_t atDefault = mHost.Add(25, FloatParam("AtDefault", kPreset | F::kOptimizeLoad, 0.5f), false);
    mHost.mValues[same] = ParamValue(0.3f);
    mHost.mValues[atDefault] = ParamValue(0.5f);
    mHost.mPendingValues = mHost.mValues;
    PresetData preset;
    preset.parameters = { { "Same", 0.3f } };

    mWrapper.SetPresetLoadMode();
    mWrapper.ApplyPreset(preset, 0, 0);
    EXPECT_TRUE(mHost.mApplied.empty());
    mWrapper.ApplyPreset(preset, 0, 1);
    ASSERT_EQ(mHost.mApplied.size(), 2u);
    EXPECT_TRUE(mHost.mApplied[0].mPending);
    preset.parameters["Same"] = 0.4f;
    mHost.mApplied.clear();
    mWrapper.ApplyPreset(preset, 0, 0);
    ASSERT_EQ(mHost.mApplied.size(), 1u);
    EXPECT_EQ(mHost.mApplied[0].mValue, ParamValue(0.4f));
}

TEST_F(PresetParamWrapperTest, StoredDataOfTheWrongSizeIsPaddedOrCutWithAMessage)
{
    const uint32_t fixed = mHost.Add(25, DataParam("Table", kPreset, "abcd"), false);
    const uint32_t variable = mHost.Add(25, DataParam("Path", kPreset | F::kVariableSize, "xy"), false);
    struct Case
    {
        std::string mStored;
        std::string mApplied;
        std::string mMessage;
    };
    const Case cases[] = {
        { "123", std::string("123\0", 4), "Unexpected data size for parameter Table in preset: P, in bank: B, "
                                          "expected:4, received: 3" },
        { "12345", "1234", "Data size too big for parameter Table in preset: P, in bank: B, expected:4, received: 5" },
        { "", std::string(4, '\0'), "" },
        { "wxyz", "wxyz", "" },
    };
    mWrapper.SetPresetLoadMode();
    for (const Case& c : cases)
    {
        PresetData preset;
        preset.id.name = "P";
        preset.id.packName = "B";
        preset.dataParameters = { { "Table", c.mStored }, { "Path", "a longer path" } };
        Testing::LineRecorder capture { "preset", "internal" };
        mWrapper.ApplyPreset(preset, 0, 0);
        EXPECT_EQ(Bytes(mHost.LastApplied(fixed)->mValue), c.mApplied) << c.mStored;
        EXPECT_EQ(Bytes(mHost.LastApplied(variable)->mValue), "a longer path");
        if (c.mMessage.empty())
            EXPECT_FALSE(Logged(capture, "preset", "size for parameter"));
        else
            EXPECT_TRUE(Logged(capture, "preset", c.mMessage)) << c.mMessage;
    }
}

TEST_F(PresetParamWrapperTest, PartsUseTheirKeyPrefixAndASingleHostPresetIsAppliedWhole)
{
    mHost.Add(25, FloatParam("Cut", kPreset), false);
    mHost.mInstruments = { 25, 25, 0 };
    PresetData preset;
    preset.parameters = { { "Cut", 0.1f }, { "_Slot1_Cut", 0.2f } };

    mWrapper.SetPresetLoadMode();
    mWrapper.ApplyPreset(preset, 1, 0);
    ASSERT_EQ(mHost.mApplied.size(), 1u);
    EXPECT_EQ(mHost.mApplied[0].mId, 1000000u);
    EXPECT_EQ(mHost.mApplied[0].mValue, ParamValue(0.2f));

    mHost.mApplied.clear();
    preset.id.instrumentId = 60;
    preset.id.mode = 0;
    mWrapper.ApplyPreset(preset, 1, 0);
    EXPECT_EQ(mHost.mApplied.size(), 2u) << "slot 1 of a single host preset means the whole preset";
}

TEST_F(PresetParamWrapperTest, CapturingHonoursOptimizeSaveResetOnLoadAndTheMacroRule)
{
    const uint32_t plain = mHost.Add(25, FloatParam("Plain", kPreset), false);
    const uint32_t optimized = mHost.Add(25, FloatParam("Optimized", kPreset | F::kOptimizeSave, 0.5f), false);
    const uint32_t reset = mHost.Add(25, FloatParam("Reset", F::kResetOnLoad), false);
    const uint32_t macro = mHost.Add(25, FloatParam("Macro", kPreset | F::kSavedInPresetIfUserChangeMacro), false);
    const uint32_t data = mHost.Add(25, DataParam("Data", kPreset | F::kOptimizeSave, "ab"), true);
    mHost.mValues = { { plain, ParamValue(0.5f) }, { optimized, ParamValue(0.5f) }, { reset, ParamValue(0.2f) },
                      { macro, ParamValue(0.7f) }, { data, ParamValue("ab", 2) } };
    PresetData preset;
    preset.parameters = { { "Optimized", 0.9f }, { "Reset", 0.9f }, { "Macro", 0.9f } };
    preset.dataParameters = { { "Data", "zz" } };

    for (uint32_t id : { plain, optimized, reset, macro, data })
        mWrapper.StoreParamInPreset(preset, id, 0);
    EXPECT_EQ(preset.parameters, (std::map<std::string, float> { { "Plain", 0.5f } }));
    EXPECT_TRUE(preset.dataParameters.empty());

    mHost.mUserChangedMacro = true;
    mHost.mValues[data] = ParamValue("abc", 3);
    mWrapper.StoreParamInPreset(preset, macro, 0);
    mWrapper.StoreParamInPreset(preset, data, 0);
    EXPECT_EQ(preset.parameters.at("Macro"), 0.7f);
    EXPECT_EQ(preset.dataParameters.at("Data"), "abc");

    // A value dropped as default comes back as the default on the next load.
    mHost.mApplied.clear();
    mWrapper.SetPresetLoadMode();
    mWrapper.ApplyPreset(preset, 0, 0);
    EXPECT_EQ(mHost.LastApplied(optimized)->mValue, ParamValue(0.5f));
}

TEST_F(PresetParamWrapperTest, RemovingFilteredParamsOfAPartErasesThePartsOwnKeys)
{
    mHost.Add(25, FloatParam("Kept", kPreset), false);
    mHost.Add(25, FloatParam("StateOnly", F::kSavedInState), false);
    mHost.Add(25, DataParam("StateData", F::kSavedInState, "x"), true);
    mHost.mInstruments = { 25, 25, 25 };
    PresetData preset;
    preset.parameters = { { "StateOnly", 1 }, { "_Slot1_StateOnly", 1 }, { "_Slot1_Kept", 1 } };
    preset.dataParameters = { { "StateData", "x" }, { "_Slot1_StateData", "x" } };

    mWrapper.SetPresetLoadMode();
    mWrapper.RemoveFilteredParams(preset, 1, 0);
    EXPECT_EQ(preset.parameters, (std::map<std::string, float> { { "StateOnly", 1 }, { "_Slot1_Kept", 1 } }));
    EXPECT_EQ(preset.dataParameters, (std::map<std::string, std::string> { { "StateData", "x" } }));

    mWrapper.ClearParamFilter();
    mWrapper.RemoveFilteredParams(preset, 0, 0);
    EXPECT_EQ(preset.parameters.size(), 2u) << "no filter, nothing removed";
}

TEST_F(PresetParamWrapperTest, StreamParametersAreNeitherLoadedNorSaved)
{
    // A stream parameter holds a buffer address: even flagged for presets and reset on load, no
    // record value reaches it and none is written from it.
    ParamDescriptor streamDescriptor = DataParam("Scope", kPreset | F::kResetOnLoad, std::string(8, '\0'));
    streamDescriptor.mIsStream = true;
    streamDescriptor.mStreamId = 0;
    const uint32_t stream = mHost.Add(25, streamDescriptor, true);
    const uint32_t plain = mHost.Add(25, FloatParam("Plain", kPreset), false);
    const std::string address(8, 'A');
    mHost.mValues = { { stream, ParamValue(address.data(), 8) }, { plain, ParamValue(0.5f) } };
    PresetData preset;
    preset.dataParameters = { { "Scope", std::string(8, 'B') } };

    for (void (PresetParamWrapper::*select)() :
         { &PresetParamWrapper::SetStateLoadMode, &PresetParamWrapper::SetPresetLoadMode,
           &PresetParamWrapper::SetPresetApplyMode, &PresetParamWrapper::ClearParamFilter })
    {
        (mWrapper.*select)();
        EXPECT_EQ(mWrapper.GetParamIds(0, 0), std::vector<uint32_t> { plain });
        mWrapper.ApplyPreset(preset, 0, 0);
        mWrapper.ApplyParamFromPreset(preset, stream, 0);
        EXPECT_EQ(mHost.LastApplied(stream), nullptr);
    }

    mWrapper.SetPresetSaveMode();
    PresetData captured = preset;
    mWrapper.StoreParamInPreset(captured, stream, 0);
    EXPECT_EQ(captured.dataParameters.count("Scope"), 0u) << "a stored address is dropped, none is written";

    mWrapper.SetPresetLoadMode();
    mWrapper.RemoveFilteredParams(preset, 0, 0);
    EXPECT_TRUE(preset.dataParameters.empty());
}

class VersionedConversionTest : public PresetParamWrapperTest
{
protected:
    /** A descriptor whose item list changed in 2.0.0: "Saw" moved, "Pulse" is gone. */
    const ParamDescriptor& ItemDescriptor()
    {
        ParameterDescriptors& set = mHost.Set(25);
        ItemList& old = set.CreateItemList();
        old.mTexts = { "Sine", "Saw", "Pulse" };
        ItemList& now = set.CreateItemList();
        now.mTexts = { "Noise", "Sine", "Tri", "Saw" };
        ParamDescriptor descriptor = FloatParam("Wave", kPreset, 0.0f);
        descriptor.mVersionedDefinitions.emplace_back("1.0.0");
        descriptor.mVersionedDefinitions.back().mItemList = &old;
        descriptor.mVersionedDefinitions.emplace_back("2.0.0");
        descriptor.mVersionedDefinitions.back().mItemList = &now;
        mHost.Add(25, descriptor, false);
        return set.GetVstParamDescriptors().back();
    }

    /** A range that grew from 0..100 to 0..200 in 2.0.0. */
    static ParamDescriptor RangeDescriptor()
    {
        ParamDescriptor descriptor = FloatParam("Depth", kPreset);
        descriptor.mVersionedDefinitions.emplace_back("1.0.0");
        descriptor.mVersionedDefinitions.back().mMapping.SetRange(0.0f, 100.0f);
        descriptor.mVersionedDefinitions.emplace_back("2.0.0");
        descriptor.mVersionedDefinitions.back().mMapping.SetRange(0.0f, 200.0f);
        return descriptor;
    }

    static PresetData Saved(const std::string& version, const std::string& key, float value)
    {
        PresetData preset;
        preset.id.name = "Old";
        preset.id.instrumentVersion = version;
        preset.parameters[key] = value;
        return preset;
    }
};

TEST_F(VersionedConversionTest, ItemListValuesFollowTheirItemNameOrFallBackToTheDefault)
{
    const ParamDescriptor& wave = ItemDescriptor();
    struct Case
    {
        std::string mVersion;
        float mStored;
        float mConverted;
        bool mMessage;
    };
    const Case cases[] = {
        { "1.5.0.12", 0.5f, 1.0f, false },  // "Saw" (item 1 of 3) is item 3 of 4 now
        { "1.0.0", 0.0f, 1.0f / 3.0f, false }, // "Sine"
        { "1.9", 0.99f, 0.0f, true },         // "Pulse" is gone: the default
        { "2.0.0", 0.4f, 1.0f / 3.0f, false }, // saved with the newest list: item 1 stays item 1
    };
    for (const Case& c : cases)
    {
        PresetData preset = Saved(c.mVersion, "Wave", c.mStored);
        Testing::LineRecorder capture { "preset", "internal" };
        mWrapper.ConvertVersionedValue(preset, wave, "Wave", 0);
        EXPECT_FLOAT_EQ(preset.parameters.at("Wave"), c.mConverted) << c.mVersion;
        EXPECT_EQ(Logged(capture, "preset",
                         "This preset [Old] Had value [Pulse] for parameter [Wave] which does not exist anymore."),
                  c.mMessage)
            << c.mVersion;
    }
}

TEST_F(VersionedConversionTest, ANewestListOfOneItemMapsAMatchToZero)
{
    ParameterDescriptors& set = mHost.Set(25);
    ItemList& old = set.CreateItemList();
    old.mTexts = { "A", "B" };
    ItemList& now = set.CreateItemList();
    now.mTexts = { "B" };
    ParamDescriptor descriptor = FloatParam("One", kPreset, 0.0f);
    descriptor.mVersionedDefinitions.emplace_back("1.0.0");
    descriptor.mVersionedDefinitions.back().mItemList = &old;
    descriptor.mVersionedDefinitions.emplace_back("2.0.0");
    descriptor.mVersionedDefinitions.back().mItemList = &now;
    PresetData preset = Saved("1.0.0", "One", 1.0f);
    mWrapper.ConvertVersionedValue(preset, descriptor, "One", 0);
    EXPECT_EQ(preset.parameters.at("One"), 0.0f);
}

TEST_F(VersionedConversionTest, RangeValuesKeepTheirShownValueAndTooOldVersionsStayWithAMessage)
{
    const ParamDescriptor depth = RangeDescriptor();
    PresetData preset = Saved("1.2.0", "Depth", 0.5f);
    mWrapper.ConvertVersionedValue(preset, depth, "Depth", 0);
    EXPECT_FLOAT_EQ(preset.parameters.at("Depth"), 0.25f) << "50 of 0..100 is a quarter of 0..200";

    ParamDescriptor reversed = RangeDescriptor();
    reversed.mVersionedDefinitions.front().mMapping.SetReverse(true);
    preset = Saved("1.2.0", "Depth", 0.2f);
    mWrapper.ConvertVersionedValue(preset, reversed, "Depth", 0);
    EXPECT_FLOAT_EQ(preset.parameters.at("Depth"), 0.4f) << "shown 80 of 0..200";

    preset = Saved("0.9.9", "Depth", 0.5f);
    Testing::LineRecorder capture { "preset", "internal" };
    mWrapper.ConvertVersionedValue(preset, depth, "Depth", 0);
    EXPECT_EQ(preset.parameters.at("Depth"), 0.5f);
    EXPECT_TRUE(Logged(capture, "preset",
                       "Preset [Old] was saved with version '0.9.9', which is not found in versionned descriptor "
                       "for param Depth"));
}

TEST_F(VersionedConversionTest, ApplyingAPartConvertsWithThePartsVersionAndStampsVersions)
{
    mHost.Add(25, RangeDescriptor(), false);
    mHost.mInstruments = { 25, 25, 0 };
    PresetData preset;
    preset.id.instrumentId = 60;
    preset.id.mode = 1;
    preset.children.resize(2);
    preset.children[0].instrumentId = 25;
    preset.children[0].instrumentVersion = "1.0.0";
    preset.children[0].name = "Part";
    preset.children[0].packName = "Pack";
    preset.parameters = { { "_Slot1_Depth", 0.5f } };

    mWrapper.SetPresetLoadMode();
    mWrapper.ApplyPreset(preset, 1, 0);
    EXPECT_FLOAT_EQ(mHost.LastApplied(1000000u)->mValue.GetFloat(), 0.25f);
    EXPECT_EQ(preset.children[0].instrumentVersion, "1.10.0.7");
    EXPECT_EQ(preset.id.instVersionPart1, "1.10.0.7");
}

TEST_F(PresetParamWrapperTest, QueriesAnswerTheDescriptorAndOutOfRangeIdsTheDefaultOne)
{
    ParamDescriptor single = FloatParam("Voice2_Cut", kPreset, 0.5f, 1);
    const uint32_t id = mHost.Add(25, single, true);
    mHost.mDefault.mName = "default";
    EXPECT_EQ(mWrapper.GetParamNameById(id), "Voice2_Cut");
    EXPECT_EQ(mWrapper.GetParamDisplayNameById(id), "Voice2_Cut shown");
    EXPECT_EQ(mWrapper.GetParamSingleId(id), 1u);
    EXPECT_EQ(mWrapper.GetParamNameById(4000000u), "default");

    Testing::LineRecorder capture { "preset", "internal" };
    PresetData preset;
    mWrapper.SetPresetLoadMode();
    mWrapper.ApplyParamFromPreset(preset, 3000005u, 0);
    EXPECT_TRUE(Logged(capture, "internal", "out of range param id 3000005. Deduced slot id :3"));

    EXPECT_EQ(mWrapper.GetInstrumentVersion(25), "1.10.0.7");
    EXPECT_EQ(mWrapper.GetInstrumentVersion(77), "");
    mHost.Set(30).SetInstrumentVersionGenerated("3.1.0");
    EXPECT_EQ(mWrapper.GetInstrumentVersion(30), "3.1.0");
    EXPECT_FALSE(PresetParamWrapper::GetBuildVersion().empty());
}

} // namespace
} // namespace Halvorn::WrapperLib
