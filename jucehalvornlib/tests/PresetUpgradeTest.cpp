// The upgrade of presets saved by older releases: the algorithm scale of this instrument, the
// version tests, the host macro and mapping renumbering, the part passes of host multi presets,
// the structure fixes, and a read that asks for the upgrade.
#include "Preset/PresetUpgrade.h"

#include "LogRecorder.h"
#include "Preset/PresetFiles.h"
#include "PresetTestSupport.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib;
using namespace Halvorn::Testing;

namespace
{
constexpr uint32_t kInternal = PresetUpgrade::kInternalBit;

PresetData Preset(int32_t instrumentId, const std::string& version)
{
    PresetData preset;
    preset.id.name = "Old";
    preset.id.packName = "Bank";
    preset.id.instrumentId = instrumentId;
    preset.id.instrumentVersion = version;
    return preset;
}

std::string Id(uint32_t id)
{
    return PresetUpgrade::MappedIdText(id);
}

uint32_t IdOf(const PresetData& preset, const std::string& name)
{
    return PresetUpgrade::ReadMappedId(preset.dataParameters.at(name));
}

/** A host multi preset (kind 60) whose two parts hold `part1` and `part2` at the given versions. */
PresetData HostMulti(int32_t part1, const std::string& version1, int32_t part2, const std::string& version2)
{
    PresetData preset = Preset(60, "5.6.0");
    preset.id.mode = 1;
    preset.id.instrumentPart1 = part1;
    preset.id.instrumentPart2 = part2;
    PresetDataId first;
    first.instrumentId = part1;
    first.instrumentVersion = version1;
    PresetDataId second;
    second.instrumentId = part2;
    second.instrumentVersion = version2;
    preset.children = { first, second };
    preset.grandChildren = { {}, {} };
    return preset;
}

class PresetUpgradeTest : public testing::Test
{
protected:
    FreshLogger mFreshLogger;
    const PresetUpgrade mUpgrade;
};
} // namespace

TEST_F(PresetUpgradeTest, AlgorithmOnThe32StepScaleMovesToThe31StepScale)
{
    // Every k/32 ends as int(32 v) x 0.032258064 in single precision (31/32 ends as exactly 1); the
    // values are written out so that the float forms themselves are checked.
    const float expected[33] = {
        0.0f,         0.0322580636f, 0.0645161271f, 0.0967741907f, 0.129032254f, 0.161290318f, 0.193548381f,
        0.225806445f, 0.258064508f,  0.290322572f,  0.322580636f,  0.354838699f, 0.387096763f, 0.419354826f,
        0.45161289f,  0.483870953f,  0.516129017f,  0.548387051f,  0.580645144f, 0.612903237f, 0.645161271f,
        0.677419305f, 0.709677398f,  0.741935492f,  0.774193525f,  0.806451559f, 0.838709652f, 0.870967746f,
        0.90322578f,  0.935483813f,  0.967741907f,  1.0f,          1.0f,
    };
    for (int k = 0; k <= 32; ++k)
    {
        PresetData preset = Preset(25, "1.9.0");
        preset.parameters["Algorithm"] = static_cast<float>(k) / 32.0f;
        mUpgrade.UpgradeAfterLoad(preset);
        EXPECT_EQ(preset.parameters.at("Algorithm"), expected[k]) << "k = " << k;
        EXPECT_NEAR(preset.parameters.at("Algorithm"), std::min(k, 31) / 31.0, 1e-7) << "k = " << k;

        // A second run leaves the converted value where it is.
        const PresetData once = preset;
        mUpgrade.UpgradeAfterLoad(preset);
        EXPECT_EQ(preset, once) << "k = " << k;
    }
}

