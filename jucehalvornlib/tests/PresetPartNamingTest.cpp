// Part naming, default effect selectors, the slot conversions of host presets and the save-as helper.
#include "Preset/PresetPartNaming.h"
#include "InstrumentCatalogue.h"
#include "JuceMessageThread.h"
#include "LogRecorder.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetData.h"
#include "Preset/PresetSaveAsHelper.h"
#include "PresetManagerFakes.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib;
using namespace Halvorn::Testing;

namespace
{
using Names = std::pair<std::string, std::string>;

std::string Mapping(int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    return { static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
             static_cast<char>((bits >> 16) & 0xFF), static_cast<char>(bits >> 24) };
}
} // namespace

TEST(PresetPartNaming, SlotNamesByInstrument)
{
    const struct
    {
        unsigned slot;
        unsigned instrument;
        Names names;
    } cases[] = {
        { 2, 60, { "_Slot2_", "Part 2" } },
        { 1, 1, { "_Slot1_", "Part 1" } },
        { 1, 50, { "_Slot1_", "Part 1" } },
        { 0, 60, { "", "" } },
        { 0, 4, { "Patch0_", "Patch 1" } },
        { 1, 7, { "PROG1_", "Lower" } },
        { 0, 7, { "PROG0_", "Upper" } },
        { 11, 13, { "Voice11_", "Voice 12" } },
        { 9, 26, { "Voice9_", "Voice 10" } },
        { 1, 25, { "", "" } },
        { 3, 0, { "", "" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetSlotName(c.slot, c.instrument), c.names) << c.slot << " of " << c.instrument;
}

TEST(PresetPartNaming, DefaultEffectSelectorsByFirstPart)
{
    const struct
    {
        int instrument;
        std::pair<int, int> fx;
    } cases[] = { { 0, { 0, 0 } },  { 25, { 5, 7 } },  { 9, { 6, 4 } },  { 88, { 6, 4 } },
                  { 11, { 4, 7 } }, { 103, { 4, 7 } }, { 13, { 5, 4 } }, { 36, { 5, 4 } },
                  { 17, { 5, 6 } }, { 59, { 5, 6 } },  { -1, { 5, 7 } }, { 104, { 5, 7 } } };
    for (const auto& c : cases)
        EXPECT_EQ(GetDefaultFxSelectors(c.instrument), c.fx) << c.instrument;
}

TEST(PresetSlotConversion, ASingleBecomesAPartOfAHostPresetAndIsRemovedAgain)
{
    PresetData preset;
    preset.id.name = "Lead";
    preset.id.instrumentId = 25;
    preset.id.instrumentVariation = 1;
    preset.id.instrumentVersion = "1.10.0";
    preset.children = { PresetDataId() };
    preset.parameters = { { "Gain", 0.5f } };
    preset.dataParameters = { { "__HW_Mapped__A", Mapping(5) },
                              { "__HW_Mapped__B", "abc" },
                              { "__HW_Mapped__C", Mapping(-1) + "tail" },
                              { "Name", "x" } };
    PresetData inSlot1 = preset;
    ASSERT_TRUE(ConvertPresetToCorribSlot(inSlot1, 1, 1));
    EXPECT_EQ(inSlot1.dataParameters.at("_Slot1___HW_Mapped__A"), Mapping(5));

    ASSERT_TRUE(ConvertPresetToCorribSlot(preset, 2, 1));
    EXPECT_EQ(preset.id.instrumentId, 60);
    // The host's edition number, as the instrument catalogue has it.
    EXPECT_EQ(preset.id.instrumentVersion, std::to_string(InstrumentCatalogue::GetRow(60)->mEdition));
    EXPECT_EQ(preset.id.mode, 1);
    EXPECT_EQ(preset.id.instrumentPart2, 25);
    EXPECT_EQ(preset.id.instrumentPart2VariationIdx, 1);
    EXPECT_EQ(preset.id.instVersionPart2, "1.10.0");
    ASSERT_EQ(preset.children.size(), 2u);
    EXPECT_EQ(preset.children[1].name, "Lead");
    EXPECT_EQ(preset.grandChildren[1].size(), 1u);
    EXPECT_EQ(preset.parameters, (std::map<std::string, float> { { "_Slot2_Gain", 0.5f } }));
    EXPECT_EQ(preset.dataParameters, (std::map<std::string, std::string> { { "_Slot2___HW_Mapped__A", Mapping(25) },
                                                                           { "_Slot2___HW_Mapped__C", Mapping(19) },
                                                                           { "_Slot2_Name", "x" } }));

    preset.parameters["_Slot1_Other"] = 0.1f;
    preset.parameters["Plain"] = 0.2f;
    ASSERT_TRUE(RemoveSlot(preset, 2));
    EXPECT_EQ(preset.parameters, (std::map<std::string, float> { { "Plain", 0.2f }, { "_Slot1_Other", 0.1f } }));
    EXPECT_TRUE(preset.dataParameters.empty());
    EXPECT_EQ(preset.children[1], PresetDataId());
    EXPECT_TRUE(preset.grandChildren[1].empty());
    EXPECT_EQ(preset.id.instrumentPart2, 0);
    EXPECT_EQ(preset.id.instrumentPart2VariationIdx, -1);
}

TEST(PresetSlotConversion, RefusalsAreLogged)
{
    FreshLogger fresh;
    LogRecorder log("preset");
    PresetData single;
    single.id.instrumentId = 25;
    EXPECT_FALSE(ConvertPresetToCorribSlot(single, 0, 1));
    EXPECT_FALSE(ConvertPresetToCorribSlot(single, 3, 1));
    EXPECT_FALSE(RemoveSlot(single, 0));
    EXPECT_FALSE(RemoveSlot(single, 1));
    single.id.instrumentId = 60;
    EXPECT_FALSE(RemoveSlot(single, 1));
    EXPECT_EQ(log.At("info").size(), 1u);
    const auto errors = log.At("error");
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_NE(errors[0].find("[ConvertPresetToCorribSlot] Cannot convert on slot bigger than 2"), std::string::npos);
    EXPECT_NE(errors[1].find("This preset is a Single - cannot remove slot - "), std::string::npos);
    EXPECT_NE(errors[2].find("Can remove slot ONLY on Corrib - "), std::string::npos);
    EXPECT_NE(errors[3].find("Trying to remove slot 1 when preset only has 0 children - "), std::string::npos);
}

namespace
{
class TestPresetManager : public IPresetManager
{
public:
    TestPresetManager() : IPresetManager(std::make_unique<FakeLoader>()) {}
    bool IsSoundDesignMode() override { return mSoundDesign; }
    bool mSoundDesign = false;
};

/** The four checks answer from a table and note that they were asked. */
class TestSaveAsHelper : public PresetSaveAsHelper
{
public:
    bool CheckPresetRules(const PresetDataId& id) override { return Ask("rules", id); }
    bool CheckCaseConflict(const PresetDataId& id) override { return Ask("case", id); }
    bool ConfirmFactoryOverwrite(const PresetDataId& id) override { return Ask("factory", id); }
    bool ConfirmOverwrite(const PresetDataId& id) override { return Ask("overwrite", id); }

    std::string mStopAt;
    std::vector<std::string> mAsked;

private:
    bool Ask(const std::string& check, const PresetDataId& id)
    {
        mAsked.push_back(check + ":" + id.name);
        return check == mStopAt;
    }
};

class PresetSaveAsHelperTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mHelper.SetPresetManager(&mManager);
        PresetDataId source;
        source.name = "Bells";
        source.packName = "Keys";
        source.isFactory = true;
        mHelper.SetSourcePresetId(source);
    }

    static uint64_t Now()
    {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    }

    FreshLogger mFreshLogger;
    JuceMessageThread mMessages;
    TestPresetManager mManager;
    TestSaveAsHelper mHelper;
};
} // namespace

