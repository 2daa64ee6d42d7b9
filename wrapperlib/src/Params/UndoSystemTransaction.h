#pragma once

#include "Params/UndoSystem.h"
#include "Params/UndoableChange.h"

#include <memory>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{

/**
 * One transaction of the undo history: its changes in recording order (owned), how many of them are
 * in effect, a label and the order in which its changes are undone (reverse recording order by
 * default). Message thread.
 */
class UndoSystem::Transaction
{
public:
    /**
     * Merges `change` into the latest change that accepts it (searching from the last), removing the
     * merged change when it became a no-op; otherwise appends it. All changes are in effect afterwards.
     */
    void AddChange(std::unique_ptr<UndoableChange> change);

    /** Index of a preset load, searching from the first change (or from the last); -1 when none. */
    int FindPresetChange(bool fromFirst) const;

    /** Names of the changes in recording order joined with " | ". */
    std::string JoinChangeNames() const;

    int GetNbChanges() const { return static_cast<int>(mChanges.size()); }
    bool IsEmpty() const { return mChanges.empty(); }

    std::vector<std::unique_ptr<UndoableChange>> mChanges;
    /** How many changes are in effect: redo applies index mApplied next; undo reverts per mReverseUndoOrder. */
    int mApplied = 0;
    std::string mLabel;
    bool mReverseUndoOrder = true;
};

} // namespace Halvorn::WrapperLib
