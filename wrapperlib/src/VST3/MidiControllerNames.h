#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{

/**
 * The matching of a saved MIDI controller model name against the items of the "MIDI Controller"
 * parameter. A saved name may carry the keyboard size between spaces ("<model> 49 <suffix>"),
 * the items do not; case never matters.
 *
 * Pure functions; any thread.
 */

/**
 * Every " dd " whose two digits are 1 to 9 replaced by one space, then upper case (ASCII letters
 * only, whatever the process locale). A size that holds a 0 (" 20 ") is kept.
 */
std::string NormaliseMidiControllerName(const std::string& name);

/**
 * The value of the first item whose upper-case form equals `normalisedName`: i / (n - 1) for item
 * i of n, 0 when there is a single item. Empty when no item matches.
 */
std::optional<float> FindMidiControllerItemValue(const std::string& normalisedName,
                                                 const std::vector<std::string>& items);

} // namespace Halvorn::WrapperLib
