// The record built around a header: a new preset of an instrument, or one part of a host multi preset.
#include "Preset/PresetData.h"
#include "Preset/PresetHeaderSlotRecord.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Halvorn::JuceHalvornLib;

namespace
{
PresetDataId MakeHeader(const std::string& name, int instrument)
{
    PresetDataId id;
    id.name = name;
    id.packName = "Pack";
    id.instrumentId = instrument;
    id.instrumentVersion = "1.4.0";
    id.crVersionLast = "5.2.1";
    id.workingState = { 7, 9 };
    return id;
}

/** A record with values, a header of its own and `childCount` part headers of instrument 3. */
PresetData MakeSource(int mode, size_t childCount)
{
    PresetData source;
    source.id = MakeHeader("Source", 60);
    source.id.mode = mode;
    source.parameters["Op1 Level"] = 0.5f;
    source.dataParameters["__Macro1_Name"] = "Cutoff";
    for (size_t i = 0; i < childCount; ++i)
    {
        PresetDataId child = MakeHeader("Child " + std::to_string(i), 3);
        child.mode = 1;
        source.children.push_back(child);
        source.grandChildren.push_back({ child });
    }
    return source;
}
} // namespace

TEST(PresetHeaderSlotRecord, ANewPresetGetsThePartsOfItsInstrumentsMultiPartForm)
{
    struct Case
    {
        int instrument;
        int idMode;
        size_t sourceChildren;
        int expectedMode;
        size_t expectedChildren;
        int expectedChildInstrument; ///< of every part
        int expectedChildMode;
    };
    const Case cases[] = {
        { 26, 0, 2, 1, 10, 26, 0 }, // always multi-part
        { 60, 1, 5, 1, 2, 3, 1 },   // host parts keep their own instrument and mode
        { 13, 1, 0, 1, 12, 13, 0 }, // new parts are made
        { 7, 0, 3, 0, 3, 7, 0 },    // single: part list kept, but the parts take the instrument
        { 25, 1, 3, 1, 3, 3, 1 },   // no multi-part form: only the header
        { 104, 1, 1, 1, 1, 3, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.instrument);
        PresetDataId id = MakeHeader("New", 99);
        id.mode = c.idMode;
        const PresetData source = MakeSource(0, c.sourceChildren);
        const PresetData record(id, source, 0, c.instrument);

        EXPECT_EQ(record.id.name, "New");
        EXPECT_EQ(record.id.instrumentId, c.instrument);
        EXPECT_EQ(record.id.mode, c.expectedMode);
        ASSERT_EQ(record.children.size(), c.expectedChildren);
        for (const PresetDataId& child : record.children)
        {
            EXPECT_EQ(child.instrumentId, c.expectedChildInstrument);
            EXPECT_EQ(child.mode, c.expectedChildMode);
        }
        EXPECT_EQ(record.grandChildren, source.grandChildren);
        EXPECT_TRUE(record.parameters.empty() && record.dataParameters.empty());
        EXPECT_EQ(record.id.workingState, (std::array<uint8_t, 2> { 0, 0 }));
    }
}

TEST(PresetHeaderSlotRecord, APartOfASinglePresetMakesAHostHeader)
{
    const PresetDataId part = MakeHeader("Part", 25);
    const PresetData source = MakeSource(0, 2);
    const PresetData record(part, source, 2, 25);

    EXPECT_EQ(record.id.name, "Part");
    EXPECT_EQ(record.id.instrumentId, 60);
    EXPECT_EQ(record.id.instrumentPart1, 25);
    EXPECT_EQ(record.id.instVersionPart1, "1.4.0");
    EXPECT_EQ(record.id.instrumentVersion, "5.2.1");
    EXPECT_EQ(record.id.mode, 0);
    EXPECT_EQ(record.id.workingState, (std::array<uint8_t, 2> { 0, 0 }));
    ASSERT_EQ(record.children.size(), 2u);
    EXPECT_EQ(record.children[0], source.children[0]);
    EXPECT_EQ(record.children[1], part) << "the part header is placed as given";
    EXPECT_TRUE(record.parameters.empty() && record.dataParameters.empty());
}

TEST(PresetHeaderSlotRecord, APartOfAMultiPresetKeepsTheMultiHeader)
{
    const PresetDataId part = MakeHeader("Part", 25);
    PresetData source = MakeSource(1, 2);
    source.id.workingState = { 1, 1 };
    const PresetData record(part, source, 1, 25);

    PresetDataId expectedHeader = source.id;
    expectedHeader.workingState = {};
    EXPECT_EQ(record.id, expectedHeader);
    EXPECT_EQ(record.children[0], part);
    EXPECT_EQ(record.children[1], source.children[1]);
}

TEST(PresetHeaderSlotRecord, APartBeyondTheSourcesPartsThrows)
{
    const PresetData source = MakeSource(0, 2);
    EXPECT_THROW(PresetData(MakeHeader("Part", 25), source, 3, 25), std::out_of_range);
    EXPECT_THROW(PresetData(MakeHeader("Part", 25), PresetData(), 1, 25), std::out_of_range);
}

TEST(PresetHeaderSlotRecord, SlotCountsOfTheMultiPartForms)
{
    for (const auto& [instrument, count] : std::vector<std::pair<int, unsigned>> { { 1, 2 },
                                                                                   { 7, 2 },
                                                                                   { 50, 2 },
                                                                                   { 60, 2 },
                                                                                   { 13, 12 },
                                                                                   { 26, 10 },
                                                                                   { 25, 0 },
                                                                                   { 0, 0 },
                                                                                   { 61, 0 },
                                                                                   { -1, 0 } })
        EXPECT_EQ(GetMultiPartSlotCount(instrument), count) << instrument;
}
