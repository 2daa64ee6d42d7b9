// Record edits: macro and hardware-mapping removal, macro names, listed and reserved removals, part
// lookups, the identity comparison, the JSON description and the effect selectors.
#include "Preset/PresetDataEdits.h"
#include "InstrumentCatalogue.h"
#include "Log.h"
#include "LogRecorder.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <map>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib;

namespace
{
/** Keys of one macro: its value, its name and 36 mapping slots of 71 keys each. */
constexpr size_t kKeysPerMacro = 2 + 36 * 71;

std::string MappingValue(int32_t target)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(target) >> (8 * i)) & 0xFFu);
    return bytes;
}

/**
 * Writes every key of macro `macro` under `prefix` (value and name under `keys`), each mapping slot
 * assigned to parameter 100 + slot.
 */
void FillMacro(PresetData& preset, const std::string& prefix, unsigned macro, const MacroKeyNames& keys)
{
    const std::string m = std::to_string(macro);
    preset.parameters[prefix + keys.ValueKey(macro)] = 0.5f;
    preset.dataParameters[prefix + keys.NameKey(macro)] = "Name" + m;
    for (unsigned slot = 1; slot <= 36; ++slot)
    {
        const std::string head = prefix + "Macro" + m;
        const std::string i = std::to_string(slot);
        preset.dataParameters[head + "_Mapped" + i] = MappingValue(static_cast<int32_t>(100 + slot));
        for (const char* value : { "_Amount", "_MinValue", "_MaxValue", "_BaseValue", "_TotalValue" })
            preset.parameters[head + value + i] = 0.25f;
        preset.parameters[head + "_Env" + i + "_LastActivePointIndex"] = 0.1f;
        for (unsigned point = 1; point <= 32; ++point)
        {
            preset.parameters[head + "_Env" + i + "_PointX" + std::to_string(point)] = 0.2f;
            preset.parameters[head + "_Env" + i + "_PointY" + std::to_string(point)] = 0.3f;
        }
    }
}

/** Every macro and hardware-mapping entry of part `prefix`, plus one ordinary parameter and data value. */
void FillPart(PresetData& preset, const std::string& prefix, const MacroKeyNames& keys = kThisInstrumentMacroKeys)
{
    for (unsigned macro = 1; macro <= 4; ++macro)
        FillMacro(preset, prefix, macro, keys);
    for (unsigned k = 0; k < 20; ++k)
    {
        preset.dataParameters[prefix + "__HW_Mapped__" + std::to_string(k)] = MappingValue(3);
        preset.dataParameters[prefix + "__Mapped__" + std::to_string(k)] = MappingValue(4);
    }
    preset.parameters[prefix + "Op1 Level"] = 0.7f;
    preset.dataParameters[prefix + "Algorithm Matrix"] = "matrix";
}

size_t CountKeys(const PresetData& preset)
{
    return preset.parameters.size() + preset.dataParameters.size();
}

size_t CountKeysStartingWith(const PresetData& preset, const std::string& start)
{
    size_t count = 0;
    for (const auto& [key, value] : preset.parameters)
        count += key.starts_with(start) ? 1 : 0;
    for (const auto& [key, value] : preset.dataParameters)
        count += key.starts_with(start) ? 1 : 0;
    return count;
}

PresetData MakeCorribWithPart2(int instrument)
{
    PresetData preset;
    preset.id.instrumentId = 60;
    preset.id.instrumentPart2 = instrument;
    preset.children.resize(2);
    preset.children[1].instrumentId = instrument;
    return preset;
}

class PresetDataEditsTest : public testing::Test
{
protected:
    void SetUp() override { CLog::DestroyInstance(); }
    void TearDown() override { CLog::DestroyInstance(); }
};
} // namespace

