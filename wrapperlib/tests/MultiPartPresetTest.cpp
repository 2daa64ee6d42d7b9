// Single presets <-> parts of two-part presets and singles of multi-single presets.

#include "Preset/MultiPartPresets.h"
#include "presetmanager/MultiPartPresetsManager.h"
#include "presetmanager/PresetParamWrapper.h"

#include "CException.h"
#include "Log.h"
#include "Params/UndoSystem.h"
#include "PresetParamWrapperFakes.h"
#include "UndoTestSupport.h"

#include <gtest/gtest.h>

namespace Halvorn::WrapperLib
{
namespace
{

using JuceHalvornLib::ConvertPresetToCorribSlot;
using JuceHalvornLib::PresetData;
using JuceHalvornLib::PresetDataId;
using JuceHalvornLib::RemoveSlot;
using Testing::FakeParamHost;
using Testing::FloatParam;

std::string Mapping(int32_t number)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(number) >> (8 * i)) & 0xFF);
    return bytes;
}

PresetData Single(const std::string& name, int32_t instrumentId = 25)
{
    PresetData preset;
    preset.id.name = name;
    preset.id.packName = "Pack";
    preset.id.instrumentId = instrumentId;
    preset.id.instrumentVersion = "1.2.0";
    preset.parameters = { { "Cut", 0.5f } };
    preset.dataParameters = { { "__HW_Mapped__Knob", Mapping(5) }, { "__HW_Mapped__Short", "abc" } };
    return preset;
}

class MultiPartPresetTest : public testing::Test
{
protected:
    void SetUp() override { CLog::DestroyInstance(); }
    void TearDown() override { CLog::DestroyInstance(); }
};

TEST_F(MultiPartPresetTest, HardwareMappingsOfPartTwoAreKeptTwentyHigherAndComeBack)
{
    PresetData one = Single("A");
    ASSERT_TRUE(ConvertPresetToCorribSlot(one, 1, 1));
    EXPECT_EQ(one.dataParameters.at("_Slot1___HW_Mapped__Knob"), Mapping(5));

    PresetData two = Single("B");
    ASSERT_TRUE(ConvertPresetToCorribSlot(two, 2, 1));
    EXPECT_EQ(two.dataParameters.at("_Slot2___HW_Mapped__Knob"), Mapping(25));
    EXPECT_EQ(two.dataParameters.count("_Slot2___HW_Mapped__Short"), 0u) << "shorter than 4 bytes: dropped";
    two.dataParameters["_Slot2___HW_Mapped__Empty"] = Mapping(-1);
    two.id.instrumentPart1 = 25;

    ASSERT_TRUE(ConvertCorribSlotToPluginSingle(two, 2, false));
    EXPECT_EQ(two.dataParameters.at("__HW_Mapped__Knob"), Mapping(5));
    EXPECT_EQ(two.dataParameters.at("__HW_Mapped__Empty"), Mapping(-1));
    EXPECT_EQ(two.parameters, (std::map<std::string, float> { { "Cut", 0.5f } }));
    EXPECT_EQ(two.id.name, "B");
    EXPECT_EQ(two.id.instrumentId, 25);
    EXPECT_EQ(two.id.instrumentVersion, "1.2.0");
}

TEST_F(MultiPartPresetTest, ExtractionRefusesBadRequestsAndKeepsParentNamesOnlyForAPartialRecord)
{
    PresetData host = Single("Parent");
    ConvertPresetToCorribSlot(host, 1, 0);
    host.id.name = "Parent";
    const PresetData before = host;

    struct Refusal
    {
        PresetData mRecord;
        unsigned mSlot;
    };
    PresetData notHost = Single("Plain");
    PresetData tooFew = host;
    tooFew.id.mode = 1;
    tooFew.children.resize(1);
    for (Refusal r : { Refusal { host, 0 }, Refusal { host, 2 }, Refusal { notHost, 1 }, Refusal { tooFew, 2 } })
    {
        const PresetData copy = r.mRecord;
        EXPECT_FALSE(ConvertCorribSlotToPluginSingle(r.mRecord, r.mSlot, true)) << r.mSlot;
        EXPECT_EQ(r.mRecord, copy);
    }

    PresetData partial = before;
    partial.children[0].name = "Part name";
    ASSERT_TRUE(ConvertCorribSlotToPluginSingle(partial, 1, true));
    EXPECT_EQ(partial.id.name, "Parent");

    PresetData full = before;
    full.id.mode = 1;
    full.id.instrumentPart2 = 25;
    full.children[0].name = "Part name";
    ASSERT_TRUE(ConvertCorribSlotToPluginSingle(full, 1, true));
    EXPECT_EQ(full.id.name, "Part name");
}

