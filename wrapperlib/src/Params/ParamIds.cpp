#include "Params/ParamIds.h"

namespace Halvorn::WrapperLib::ParamIds
{

std::string GetSlotPrefix(uint32_t slot)
{
    if (slot == 0)
        return {};
    return "_Slot" + std::to_string(slot) + "_";
}

std::string GetSlotParamName(uint32_t slot, const std::string& name)
{
    return GetSlotPrefix(slot) + name;
}

} // namespace Halvorn::WrapperLib::ParamIds