TEST_F(PresetUpgradeTest, AlgorithmValuesAlreadyOnThe31StepScaleKeepTheirPosition)
{
    for (int k = 0; k <= 31; ++k)
    {
        const float stored = static_cast<float>(k) * 0.032258064f;
        PresetData preset = Preset(25, "1.9.0");
        preset.parameters["Algorithm"] = stored;
        mUpgrade.UpgradeAfterLoad(preset);
        EXPECT_EQ(preset.parameters.at("Algorithm"), stored) << "k = " << k;
    }
    // Off-grid values and values of other instruments are not touched.
    PresetData offGrid = Preset(25, "1.9.0");
    offGrid.parameters["Algorithm"] = 0.3f;
    mUpgrade.UpgradeAfterLoad(offGrid);
    EXPECT_EQ(offGrid.parameters.at("Algorithm"), 0.3f);
    PresetData other = Preset(24, "1.9.0");
    other.parameters["Algorithm"] = 5.0f / 32.0f;
    mUpgrade.UpgradeAfterLoad(other);
    EXPECT_EQ(other.parameters.at("Algorithm"), 5.0f / 32.0f);
}

TEST_F(PresetUpgradeTest, OnlyPresetsOfReleasesBeforeThe31StepScaleHaveTheirAlgorithmMoved)
{
    // From 1.10.0 on a release stores k/31 and stamps its version: what it saved is the user's
    // value, even one that lies on the old k/32 grid. Without a version a preset is older.
    const struct
    {
        const char* mVersion;
        bool mMoved;
    } cases[] = {
        { "", true },          { "1.0.0", true },    { "1.9.9", true },   { "1.10.0", false },
        { "1.10.0.0", false }, { "1.10.1", false },  { "2.0.0", false },  { "1.8.0.B", true },
    };
    for (const auto& c : cases)
    {
        PresetData preset = Preset(25, c.mVersion);
        preset.parameters["Algorithm"] = 0.125f;
        mUpgrade.UpgradeAfterLoad(preset);
        EXPECT_EQ(preset.parameters.at("Algorithm"), c.mMoved ? 4.0f * 0.032258064f : 0.125f) << c.mVersion;
    }
}

TEST_F(PresetUpgradeTest, APresetWithoutAlgorithmStaysReadable)
{
    // The writer drops values equal to their default, "Algorithm" among them.
    PresetData single = Preset(25, "1.0.0");
    single.parameters["Volume"] = 0.7f;
    EXPECT_NO_THROW(mUpgrade.UpgradeAfterLoad(single));
    EXPECT_EQ(single.parameters.count("Algorithm"), 0u);

    PresetData multi = HostMulti(25, "1.0.0", 25, "1.0.0");
    multi.parameters["_Slot2_Algorithm"] = 0.5f;
    EXPECT_NO_THROW(mUpgrade.UpgradeAfterLoad(multi));
    EXPECT_EQ(multi.parameters.count("_Slot1_Algorithm"), 0u);
    EXPECT_EQ(multi.parameters.at("_Slot2_Algorithm"), 16.0f * 0.032258064f);

    // Through a file read that asks for the upgrade.
    const std::string root = MakeTempFolder("upgrade-read");
    InstallPresetReadSteps({ {}, {}, [this](PresetData& preset) { mUpgrade.UpgradeAfterLoad(preset); } });
    PresetData withAlgorithm = Preset(25, "1.0.0");
    withAlgorithm.parameters["Algorithm"] = 5.0f / 32.0f;
    ASSERT_TRUE(WritePresetFile(root + "/Bank/Old", withAlgorithm));
    ASSERT_TRUE(WritePresetFile(root + "/Bank/Plain", single));
    PresetData read;
    EXPECT_TRUE(ReadPresetFile(root + "/Bank/Plain", read, kPresetReadUpgrade));
    EXPECT_EQ(read.parameters.count("Algorithm"), 0u);
    EXPECT_TRUE(ReadPresetFile(root + "/Bank/Old", read, kPresetReadUpgrade));
    EXPECT_EQ(read.parameters.at("Algorithm"), 5.0f * 0.032258064f);
    PresetData notUpgraded;
    EXPECT_TRUE(ReadPresetFile(root + "/Bank/Old", notUpgraded, 0));
    EXPECT_EQ(notUpgraded.parameters.at("Algorithm"), 5.0f / 32.0f);
    InstallPresetReadSteps({});
}

