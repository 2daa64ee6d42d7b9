#include "Preset/PresetVariationChecks.h"

// The fakes header leans on <functional> being included before it.
#include <functional>

#include "PresetManagerFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Halvorn::Testing
{
namespace
{

using JuceHalvornLib::InstrumentVariationRow;
using JuceHalvornLib::InstrumentVariationTable;

const InstrumentVariationTable& TestTable()
{
    static const InstrumentVariationTable table({
        { 12, "Model", { "A", "B", "C", "D" } },
        { 7, "Layer Mode", { "Single", "Split", "Dual" } },
        { 26, "Kit", { "One", "Two" } },
        { 30, "Engine", {} },
    });
    return table;
}

PresetData MakePreset(int32_t instrument, std::map<std::string, float> parameters)
{
    PresetData preset;
    preset.id.instrumentId = instrument;
    preset.parameters = std::move(parameters);
    return preset;
}

/** A multi-part host preset in multi mode holding instrument 12 in both parts. */
PresetData MakeHostMulti(float part1Value, float part2Value)
{
    PresetData preset = MakePreset(60, { { "_Slot1_Model", part1Value }, { "_Slot2_Model", part2Value } });
    preset.id.mode = 1;
    preset.id.instrumentPart1 = 12;
    preset.id.instrumentPart2 = 12;
    preset.children.resize(2);
    return preset;
}

TEST(PresetVariationChecks, IndexFromValueTruncatesAndStaysInRange)
{
    const InstrumentVariationRow four { 12, "Model", { "A", "B", "C", "D" } };
    const struct
    {
        float value;
        int32_t expected;
    } cases[] = {
        { 0.0f, 0 },
        { 0.2499f, 0 },
        { 0.25f, 1 },
        { 0.6f, 2 },
        { 0.99f, 3 },
        { 1.0f, 3 },
        { -0.1f, 0 },
        { 7.0f, 3 },
        { -1e30f, 0 },
        { 1e30f, 3 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstrumentVariationTable::IndexFromValue(four, c.value), c.expected) << c.value;

    const InstrumentVariationRow none { 30, "Engine", {} };
    EXPECT_EQ(InstrumentVariationTable::IndexFromValue(none, 0.9f), 0);
}

TEST(PresetVariationChecks, TableIsOrderedAndTheDefaultComesFromTheCatalogue)
{
    EXPECT_EQ(TestTable().Find(7)->mParameterName, "Layer Mode");
    EXPECT_EQ(TestTable().Find(26)->mVariationNames.size(), 2u);
    EXPECT_EQ(TestTable().Find(25), nullptr);
    const InstrumentVariationTable duplicated({ { 9, "Second", {} }, { 3, "First", {} }, { 9, "Ignored", {} } });
    EXPECT_EQ(duplicated.Find(3)->mParameterName, "First");
    EXPECT_EQ(duplicated.Find(9)->mParameterName, "Second");

    const InstrumentVariationRow* row = InstrumentVariationTable::GetDefault().Find(4);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->mParameterName, "Engine");
    EXPECT_EQ(row->mVariationNames.size(), 3u);
}

TEST(PresetVariationChecks, RuleSetsVariationAndModeOfInstrumentSeven)
{
    // Instrument 7: a nonzero variation marks a multi-mode preset.
    PresetData single = MakePreset(7, { { "Layer Mode", 0.1f } });
    single.id.mode = 1;
    single.id.instrumentVariation = -1;
    JuceHalvornLib::ApplyInstrumentVariationRule(single, TestTable());
    EXPECT_EQ(single.id.instrumentVariation, 0);
    EXPECT_EQ(single.id.mode, 0);

    PresetData multi = MakePreset(7, { { "Layer Mode", 0.5f } });
    JuceHalvornLib::ApplyInstrumentVariationRule(multi, TestTable());
    EXPECT_EQ(multi.id.instrumentVariation, 1);
    EXPECT_EQ(multi.id.mode, 1);

    // A row without the parameter in the preset: index 0, mode untouched.
    PresetData missing = MakePreset(7, {});
    missing.id.mode = 1;
    missing.id.instrumentVariation = 2;
    JuceHalvornLib::ApplyInstrumentVariationRule(missing, TestTable());
    EXPECT_EQ(missing.id.instrumentVariation, 0);
    EXPECT_EQ(missing.id.mode, 1);

    // No row for instrument 7 at all: single mode.
    const InstrumentVariationTable empty({});
    PresetData noRow = MakePreset(7, { { "Layer Mode", 0.9f } });
    noRow.id.mode = 1;
    JuceHalvornLib::ApplyInstrumentVariationRule(noRow, empty);
    EXPECT_EQ(noRow.id.instrumentVariation, 0);
    EXPECT_EQ(noRow.id.mode, 0);

    // Other instruments never have their mode changed.
    PresetData other = MakePreset(12, { { "Model", 0.6f }, { "_Slot1_Model", 0.9f } });
    other.id.mode = 1;
    JuceHalvornLib::ApplyInstrumentVariationRule(other, TestTable());
    EXPECT_EQ(other.id.instrumentVariation, 2);
    EXPECT_EQ(other.id.mode, 1);
}

TEST(PresetVariationChecks, UpdateStoresThePartIndexInHeaderAndChild)
{
    PresetData preset = MakeHostMulti(0.3f, 0.8f);
    preset.parameters["Model"] = 0.9f;
    preset.id.instrumentId = 12; // part 0 looks at the preset's own instrument, unprefixed

    EXPECT_TRUE(JuceHalvornLib::UpdateInstrumentVariation(preset, 0, TestTable()));
    EXPECT_EQ(preset.id.instrumentVariation, 3);
    EXPECT_TRUE(JuceHalvornLib::UpdateInstrumentVariation(preset, 1, TestTable()));
    EXPECT_EQ(preset.id.instrumentPart1VariationIdx, 1);
    EXPECT_EQ(preset.children[0].instrumentVariation, 1);
    EXPECT_TRUE(JuceHalvornLib::UpdateInstrumentVariation(preset, 2, TestTable()));
    EXPECT_EQ(preset.id.instrumentPart2VariationIdx, 3);
    EXPECT_EQ(preset.children[1].instrumentVariation, 3);

    // A missing child is left alone; the header still gets the index.
    preset.children.resize(1);
    preset.parameters["_Slot2_Model"] = 0.0f;
    EXPECT_TRUE(JuceHalvornLib::UpdateInstrumentVariation(preset, 2, TestTable()));
    EXPECT_EQ(preset.id.instrumentPart2VariationIdx, 0);

    // Missing parameter: false, nothing changed.
    preset.parameters.erase("_Slot1_Model");
    EXPECT_FALSE(JuceHalvornLib::UpdateInstrumentVariation(preset, 1, TestTable()));
    EXPECT_EQ(preset.id.instrumentPart1VariationIdx, 1);

    // Empty table or an instrument without a row: true and nothing changes.
    PresetData before = preset;
    EXPECT_TRUE(JuceHalvornLib::UpdateInstrumentVariation(preset, 1, InstrumentVariationTable({})));
    preset.id.instrumentPart1 = 25;
    before.id.instrumentPart1 = 25;
    EXPECT_TRUE(JuceHalvornLib::UpdateInstrumentVariation(preset, 1, TestTable()));
    EXPECT_EQ(preset, before);
}

TEST(PresetVariationChecks, CheckAgreesOnlyWithTheStoredIndex)
{
    // Part 0.
    PresetData preset = MakePreset(12, { { "Model", 0.6f } });
    preset.id.instrumentVariation = 2;
    EXPECT_TRUE(JuceHalvornLib::CheckInstrumentVariation(preset, 0, TestTable()));
    preset.id.instrumentVariation = 1;
    EXPECT_FALSE(JuceHalvornLib::CheckInstrumentVariation(preset, 0, TestTable()));

    // No row, instrument 0, or an empty table: always consistent.
    EXPECT_TRUE(JuceHalvornLib::CheckInstrumentVariation(preset, 0, InstrumentVariationTable({})));
    preset.id.instrumentId = 25;
    EXPECT_TRUE(JuceHalvornLib::CheckInstrumentVariation(preset, 0, TestTable()));
    preset.id.instrumentId = 0;
    EXPECT_TRUE(JuceHalvornLib::CheckInstrumentVariation(preset, 0, TestTable()));

    // Missing parameter: false, except for instrument 26.
    EXPECT_FALSE(JuceHalvornLib::CheckInstrumentVariation(MakePreset(12, {}), 0, TestTable()));
    EXPECT_TRUE(JuceHalvornLib::CheckInstrumentVariation(MakePreset(26, {}), 0, TestTable()));
}

TEST(PresetVariationChecks, CheckOfHostMultiPartsLooksAtHeaderAndChild)
{
    PresetData preset = MakeHostMulti(0.3f, 0.8f);
    preset.id.instrumentPart1VariationIdx = 1;
    preset.id.instrumentPart2VariationIdx = 3;
    preset.children[0].instrumentVariation = 1;
    preset.children[1].instrumentVariation = 3;
    EXPECT_TRUE(JuceHalvornLib::CheckInstrumentVariation(preset, 1, TestTable()));
    EXPECT_TRUE(JuceHalvornLib::CheckInstrumentVariation(preset, 2, TestTable()));

    // Both parts filled in multi mode: the child must agree too.
    preset.children[1].instrumentVariation = 2;
    EXPECT_FALSE(JuceHalvornLib::CheckInstrumentVariation(preset, 2, TestTable()));
    // ... not outside multi mode.
    preset.id.mode = 0;
    EXPECT_TRUE(JuceHalvornLib::CheckInstrumentVariation(preset, 2, TestTable()));
    preset.id.mode = 1;

    // The header index must agree in any case.
    preset.id.instrumentPart1VariationIdx = 0;
    EXPECT_FALSE(JuceHalvornLib::CheckInstrumentVariation(preset, 1, TestTable()));

    // A missing part parameter in multi mode passes only when a part is empty.
    preset.parameters.erase("_Slot1_Model");
    EXPECT_FALSE(JuceHalvornLib::CheckInstrumentVariation(preset, 1, TestTable()));
    preset.id.instrumentPart2 = 0;
    EXPECT_TRUE(JuceHalvornLib::CheckInstrumentVariation(preset, 1, TestTable()));
    preset.id.instrumentId = 50; // not a multi-mode host row for this rule
    EXPECT_FALSE(JuceHalvornLib::CheckInstrumentVariation(preset, 1, TestTable()));
}

TEST(PresetVariationChecks, VariationIndexValidity)
{
    const struct
    {
        int32_t instrument;
        int32_t index;
        bool valid;
        int32_t count;
    } cases[] = {
        { 25, -1, true, 0 }, { 25, 1000, true, 0 }, { 12, -1, false, 4 }, { 12, 0, true, 4 },
        { 12, 3, true, 4 },  { 12, 4, false, 4 },   { 12, -2, false, 4 }, { 30, 0, false, 0 },
    };
    for (const auto& c : cases)
    {
        const auto [valid, count] = JuceHalvornLib::IsVariationIndexValid(c.instrument, c.index, TestTable());
        EXPECT_EQ(valid, c.valid) << c.instrument << "/" << c.index;
        EXPECT_EQ(count, c.count) << c.instrument << "/" << c.index;
    }
}

TEST(PresetVariationChecks, VersionCheckRefusesPresetsOfNewerInstruments)
{
    FakeWrapper wrapper;
    const struct
    {
        const char* running;
        const char* saved;
        bool supported;
    } cases[] = {
        { "2.4", "2.5", false },     { "2.5", "2.5", true }, { "3.0", "2.5", true },  { "2.5.0", "2.5.9.B", true },
        { "1.9.9", "2.0.0", false }, { "", "9.9", true },    { "2.10", "2.9", true },
    };
    for (const auto& c : cases)
    {
        wrapper.mVersions = { { 25, c.running } };
        PresetData preset = MakePreset(25, {});
        preset.id.instrumentVersion = c.saved;
        EXPECT_EQ(JuceHalvornLib::IsPresetVersionSupported(preset, 25, wrapper), c.supported)
            << c.running << " vs " << c.saved;
    }
    EXPECT_FALSE(JuceHalvornLib::IsPresetVersionSupported(MakePreset(25, {}), 0, wrapper));
}

TEST(PresetVariationChecks, VersionCheckOfHostPresetVisitsPartsInOrder)
{
    FakeWrapper wrapper;
    wrapper.mVersions = { { 25, "2.4" }, { 12, "1.0" } };
    PresetData preset = MakePreset(60, {});
    preset.children.resize(2);
    preset.children[0].instrumentId = 25;
    preset.children[0].instrumentVersion = "2.4.1";
    preset.children[1].instrumentId = 12;
    preset.children[1].instrumentVersion = "1.1";
    EXPECT_FALSE(JuceHalvornLib::IsPresetVersionSupported(preset, 60, wrapper));

    preset.children[1].instrumentVersion = "1.0";
    EXPECT_TRUE(JuceHalvornLib::IsPresetVersionSupported(preset, 60, wrapper));

    // A part whose instrument has no running version passes the whole preset at once...
    preset.children[0].instrumentId = 99;
    preset.children[1].instrumentVersion = "5.0";
    EXPECT_TRUE(JuceHalvornLib::IsPresetVersionSupported(preset, 60, wrapper));
    // ... but only when it comes first; empty parts are skipped.
    preset.children[0].instrumentId = 0;
    EXPECT_FALSE(JuceHalvornLib::IsPresetVersionSupported(preset, 60, wrapper));
}

} // namespace
} // namespace Halvorn::Testing
