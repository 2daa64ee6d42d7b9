#pragma once

#include "Preset/PresetDataId.h"

#include <map>
#include <string>
#include <vector>

namespace Halvorn::JuceHalvornLib
{

/**
 * One preset in memory: its header, the parameter values by name, the data values by name and, for
 * a multi-part preset, the headers of its parts.
 *
 * Maps are ordered byte-wise by key. The values of part n of a multi-part preset live in these
 * maps under the part's key prefix (GetSlotName). A plain value type: copies are deep and
 * independent. One thread at a time per object.
 */
struct PresetData
{
    /** Parameter name -> value, normally the normalised value in [0, 1]. */
    std::map<std::string, float> parameters;
    /** Data-parameter name -> bytes. */
    std::map<std::string, std::string> dataParameters;
    PresetDataId id;
    /** One header per part: element n - 1 describes part n. */
    std::vector<PresetDataId> children;
    /** For each part, the `children` of the preset that was placed into it. */
    std::vector<std::vector<PresetDataId>> grandChildren;

    /** Every field equal (a NaN value never compares equal). */
    bool operator==(const PresetData&) const = default;

    // ==== E ====
    /** An empty record with a default header. */
    PresetData() = default;

    /**
     * A record without values built around a header: with `slot` 0, `id` becomes the header of a
     * new preset of `instrumentId` with the part list its multi-part form needs; with `slot` n >= 1,
     * `id` becomes part n of `source` (a single `source` turns into a host multi header first).
     * `source` gives the starting header and part lists. Throws std::out_of_range when `source` has
     * fewer than n parts. Any thread.
     */
    PresetData(const PresetDataId& id, const PresetData& source, unsigned slot, int instrumentId);

    /**
     * Removes each listed key that exists from `parameters`, then each listed key that exists from
     * `dataParameters`. True when at least one entry was removed. Any thread, one per record.
     */
    static bool RemoveDataParams(PresetData& preset, const std::vector<std::string>& parameterKeys,
                                 const std::vector<std::string>& dataKeys);

    /**
     * Removes the data entries that belong to the host's saved state (key containing
     * "__STATE__RESERVED__"); parameters are never touched. True when one was removed. Any thread.
     */
    static bool RemoveReservedStateParams(PresetData& preset);

    /** The instrument of the whole preset followed by the instrument of each part, in order. Any thread. */
    static std::vector<int> GetInstrumentIds(const PresetData& preset);

    /**
     * For a host multi preset (instrument 60) with at least one part: sets "FX1_SELECTOR" and
     * "FX2_SELECTOR" to the default effect indices of the first part's instrument, divided by 12.
     * False, nothing changed, for any other record. Any thread, one per record.
     */
    static bool SetCorribFxSelectors(PresetData& preset);
    // ==== end E ====
};

/**
 * A PresetData whose archive rule reads only the start of a stored preset (the version check, the
 * values of the oldest version and the header) and stops: reading a header alone. Only ever read.
 */
struct PresetDataParseHelper : PresetData
{
};

/**
 * Free functions of the preset records. Pure record operations: any thread, one thread per record.
 */

/**
 * Path of a preset file: `folder` / ("Factory" or "User") / pack / name, joined with '/'. No
 * extension; nothing is checked (callers pass plain names).
 */
std::string GetPresetFilePath(const PresetDataId& id, const std::string& folder, bool factory);

/** A one-line description of a header for log lines: name, pack, instrument, mode and branch. */
std::string PresetLogText(const PresetDataId& id);

/**
 * Turns a single preset into part `slot` (1 or 2) of a multi preset of the host instrument 60:
 * its header becomes child slot - 1 (its children the matching grand-children list), the parent
 * header takes the part's instrument, variation and version, and every value key gets the part's
 * prefix ("_Slot2_"...). Hardware-mapped data values ("__HW_Mapped__...") of part 2 are kept 20
 * higher; one shorter than 4 bytes is dropped. Logs and returns false for slot 0 or above 2.
 */
bool ConvertPresetToCorribSlot(PresetData& preset, unsigned slot, int mode);

/**
 * Empties part `slot` of a multi preset of the host instrument (1, 50 or 60): its header becomes
 * a default one, its grand-children list empty, its instrument fields cleared and every value
 * whose key carries the part's prefix removed. Logs and returns false for slot 0, a record of
 * another instrument, or fewer children than `slot`.
 */
bool RemoveSlot(PresetData& preset, unsigned slot);

} // namespace Halvorn::JuceHalvornLib