TEST_F(PresetUpgradeTest, VersionTestsReadThreeNumbersTheirOwnWay)
{
    struct Case
    {
        const char* version;
        const char* reference;
        bool lower;
        bool lowerOrEqual;
    };
    const Case cases[] = {
        { "0.90.1.B", "0.90.1.B", false, true },    // the suffix means nothing
        { "0.90.1.2234", "0.90.1.B", false, true }, // nor does a fourth number
        { "0.90.2", "0.90.1.B", false, false },
        { "", "0.0.1", true, true }, // an empty version is older than any threshold
        { "4.89.9", "4.90.0", true, true },
        { "4.90.0", "4.90.0", false, true },
        { "4.100", "4.90.0", false, false }, // numbers, not texts
        { "1..2", "1.0.2", false, true },    // the number after the first '.' is 0 here
        { "2.1.1rc", "2.1.1", false, true }, // digits up to the first non-digit
        { "v3", "0.0.1", true, true },       // no leading digits: 0
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PresetUpgrade::IsVersionLower(c.version, c.reference), c.lower) << c.version << " < " << c.reference;
        EXPECT_EQ(PresetUpgrade::IsVersionLowerOrEqual(c.version, c.reference), c.lowerOrEqual)
            << c.version << " <= " << c.reference;
    }
}

TEST_F(PresetUpgradeTest, MacroOneTargetOfThisInstrumentIsRemappedUpToVersion180)
{
    struct Case
    {
        const char* version;
        bool remapped;
    };
    const Case cases[] = { { "1.8.0", true }, { "1.8.0.2000", true }, { "1.7.9", true },
                           { "", true },      { "1.8.1", false },     { "2.0", false } };
    for (const Case& c : cases)
    {
        LogRecorder log("common");
        PresetData preset = Preset(25, c.version);
        preset.dataParameters["Macro1_Mapped1"] = Id(11390 | kInternal);
        preset.dataParameters["Macro1_Mapped2"] = Id(11390); // host-visible: not the listed target
        preset.dataParameters["Macro1_Mapped3"] = Id(0xFFFFFFFFu);
        preset.dataParameters["Macro2_Mapped1"] = Id(11390 | kInternal);
        mUpgrade.UpgradeAfterLoad(preset);
        EXPECT_EQ(IdOf(preset, "Macro1_Mapped1"), c.remapped ? kInternal : (11390 | kInternal)) << c.version;
        EXPECT_EQ(IdOf(preset, "Macro1_Mapped2"), 11390u);
        EXPECT_EQ(IdOf(preset, "Macro1_Mapped3"), 0xFFFFFFFFu);
        EXPECT_EQ(IdOf(preset, "Macro2_Mapped1"), 11390 | kInternal);
        EXPECT_EQ(preset.dataParameters.at("Macro1_Mapped1").size(), 4u);
        const std::vector<std::string> notices = log.At("notice");
        EXPECT_EQ(std::count(notices.begin(), notices.end(), "Empty version") > 0, std::string(c.version).empty())
            << c.version;
    }
}