TEST_F(PresetDataEditsTest, RemovingMacrosTakesExactlyTheirKeysFromTheirPart)
{
    struct Case
    {
        unsigned part;
        std::string prefix;
        const MacroKeyNames* keys;
        const char* what;
    };
    const Case cases[] = {
        { 0, "", &kThisInstrumentMacroKeys, "this instrument's keys" },
        { 1, "_Slot1_", &kThisInstrumentMacroKeys, "this instrument's keys" },
        { 2, "_Slot2_", &kThisInstrumentMacroKeys, "this instrument's keys" },
        { 0, "", &kHostMacroKeys, "host keys" },
        { 2, "_Slot2_", &kHostMacroKeys, "host keys" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.what) + ", part " + std::to_string(c.part));
        const MacroKeyNames& keys = *c.keys;
        PresetData preset = MakeCorribWithPart2(25);
        FillPart(preset, "_Slot1_", keys);
        FillPart(preset, "_Slot2_", keys);
        FillPart(preset, "", keys);
        const size_t before = CountKeys(preset);

        ASSERT_TRUE(RemoveMacrosParameters(preset, c.part, false, 2, true, keys));
        EXPECT_EQ(before - CountKeys(preset), kKeysPerMacro);
        EXPECT_EQ(CountKeysStartingWith(preset, c.prefix + "Macro3_"), 0u);
        EXPECT_EQ(preset.parameters.count(c.prefix + keys.ValueKey(3)), 0u);
        EXPECT_EQ(preset.dataParameters.count(c.prefix + keys.NameKey(3)), 0u);
        EXPECT_EQ(preset.parameters.count(c.prefix + keys.ValueKey(2)), 1u);
        EXPECT_EQ(preset.dataParameters.count(c.prefix + keys.NameKey(4)), 1u);
        EXPECT_EQ(preset.dataParameters.count(c.prefix + "__HW_Mapped__19"), 1u);
        EXPECT_EQ(preset.dataParameters.count(c.prefix + "__Mapped__0"), 1u);

        // All four macros: the three left and the 40 hardware mappings; the ordinary values stay.
        ASSERT_TRUE(RemoveMacrosParameters(preset, c.part, false, 0, false, keys));
        EXPECT_EQ(before - CountKeys(preset), 4 * kKeysPerMacro + 40);
        EXPECT_EQ(preset.parameters.count(c.prefix + "Op1 Level"), 1u);
        EXPECT_EQ(preset.dataParameters.count(c.prefix + "Algorithm Matrix"), 1u);

        EXPECT_FALSE(RemoveMacrosParameters(preset, c.part, false, 0, false, keys)) << "nothing left to remove";
    }
}

TEST_F(PresetDataEditsTest, ThisInstrumentsMacroKeysAreTheParametersItsDescriptionDeclares)
{
    const std::unique_ptr<juce::XmlElement> description =
        juce::parseXML(juce::File(juce::String(FENMAR_RESOURCES_DIR) + "/Fenmar V.xml"));
    ASSERT_NE(description, nullptr);
    std::map<std::string, const juce::XmlElement*> params;
    std::vector<std::string> macroNameParams;
    std::function<void(const juce::XmlElement&)> collect = [&](const juce::XmlElement& element)
    {
        for (const juce::XmlElement* child : element.getChildIterator())
        {
            if (child->hasTagName("param") && child->hasAttribute("name"))
            {
                const std::string name = child->getStringAttribute("name").toStdString();
                params[name] = child;
                if (child->getBoolAttribute("is_macro_name_param"))
                    macroNameParams.push_back(name);
            }
            collect(*child);
        }
    };
    collect(*description);

    std::vector<std::string> expectedNameParams;
    for (unsigned macro = 1; macro <= kMacroCount; ++macro)
    {
        SCOPED_TRACE(macro);
        const auto value = params.find(kThisInstrumentMacroKeys.ValueKey(macro));
        ASSERT_NE(value, params.end()) << kThisInstrumentMacroKeys.ValueKey(macro);
        EXPECT_FALSE(value->second->hasAttribute("datasize")) << "the value is a number";
        const auto name = params.find(kThisInstrumentMacroKeys.NameKey(macro));
        ASSERT_NE(name, params.end()) << kThisInstrumentMacroKeys.NameKey(macro);
        EXPECT_TRUE(name->second->hasAttribute("datasize")) << "the name is a data value";
        expectedNameParams.push_back(kThisInstrumentMacroKeys.NameKey(macro));
    }
    EXPECT_EQ(macroNameParams, expectedNameParams) << "the description's macro names, in order";
}

