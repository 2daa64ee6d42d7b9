#include "PartParamTables.h"

#include <utility>

namespace Halvorn::WrapperLib
{

namespace
{
constexpr uint32_t kInternalMark = 0x80000000u;
constexpr uint32_t kSlotIdStride = 1000000u;
} // namespace

PartParamTables::PartTables::PartTables()
{
    mFirstList.fill(kNoParam);
    mSecondList.fill(kNoParam);
    mInternalList.fill(kNoParam);
}

PartParamTables::PartParamTables()
{
    mSets[0].mSetNumber = 0;
    mSets[1].mSetNumber = 1;
}

PartParamTables::TableSet& PartParamTables::GetSet(int set)
{
    return mSets[set == 1 ? 1 : 0];
}

const PartParamTables::TableSet& PartParamTables::GetSet(int set) const
{
    return mSets[set == 1 ? 1 : 0];
}

PartParamTables::PartTables* PartParamTables::GetPart(int set, uint32_t part)
{
    return part < kParts ? &GetSet(set).mParts[part] : nullptr;
}

const PartParamTables::PartTables* PartParamTables::GetPart(int set, uint32_t part) const
{
    return part < kParts ? &GetSet(set).mParts[part] : nullptr;
}

void PartParamTables::SwapPartParamTables(int part, bool swap)
{
    if (!swap || part < 0 || static_cast<size_t>(part) >= kParts)
        return;
    std::swap(mSets[0].mParts[static_cast<size_t>(part)], mSets[1].mParts[static_cast<size_t>(part)]);
}

bool PartParamTables::IsIdInPartPairGroups(uint32_t id, int loadTargetMode) const
{
    const uint32_t part = (id & ~kInternalMark) / kSlotIdStride;
    if (part >= kParts)
        return false;
    for (const auto& group : GetSetForLoadMode(loadTargetMode).mParts[part].mPairGroups)
        for (const ParamPair& pair : group)
            if (pair.mActive != 0 && pair.mId == id)
                return true;
    return false;
}

} // namespace Halvorn::WrapperLib