TEST_F(MultiPartPresetTest, ReplacingAPartKeepsTheOtherAndRemovingOneKeepsTheRest)
{
    PresetData multi = Single("First");
    ConvertPresetToCorribSlot(multi, 1, 1);
    PresetData second = Single("Second", 25);
    second.parameters = { { "Res", 0.1f } };
    second.dataParameters = { { "__HW_Mapped__Knob", Mapping(5) } };

    ASSERT_TRUE(ReplaceCorribSlotWithPluginSingle(multi, second, 2));
    EXPECT_EQ(multi.children[1].name, "Second");
    EXPECT_EQ(multi.id.instrumentPart2, 25);
    EXPECT_EQ(multi.parameters.at("_Slot2_Res"), 0.1f);
    EXPECT_EQ(multi.parameters.at("_Slot1_Cut"), 0.5f);
    EXPECT_EQ(multi.dataParameters.at("_Slot2___HW_Mapped__Knob"), Mapping(5)) << "no mapping adjustment";

    PresetData single = multi;
    single.id.mode = 0;
    PresetData other = Single("Other", 13);
    for (auto [target, source, slot] : { std::tuple { single, second, 1u }, std::tuple { multi, multi, 1u },
                                         std::tuple { multi, second, 3u }, std::tuple { other, second, 1u } })
    {
        const PresetData copy = target;
        EXPECT_FALSE(ReplaceCorribSlotWithPluginSingle(target, source, slot));
        EXPECT_EQ(target, copy);
    }

    multi.parameters["Global"] = 1.0f;
    ASSERT_TRUE(RemoveSlot(multi, 2));
    EXPECT_EQ(multi.parameters, (std::map<std::string, float> { { "Global", 1.0f }, { "_Slot1_Cut", 0.5f } }));
}

TEST_F(MultiPartPresetTest, ChildRenamingKeepsOneSingleUnderTheOthersKeys)
{
    PresetData preset = Single("Multi", 13);
    preset.parameters = { { "Voice1_Cut", 0.1f }, { "Voice2_Cut", 0.2f }, { "Global", 0.3f } };
    preset.dataParameters.clear();
    PresetData same = preset;
    ConvertPresetChildXToChildY(same, 1, 1);
    EXPECT_EQ(same, preset);
    PresetData host = preset;
    host.id.instrumentId = 60;
    ConvertPresetChildXToChildY(host, 0, 1);
    EXPECT_EQ(host.parameters, preset.parameters) << "host records have no singles";

    ConvertPresetChildXToChildY(preset, 0, 2);
    EXPECT_EQ(preset.parameters, (std::map<std::string, float> { { "Voice3_Cut", 0.1f } }));
}

/** A preset manager with an undo history; snapshots and their recording are noted as one undo step. */
class UndoPresetManager : public JuceHalvornLib::IPresetManager
{
public:
    UndoPresetManager() : IPresetManager(std::make_unique<NullLoader>()), mUndo(mAsync, mClock.AsFunction()) {}
    IUndoSystem* GetUndoSystem() override { return &mUndo; }
    void SnapshotPartPreset(int) override { mSnapshot = GetCurrentPreset(); }
    void RecordPresetLoadUndo() override
    {
        PresetData before = mSnapshot;
        PresetData after = GetCurrentPreset();
        mUndo.AddLambdaChange([this, after] { GetCurrentPreset() = after; return true; },
                              [this, before] { GetCurrentPreset() = before; return true; }, "preset");
    }
    void SetPresetLoading(bool loading, int) override { mLoadingCalls += loading ? 1 : 0; }

    struct NullLoader : JuceHalvornLib::PresetLoader
    {
        void Load(const PresetToLoadInfo&) override {}
    };
    Testing::QueuedAsyncCaller mAsync;
    Testing::ManualClock mClock;
    UndoSystem mUndo;
    PresetData mSnapshot;
    int mLoadingCalls = 0;
};

class MultiPartManagerTest : public MultiPartPresetTest
{
protected:
    void SetUp() override
    {
        MultiPartPresetTest::SetUp();
        // Instrument 13 keeps two singles' worth of parameters, told apart by their single id.
        for (int single = 0; single < 12; ++single)
            mHost.Add(13, FloatParam("Voice" + std::to_string(single + 1) + "_Cut", 0x3, 0.5f, single), false);
        mHost.mInstruments = { 13, 0, 0 };
        auto wrapper = std::make_unique<PresetParamWrapper>(mHost, "1.0.0.0");
        mManager.SetPresetParamWrapper(std::move(wrapper));
        mManager.GetCurrentPreset() = Single("Strings", 13);
    }

    FakeParamHost mHost;
    UndoPresetManager mManager;
};