TEST_F(PresetDataEditsTest, RemovingMacrosUnderThisInstrumentsKeysAlsoTakesHostKeysStoredInTheRecord)
{
    // A record of this instrument that also carries macro entries under the host's keys: both go.
    PresetData preset;
    preset.id.instrumentId = 25;
    FillPart(preset, "");
    for (unsigned macro = 1; macro <= 4; ++macro)
    {
        preset.parameters[kHostMacroKeys.ValueKey(macro)] = 0.5f;
        preset.dataParameters[kHostMacroKeys.NameKey(macro)] = "Old";
    }
    const size_t before = CountKeys(preset);

    ASSERT_TRUE(RemoveMacrosParameters(preset, 0, false, 0, true, kThisInstrumentMacroKeys));
    EXPECT_EQ(before - CountKeys(preset), kKeysPerMacro + 2);
    for (const char* gone : { "Macro 1", "__Macro1" })
        EXPECT_EQ(preset.parameters.count(gone), 0u) << gone;
    for (const char* gone : { "Macro 1 Name", "__Macro1_Name" })
        EXPECT_EQ(preset.dataParameters.count(gone), 0u) << gone;
    EXPECT_EQ(preset.parameters.count("Macro 2"), 1u);
    EXPECT_EQ(preset.parameters.count("__Macro2"), 1u);

    ASSERT_TRUE(RemoveMacrosParameters(preset, 0, false, 0, false, kThisInstrumentMacroKeys));
    EXPECT_EQ(CountKeys(preset), 2u) << "only the ordinary parameter and data value are left";
}

TEST_F(PresetDataEditsTest, KeepingAssignedMappingsRemovesOnlyUnassignedSlots)
{
    PresetData preset;
    FillPart(preset, "");
    // Macro 2: slot 1 assigned, slot 2 explicitly empty, slot 3 too short to name a target, slot 4
    // without a mapped entry; slot 5 targets id 0, which is a real parameter.
    preset.dataParameters["Macro2_Mapped2"] = MappingValue(-1);
    preset.dataParameters["Macro2_Mapped3"] = std::string("\x07\x00", 2);
    preset.dataParameters.erase("Macro2_Mapped4");
    preset.dataParameters["Macro2_Mapped5"] = MappingValue(0) + "tail";
    const size_t before = CountKeys(preset);

    ASSERT_TRUE(RemoveMacrosParameters(preset, 0, true, 1, true, kThisInstrumentMacroKeys));
    EXPECT_EQ(before - CountKeys(preset), 3 * 71 - 1) << "slots 2, 3 and 4 (slot 4 had no mapped entry)";
    for (const char* gone : { "Macro2_Amount2", "Macro2_Env3_PointY32", "Macro2_TotalValue4" })
        EXPECT_EQ(preset.parameters.count(gone), 0u) << gone;
    EXPECT_EQ(preset.dataParameters.count("Macro2_Mapped2"), 0u);
    EXPECT_EQ(preset.dataParameters.count("Macro2_Mapped3"), 0u);
    for (const char* kept : { "Macro2_Amount1", "Macro2_Env1_PointX1", "Macro2_BaseValue5", "Macro 2" })
        EXPECT_EQ(preset.parameters.count(kept), 1u) << kept;
    EXPECT_EQ(preset.dataParameters.count("Macro 2 Name"), 1u);

    // Keeping assigned mappings never touches the hardware mappings, even for all macros.
    EXPECT_FALSE(RemoveMacrosParameters(preset, 0, true, 0, false, kThisInstrumentMacroKeys))
        << "every other slot is assigned";
    EXPECT_EQ(CountKeysStartingWith(preset, "__HW_Mapped__") + CountKeysStartingWith(preset, "__Mapped__"), 40u);
}

TEST_F(PresetDataEditsTest, AMacroIndexBeyondFourIsAnErrorOnlyForOneMacro)
{
    Testing::LogRecorder log("preset");
    PresetData preset;
    FillPart(preset, "");
    const PresetData before = preset;

    EXPECT_FALSE(RemoveMacrosParameters(preset, 0, false, 4, true, kThisInstrumentMacroKeys));
    EXPECT_EQ(preset, before);
    ASSERT_EQ(log.At("error").size(), 1u);
    const std::string line = log.At("error")[0];
    EXPECT_TRUE(line.starts_with("PresetData:")) << line;
    EXPECT_NE(line.find(" [RemoveMacrosParameters] Cannot remove macro at index 4"), std::string::npos) << line;

    EXPECT_TRUE(RemoveMacrosParameters(preset, 0, false, 4, false, kThisInstrumentMacroKeys))
        << "the index means nothing for all macros";
    EXPECT_EQ(CountKeys(preset), 2u);
}

