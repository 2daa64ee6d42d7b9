#pragma once

#include "Utils/BasicShared.h"

#include <string>
#include <utility>
#include <vector>

namespace Halvorn
{

/**
 * The constants that one <with> element declares, in its order: texts, doubles and colours.
 * Defined before the block's children are built and removed afterwards, so they are visible only
 * inside the block.
 */
struct WithConstants
{
    std::vector<std::pair<std::string, std::string>> mStrings;
    std::vector<std::pair<std::string, double>> mDoubles;
    std::vector<std::pair<std::string, ColourArgb>> mColours;
};

} // namespace Halvorn
