#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Halvorn::JuceHalvornLib
{

/**
 * The fixed tables of the preset classification: the instrument and effect taxonomies (types with
 * their subtypes, characteristic groups with their allowed values) and the rules that bring older
 * classifications into them. Built once on first use and read-only afterwards: any thread.
 *
 * Maps are keyed in ascending byte order (case-sensitive) and are walked in that order; the lists
 * keep the order in which the values are meant to be shown.
 */
struct PresetCategoryTaxonomy
{
    /** Type -> its subtypes ("Template" and "Custom" have none). */
    std::map<std::string, std::vector<std::string>> types;
    /** Characteristic group ("Characteristics", "Genres", "Styles") -> allowed values. */
    std::map<std::string, std::vector<std::string>> groups;

    /** Whether `type` is one of the taxonomy's types. */
    bool HasType(const std::string& type) const { return types.count(type) != 0; }
};

/** Text -> text rules of the category upgrade. */
using CategoryTextMap = std::map<std::string, std::string>;

/** The category tables. Static accessors to data built once: any thread. */
class PresetCategoryTables
{
public:
    /** The taxonomy of instrument presets (15 types). */
    static const PresetCategoryTaxonomy& GetInstrumentTaxonomy();

    /** The taxonomy of effect presets (18 types). */
    static const PresetCategoryTaxonomy& GetEffectTaxonomy();

    /** First-generation type -> (first-generation characteristic -> subtype). */
    static const std::map<std::string, CategoryTextMap>& GetLegacySubtypeMaps();

    /** Outdated type -> current type. */
    static const CategoryTextMap& GetTypeReplacements();

    /** Type -> (outdated subtype -> subtype), applied to factory presets only. */
    static const std::map<std::string, CategoryTextMap>& GetFactorySubtypeReplacements();

    /** Outdated characteristic -> characteristic; an empty target drops the value. */
    static const CategoryTextMap& GetCharacteristicReplacements();

    /** A fixed (type, subtype) pair of an instrument. */
    struct FixedCategory
    {
        const char* type;
        const char* subtype;
    };

    /** Instrument id -> its fixed category, for instruments (16 and 28 are decided by variation). */
    static const std::map<int32_t, FixedCategory>& GetFixedInstrumentCategories();

    /** Instrument id -> its fixed category, for effects. */
    static const std::map<int32_t, FixedCategory>& GetFixedEffectCategories();

    /** Whether factory "Brass & Winds" presets of `instrumentId` keep their mapped subtype. */
    static bool IsBrassAndWindsInstrument(int32_t instrumentId);
};

} // namespace Halvorn::JuceHalvornLib