TEST_F(PresetUpgradeTest, OnlyThePrefixedValuesOfAPartOfThisInstrumentAreConverted)
{
    PresetData preset = HostMulti(24, "1.0.0", 25, "1.8.0");
    preset.parameters["Algorithm"] = 5.0f / 32.0f;
    preset.parameters["_Slot1_Algorithm"] = 5.0f / 32.0f;
    preset.parameters["_Slot2_Algorithm"] = 5.0f / 32.0f;
    preset.dataParameters["_Slot2_Macro1_Mapped4"] = Id(11390 | kInternal);
    preset.dataParameters["_Slot1_Macro1_Mapped4"] = Id(11390 | kInternal);
    preset.dataParameters["Macro1_Mapped4"] = Id(11390 | kInternal);
    mUpgrade.UpgradeAfterLoad(preset);
    EXPECT_EQ(preset.parameters.at("Algorithm"), 5.0f / 32.0f);
    EXPECT_EQ(preset.parameters.at("_Slot1_Algorithm"), 5.0f / 32.0f);
    EXPECT_EQ(preset.parameters.at("_Slot2_Algorithm"), 5.0f * 0.032258064f);
    EXPECT_EQ(IdOf(preset, "_Slot2_Macro1_Mapped4"), kInternal);
    EXPECT_EQ(IdOf(preset, "_Slot1_Macro1_Mapped4"), 11390 | kInternal);
    EXPECT_EQ(IdOf(preset, "Macro1_Mapped4"), 11390 | kInternal);

    // A part beyond the list is an error of the caller.
    EXPECT_THROW(mUpgrade.UpgradePart(preset, 3), std::out_of_range);
}

TEST_F(PresetUpgradeTest, EffectConversionsOfInstrument51FollowTheHeaderVersion)
{
    struct Case
    {
        const char* version;
        bool gains;
        bool vibrato;
    };
    const Case cases[] = { { "0.90.1.2234", true, true }, { "0.90.2", false, true }, { "0.90.6", false, false } };
    for (const Case& c : cases)
    {
        PresetData preset = Preset(51, c.version);
        preset.parameters["FX1_Compressor_InputGain"] = 0.6f;
        preset.parameters["FX2_Compressor_InputGain"] = 0.1f;
        preset.parameters["Vibrato_Depth"] = 0.25f;
        mUpgrade.UpgradeAfterLoad(preset);
        EXPECT_FLOAT_EQ(preset.parameters.at("FX1_Compressor_InputGain"), c.gains ? 0.7f : 0.6f) << c.version;
        EXPECT_FLOAT_EQ(preset.parameters.at("FX2_Compressor_InputGain"), c.gains ? 0.0f : 0.1f) << c.version;
        // Reading creates the missing third gain with 0, which converts to 0.
        EXPECT_EQ(preset.parameters.count("FX3_Compressor_InputGain"), c.gains ? 1u : 0u) << c.version;
        // 0.25 on the S-shaped scale: x = 0.51556885 e^-1.75 - 0.015568852, then the log scale.
        const double x = 0.51556885 * std::exp(-1.75) - 0.015568852;
        const double converted = std::log(664.14166 * x + 1.0) * 0.15384616;
        EXPECT_NEAR(preset.parameters.at("Vibrato_Depth"), c.vibrato ? converted : 0.25, 1e-5) << c.version;
    }
    // The ends of the scale stay in place; the middle of the S-shaped scale lies high on the log one.
    const std::pair<float, double> depths[] = { { 0.0f, 0.0 },
                                                { 0.5f, std::log(333.07083) / std::log(665.14166) },
                                                { 1.0f, 1.0 } };
    for (const auto& [depth, expected] : depths)
    {
        PresetData preset = Preset(51, "0.90.5");
        preset.parameters["Vibrato_Depth"] = depth;
        mUpgrade.UpgradeAfterLoad(preset);
        EXPECT_NEAR(preset.parameters.at("Vibrato_Depth"), expected, 1e-5) << depth;
    }
}

