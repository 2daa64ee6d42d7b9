#include "Params/PresetParamSelection.h"

#include "Params/ParamDescriptor.h"

namespace Halvorn::WrapperLib
{

bool PresetParamSelection::SelectsForListing(uint64_t flags) const
{
    if (mMask == 0)
        return true;
    return (flags & mMask) == mMask || (flags & ParamFlags::kResetOnLoad) != 0;
}

bool PresetParamSelection::SelectsForApplying(uint64_t flags) const
{
    if (mMask == 0)
        return false;
    return (flags & mMask) == mMask || (flags & ParamFlags::kResetOnLoad) != 0;
}

bool PresetParamSelection::KeepsInPresetData(uint64_t flags) const
{
    return (flags & mMask) == mMask;
}

} // namespace Halvorn::WrapperLib
