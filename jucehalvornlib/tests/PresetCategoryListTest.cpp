// The category list: taxonomy tables, the category upgrade of stored identities and the two
// sound-designer corrections.
#include "Preset/PresetCategoryList.h"
#include "InstrumentCatalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib;

namespace
{
using Groups = std::map<std::string, std::vector<std::string>>;

constexpr int32_t kThisInstrument = 25; // not in any fixed table, not an effect
constexpr int32_t kPianoInstrument = 16;

int32_t AnEffectInstrument()
{
    const std::vector<std::string> effects = InstrumentCatalogue::GetEffectIndices();
    return effects.empty() ? 0 : std::stoi(effects.front());
}

PresetDataId Legacy(const std::string& legacyType, std::vector<std::string> characteristics,
                    int32_t instrument = kThisInstrument, bool factory = false)
{
    PresetDataId id;
    id.name = "Some Sound";
    id.instrumentId = instrument;
    id.legacyType = legacyType;
    id.legacyCharacteristics = std::move(characteristics);
    id.isFactory = factory;
    return id;
}

/** A list whose pianos have variations: 16 with an upright and a grand, 28 with none of those names. */
PresetCategoryList ListWithPianoVariations()
{
    static const std::vector<std::string> piano16 = { "Piano Upright", "Piano Grand", "Piano Electric" };
    static const std::vector<std::string> piano28 = { "Model A" };
    return PresetCategoryList(
        [](int32_t instrument) -> const std::vector<std::string>*
        {
            if (instrument == 16)
                return &piano16;
            if (instrument == 28)
                return &piano28;
            return nullptr;
        });
}
} // namespace

TEST(PresetCategoryTables, TaxonomiesHaveTheirTypesGroupsAndSpellings)
{
    const auto& instruments = PresetCategoryTables::GetInstrumentTaxonomy();
    const auto& effects = PresetCategoryTables::GetEffectTaxonomy();
    EXPECT_EQ(instruments.types.size(), 15u);
    EXPECT_EQ(effects.types.size(), 18u);
    EXPECT_EQ(instruments.groups.at("Characteristics").size(), 46u);
    EXPECT_EQ(instruments.groups.at("Styles").size(), 25u);
    EXPECT_EQ(instruments.groups.at("Genres").size(), 51u);
    EXPECT_EQ(effects.groups.at("Characteristics").size(), 39u);
    EXPECT_EQ(effects.groups.at("Styles").size(), 27u);
    EXPECT_EQ(effects.groups.at("Genres").size(), 51u);
    EXPECT_EQ(instruments.groups.at("Characteristics")[2], " Ad Libs");
    EXPECT_TRUE(instruments.types.at("Custom").empty());
    EXPECT_TRUE(effects.types.at("Template").empty());

    // Values are unique within each list; subtypes are listed in display order, not sorted.
    for (const auto* taxonomy : { &instruments, &effects })
    {
        for (const auto* table : { &taxonomy->types, &taxonomy->groups })
        {
            for (const auto& [key, values] : *table)
                EXPECT_EQ(std::set<std::string>(values.begin(), values.end()).size(), values.size()) << key;
        }
    }
    EXPECT_EQ(instruments.types.at("Keys").front(), "Classic Synth Keys");
    EXPECT_EQ(instruments.types.at("Keys").back(), "Mallets");

    const auto has = [](const PresetCategoryTaxonomy& t, const char* value)
    {
        const auto& genres = t.groups.at("Genres");
        return std::find(genres.begin(), genres.end(), value) != genres.end();
    };
    EXPECT_TRUE(has(instruments, "Dub/Reggae"));
    EXPECT_TRUE(has(instruments, "Latin"));
    EXPECT_FALSE(has(instruments, "Neo-Classical"));
    EXPECT_TRUE(has(effects, "Dub / Reggae"));
    EXPECT_TRUE(has(effects, "Neo-Classical"));
    EXPECT_FALSE(has(effects, "Latin"));
}

TEST(PresetCategoryList, EffectTaxonomyFollowsTheCatalogueKind)
{
    const int32_t effect = AnEffectInstrument();
    ASSERT_NE(effect, 0);
    EXPECT_TRUE(PresetCategoryList::IsEffect(effect));
    EXPECT_FALSE(PresetCategoryList::IsEffect(kThisInstrument));
    for (const int32_t outside : { -1, -200, 105, 4000 })
        EXPECT_FALSE(PresetCategoryList::IsEffect(outside)) << outside;
    EXPECT_EQ(&PresetCategoryList::GetTaxonomy(effect), &PresetCategoryTables::GetEffectTaxonomy());
}

