#pragma once

#include <string>
#include <utility>

namespace Halvorn::JuceHalvornLib
{

/**
 * Naming of the parts of multi-part presets: the key prefix under which a part's parameters and
 * data values are stored in the parent record, and the name shown to the user. Pure functions:
 * any thread.
 */

/**
 * (key prefix, display name) of part `slot` of a multi-part preset of `instrumentId`:
 * the host instruments 1, 50 and 60 count parts from 1 ("_Slot1_", "Part 1"; part 0 is no part);
 * 4, 7, 13 and 26 count from 0 ("Patch0_" / "Patch 1", "PROG0_" / "Upper" or "Lower",
 * "Voice0_" / "Voice 1"). Both texts are empty for any other instrument.
 */
std::pair<std::string, std::string> GetSlotName(unsigned slot, unsigned instrumentId);

/**
 * (fx1, fx2): the effect-type indices of the two effect selectors of a host multi preset whose
 * first part holds `instrumentId`.
 */
std::pair<int, int> GetDefaultFxSelectors(int instrumentId);

} // namespace Halvorn::JuceHalvornLib