TEST_F(PresetDataEditsTest, DefaultMacroNamesGoToTheMacroPart)
{
    struct Case
    {
        const char* what;
        std::function<PresetData()> make;
        std::string prefix;
        /** The keys the caller names: the instrument's for a part of it, the host's for its own macros. */
        const MacroKeyNames* keys = &kThisInstrumentMacroKeys;
    };
    const std::vector<Case> cases = {
        { "this instrument",
          []
          {
              PresetData p;
              p.id.instrumentId = 25;
              p.id.instrumentPart1 = 7;
              return p;
          },
          "" },
        { "host, part 2 filled", [] { return MakeCorribWithPart2(25); }, "_Slot2_" },
        { "host, part 1 from the header",
          []
          {
              PresetData p = MakeCorribWithPart2(25);
              p.id.instrumentId = 50;
              p.id.instrumentPart1 = 3;
              return p;
          },
          "_Slot1_" },
        { "host, parts known only from the part headers",
          []
          {
              PresetData p = MakeCorribWithPart2(25);
              p.id.instrumentPart2 = 0;
              return p;
          },
          "_Slot2_" },
        { "host full multi",
          []
          {
              PresetData p = MakeCorribWithPart2(25);
              p.id.mode = 1;
              p.id.instrumentPart1 = 25;
              return p;
          },
          "", &kHostMacroKeys },
        { "host multi of instrument 50 is no full multi",
          []
          {
              PresetData p = MakeCorribWithPart2(25);
              p.id.instrumentId = 50;
              p.id.mode = 1;
              p.id.instrumentPart1 = 25;
              return p;
          },
          "_Slot1_" },
        { "host without parts",
          []
          {
              PresetData p;
              p.id.instrumentId = 1;
              return p;
          },
          "", &kHostMacroKeys },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PresetData preset = c.make();
        EXPECT_TRUE(SetDefaultMacroNames(preset, 0, false, *c.keys));
        const std::vector<std::string> expected = { "Brightness", "Timbre", "Time", "Movement" };
        for (unsigned m = 1; m <= 4; ++m)
            EXPECT_EQ(preset.dataParameters[c.prefix + c.keys->NameKey(m)], expected[m - 1]);
        EXPECT_EQ(preset.dataParameters.size(), 4u);
    }

    PresetData one;
    one.dataParameters["Macro 1 Name"] = "Mine";
    EXPECT_TRUE(SetDefaultMacroNames(one, 1, true, kThisInstrumentMacroKeys));
    EXPECT_TRUE(SetDefaultMacroNames(one, 4, true, kThisInstrumentMacroKeys));
    EXPECT_EQ(one.dataParameters,
              (std::map<std::string, std::string> { { "Macro 1 Name", "Mine" }, { "Macro 2 Name", "Timbre" } }));
}

TEST_F(PresetDataEditsTest, ReformattedMacroNamesHaveOneCapitalExceptFx)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "fx", "FX" },   { "FX", "FX" }, { "Fx", "FX" },         { "LFO RATE", "Lfo rate" },
        { "fxa", "Fxa" }, { "", "" },     { "3rd op", "3rd op" }, { "d\xC3\x89TUNE", "D\xC3\x89tune" },
    };
    PresetData preset = MakeCorribWithPart2(25);
    for (const auto& [name, expected] : cases)
    {
        preset.dataParameters["_Slot2_Macro 1 Name"] = name;
        preset.dataParameters["_Slot2___Macro4_Name"] = name; // stored under the host's key
        preset.dataParameters["Macro 1 Name"] = name;
        preset.dataParameters["__Macro1_Name"] = name;
        EXPECT_TRUE(ReformatMacroNames(preset, kThisInstrumentMacroKeys));
        EXPECT_EQ(preset.dataParameters["_Slot2_Macro 1 Name"], expected) << name;
        EXPECT_EQ(preset.dataParameters["_Slot2___Macro4_Name"], expected) << name;
        EXPECT_EQ(preset.dataParameters["Macro 1 Name"], name) << "another part stays as it is";
        EXPECT_EQ(preset.dataParameters["__Macro1_Name"], name) << "another part stays as it is";
    }
    EXPECT_EQ(preset.dataParameters.count("_Slot2_Macro 2 Name"), 0u) << "missing names are not created";
    EXPECT_EQ(preset.dataParameters.count("_Slot2___Macro2_Name"), 0u) << "missing names are not created";
}