TEST(PresetCategoryList, FirstGenerationPresetsGetTypeAndSubtype)
{
    struct Case
    {
        const char* label;
        PresetDataId id;
        std::string type;
        std::string subtype;
    };
    PresetDataId arp = Legacy("Sequence", { "Noise" });
    arp.name = "Big ARPs";
    PresetDataId freeText = Legacy("Lead", {});
    freeText.type = "Wobbly Thing";
    PresetDataId userDefault = Legacy("Lead", {});
    userDefault.type = "Wobbly Thing";
    userDefault.defaultType = "Template";

    const std::vector<Case> cases = {
        { "fixed by instrument", Legacy("Keys", { "Dark" }, 9), "Electric Piano", "Classic EP" },
        { "fixed organ", Legacy("Keys", {}, 38), "Organ", "Tonewheel Organ" },
        { "bass: first mapped value", Legacy("Bass", { "Bright", "Dark", "Short" }), "Bass", "Sub Bass" },
        { "bass: nothing mapped", Legacy("Bass", { "Bright" }), "Bass", "" },
        { "map target outside the taxonomy", Legacy("Bass", { "Digital" }), "Bass", "Digital Bass" },
        { "keys without characteristics", Legacy("Keys", {}), "Keys", "" },
        { "keys", Legacy("Keys", { "Dark" }), "Keys", "Classic Synth Keys" },
        { "funky keys", Legacy("Keys", { "Dark", "Funky" }), "Keys", "Plucked Keys" },
        { "organ", Legacy("Organ", { "Dark" }), "Organ", "Synth Organ" },
        { "sequence named arp", arp, "Sequence", "Arpeggio" },
        { "noise sequence", Legacy("Sequence", { "Noise" }), "Sequence", "Noise Sequence" },
        { "sequence", Legacy("Sequence", { "Dark" }), "Sequence", "" },
        { "sfx", Legacy("SFX", { "Dark", "Soundtrack" }), "Sound Effects", "Soundtrack" },
        { "user brass keeps the old subtype", Legacy("Brass", { "Dark" }), "Brass & Winds", "Synth Brass" },
        { "percussion", Legacy("Percussion", { "Dark" }), "Drums", "" },
        { "user pad", Legacy("Pad", { "Dark" }), "Pad", "Ambient Pad" },
        { "unknown first-generation type", Legacy("Whatever", { "Dark" }), "Whatever", "" },
        { "free-text type", freeText, "Custom", "Wobbly Thing" },
        { "free-text type, other default", userDefault, "Template", "Wobbly Thing" },
    };
    const PresetCategoryList list;
    for (Case c : cases)
    {
        list.UpgradeCategories(c.id);
        EXPECT_EQ(c.id.type, c.type) << c.label;
        EXPECT_EQ(c.id.subtype, c.subtype) << c.label;
    }
}

TEST(PresetCategoryList, DefaultNamedAndAlreadyClassifiedPresetsKeepTheirSubtype)
{
    const PresetCategoryList list;
    PresetDataId named = Legacy("Keys", { "Dark" }, 9);
    named.name = "Default";
    list.UpgradeCategories(named);
    EXPECT_EQ(named.type, "Keys");
    EXPECT_EQ(named.subtype, "");

    PresetDataId classified = Legacy("Keys", { "Dark" }, 9);
    classified.type = "Lead";
    classified.subtype = "Solo Lead";
    list.UpgradeCategories(classified);
    EXPECT_EQ(classified.type, "Lead");
    EXPECT_EQ(classified.subtype, "Solo Lead");
}

TEST(PresetCategoryList, PianoSubtypeComesFromTheVariationName)
{
    const PresetCategoryList list = ListWithPianoVariations();
    struct Case
    {
        int32_t instrument;
        int32_t variation;
        std::string subtype;
    };
    for (const Case& c : std::vector<Case> {
             { 16, 0, "Acoustic Upright" }, { 16, 1, "Acoustic Grand" }, { 16, 2, "" }, { 16, -1, "" }, { 28, 0, "" } })
    {
        PresetDataId id = Legacy("Keys", { "Dark" }, c.instrument);
        id.instrumentVariation = c.variation;
        list.UpgradeCategories(id);
        EXPECT_EQ(id.type, "Piano") << c.instrument << "/" << c.variation;
        EXPECT_EQ(id.subtype, c.subtype) << c.instrument << "/" << c.variation;
    }

    // Without variation rows any index is fine.
    PresetDataId noRow = Legacy("Keys", {}, kPianoInstrument);
    noRow.instrumentVariation = 7;
    PresetCategoryList().UpgradeCategories(noRow);
    EXPECT_EQ(noRow.type, "Piano");
    EXPECT_EQ(noRow.subtype, "");
}