TEST_F(PresetSaveAsHelperTest, AFactoryPresetSavedByAUserRemembersItsOrigin)
{
    const uint64_t before = Now();
    const PresetDataId id = mHelper.MakePresetDataId();
    EXPECT_FALSE(id.isFactory);
    EXPECT_TRUE(id.originalFactory);
    EXPECT_EQ(id.originalPackName, "Keys");
    EXPECT_EQ(id.originalPresetName, "Bells");
    EXPECT_GE(id.timeLastSave, before);
    EXPECT_LE(id.timeLastSave, Now());
}

TEST_F(PresetSaveAsHelperTest, InSoundDesignModeTheHeaderStaysAFactoryHeader)
{
    LogRecorder log("preset");
    mManager.mSoundDesign = true;
    PresetDataId source = mHelper.GetSourcePresetId();
    source.originalPackName = "Earlier";
    mHelper.SetSourcePresetId(source);
    const PresetDataId id = mHelper.MakePresetDataId();
    EXPECT_TRUE(id.isFactory);
    EXPECT_FALSE(id.originalFactory);
    EXPECT_EQ(id.originalPackName, "Earlier");
    EXPECT_EQ(id.originalPresetName, "");
    const auto notices = log.At("notice");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("] Sound Design Mode : save into Factory"), std::string::npos);
}

TEST_F(PresetSaveAsHelperTest, AUserPresetKeepsItsOriginFields)
{
    PresetDataId source = mHelper.GetSourcePresetId();
    source.isFactory = false;
    source.originalPackName = "Old pack";
    source.originalPresetName = "Old name";
    mHelper.SetSourcePresetId(source);
    const PresetDataId id = mHelper.MakePresetDataId();
    EXPECT_FALSE(id.isFactory);
    EXPECT_FALSE(id.originalFactory);
    EXPECT_EQ(id.originalPackName, "Old pack");
    EXPECT_EQ(id.originalPresetName, "Old name");
}

TEST_F(PresetSaveAsHelperTest, ChecksRunInOrderAndTheFirstRefusalEndsTheSave)
{
    const struct
    {
        std::string stopAt;
        std::vector<std::string> asked;
        bool saved;
    } cases[] = {
        { "", { "rules:Bells", "case:Bells", "factory:Bells", "overwrite:Bells" }, true },
        { "rules", { "rules:Bells" }, false },
        { "case", { "rules:Bells", "case:Bells" }, false },
        { "overwrite", { "rules:Bells", "case:Bells", "factory:Bells", "overwrite:Bells" }, false },
    };
    for (const auto& c : cases)
    {
        mHelper.mStopAt = c.stopAt;
        mHelper.mAsked.clear();
        const std::optional<PresetDataId> id = mHelper.GetPresetDataIdToSave();
        EXPECT_EQ(mHelper.mAsked, c.asked) << c.stopAt;
        EXPECT_EQ(id.has_value(), c.saved) << c.stopAt;
        if (id)
        {
            EXPECT_TRUE(id->originalFactory);
        }
    }
}