TEST_F(PresetDataEditsTest, ListedAndReservedRemovalsReportWhetherSomethingWent)
{
    PresetData preset;
    preset.parameters = { { "a", 1.0f }, { "b", 2.0f }, { "x__STATE__RESERVED__", 3.0f } };
    preset.dataParameters = { { "a", "1" },
                              { "__STATE__RESERVED__", "r" },
                              { "Host__STATE__RESERVED__Window", "w" },
                              { "__STATE__RESERVED", "short" } };

    EXPECT_FALSE(PresetData::RemoveDataParams(preset, { "missing" }, { "b" }));
    EXPECT_TRUE(PresetData::RemoveDataParams(preset, { "a", "missing" }, {}));
    EXPECT_EQ(preset.dataParameters.count("a"), 1u) << "a parameter key removes no data value";

    EXPECT_TRUE(PresetData::RemoveReservedStateParams(preset));
    EXPECT_EQ(preset.dataParameters,
              (std::map<std::string, std::string> { { "a", "1" }, { "__STATE__RESERVED", "short" } }));
    EXPECT_EQ(preset.parameters.count("x__STATE__RESERVED__"), 1u) << "parameters are never reserved";
    EXPECT_FALSE(PresetData::RemoveReservedStateParams(preset));
}

TEST_F(PresetDataEditsTest, PartLookupsAnswerForExistingPartsAndLogForOthers)
{
    Testing::LogRecorder log("preset");
    PresetData preset;
    preset.id.instrumentId = 60;
    preset.id.instrumentVersion = "5.1.0";
    preset.children.resize(2);
    preset.children[0].instrumentId = 25;
    preset.children[0].instrumentVersion = "1.2";
    preset.children[1].instrumentId = 13;
    preset.children[1].instrumentVersion = "1.2.3.4";

    EXPECT_EQ(PresetData::GetInstrumentIds(preset), (std::vector<int> { 60, 25, 13 }));
    EXPECT_EQ(GetInstrumentOnSlot(preset, 0), 60);
    EXPECT_EQ(GetInstrumentOnSlot(preset, 2), 13);
    EXPECT_EQ(GetInstrumentVersionOnSlot(preset, 1), "1.2");
    EXPECT_TRUE(log.At("info").empty());

    EXPECT_EQ(GetInstrumentOnSlot(preset, 3), 0);
    EXPECT_EQ(GetInstrumentVersionOnSlot(preset, 3), "");
    ASSERT_EQ(log.At("info").size(), 2u);
    EXPECT_NE(log.At("info")[0].find("Cannot get instrument on slot 3 - only 2 slots availables"), std::string::npos)
        << log.At("info")[0];

    struct VersionCase
    {
        std::string text;
        Version expected;
    };
    for (const VersionCase& c : { VersionCase { "1.2", { 1, 2, 0 } }, VersionCase { "1.2.3.4", { 1, 2, 3 } },
                                  VersionCase { "2.0.1.B", { 2, 0, 1 } }, VersionCase { "", { 0, 0, 0 } },
                                  VersionCase { "3..4.5", { 3, 4, 0 } } })
    {
        preset.children[0].instrumentVersion = c.text;
        EXPECT_EQ(GetInstrumentVersionNumberOnSlot(preset, 1), c.expected) << c.text;
    }
    EXPECT_EQ(GetInstrumentVersionNumberOnSlot(preset, 0), (Version { 5, 1, 0 }));
}