TEST(PresetCategoryList, InvalidPianoVariationThrowsWithOnlyTheTypeChanged)
{
    const PresetCategoryList list = ListWithPianoVariations();
    for (const int32_t variation : { 3, -2, 1000 })
    {
        PresetDataId id = Legacy("Keys", { "Long", "Dark" }, kPianoInstrument, true);
        PresetDataId expected = id;
        expected.type = "Piano";
        id.instrumentVariation = expected.instrumentVariation = variation;
        try
        {
            list.UpgradeCategories(id);
            ADD_FAILURE() << "no error for variation " << variation;
        }
        catch (const std::out_of_range& error)
        {
            EXPECT_STREQ(error.what(), "vector");
        }
        EXPECT_EQ(id, expected) << variation;
    }
}

TEST(PresetCategoryList, FactoryPresetsGetModernNames)
{
    const PresetCategoryList list;

    PresetDataId pad = Legacy("Pad", { "Dark" }, kThisInstrument, true);
    list.UpgradeCategories(pad);
    EXPECT_EQ(pad.subtype, "Classic Synth Pad");
    PresetDataId soundtrackPad = Legacy("Pad", { "Dark", "Soundtrack" }, kThisInstrument, true);
    list.UpgradeCategories(soundtrackPad);
    EXPECT_EQ(soundtrackPad.subtype, "Atmosphere");

    PresetDataId brass = Legacy("Brass", { "Dark" }, kThisInstrument, true);
    list.UpgradeCategories(brass);
    EXPECT_EQ(brass.type, "Brass & Winds");
    EXPECT_EQ(brass.subtype, "Brass Synth");

    struct Case
    {
        std::string type;
        std::string subtype;
        int32_t instrument;
        std::string expected;
    };
    const std::vector<Case> cases = {
        { "Brass & Winds", "Woodwind", 22, "Winds Acoustic" },
        { "Brass & Winds", "Woodwind", 86, "Winds Acoustic" },
        { "Brass & Winds", "Woodwind", kThisInstrument, "Winds Synth" },
        { "Brass & Winds", "Woodwind", 85, "Winds Synth" },
        { "Brass & Winds", "Orchestral Brass", kThisInstrument, "Brass Synth" },
        { "Brass & Winds", "Orchestral Brass", 84, "Brass Acoustic" },
        { "Brass & Winds", "Brass Hybrid", kThisInstrument, "Brass Hybrid" }, // not an old name
        { "Piano", "Upright Piano", kThisInstrument, "Acoustic Upright" },
        { "Keys", "Upright Piano", kThisInstrument, "Upright Piano" },
    };
    for (const Case& c : cases)
    {
        PresetDataId id = Legacy("Keys", {}, c.instrument, true);
        id.type = c.type;
        id.subtype = c.subtype;
        list.UpgradeCategories(id);
        EXPECT_EQ(id.subtype, c.expected) << c.subtype << " on " << c.instrument;

        id = Legacy("Keys", {}, c.instrument, false);
        id.type = c.type;
        id.subtype = c.subtype;
        list.UpgradeCategories(id);
        EXPECT_EQ(id.subtype, c.subtype) << "user preset: " << c.subtype;
    }
}

TEST(PresetCategoryList, FactoryFirstGenerationCharacteristicsAreRebuilt)
{
    const PresetCategoryList list;
    PresetDataId factory =
        Legacy("Whatever", { "Long", "Dark", "Dark", "Overdrive", "Hip Hop / Trap" }, kThisInstrument, true);
    list.UpgradeCategories(factory);
    EXPECT_EQ(factory.legacyCharacteristics, (std::vector<std::string> { "Dark", "Distorted", "Hip Hop/Trap" }));
    EXPECT_EQ(factory.characteristics, (Groups { { "Characteristics", { "Distorted" } },
                                                 { "Genres", { "Hip Hop/Trap" } },
                                                 { "Styles", { "Dark" } } }));

    PresetDataId user = Legacy("Whatever", { "Long", "Dark", "Dark", "Overdrive" });
    list.UpgradeCategories(user);
    EXPECT_EQ(user.legacyCharacteristics, (std::vector<std::string> { "Long", "Dark", "Dark", "Overdrive" }));
}

TEST(PresetCategoryList, CharacteristicGroupsAreFilledOnlyWhenEmpty)
{
    const PresetCategoryList list;
    PresetDataId instrument = Legacy("Whatever", { "Warm", "House", "Sparkly", "Warm" });
    list.UpgradeCategories(instrument);
    EXPECT_EQ(
        instrument.characteristics,
        (Groups { { "Characteristics", { "Sparkly" } }, { "Genres", { "House" } }, { "Styles", { "Warm", "Warm" } } }));

    // The effect taxonomy has no "Deep" and no "Latin": both fall back to "Characteristics".
    PresetDataId effect = Legacy("Whatever", { "Deep", "Latin", "Lush" }, AnEffectInstrument());
    list.UpgradeCategories(effect);
    EXPECT_EQ(effect.characteristics,
              (Groups { { "Characteristics", { "Deep", "Latin" } }, { "Styles", { "Lush" } } }));

    PresetDataId filled = Legacy("Whatever", { "Warm" });
    filled.characteristics = { { "Moods", { "Calm" } } };
    list.UpgradeCategories(filled);
    EXPECT_EQ(filled.characteristics, (Groups { { "Moods", { "Calm" } } }));
}

