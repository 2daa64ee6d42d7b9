#include "PreferenceParamValues.h"

#include "../TestDescriptors.h"
#include "LogTestSupport.h"
#include "Params/InternalParam.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptors.h"
#include "Params/Preferences.h"
#include "PathUtils.h"
#include "TestFolders.h"
#include "Vst3TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::AddNext;
using Testing::MakeDescriptor;

constexpr uint32_t kInstrument = 7;
constexpr uint64_t kPref = ParamFlags::kSavedInPrefFile;

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes)
{
    return bytes;
}

ParamDescriptor FloatPref(const std::string& name, float defaultValue, uint64_t flags = kPref)
{
    ParamDescriptor d = MakeDescriptor(name, flags);
    d.mDefaultValue = ParamValue(defaultValue);
    return d;
}

ParamDescriptor DataPref(const std::string& name, const std::vector<uint8_t>& defaultBytes, uint64_t flags = kPref)
{
    ParamDescriptor d = MakeDescriptor(name, flags);
    d.mDefaultValue = ParamValue(defaultBytes.data(), defaultBytes.size());
    return d;
}

/**
 * The controller side, in memory: three slots with their preference records, real parameter objects
 * for the ids of the instrument's descriptors (except those left out on purpose), and a record of
 * every call that leaves the preference code.
 */
class FakeTarget : public IPreferenceParamTarget
{
public:
    uint32_t GetSlotCount() const override { return mSlotCount; }
    uint32_t GetSlotInstrumentId(uint32_t slot) const override { return slot < 3 ? mInstruments[slot] : 0; }
    const ParameterDescriptors* GetInstrumentDescriptors(uint32_t instrumentId) const override
    {
        return instrumentId == kInstrument ? mSet : nullptr;
    }
    Preferences* GetSlotPreferences(uint32_t slot) override { return slot < 3 ? &mPreferences[slot] : nullptr; }
    BaseParameter* FindParameter(uint32_t id) override
    {
        auto found = mParams.find(id);
        return found != mParams.end() ? found->second.get() : nullptr;
    }
    float GetParamValue(uint32_t id) override
    {
        BaseParameter* parameter = FindParameter(id);
        return (parameter != nullptr && parameter->GetValue().IsFloat()) ? parameter->GetValue().GetFloat() : -1.0f;
    }
    void ApplyLoadedValue(BaseParameter& parameter, ParamValue&& value, int origin) override
    {
        mLoaded.push_back({ parameter.GetId(), origin });
        parameter.SetValue(std::move(value), origin, BaseParameter::kAlwaysNotify);
    }
    bool IsInitialized() const override { return mInitialized; }
    void SendFloatToEngine(const ParamDescriptor& descriptor, float value) override
    {
        mEngine.push_back(descriptor.mName + "=" + std::to_string(value));
    }
    void SendDataToEngine(uint32_t id, const uint8_t*, size_t size) override
    {
        mEngine.push_back(std::to_string(id) + ":" + std::to_string(size) + " bytes");
    }
    void UpdateMpeSettings(uint32_t id) override { mMpeUpdates.push_back(id); }
    int32_t GetMidiChannelParamId() const override { return mMidiChannelId; }
    void SetMidiChannelItem(int32_t item) override { mMidiChannelItem = item; }

    /** Creates a parameter object for every descriptor of `slot` except the named ones. */
    void CreateParams(uint32_t slot, const std::vector<std::string>& leftOut = {})
    {
        auto add = [&](const std::vector<ParamDescriptor>& list, bool internal)
        {
            for (uint32_t i = 0; i < list.size(); ++i)
            {
                if (std::find(leftOut.begin(), leftOut.end(), list[i].mName) != leftOut.end())
                    continue;
                const uint32_t id = ParamIds::MakeGlobalId(slot, ParamIds::MakeLocalId(i, internal));
                mParams[id] = std::make_unique<InternalParam>(id, list[i], nullptr);
            }
        };
        add(mSet->GetVstParamDescriptors(), false);
        add(mSet->GetInternalParamDescriptors(), true);
    }

    const ParamValue& ValueOf(uint32_t id) { return FindParameter(id)->GetValue(); }

