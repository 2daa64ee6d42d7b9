#include "Preset/PresetPartNaming.h"

#include <cstdint>

namespace Halvorn::JuceHalvornLib
{

std::pair<std::string, std::string> GetSlotName(unsigned slot, unsigned instrumentId)
{
    const std::string n = std::to_string(slot);
    switch (instrumentId)
    {
    case 1:
    case 50:
    case 60:
        if (slot == 0)
            return {};
        return { "_Slot" + n + "_", "Part " + n };
    case 4:
        return { "Patch" + n + "_", "Patch " + std::to_string(uint64_t { slot } + 1) };
    case 7:
        return { "PROG" + n + "_", slot == 0 ? "Upper" : "Lower" };
    case 13:
    case 26:
        return { "Voice" + n + "_", "Voice " + std::to_string(uint64_t { slot } + 1) };
    default:
        return {};
    }
}

std::pair<int, int> GetDefaultFxSelectors(int instrumentId)
{
    switch (instrumentId)
    {
    case 0:
        return { 0, 0 };
    case 9:
    case 12:
    case 23:
    case 88:
        return { 6, 4 };
    case 11:
    case 14:
    case 18:
    case 38:
    case 57:
    case 87:
    case 98:
    case 103:
        return { 4, 7 };
    case 13:
    case 27:
    case 36:
        return { 5, 4 };
    case 17:
    case 59:
        return { 5, 6 };
    default:
        return { 5, 7 };
    }
}

} // namespace Halvorn::JuceHalvornLib
