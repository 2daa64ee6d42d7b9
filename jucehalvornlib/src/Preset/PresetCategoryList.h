#pragma once

#include "Preset/PresetCategoryTables.h"
#include "Preset/PresetDataId.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Halvorn::JuceHalvornLib
{

/**
 * Brings the classification of a preset identity (type, subtype, characteristic groups) into the
 * current taxonomy, and offers the two corrections of the sound-designer tools. Stored presets
 * carry either the first-generation classification (`legacyType`, `legacyCharacteristics`) or
 * the current one; every preset read or imported goes through UpgradeCategories.
 *
 * The variation names of an instrument (which decide the subtype of the two piano instruments)
 * come from a lookup handed in at construction; without one no instrument has variations.
 * The object is immutable after construction: any thread may call any method, on identities the
 * caller owns.
 */
class PresetCategoryList
{
public:
    /** The variation names of an instrument, or null when the instrument has no variations. */
    using VariationNamesLookup = std::function<const std::vector<std::string>*(int32_t instrumentId)>;

    explicit PresetCategoryList(VariationNamesLookup variationNames = {});

    /**
     * Completes and modernises the classification of `id`: second-generation type and subtype from
     * the instrument and the first-generation data, outdated names replaced (factory presets), the
     * characteristic groups filled from the first-generation characteristics when empty.
     * Throws std::out_of_range ("vector") when a piano preset's variation index is neither -1 nor
     * valid for its instrument; `type` is "Piano" then and nothing else has changed.
     */
    void UpgradeCategories(PresetDataId& id) const;

    /**
     * Makes the type agree with the subtype: the first type (in key order) that lists the subtype
     * and differs from the current type becomes the type. Returns whether the type changed.
     */
    static bool FixTypeFromSubtype(PresetDataId& id);

    /** Drops the values of the taxonomy's groups that the taxonomy does not list. Returns true. */
    static bool FilterCharacteristics(PresetDataId& id);

    /** Whether presets of `instrumentId` are classified with the effect taxonomy. */
    static bool IsEffect(int32_t instrumentId);

    /** The taxonomy that presets of `instrumentId` are classified with. */
    static const PresetCategoryTaxonomy& GetTaxonomy(int32_t instrumentId);

private:
    void SetPianoSubtype(PresetDataId& id) const;

    VariationNamesLookup mVariationNames;
};

} // namespace Halvorn::JuceHalvornLib
