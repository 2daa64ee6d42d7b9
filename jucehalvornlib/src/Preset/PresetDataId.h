#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Halvorn::JuceHalvornLib
{

/**
 * The header of a preset: identity, classification and provenance. The preset database, the
 * browser and the playlists pass headers around on their own; a whole preset (PresetData) carries
 * one for itself and one per part.
 *
 * A plain value type: every field is public, copies copy everything (the fields that are never
 * stored in an archive too). The fields from `metadata` on travel inside `metadata` under their
 * own keys when the header is stored (see PresetArchive). No thread rules of its own: one thread
 * at a time per object.
 */
struct PresetDataId
{
    std::string name;
    /** Pack (bank) the preset belongs to. */
    std::string packName;
    /** Row of the instrument catalogue: 25 is this instrument, 60 the multi-instrument host. */
    int32_t instrumentId = 0;
    std::string soundDesigner;
    /** First-generation type; copied into `type` by the category rules when `type` is empty. */
    std::string legacyType = "Unknown";
    /** Type the category rules fall back to. Never stored. */
    std::string defaultType = "Custom";
    std::vector<std::string> legacyCharacteristics;
    bool isFactory = false;
    bool isFavorite = false;
    std::string comment;
    /** Whole seconds since 1970-01-01 UTC. */
    uint64_t timeLastSave = 0;
    std::string instrumentVersion;
    /** -1: none. */
    int32_t instrumentVariation = -1;
    /** Stored, compared and copied unchanged; nothing here interprets them. */
    uint8_t reservedByte1 = 0;
    uint8_t reservedByte2 = 0;
    uint8_t reservedByte3 = 0;
    /** 0: single preset, 1: multi-part preset. */
    int32_t mode = 0;
    /** Set by the host-state reader when it rebuilt the record from the host's saved state. Never stored. */
    bool fromHostState = false;
    /** Copied from the plug-in controller together with `fromHostState`. Never stored. */
    std::string hostStateText;
    /** Reset to 0 whenever a record is rebuilt. Never stored. */
    std::array<uint8_t, 2> workingState {};
    std::vector<int32_t> productIds;
    /** Stored and copied unchanged. */
    std::string reservedText;
    /** Free metadata; the fields below are mirrored into it when the header is stored. */
    std::map<std::string, std::string> metadata;
    /** Nonzero: a playlist preset, hidden from the preset browser. */
    int32_t playlistPreset = 0;
    /** -1: none. */
    int32_t hardwareVersion = -1;
    /** -1: not stated. */
    int32_t isInitPreset = -1;
    /** Pack and name of the factory preset this preset was saved from. */
    std::string originalPackName;
    std::string originalPresetName;
    bool originalFactory = false;
    /** Instruments of the two slots of a host multi preset; 0: none. */
    int32_t instrumentPart1 = 0;
    int32_t instrumentPart2 = 0;
    /** Variations of the two slots; -1: none. */
    int32_t instrumentPart1VariationIdx = -1;
    int32_t instrumentPart2VariationIdx = -1;
    /** First and last version of the multi-instrument host that held the preset. */
    std::string crVersionFirst;
    std::string crVersionLast;
    /** Instrument versions of the two slots. */
    std::string instVersionPart1;
    std::string instVersionPart2;
    std::string artist;
    std::string subtype;
    std::string type;
    /** Characteristic group name -> values. */
    std::map<std::string, std::vector<std::string>> characteristics;

    /** Every field equal, the never-stored ones included (not the preset identity test of the browser). */
    bool operator==(const PresetDataId&) const = default;
};

} // namespace Halvorn::JuceHalvornLib