TEST_F(PresetDataEditsTest, IdentityComparisonIgnoresProductIdsMetadataAndMirroredFields)
{
    PresetDataId a;
    a.name = "Bells";
    a.packName = "Pack";
    a.instrumentId = 25;
    a.characteristics = { { "Timbre", { "Bright", "Metallic" } } };
    a.timeLastSave = 1700000000;

    PresetDataId b = a;
    b.productIds = { 1, 2 };
    b.metadata = { { "Author", "x" } };
    b.originalPackName = "Other";
    b.originalPresetName = "Other";
    b.originalFactory = true;
    b.instrumentPart1 = 25;
    b.crVersionLast = "5.0";
    b.hardwareVersion = 3;
    b.isInitPreset = 1;
    b.playlistPreset = 1;
    b.legacyType = "Bass";
    b.legacyCharacteristics = { "Old" };
    b.instrumentVariation = 4;
    b.workingState = { 1, 2 };
    b.fromHostState = true;
    EXPECT_TRUE(IsSame(a, b));

    const std::vector<std::function<void(PresetDataId&)>> differences = {
        [](PresetDataId& id) { id.name = "bells"; },
        [](PresetDataId& id) { id.soundDesigner = "Ann"; },
        [](PresetDataId& id) { id.packName += " "; },
        [](PresetDataId& id) { id.artist = "Ann"; },
        [](PresetDataId& id) { id.type = "Keys"; },
        [](PresetDataId& id) { id.subtype = "EP"; },
        [](PresetDataId& id) { id.instrumentId = 60; },
        [](PresetDataId& id) { id.isFavorite = true; },
        [](PresetDataId& id) {
            id.characteristics["Timbre"] = { "Metallic", "Bright" };
        },
        [](PresetDataId& id) { id.comment = "c"; },
        [](PresetDataId& id) { id.isFactory = true; },
        [](PresetDataId& id) { id.timeLastSave += 1; },
        [](PresetDataId& id) { id.instrumentVersion = "1.0.0"; },
        [](PresetDataId& id) { id.reservedByte2 = 1; },
        [](PresetDataId& id) { id.mode = 1; },
    };
    for (size_t i = 0; i < differences.size(); ++i)
    {
        PresetDataId changed = a;
        differences[i](changed);
        EXPECT_FALSE(IsSame(a, changed)) << "difference " << i;
        EXPECT_FALSE(IsSame(changed, a)) << "difference " << i;
    }
}

TEST_F(PresetDataEditsTest, JsonDescriptionNamesUserPresetsInFull)
{
    PresetDataId id;
    id.name = "Glass";
    id.packName = "Mine";
    id.type = "Keys";
    id.instrumentId = 25;
    const std::string instrumentPath = InstrumentCatalogue::GetName(25, true) + "/";

    EXPECT_EQ(PresetInfoToJson(id, false),
              (nlohmann::json { { "path", instrumentPath + "User/Mine/Glass" },
                                { "preset_name", "Glass" },
                                { "type_name", "Keys" },
                                { "instrument_name", InstrumentCatalogue::GetStem(25) } }));
    EXPECT_FALSE(InstrumentCatalogue::GetStem(25).empty());

    id.isFactory = true;
    EXPECT_EQ(PresetInfoToJson(id, false), (nlohmann::json { { "path", instrumentPath + "Factory/Mine/Glass" } }));
    EXPECT_EQ(PresetInfoToJson(id, true),
              (nlohmann::json { { "path", instrumentPath + "Factory/Mine/Glass" }, { "preset_modified", "1" } }));

    id.isFactory = false;
    id.instrumentId = 105;
    EXPECT_EQ(PresetInfoToJson(id, false)["instrument_name"], "");
    EXPECT_EQ(PresetInfoToJson(id, false)["path"], "/User/Mine/Glass");

    // A name imported from a file with stray bytes still gives a record that can be written out.
    id.name = std::string("Gl\xff\xfess");
    const nlohmann::json broken = PresetInfoToJson(id, false);
    EXPECT_NO_THROW((void)broken.dump());
    EXPECT_EQ(broken["preset_name"], "Gl\xef\xbf\xbd\xef\xbf\xbdss");
}

TEST_F(PresetDataEditsTest, EffectSelectorsFollowTheFirstPartOfAHostPreset)
{
    PresetData preset;
    preset.id.instrumentId = 60;
    preset.children.resize(2);
    preset.children[0].instrumentId = 25;
    preset.parameters["FX1_SELECTOR"] = 0.9f;
    ASSERT_TRUE(PresetData::SetCorribFxSelectors(preset));
    EXPECT_FLOAT_EQ(preset.parameters["FX1_SELECTOR"], 5.0f / 12.0f);
    EXPECT_FLOAT_EQ(preset.parameters["FX2_SELECTOR"], 7.0f / 12.0f);

    preset.children[0].instrumentId = 13;
    ASSERT_TRUE(PresetData::SetCorribFxSelectors(preset));
    EXPECT_FLOAT_EQ(preset.parameters["FX1_SELECTOR"], 5.0f / 12.0f);
    EXPECT_FLOAT_EQ(preset.parameters["FX2_SELECTOR"], 4.0f / 12.0f);

    PresetData single;
    single.id.instrumentId = 25;
    single.children.resize(1);
    PresetData emptyHost;
    emptyHost.id.instrumentId = 60;
    for (PresetData* record : { &single, &emptyHost })
    {
        const PresetData before = *record;
        EXPECT_FALSE(PresetData::SetCorribFxSelectors(*record));
        EXPECT_EQ(*record, before);
    }
}
