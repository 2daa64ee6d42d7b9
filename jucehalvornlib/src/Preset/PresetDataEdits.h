#pragma once

#include "Preset/PresetData.h"
#include "StringUtils.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Halvorn::JuceHalvornLib
{

/**
 * Small edits and lookups on preset records: removing macro entries and naming macros, the
 * instrument and instrument version of a part, comparing two preset identities and a preset's JSON
 * description. The sound-designer tools, the preset upgrade, the slot conversions, loading and the
 * preset browser call them.
 *
 * Keys of part n of a multi-part preset carry the part's prefix (GetSlotName). Macro M (1 to 4)
 * keeps a value and a name (a data value), keyed as the instrument names them (MacroKeyNames), and,
 * for each of its 36 mapping slots i, the data value "Macro"M"_Mapped"i (first four bytes: the
 * target parameter id, least significant byte first, -1 for none) with the parameters "_Amount"i,
 * "_MinValue"i, "_MaxValue"i, "_BaseValue"i, "_TotalValue"i, "_Env"i"_LastActivePointIndex" and 32
 * "_PointX"j / "_PointY"j.
 *
 * Pure record operations on records the caller owns: any thread, one thread per record; nothing
 * locks.
 */

/** Number of macros of a preset. */
inline constexpr unsigned kMacroCount = 4;
/** Mapping slots of one macro. */
inline constexpr unsigned kMacroMappingCount = 36;
/** Curve points of one macro mapping. */
inline constexpr unsigned kMacroCurvePointCount = 32;
/** Hardware mapping entries ("__HW_Mapped__"k and "__Mapped__"k, k from 0). */
inline constexpr unsigned kHardwareMappingCount = 20;

/**
 * The keys under which an instrument's records keep the value and the name of macro M (1 to 4):
 * a prefix, the number, a suffix. They are the names of the instrument's parameters, which only
 * its description knows, so the caller that knows the instrument hands them to the edits below.
 */
struct MacroKeyNames
{
    std::string valuePrefix;
    std::string valueSuffix;
    std::string namePrefix;
    std::string nameSuffix;

    /** Key of the value of macro `macro` (1 to 4). */
    std::string ValueKey(unsigned macro) const { return valuePrefix + std::to_string(macro) + valueSuffix; }
    /** Key of the name of macro `macro` (1 to 4). */
    std::string NameKey(unsigned macro) const { return namePrefix + std::to_string(macro) + nameSuffix; }

    bool operator==(const MacroKeyNames&) const = default;
};

/** This instrument's macro keys, as its description names the parameters: "Macro 1", "Macro 1 Name". */
inline const MacroKeyNames kThisInstrumentMacroKeys { "Macro ", "", "Macro ", " Name" };

/**
 * The keys of a host record's own macros: "__Macro1", "__Macro1_Name" (host presets older than
 * 4.90 are renamed to them when read). Stored records may carry them in any part, so removing and
 * reformatting take them too, whatever keys the caller names.
 */
inline const MacroKeyNames kHostMacroKeys { "__Macro", "", "__Macro", "_Name" };

/**
 * Removes the entries of the macros of part `part` (0: the whole preset): all four macros, or only
 * macro `macroIndex` + 1 when `onlyThisMacro` is true (an index above 3 logs an error and removes
 * nothing). Values and names go under `keys` and under the host keys (kHostMacroKeys). With
 * `keepAssigned`, macro values and names stay, and so does every mapping slot that is assigned (id
 * other than -1) with its values; unassigned slots go. The hardware mappings go too when neither
 * `onlyThisMacro` nor `keepAssigned` is set. True when something was removed.
 */
bool RemoveMacrosParameters(PresetData& preset, unsigned part, bool keepAssigned, unsigned macroIndex,
                            bool onlyThisMacro, const MacroKeyNames& keys);

/**
 * Sets the names of the macros of the record's macro part to the defaults ("Brightness", "Timbre",
 * "Time", "Movement") under `keys`: all four, or only macro `macroIndex` + 1 (none for an index
 * above 3). Always true.
 */
bool SetDefaultMacroNames(PresetData& preset, unsigned macroIndex, bool onlyThisMacro, const MacroKeyNames& keys);

/**
 * Normalises the existing macro names of the record's macro part, under `keys` and under the host
 * keys: lower case with a capital first letter, except "fx" in any case, which becomes "FX".
 * Always true.
 */
bool ReformatMacroNames(PresetData& preset, const MacroKeyNames& keys);

/**
 * The part of a record whose macros the naming operations write: 0 for anything but a host
 * (1, 50, 60) record that is not a full two-part multi; for such a record the first part that
 * holds an instrument (header fields first, then the part headers), else 0.
 */
unsigned GetMacroPart(const PresetData& preset);

/** The instrument of part `part` (0: the whole preset); 0, with an info line, when there is no such part. */
int GetInstrumentOnSlot(const PresetData& preset, unsigned part);

/** The instrument version text of part `part`; empty, with an info line, when there is no such part. */
std::string GetInstrumentVersionOnSlot(const PresetData& preset, unsigned part);

/** GetInstrumentVersionOnSlot as a version value of its first three numbers (0.0.0 for an empty text). */
Version GetInstrumentVersionNumberOnSlot(const PresetData& preset, unsigned part);

/**
 * Whether two headers name the same preset: equal name, sound designer, pack, artist, type,
 * subtype, instrument, favourite flag, characteristics, comment, factory flag, save time,
 * instrument version, reserved bytes and mode. Product ids, metadata and the fields mirrored from
 * it, the legacy fields and the variation do not count.
 */
bool IsSame(const PresetDataId& a, const PresetDataId& b);

/**
 * The JSON description of a preset: "path" (instrument name with edition / branch / pack / name);
 * for a user preset also "preset_name", "type_name" and "instrument_name"; "preset_modified" "1"
 * when `modified`.
 */
nlohmann::json PresetInfoToJson(const PresetDataId& id, bool modified);

} // namespace Halvorn::JuceHalvornLib