TEST_F(PresetUpgradeTest, HostMacrosOfOldHostPresetsMoveToTheirReservedNames)
{
    for (const int32_t kind : { 1, 60 })
    {
        PresetData preset = Preset(kind, "4.89.9");
        preset.parameters["Macro1"] = 0.3f;
        preset.dataParameters["Macro1_Name"] = "Bright";
        preset.dataParameters["Macro3_Name"] = "Space";
        mUpgrade.UpgradeAfterLoad(preset);
        EXPECT_EQ(preset.parameters, (std::map<std::string, float> { { "__Macro1", 0.3f } }));
        EXPECT_EQ(preset.dataParameters,
                  (std::map<std::string, std::string> { { "__Macro1_Name", "Bright" }, { "__Macro3_Name", "Space" } }));
        const PresetData once = preset;
        mUpgrade.UpgradeAfterLoad(preset);
        EXPECT_EQ(preset, once);
    }
    PresetData current = Preset(1, "4.90.0");
    current.parameters["Macro1"] = 0.3f;
    current.dataParameters["Macro1_Name"] = "Bright";
    const PresetData before = current;
    mUpgrade.UpgradeAfterLoad(current);
    EXPECT_EQ(current, before);
}

TEST_F(PresetUpgradeTest, ASingleHostPresetLosesItsSlotZeroMacroTargets)
{
    struct Case
    {
        int32_t part1;
        int32_t part2;
        bool removed;
    };
    for (const Case& c : { Case { 25, 0, true }, Case { 0, 25, true }, Case { 25, 24, false } })
    {
        LogRecorder log("common");
        PresetData preset = Preset(60, "5.6.0");
        preset.id.mode = 1;
        preset.id.instrumentPart1 = c.part1;
        preset.id.instrumentPart2 = c.part2;
        preset.dataParameters["Macro1_Mapped1"] = Id(7);
        preset.dataParameters["Macro4_Mapped36"] = Id(8);
        preset.dataParameters["Macro4_Mapped37"] = Id(9); // not a mapping slot
        preset.dataParameters["_Slot1_Macro1_Mapped1"] = Id(10);
        mUpgrade.UpgradeAfterLoad(preset);
        EXPECT_EQ(preset.dataParameters.count("Macro1_Mapped1"), c.removed ? 0u : 1u);
        EXPECT_EQ(preset.dataParameters.count("Macro4_Mapped36"), c.removed ? 0u : 1u);
        EXPECT_EQ(preset.dataParameters.count("Macro4_Mapped37"), 1u);
        EXPECT_EQ(preset.dataParameters.count("_Slot1_Macro1_Mapped1"), 1u);
        const std::vector<std::string> notices = log.At("notice");
        EXPECT_EQ(std::count(notices.begin(), notices.end(), "Remove macros on slot 0 on corrib single preset"),
                  c.removed ? 1 : 0);

        const PresetData once = preset;
        mUpgrade.UpgradeAfterLoad(preset);
        EXPECT_EQ(preset, once);
    }
}

TEST_F(PresetUpgradeTest, HardwareMappingsOfOldUserPresetsBecomeInternalIds)
{
    PresetData preset = Preset(11, "2.5.0");
    preset.dataParameters["__Mapped__0"] = Id(120);
    preset.dataParameters["__Mapped__1"] = Id(107);
    preset.dataParameters["__Mapped__2"] = Id(133);
    preset.dataParameters["__Mapped__3"] = Id(0xFFFFFFFFu);
    preset.dataParameters["__Mapped__4"] = Id(108) + "tail";
    preset.dataParameters["__Mapped__5"] = std::string("\x78", 1); // too short: treated as empty
    preset.dataParameters["__HW_Mapped__0"] = Id(120);
    mUpgrade.UpgradeAfterLoad(preset);
    EXPECT_EQ(IdOf(preset, "__Mapped__0"), 12 | kInternal);
    EXPECT_EQ(IdOf(preset, "__Mapped__1"), 107u);
    EXPECT_EQ(IdOf(preset, "__Mapped__2"), 133u);
    EXPECT_EQ(IdOf(preset, "__Mapped__3"), 0xFFFFFFFFu);
    EXPECT_EQ(preset.dataParameters.at("__Mapped__4"), Id(kInternal)); // written back as exactly four bytes
    EXPECT_EQ(preset.dataParameters.at("__Mapped__5"), std::string("\x78", 1));
    EXPECT_EQ(IdOf(preset, "__HW_Mapped__0"), 120u);

    const PresetData once = preset;
    mUpgrade.UpgradeAfterLoad(preset);
    EXPECT_EQ(preset, once);

    // Newer versions and factory presets keep their ids.
    for (const bool factory : { false, true })
    {
        PresetData other = Preset(11, factory ? "2.5.0" : "2.5.2");
        other.id.isFactory = factory;
        other.dataParameters["__Mapped__0"] = Id(120);
        mUpgrade.UpgradeAfterLoad(other);
        EXPECT_EQ(IdOf(other, "__Mapped__0"), 120u);
    }
}