    const ParameterDescriptors* mSet = nullptr;
    uint32_t mSlotCount = 3;
    std::array<uint32_t, 3> mInstruments { kInstrument, 0, 0 };
    std::array<Preferences, 3> mPreferences;
    std::map<uint32_t, std::unique_ptr<BaseParameter>> mParams;
    bool mInitialized = false;
    int32_t mMidiChannelId = -1;
    int32_t mMidiChannelItem = -100;
    std::vector<std::pair<uint32_t, int>> mLoaded;
    std::vector<std::string> mEngine;
    std::vector<uint32_t> mMpeUpdates;
};

class PreferenceParamValuesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mVolume = AddNext(mSet, MakeDescriptor("Volume"));
        ParamDescriptor theme = FloatPref("Theme", 0.25f);
        theme.mProcessorParamId = 3;
        mTheme = AddNext(mSet, theme);
        mScale = AddNext(mSet, FloatPref("Scale", 0.5f, kPref | ParamFlags::kOptimizeSave));
        ParamDescriptor channel = FloatPref("MIDI Channel", 0.0f);
        ItemList& items = mSet.CreateItemList();
        for (int i = 0; i <= 16; ++i)
            items.mTexts.push_back(i == 0 ? "All" : std::to_string(i));
        channel.mItemList = &items;
        mChannel = AddNext(mSet, channel);
        mMpe = AddNext(mSet, FloatPref("MPE_Enabled", 0.0f));
        mLayout = AddNext(mSet, DataPref("Layout", Bytes({ 0, 0, 0, 0, 0, 0, 0, 0 })), true);
        ParamDescriptor recent = DataPref("Recent", Bytes({ 0, 0 }), kPref | ParamFlags::kVariableSize);
        recent.mProcessorParamId = 9;
        mRecent = AddNext(mSet, recent, true);
        mOrphan = AddNext(mSet, FloatPref("Orphan", 0.5f), true);
        mMismatch = AddNext(mSet, DataPref("Mismatch", Bytes({ 1, 2, 3, 4 })), true);

        mTarget.mSet = &mSet;
        mTarget.mMidiChannelId = static_cast<int32_t>(mChannel);
        mTarget.CreateParams(0, { "Orphan" });
        for (uint32_t slot = 0; slot < 3; ++slot)
            mTarget.mPreferences[slot].SetFolder(ResourcesFolder(slot));
    }

    /** A resources folder in the user's data folder: its preferences file goes into "tmp" beside it. */
    static std::string ResourcesFolder(uint32_t slot)
    {
        return GetXdgDataHome() + "/Halvorn/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               "/slot" + std::to_string(slot) + "/resources/";
    }

    /** A fresh record read back from the file of `slot`. */
    static Preferences Reload(uint32_t slot)
    {
        Preferences loaded;
        loaded.SetFolder(ResourcesFolder(slot));
        EXPECT_TRUE(loaded.Load());
        return loaded;
    }

    static std::map<std::string, float> Floats(const Preferences& preferences)
    {
        return { preferences.mParamValues.begin(), preferences.mParamValues.end() };
    }

    static std::map<std::string, std::vector<uint8_t>> Blocks(const Preferences& preferences)
    {
        return { preferences.mDataValues.begin(), preferences.mDataValues.end() };
    }

    Halvorn::Testing::FreshLogger mFreshLogger;
    ParameterDescriptors mSet;
    FakeTarget mTarget;
    uint32_t mVolume = 0, mTheme = 0, mScale = 0, mChannel = 0, mMpe = 0, mLayout = 0, mRecent = 0, mOrphan = 0,
             mMismatch = 0;
};

