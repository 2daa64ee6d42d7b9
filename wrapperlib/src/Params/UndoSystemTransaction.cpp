#include "Params/UndoSystemTransaction.h"

#include "Params/PresetUndoableChange.h"

namespace Halvorn::WrapperLib
{

void UndoSystem::Transaction::AddChange(std::unique_ptr<UndoableChange> change)
{
    bool merged = false;
    for (size_t i = mChanges.size(); i-- > 0;)
    {
        if (mChanges[i]->MergeWith(change.get()))
        {
            merged = true;
            if (mChanges[i]->IsNoOp())
                mChanges.erase(mChanges.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (!merged)
        mChanges.push_back(std::move(change));
    mApplied = GetNbChanges();
}

int UndoSystem::Transaction::FindPresetChange(bool fromFirst) const
{
    const int count = GetNbChanges();
    for (int step = 0; step < count; ++step)
    {
        const int index = fromFirst ? step : count - 1 - step;
        if (dynamic_cast<const PresetUndoableChange*>(mChanges[static_cast<size_t>(index)].get()) != nullptr)
            return index;
    }
    return -1;
}

std::string UndoSystem::Transaction::JoinChangeNames() const
{
    std::string names;
    for (size_t i = 0; i < mChanges.size(); ++i)
    {
        if (i > 0)
            names += " | ";
        names += mChanges[i]->GetName();
    }
    return names;
}

} // namespace Halvorn::WrapperLib