TEST_F(PresetUpgradeTest, MacroTargetsOfOtherInstrumentsAreRemappedOrShifted)
{
    PresetData shifted = Preset(68, "0.90.0");
    shifted.dataParameters["Macro2_Mapped1"] = Id(5 | kInternal); // internal ids get every shift
    shifted.dataParameters["Macro2_Mapped2"] = Id(100);           // above 92 only
    shifted.dataParameters["Macro2_Mapped3"] = Id(135);           // 137 after the first shift, so 138
    shifted.dataParameters["Macro2_Mapped4"] = Id(91);
    shifted.dataParameters["Macro2_Mapped5"] = Id(0xFFFFFFFFu);
    mUpgrade.UpgradeAfterLoad(shifted);
    EXPECT_EQ(IdOf(shifted, "Macro2_Mapped1"), 10 | kInternal);
    EXPECT_EQ(IdOf(shifted, "Macro2_Mapped2"), 102u);
    EXPECT_EQ(IdOf(shifted, "Macro2_Mapped3"), 138u);
    EXPECT_EQ(IdOf(shifted, "Macro2_Mapped4"), 91u);
    EXPECT_EQ(IdOf(shifted, "Macro2_Mapped5"), 0xFFFFFFFFu);

    PresetData remapped = Preset(52, "1.1.1");
    remapped.dataParameters["Macro1_Mapped1"] = Id(10579 | kInternal);
    remapped.dataParameters["Macro4_Mapped1"] = Id(10454 | kInternal); // m = 1, r = 1: position 4
    remapped.dataParameters["Macro4_Mapped2"] = Id(10447 | kInternal); // not listed
    mUpgrade.UpgradeAfterLoad(remapped);
    EXPECT_EQ(IdOf(remapped, "Macro1_Mapped1"), (10579 - 10566) | kInternal);
    EXPECT_EQ(IdOf(remapped, "Macro4_Mapped1"), (22 + 10454 - 10444) | kInternal);
    EXPECT_EQ(IdOf(remapped, "Macro4_Mapped2"), 10447 | kInternal);

    // Shifts with lists of different lengths do nothing.
    PresetData uneven = Preset(0, "");
    uneven.dataParameters["Macro1_Mapped1"] = Id(200);
    PresetUpgrade::ShiftMacroTargets(uneven, "", "Macro1", { 1, 2 }, { 1 });
    EXPECT_EQ(IdOf(uneven, "Macro1_Mapped1"), 200u);
}

