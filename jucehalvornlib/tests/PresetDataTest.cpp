// The preset records as plain values.
#include "Preset/PresetData.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

using namespace Halvorn::JuceHalvornLib;
using namespace Halvorn::Testing;

TEST(PresetData, DefaultHeaderHoldsTheDocumentedDefaults)
{
    const PresetDataId id;
    EXPECT_EQ(id.legacyType, "Unknown");
    EXPECT_EQ(id.defaultType, "Custom");
    EXPECT_EQ(id.instrumentVariation, -1);
    EXPECT_EQ(id.hardwareVersion, -1);
    EXPECT_EQ(id.isInitPreset, -1);
    EXPECT_EQ(id.instrumentPart1VariationIdx, -1);
    EXPECT_EQ(id.instrumentPart2VariationIdx, -1);
    EXPECT_EQ(id.instrumentId, 0);
    EXPECT_EQ(id.timeLastSave, 0u);
    EXPECT_EQ(id.mode, 0);
    EXPECT_EQ(id.playlistPreset, 0);
    EXPECT_EQ(id.instrumentPart1, 0);
    EXPECT_EQ(id.instrumentPart2, 0);
    EXPECT_EQ(id.reservedByte1 + id.reservedByte2 + id.reservedByte3 + id.workingState[0] + id.workingState[1], 0);
    for (const std::string* text :
         { &id.name, &id.packName, &id.soundDesigner, &id.comment, &id.instrumentVersion, &id.hostStateText,
           &id.reservedText, &id.originalPackName, &id.originalPresetName, &id.crVersionFirst, &id.crVersionLast,
           &id.instVersionPart1, &id.instVersionPart2, &id.artist, &id.subtype, &id.type })
        EXPECT_TRUE(text->empty());
    EXPECT_FALSE(id.isFactory || id.isFavorite || id.fromHostState || id.originalFactory);
    EXPECT_TRUE(id.legacyCharacteristics.empty() && id.productIds.empty() && id.metadata.empty() &&
                id.characteristics.empty());

    const PresetData preset;
    EXPECT_TRUE(preset.parameters.empty() && preset.dataParameters.empty() && preset.children.empty() &&
                preset.grandChildren.empty());
    EXPECT_EQ(preset.id, id);
}

TEST(PresetData, CopiesAreDeepAndIndependent)
{
    PresetData source = MakeRichPreset();
    source.id.fromHostState = true;
    source.id.workingState = { 3, 4 };
    PresetData copy = source;
    EXPECT_EQ(copy, source);
    copy.children[0].name = "changed";
    copy.grandChildren[0].push_back(PresetDataId());
    copy.id.metadata["new"] = "1";
    EXPECT_EQ(source.children[0].name, "Part one");
    EXPECT_EQ(source.grandChildren[0].size(), 1u);
    EXPECT_EQ(source.id.metadata.count("new"), 0u);

    PresetData moved = std::move(copy);
    EXPECT_EQ(moved.children[0].name, "changed");
    EXPECT_TRUE(moved.id.fromHostState);
}

TEST(PresetData, ASinglePresetKeepsItsChildren)
{
    PresetData preset;
    preset.children = { PresetDataId(), PresetDataId() };
    const PresetData read = ReadArchive(WriteArchive(preset));
    EXPECT_EQ(read.id.mode, 0);
    EXPECT_EQ(read.children.size(), 2u);
}

TEST(PresetData, PresetFilePathJoinsBranchPackAndName)
{
    PresetDataId id;
    id.name = "Bells";
    id.packName = "Keys";
    EXPECT_EQ(GetPresetFilePath(id, "/root/Inst", false), "/root/Inst/User/Keys/Bells");
    EXPECT_EQ(GetPresetFilePath(id, "/root/Inst/", true), "/root/Inst/Factory/Keys/Bells");
}