TEST_F(MultiPartManagerTest, SingleToMultiCopiesTheFirstSingleAsOneUndoStepAndBack)
{
    mHost.mValues[0] = ParamValue(0.9f);
    ConvertCurrentEditedPresetFromSingleToMulti(mManager, true);

    const PresetData& current = mManager.GetCurrentPreset();
    EXPECT_EQ(current.id.mode, 1);
    ASSERT_EQ(current.children.size(), 12u);
    EXPECT_EQ(current.children[11].name, "Strings");
    EXPECT_EQ(current.grandChildren.size(), 12u);
    for (uint32_t id = 1; id < 12; ++id)
        EXPECT_EQ(mHost.mValues.at(id), ParamValue(0.9f)) << "single " << id;
    EXPECT_EQ(mManager.mLoadingCalls, 11);
    EXPECT_FALSE(mManager.mUndo.IsTransactionOpen());
    ASSERT_EQ(mManager.mUndo.GetNbTransactions(), 1);
    EXPECT_EQ(mManager.mUndo.GetTransactionName(1), "Convert to Multi");

    mManager.mUndo.Undo();
    EXPECT_EQ(mManager.GetCurrentPreset().id.mode, 0);
    EXPECT_TRUE(mManager.GetCurrentPreset().children.empty());

    mManager.mUndo.Redo();
    ConvertCurrentEditedPresetFromMultiToSingle(mManager);
    EXPECT_EQ(mManager.GetCurrentPreset().id.mode, 0);
    EXPECT_EQ(mManager.GetCurrentPreset().children.size(), 12u) << "the singles stay";
}

TEST_F(MultiPartManagerTest, AnInstrumentWithoutSinglesIsStillMarkedMultiAndAMissingWrapperThrows)
{
    mManager.GetCurrentPreset() = Single("Plain", 25);
    ConvertCurrentEditedPresetFromSingleToMulti(mManager, false);
    EXPECT_EQ(mManager.GetCurrentPreset().id.mode, 1);
    EXPECT_TRUE(mManager.GetCurrentPreset().children.empty());

    mManager.GetCurrentPreset() = Single("Strings", 13);
    mManager.SetPresetParamWrapper(nullptr);
    EXPECT_THROW(ConvertCurrentEditedPresetFromSingleToMulti(mManager, true), CException);
    EXPECT_FALSE(mManager.mUndo.IsTransactionOpen()) << "a failure does not leave the transaction open";
}

TEST_F(MultiPartManagerTest, LoadingAStoredPresetIntoOneSingleIsOneNamedUndoStep)
{
    ConvertCurrentEditedPresetFromSingleToMulti(mManager, false);
    mManager.mUndo.Clear();
    PresetDataId stored;
    stored.name = "Brass";
    stored.instrumentId = 13;
    PresetData storedPreset;
    storedPreset.id = stored;
    storedPreset.parameters = { { "Voice1_Cut", 0.2f }, { "Voice2_Cut", 0.7f } };
    mManager.mUndo.SetEnabled(true);
    mManager.mClock.AdvanceMs(5000);

    LoadPresetIntoVoice(mManager, stored, 1, 3,
                        [&](const PresetDataId& id) -> std::optional<PresetData>
                        {
                            EXPECT_EQ(id.name, "Brass");
                            return storedPreset;
                        });
    EXPECT_EQ(mHost.mValues.at(3), ParamValue(0.7f)) << "single 1 of the stored preset lands in single 3";
    EXPECT_EQ(mManager.GetCurrentPreset().children[3].name, "Brass");
    EXPECT_FALSE(mManager.mUndo.IsTransactionOpen());
}

TEST_F(MultiPartManagerTest, ModeSwitchesOfTheWholePresetAndPartNotices)
{
    PresetData& current = mManager.GetCurrentPreset();
    current = Single("Host", 60);
    current.children.resize(2);
    current.children[0].name = "Left";
    current.children[1].name = "Right";
    current.id.instrumentPart1 = 25;
    current.id.instrumentPart2 = 25;

    EXPECT_TRUE(ConvertSingleToMulti(mManager));
    EXPECT_EQ(current.id.mode, 1);
    EXPECT_EQ(current.id.workingState, (std::array<uint8_t, 2> { 1, 1 }));
    EXPECT_TRUE(mManager.IsCurrentPresetModified());

    EXPECT_TRUE(ConvertMultiToSingle(mManager, 2));
    EXPECT_EQ(current.id.name, "Left");
    ConvertMultiToSingle(mManager, 1);
    EXPECT_EQ(current.id.name, "Right");

    mManager.SetCurrentPresetModified(false);
    NotifyPartPresetChanged(mManager, 2, 0);
    EXPECT_TRUE(mManager.IsCurrentPresetModified());
    EXPECT_EQ(mManager.GetNotifiedPresetInfo().mPresetId.name, "Right");
    EXPECT_EQ(mManager.GetNotifiedPresetInfo().mChild, -1);
    NotifyPartPresetChanged(mManager, 3, 0);
    EXPECT_EQ(mManager.GetNotifiedPresetInfo().mPart, 2) << "no part 3: nothing told";
}

} // namespace
} // namespace Halvorn::WrapperLib
