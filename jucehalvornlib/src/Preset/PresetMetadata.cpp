#include "Preset/PresetMetadata.h"

#include "StringUtils.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace Halvorn::JuceHalvornLib::PresetMetadata
{

namespace
{
const std::string kPlaylistPreset = "PlaylistPreset";
const std::string kInstrumentPart1 = "InstrumentPart1";
const std::string kInstVersionPart1 = "InstVersionPart1";
const std::string kInstrumentPart2 = "InstrumentPart2";
const std::string kInstVersionPart2 = "InstVersionPart2";
const std::string kInstrumentPart1VariationIdx = "InstrumentPart1VariationIdx";
const std::string kInstrumentPart2VariationIdx = "InstrumentPart2VariationIdx";
const std::string kCRVersionFirst = "CRVersionFirst";
const std::string kCRVersionLast = "CRVersionLast";
const std::string kOriginalPackName = "OriginalPackName";
const std::string kOriginalPresetName = "OriginalPresetName";
const std::string kOriginalFactory = "OriginalFactory";
const std::string kArtist = "Artist";
const std::string kSubtype = "Subtype";
const std::string kType = "Type";
const std::string kCharacteristics = "Characteristics";
const std::string kHardwareVersion = "HardwareVersion";
const std::string kIsInitPreset = "IsInitPreset";
const std::string kTags = "Tags";

using Metadata = std::map<std::string, std::string>;

void SetOrErase(Metadata& metadata, const std::string& key, bool keep, const std::string& value)
{
    if (keep)
        metadata[key] = value;
    else
        metadata.erase(key);
}

void SetText(Metadata& metadata, const std::string& key, const std::string& value)
{
    SetOrErase(metadata, key, !value.empty(), value);
}

int32_t NumberOr(const Metadata& metadata, const std::string& key, int32_t absent)
{
    const auto found = metadata.find(key);
    return found == metadata.end() ? absent : std::stoi(found->second, nullptr, 10);
}

/**
 * A part's instrument is written as an unsigned 32-bit number, so a negative value comes back
 * above the int32 range: it is read back as the same 32 bits instead of failing the whole preset.
 */
int32_t InstrumentOr(const Metadata& metadata, const std::string& key)
{
    const auto found = metadata.find(key);
    if (found == metadata.end())
        return 0;
    const long long value = std::stoll(found->second, nullptr, 10);
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<uint32_t>::max())
        throw std::out_of_range("stoi");
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::string TextOr(const Metadata& metadata, const std::string& key)
{
    const auto found = metadata.find(key);
    return found == metadata.end() ? std::string() : found->second;
}
} // namespace

void StoreFields(PresetDataId& id)
{
    Metadata& metadata = id.metadata;
    metadata.erase(kTags);
    SetOrErase(metadata, kPlaylistPreset, id.playlistPreset > 0, std::to_string(id.playlistPreset));
    SetOrErase(metadata, kInstrumentPart1, id.instrumentPart1 != 0,
               std::to_string(static_cast<uint32_t>(id.instrumentPart1)));
    SetOrErase(metadata, kInstVersionPart1, id.instrumentPart1 != 0, id.instVersionPart1);
    SetOrErase(metadata, kInstrumentPart2, id.instrumentPart2 != 0,
               std::to_string(static_cast<uint32_t>(id.instrumentPart2)));
    SetOrErase(metadata, kInstVersionPart2, id.instrumentPart2 != 0, id.instVersionPart2);
    SetOrErase(metadata, kInstrumentPart1VariationIdx, id.instrumentPart1VariationIdx != -1,
               std::to_string(id.instrumentPart1VariationIdx));
    SetOrErase(metadata, kInstrumentPart2VariationIdx, id.instrumentPart2VariationIdx != -1,
               std::to_string(id.instrumentPart2VariationIdx));
    SetText(metadata, kCRVersionFirst, id.crVersionFirst);
    SetText(metadata, kCRVersionLast, id.crVersionLast);
    SetText(metadata, kOriginalPackName, id.originalPackName);
    SetText(metadata, kOriginalPresetName, id.originalPresetName);
    SetOrErase(metadata, kOriginalFactory, id.originalFactory, "1");
    SetText(metadata, kArtist, id.artist);
    SetText(metadata, kSubtype, id.subtype);
    SetText(metadata, kType, id.type);
    SetOrErase(metadata, kCharacteristics, !id.characteristics.empty(), FormatCharacteristics(id.characteristics));
    SetOrErase(metadata, kHardwareVersion, id.hardwareVersion != -1, std::to_string(id.hardwareVersion));
    SetOrErase(metadata, kIsInitPreset, id.isInitPreset != -1, std::to_string(id.isInitPreset));
}

void LoadFields(PresetDataId& id)
{
    const Metadata& metadata = id.metadata;
    id.playlistPreset = NumberOr(metadata, kPlaylistPreset, 0);
    id.instrumentPart1 = InstrumentOr(metadata, kInstrumentPart1);
    id.instVersionPart1 = TextOr(metadata, kInstVersionPart1);
    id.instrumentPart2 = InstrumentOr(metadata, kInstrumentPart2);
    id.instVersionPart2 = TextOr(metadata, kInstVersionPart2);
    id.instrumentPart1VariationIdx = NumberOr(metadata, kInstrumentPart1VariationIdx, -1);
    id.instrumentPart2VariationIdx = NumberOr(metadata, kInstrumentPart2VariationIdx, -1);
    id.crVersionFirst = TextOr(metadata, kCRVersionFirst);
    id.crVersionLast = TextOr(metadata, kCRVersionLast);
    id.originalPackName = TextOr(metadata, kOriginalPackName);
    id.originalPresetName = TextOr(metadata, kOriginalPresetName);
    id.originalFactory = NumberOr(metadata, kOriginalFactory, 0) > 0;
    id.artist = TextOr(metadata, kArtist);
    id.subtype = TextOr(metadata, kSubtype);
    id.type = TextOr(metadata, kType);
    const auto characteristics = metadata.find(kCharacteristics);
    id.characteristics = characteristics == metadata.end() ? std::map<std::string, std::vector<std::string>>()
                                                           : ParseCharacteristics(characteristics->second);
    id.hardwareVersion = NumberOr(metadata, kHardwareVersion, -1);
    id.isInitPreset = NumberOr(metadata, kIsInitPreset, -1);
}

std::string FormatCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics)
{
    std::string text;
    for (const auto& [group, values] : characteristics)
    {
        text += group;
        text += ',';
        for (size_t i = 0; i < values.size(); ++i)
        {
            if (i > 0)
                text += '|';
            text += values[i];
        }
        text += ';';
    }
    return text;
}

std::map<std::string, std::vector<std::string>> ParseCharacteristics(std::string_view text)
{
    std::map<std::string, std::vector<std::string>> characteristics;
    for (const std::string& piece : SplitString(text, ";", false))
    {
        const std::vector<std::string> parts = SplitString(piece, ",", false);
        if (parts.empty())
            continue;
        std::vector<std::string> values;
        if (parts.size() > 1)
            values = SplitString(parts[1], "|", false);
        characteristics[parts[0]] = std::move(values);
    }
    return characteristics;
}

} // namespace Halvorn::JuceHalvornLib::PresetMetadata
