#pragma once

#include <string>

namespace Halvorn::WrapperLib
{

/**
 * One recorded change of the undo history: it can be redone and undone, it may absorb a newer change
 * of the same kind, and it may turn out to change nothing. Owned by its transaction.
 * Message thread only.
 */
class UndoableChange
{
public:
    explicit UndoableChange(std::string name = {}) : mName(std::move(name)) {}
    virtual ~UndoableChange() = default;

    UndoableChange(const UndoableChange&) = delete;
    UndoableChange& operator=(const UndoableChange&) = delete;

    /** Applies the change again; false when it could not complete yet and must be called again later. */
    virtual bool Redo() = 0;
    /** Reverts the change; false when it could not complete yet and must be called again later. */
    virtual bool Undo() = 0;
    /** Absorbs `newer` when it continues this change (then `newer` is discarded). False here. */
    virtual bool MergeWith(const UndoableChange* newer);
    /** Whether the change changes nothing (a merged edit back to its start). False here. */
    virtual bool IsNoOp() const;

    /** The name shown in the history (UTF-8). */
    const std::string& GetName() const { return mName; }

protected:
    std::string mName;
};

} // namespace Halvorn::WrapperLib