TEST(PresetCategoryList, FactoryInstrumentPresetsDropVintageAndShortenLongRelease)
{
    const PresetCategoryList list;
    const Groups stored = { { "Characteristics",
                              { "Analog", "Vintage Factory", "Long Release", "Vintage Factory", "Long Release" } },
                            { "Styles", { "Vintage Factory" } } };
    PresetDataId factory = Legacy("Whatever", {}, kThisInstrument, true);
    factory.characteristics = stored;
    list.UpgradeCategories(factory);
    EXPECT_EQ(factory.characteristics,
              (Groups { { "Characteristics", { "Analog", "Long", "Vintage Factory", "Long Release" } },
                        { "Styles", { "Vintage Factory" } } }));

    for (const bool effectPreset : { false, true })
    {
        PresetDataId untouched =
            Legacy("Whatever", {}, effectPreset ? AnEffectInstrument() : kThisInstrument, effectPreset);
        untouched.characteristics = stored;
        list.UpgradeCategories(untouched);
        EXPECT_EQ(untouched.characteristics, stored) << (effectPreset ? "factory effect" : "user preset");
    }
}

TEST(PresetCategoryList, UpgradeIsStableOnASecondRun)
{
    const PresetCategoryList list;
    for (PresetDataId id : { Legacy("Bass", { "Dark" }), Legacy("Pad", { "Long", "Soundtrack" }, 25, true),
                             Legacy("Brass", { "Dark" }, 25, true), Legacy("Keys", { "Dark" }, 9, true) })
    {
        list.UpgradeCategories(id);
        const PresetDataId once = id;
        list.UpgradeCategories(id);
        EXPECT_EQ(id, once) << once.legacyType;
    }
}

TEST(PresetCategoryList, FixTypeFromSubtype)
{
    struct Case
    {
        int32_t instrument;
        std::string type;
        std::string subtype;
        bool changed;
        std::string expected;
    };
    const int32_t effect = AnEffectInstrument();
    const std::vector<Case> cases = {
        { kThisInstrument, "Keys", "Hard Lead", true, "Lead" },
        { kThisInstrument, "Keys", "Bells", false, "Keys" },
        { kThisInstrument, "Keys", "No Such Subtype", false, "Keys" },
        { kThisInstrument, "Keys", "", false, "Keys" },
        { effect, "Delay", "Doubler", true, "Pitch" },
        { effect, "Pitch", "Doubler", true, "Delay" },
        { effect, "Stereo", "Enhancer", true, "Other" },
        { effect, "Keys", "Enhancer", true, "Other" },
        { effect, "Keys", "Hard Lead", false, "Keys" }, // instrument subtype, effect taxonomy
    };
    for (const Case& c : cases)
    {
        PresetDataId id;
        id.instrumentId = c.instrument;
        id.type = c.type;
        id.subtype = c.subtype;
        EXPECT_EQ(PresetCategoryList::FixTypeFromSubtype(id), c.changed) << c.type << "/" << c.subtype;
        EXPECT_EQ(id.type, c.expected) << c.type << "/" << c.subtype;
        EXPECT_EQ(id.subtype, c.subtype);
    }
}

TEST(PresetCategoryList, FilterCharacteristicsKeepsOnlyListedValuesOfKnownGroups)
{
    const Groups stored = { { "Characteristics", { " Ad Libs", "Tube", "Bogus", "Tube" } },
                            { "Genres", { "Latin", "Neo-Classical" } },
                            { "Moods", { "Bogus" } } };
    PresetDataId instrument;
    instrument.instrumentId = kThisInstrument;
    instrument.characteristics = stored;
    EXPECT_TRUE(PresetCategoryList::FilterCharacteristics(instrument));
    EXPECT_EQ(instrument.characteristics,
              (Groups { { "Characteristics", { " Ad Libs" } }, { "Genres", { "Latin" } }, { "Moods", { "Bogus" } } }));

    PresetDataId effect;
    effect.instrumentId = AnEffectInstrument();
    effect.characteristics = stored;
    EXPECT_TRUE(PresetCategoryList::FilterCharacteristics(effect));
    EXPECT_EQ(effect.characteristics, (Groups { { "Characteristics", { "Tube", "Tube" } },
                                                { "Genres", { "Neo-Classical" } },
                                                { "Moods", { "Bogus" } } }));
}