TEST_F(PresetUpgradeTest, HostEffectDryWetIsDoubledForTheAffectedVersions)
{
    struct Case
    {
        const char* version;
        float selector;
        float expected;
    };
    const Case cases[] = { { "5.4.1", 9.0f / 13.0f, 0.6f },
                           { "5.4.3.B", 9.5f / 13.0f, 0.6f },
                           { "5.4.0", 9.0f / 13.0f, 0.3f },
                           { "5.4.4", 9.0f / 13.0f, 0.3f },
                           { "5.4.2", 8.0f / 13.0f, 0.3f } };
    for (const Case& c : cases)
    {
        PresetData preset = Preset(60, c.version);
        preset.id.mode = 1;
        preset.id.instrumentPart1 = 24;
        preset.id.instrumentPart2 = 24;
        preset.parameters["FX1_SELECTOR"] = c.selector;
        preset.parameters["FX1_Dry_Wet"] = 0.3f;
        preset.parameters["FX2_SELECTOR"] = 9.0f / 13.0f; // no dry/wet: nothing is created
        mUpgrade.UpgradeAfterLoad(preset);
        EXPECT_FLOAT_EQ(preset.parameters.at("FX1_Dry_Wet"), c.expected) << c.version;
        EXPECT_EQ(preset.parameters.count("FX2_Dry_Wet"), 0u);
    }
}

TEST_F(PresetUpgradeTest, StructureFixesDropThePartsOfKind58)
{
    PresetData single = Preset(58, "1.0.0");
    single.children.resize(2);
    single.children[0].instrumentId = 25;
    single.grandChildren.resize(2);
    mUpgrade.UpgradeAfterLoad(single);
    EXPECT_TRUE(single.children.empty());
    EXPECT_TRUE(single.grandChildren.empty());

    PresetData host = HostMulti(58, "1.0.0", 24, "1.0.0");
    host.grandChildren[0].resize(3);
    host.grandChildren[1].resize(2);
    mUpgrade.UpgradeAfterLoad(host);
    EXPECT_TRUE(host.grandChildren[0].empty());
    EXPECT_EQ(host.grandChildren[1].size(), 2u);
}

TEST_F(PresetUpgradeTest, CategoriesOfTheHeaderAndEveryPartAreNormalised)
{
    std::vector<std::string> seen;
    const PresetUpgrade upgrade([&seen](PresetDataId& id) { seen.push_back(std::to_string(id.instrumentId)); });
    PresetData preset = HostMulti(25, "2.0.0", 24, "1.0.0");
    upgrade.UpgradeAfterLoad(preset);
    EXPECT_EQ(seen, (std::vector<std::string> { "60", "25", "24" }));
}

TEST_F(PresetUpgradeTest, ASecondRunChangesNothingForTheIdempotentSteps)
{
    // Steps 1 (algorithm), 3 (host macros), 4 (slot-0 macros), 6 (hardware mappings) and
    // 7 (macro targets), together in records that trigger them.
    std::vector<PresetData> records;
    PresetData own = Preset(25, "1.5.0");
    own.parameters["Algorithm"] = 31.0f / 32.0f;
    own.dataParameters["Macro1_Mapped1"] = Id(11390 | kInternal);
    records.push_back(own);

    PresetData host = Preset(60, "4.0.0");
    host.id.mode = 1;
    host.id.instrumentPart1 = 25;
    host.parameters["Macro2"] = 0.4f;
    host.dataParameters["Macro2_Name"] = "Air";
    host.dataParameters["Macro1_Mapped3"] = Id(3);
    records.push_back(host);

    PresetData mapped = Preset(38, "2.1.0");
    mapped.dataParameters["__Mapped__7"] = Id(370);
    records.push_back(mapped);

    PresetData multi = HostMulti(25, "1.0.0", 25, "1.8.0");
    multi.parameters["_Slot1_Algorithm"] = 7.0f / 32.0f;
    multi.dataParameters["_Slot2_Macro1_Mapped2"] = Id(11390 | kInternal);
    records.push_back(multi);

    for (PresetData& record : records)
    {
        const PresetData before = record;
        mUpgrade.UpgradeAfterLoad(record);
        EXPECT_NE(record, before) << record.id.instrumentId;
        const PresetData once = record;
        mUpgrade.UpgradeAfterLoad(record);
        EXPECT_EQ(record, once) << record.id.instrumentId;
    }
    EXPECT_EQ(IdOf(records[3], "_Slot2_Macro1_Mapped2"), kInternal);
}