TEST_F(PreferenceParamValuesTest, StoredFileAppliesToTheParametersEngineAndCaches)
{
    Preferences& written = mTarget.mPreferences[0];
    written.SetParam("Volume", 0.9f);  // not a preference-file parameter
    written.SetParam("Unknown", 0.9f); // not a parameter of the instrument
    written.SetParam("Theme", 0.75f);
    written.SetParam("MIDI Channel", 3.0f / 17.0f);
    written.SetParam("MPE_Enabled", 1.0f);
    written.SetParam("Orphan", 0.125f); // no parameter object: only the caches see it
    written.SetParam("Mismatch", 0.5f); // a float for a data parameter
    const std::vector<uint8_t> layout = { 1, 2, 3, 4, 5, 6, 7, 8 };
    written.SetDataParam("Layout", layout.data(), layout.size());
    const std::vector<uint8_t> recent = { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 };
    written.SetDataParam("Recent", recent.data(), recent.size());
    ASSERT_TRUE(written.Save());
    ASSERT_TRUE(mTarget.mPreferences[0].Load());

    ApplyPreferenceParamValues(0, mTarget);

    const uint32_t layoutId = mLayout, recentId = mRecent;
    EXPECT_EQ(mTarget.mLoaded, (std::vector<std::pair<uint32_t, int>> {
                                   { mTheme, 4 }, { mChannel, 4 }, { mMpe, 4 }, { layoutId, 4 }, { recentId, 4 } }));
    EXPECT_EQ(mTarget.ValueOf(mTheme), 0.75f);
    EXPECT_EQ(mTarget.ValueOf(mVolume), 0.5f) << "left at its default";
    EXPECT_EQ(mTarget.ValueOf(mLayout), ParamValue(layout.data(), layout.size()));
    EXPECT_EQ(mTarget.ValueOf(mRecent), ParamValue(recent.data(), recent.size())) << "variable size takes any length";
    EXPECT_EQ(mTarget.ValueOf(mMismatch), ParamValue(Bytes({ 1, 2, 3, 4 }).data(), 4));

    EXPECT_EQ(mTarget.mEngine, (std::vector<std::string> { "Theme=0.750000", std::to_string(recentId) + ":10 bytes" }))
        << "only engine-bound descriptors, before the controller is initialised";
    EXPECT_EQ(mTarget.mMpeUpdates, (std::vector<uint32_t> { mTheme, mChannel, mMpe, mOrphan, mMismatch }));
    EXPECT_EQ(mTarget.mMidiChannelItem, 3);
}

TEST_F(PreferenceParamValuesTest, ApplyKeepsEngineOutOnceInitialisedAndSkipsBlocksThatDoNotFit)
{
    const std::vector<uint8_t> tooLong(9, 0xAB);
    mTarget.mPreferences[0].SetDataParam("Layout", tooLong.data(), tooLong.size());
    mTarget.mPreferences[0].SetParam("Theme", 0.5f);
    mTarget.mPreferences[0].SetParam("Theme", 0.6f); // a name twice (as a hand-edited file may hold)
    mTarget.mPreferences[0].mParamValues.emplace_back("Theme", 0.7f);
    mTarget.mInitialized = true;

    ApplyPreferenceParamValues(0, mTarget);

    EXPECT_TRUE(mTarget.mEngine.empty());
    EXPECT_EQ(mTarget.ValueOf(mLayout), ParamValue(Bytes({ 0, 0, 0, 0, 0, 0, 0, 0 }).data(), 8))
        << "a fixed-size block longer than its default is refused";
    EXPECT_EQ(mTarget.ValueOf(mTheme), 0.7f) << "entries apply in file order";
}

TEST_F(PreferenceParamValuesTest, StoreAllWritesTheFileOptimizedValuesOnlyWhenTheyDiffer)
{
    mTarget.mPreferences[0].SetParam("Scale", 0.9f);  // stored earlier, now back at the default
    mTarget.mPreferences[0].SetParam("Orphan", 0.3f); // no parameter now: the stored value stays
    mTarget.mParams[mTheme]->SetValue(ParamValue(0.8f), 2, BaseParameter::kNeverNotify);
    mTarget.mParams[mChannel]->SetValue(ParamValue(0.25f), 2, BaseParameter::kNeverNotify);
    const std::vector<uint8_t> layout = { 8, 7, 6, 5, 4, 3, 2, 1 };
    mTarget.mParams[mLayout]->SetValue(ParamValue(layout.data(), layout.size()), 2, BaseParameter::kNeverNotify);

    EXPECT_TRUE(StorePreferenceParamValues(0, std::nullopt, mTarget));

    const Preferences loaded = Reload(0);
    EXPECT_EQ(Floats(loaded), (std::map<std::string, float> { { "Theme", 0.8f },
                                                              { "Scale", 0.9f },
                                                              { "MIDI Channel", 0.25f },
                                                              { "MPE_Enabled", 0.0f },
                                                              { "Orphan", 0.3f } }));
    EXPECT_EQ(Blocks(loaded),
              (std::map<std::string, std::vector<uint8_t>> {
                  { "Layout", layout }, { "Recent", Bytes({ 0, 0 }) }, { "Mismatch", Bytes({ 1, 2, 3, 4 }) } }));

    // Below, above, equal and NaN against the default 0.5.
    const std::pair<float, float> cases[] = {
        { 0.25f, 0.25f }, { 0.75f, 0.75f }, { 0.5f, 0.75f }, { std::numeric_limits<float>::quiet_NaN(), 0.75f }
    };
    for (const auto& [value, stored] : cases)
    {
        mTarget.mParams[mScale]->SetValue(ParamValue(value), 2, BaseParameter::kNeverNotify);
        EXPECT_TRUE(StorePreferenceParamValues(0, std::nullopt, mTarget));
        EXPECT_EQ(Floats(Reload(0))["Scale"], stored) << "value " << value;
    }
}

