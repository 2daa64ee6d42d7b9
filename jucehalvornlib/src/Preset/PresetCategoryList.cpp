#include "Preset/PresetCategoryList.h"
#include "InstrumentCatalogue.h"

#include <algorithm>
#include <stdexcept>

namespace Halvorn::JuceHalvornLib
{

namespace
{
using Tables = PresetCategoryTables;

bool Contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::string ToLowerAscii(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

/** The target of the first first-generation characteristic that `map` holds; empty when none. */
std::string FirstMappedSubtype(const CategoryTextMap& map, const std::vector<std::string>& characteristics)
{
    for (const std::string& value : characteristics)
    {
        if (auto found = map.find(value); found != map.end())
            return found->second;
    }
    return {};
}

/** The subtype a first-generation preset of a non-effect instrument gets from its old type. */
void ApplyLegacyType(PresetDataId& id)
{
    const std::string& legacy = id.legacyType;
    const auto& maps = Tables::GetLegacySubtypeMaps();
    if (legacy == "Bass" || legacy == "Lead" || legacy == "Pad" || legacy == "Strings")
    {
        id.subtype = FirstMappedSubtype(maps.at(legacy), id.legacyCharacteristics);
    }
    else if (legacy == "Brass")
    {
        id.type = "Brass & Winds";
        id.subtype = "Synth Brass";
    }
    else if (legacy == "Keys")
    {
        id.subtype = Contains(id.legacyCharacteristics, "Funky") ? "Plucked Keys" : "Classic Synth Keys";
    }
    else if (legacy == "Organ")
    {
        id.subtype = "Synth Organ";
    }
    else if (legacy == "Sequence")
    {
        if (ToLowerAscii(id.name).find("arp") != std::string::npos)
            id.subtype = "Arpeggio";
        else if (Contains(id.legacyCharacteristics, "Noise"))
            id.subtype = "Noise Sequence";
    }
    else if (legacy == "SFX")
    {
        id.type = "Sound Effects";
        id.subtype = FirstMappedSubtype(maps.at("SFX"), id.legacyCharacteristics);
    }
}

void ApplyFactorySubtypeReplacement(PresetDataId& id)
{
    const auto& replacements = Tables::GetFactorySubtypeReplacements();
    const auto byType = replacements.find(id.type);
    if (byType == replacements.end())
        return;
    const auto mapped = byType->second.find(id.subtype);
    if (mapped == byType->second.end())
        return;
    if (id.type == "Brass & Winds" && !Tables::IsBrassAndWindsInstrument(id.instrumentId))
        id.subtype = mapped->second.find("Brass") != std::string::npos ? "Brass Synth" : "Winds Synth";
    else
        id.subtype = mapped->second;
}

void RebuildLegacyCharacteristics(std::vector<std::string>& characteristics)
{
    const auto& replacements = Tables::GetCharacteristicReplacements();
    std::vector<std::string> rebuilt;
    rebuilt.reserve(characteristics.size());
    for (const std::string& value : characteristics)
    {
        const auto found = replacements.find(value);
        if (found == replacements.end())
            rebuilt.push_back(value);
        else if (!found->second.empty())
            rebuilt.push_back(found->second);
    }
    std::sort(rebuilt.begin(), rebuilt.end());
    rebuilt.erase(std::unique(rebuilt.begin(), rebuilt.end()), rebuilt.end());
    characteristics = std::move(rebuilt);
}

void FillGroupsFromLegacy(PresetDataId& id, const PresetCategoryTaxonomy& taxonomy)
{
    for (const std::string& value : id.legacyCharacteristics)
    {
        std::string group = "Characteristics";
        for (const auto& [name, values] : taxonomy.groups)
        {
            if (Contains(values, value))
            {
                group = name;
                break;
            }
        }
        id.characteristics[group].push_back(value);
    }
}

void CleanFactoryCharacteristics(PresetDataId& id)
{
    const auto group = id.characteristics.find("Characteristics");
    if (group == id.characteristics.end())
        return;
    std::vector<std::string>& values = group->second;
    if (auto vintage = std::find(values.begin(), values.end(), "Vintage Factory"); vintage != values.end())
        values.erase(vintage);
    if (auto release = std::find(values.begin(), values.end(), "Long Release"); release != values.end())
        *release = "Long";
}
} // namespace

PresetCategoryList::PresetCategoryList(VariationNamesLookup variationNames) : mVariationNames(std::move(variationNames))
{
}

bool PresetCategoryList::IsEffect(int32_t instrumentId)
{
    // Negative ids are no catalogue row, hence no effect.
    if (instrumentId < 0)
        return false;
    const InstrumentCatalogue::Row* row = InstrumentCatalogue::GetRow(static_cast<uint32_t>(instrumentId));
    return row != nullptr && row->mKind == InstrumentCatalogue::kEffectKind;
}

const PresetCategoryTaxonomy& PresetCategoryList::GetTaxonomy(int32_t instrumentId)
{
    return IsEffect(instrumentId) ? Tables::GetEffectTaxonomy() : Tables::GetInstrumentTaxonomy();
}

void PresetCategoryList::SetPianoSubtype(PresetDataId& id) const
{
    id.type = "Piano";
    const std::vector<std::string>* names = mVariationNames ? mVariationNames(id.instrumentId) : nullptr;
    if (names == nullptr || id.instrumentVariation == -1)
        return;
    if (id.instrumentVariation < 0 || static_cast<size_t>(id.instrumentVariation) >= names->size())
        throw std::out_of_range("vector"); // the readers treat the preset as unreadable
    const std::string& variation = (*names)[static_cast<size_t>(id.instrumentVariation)];
    if (variation == "Piano Upright")
        id.subtype = "Acoustic Upright";
    else if (variation == "Piano Grand")
        id.subtype = "Acoustic Grand";
}

void PresetCategoryList::UpgradeCategories(PresetDataId& id) const
{
    if (id.type.empty())
        id.type = id.legacyType;

    const bool effect = IsEffect(id.instrumentId);
    const PresetCategoryTaxonomy& taxonomy = effect ? Tables::GetEffectTaxonomy() : Tables::GetInstrumentTaxonomy();
    const CategoryTextMap& typeReplacements = Tables::GetTypeReplacements();

    if (id.subtype.empty() && id.name != "Default")
    {
        const auto& fixedInstruments = Tables::GetFixedInstrumentCategories();
        const auto& fixedEffects = Tables::GetFixedEffectCategories();
        if (auto fixed = fixedInstruments.find(id.instrumentId); fixed != fixedInstruments.end())
        {
            id.type = fixed->second.type;
            id.subtype = fixed->second.subtype;
        }
        else if (id.instrumentId == 16 || id.instrumentId == 28)
        {
            SetPianoSubtype(id);
        }
        else if (effect)
        {
            if (auto fixedEffect = fixedEffects.find(id.instrumentId); fixedEffect != fixedEffects.end())
            {
                id.type = fixedEffect->second.type;
                id.subtype = fixedEffect->second.subtype;
            }
        }
        else if (!id.legacyCharacteristics.empty())
        {
            ApplyLegacyType(id);
        }

        // A free-text type that the taxonomy does not know is kept as the subtype of the default type.
        if (id.type != id.legacyType && !taxonomy.HasType(id.type) && typeReplacements.count(id.type) == 0)
        {
            id.subtype = id.type;
            id.type = id.defaultType;
        }
    }

    if (auto replaced = typeReplacements.find(id.type); replaced != typeReplacements.end())
        id.type = replaced->second;

    if (id.isFactory)
    {
        ApplyFactorySubtypeReplacement(id);
        if (!id.legacyCharacteristics.empty())
            RebuildLegacyCharacteristics(id.legacyCharacteristics);
        if (id.subtype == "Ambient Pad")
            id.subtype = Contains(id.legacyCharacteristics, "Soundtrack") ? "Atmosphere" : "Classic Synth Pad";
    }

    if (id.characteristics.empty())
        FillGroupsFromLegacy(id, taxonomy);

    if (id.isFactory && !effect)
        CleanFactoryCharacteristics(id);
}

bool PresetCategoryList::FixTypeFromSubtype(PresetDataId& id)
{
    for (const auto& [type, subtypes] : GetTaxonomy(id.instrumentId).types)
    {
        if (type != id.type && Contains(subtypes, id.subtype))
        {
            id.type = type;
            return true;
        }
    }
    return false;
}

bool PresetCategoryList::FilterCharacteristics(PresetDataId& id)
{
    const PresetCategoryTaxonomy& taxonomy = GetTaxonomy(id.instrumentId);
    for (auto& [group, values] : id.characteristics)
    {
        const auto allowed = taxonomy.groups.find(group);
        if (allowed == taxonomy.groups.end())
            continue;
        std::vector<std::string> kept;
        kept.reserve(values.size());
        for (std::string& value : values)
        {
            if (Contains(allowed->second, value))
                kept.push_back(std::move(value));
        }
        values = std::move(kept);
    }
    return true;
}

} // namespace Halvorn::JuceHalvornLib