TEST_F(PreferenceParamValuesTest, StoreOneIdStoresThatParameterOnly)
{
    mTarget.mParams[mTheme]->SetValue(ParamValue(0.8f), 2, BaseParameter::kNeverNotify);
    mTarget.mParams[mScale]->SetValue(ParamValue(0.5f), 2, BaseParameter::kNeverNotify);

    EXPECT_TRUE(StorePreferenceParamValues(0, mTheme, mTarget));
    EXPECT_EQ(Floats(Reload(0)), (std::map<std::string, float> { { "Theme", 0.8f } }));

    EXPECT_TRUE(StorePreferenceParamValues(0, mScale, mTarget));
    EXPECT_EQ(Floats(Reload(0))["Scale"], 0.5f) << "with an id the default value is stored too";

    EXPECT_TRUE(StorePreferenceParamValues(0, mVolume, mTarget));
    EXPECT_EQ(Floats(Reload(0)).count("Volume"), 0u) << "not a preference-file parameter";
}

TEST_F(PreferenceParamValuesTest, OutOfRangeSlotLogsAndUsesTheDefaultDescriptor)
{
    Testing::LogLines log({ "internal" });
    mTarget.mSlotCount = 1;
    const uint32_t id = ParamIds::MakeGlobalId(2, mTheme);

    EXPECT_TRUE(StorePreferenceParamValues(0, id, mTarget));

    EXPECT_EQ(log.Matching("out of range param id " + std::to_string(id) + ". Deduced slot id :2").size(), 1u);
    EXPECT_TRUE(Reload(0).mParamValues.empty());
}

TEST_F(PreferenceParamValuesTest, SlotsBeyondZeroUseTheirOwnIdsAndRecordAndNeedAnInstrument)
{
    mTarget.mPreferences[1].SetParam("Theme", 0.4f);
    ApplyPreferenceParamValues(1, mTarget);
    EXPECT_TRUE(mTarget.mLoaded.empty()) << "slot 1 holds no instrument";
    EXPECT_FALSE(StorePreferenceParamValues(1, std::nullopt, mTarget));
    EXPECT_FALSE(std::filesystem::exists(mTarget.mPreferences[1].GetFilePath()));

    mTarget.mInstruments[1] = kInstrument;
    mTarget.CreateParams(1);
    ApplyPreferenceParamValues(1, mTarget);
    const uint32_t id = ParamIds::MakeGlobalId(1, mTheme);
    EXPECT_EQ(mTarget.mLoaded, (std::vector<std::pair<uint32_t, int>> { { id, 4 } }));
    EXPECT_EQ(mTarget.ValueOf(id), 0.4f);
    EXPECT_EQ(mTarget.ValueOf(mTheme), 0.25f) << "slot 0 untouched";
    EXPECT_TRUE(mTarget.mEngine.empty()) << "only slot 0 feeds the engine directly";

    mTarget.mParams[id]->SetValue(ParamValue(0.6f), 2, BaseParameter::kNeverNotify);
    EXPECT_TRUE(StorePreferenceParamValues(1, std::nullopt, mTarget));
    EXPECT_EQ(Floats(Reload(1))["Theme"], 0.6f);
    EXPECT_FALSE(std::filesystem::exists(mTarget.mPreferences[0].GetFilePath())) << "slot 0's file untouched";
}

TEST_F(PreferenceParamValuesTest, AFailedSaveIsReported)
{
    // A plain file where the preferences folder should be: the save cannot succeed.
    const std::string folder = GetParentFolder(mTarget.mPreferences[0].GetFilePath());
    std::filesystem::create_directories(GetParentFolder(folder));
    Halvorn::Testing::WriteTextFile(folder, "not a folder");

    EXPECT_FALSE(StorePreferenceParamValues(0, std::nullopt, mTarget));
    EXPECT_FALSE(StorePreferenceParamValues(0, mTheme, mTarget));
}

} // namespace
} // namespace Halvorn::WrapperLib
