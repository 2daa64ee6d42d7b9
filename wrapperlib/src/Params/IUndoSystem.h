#pragma once

#include <functional>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * The undo history as the editor and the controller see it: recording arbitrary operations, moving
 * through the history, explicit transactions and their names. Implemented by UndoSystem.
 * Message thread only.
 */
class IUndoSystem
{
public:
    /** Told after every change of the history (recording, undo, redo, clear). Message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The history changed. */
        virtual void OnUndoHistoryChanged() = 0;
    };

    virtual ~IUndoSystem() = default;

    /** Records an operation given as a pair of callables (each answers whether it is done). */
    virtual void AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& name) = 0;
    /** Whether changes are recorded. */
    virtual bool IsEnabled() const = 0;
    /** Switches recording on or off. */
    virtual void SetEnabled(bool enabled) = 0;
    /** 0 = "Initial State" (nothing applied); n = transactions 1..n are in effect. */
    virtual int GetCurrentTransactionNumber() const = 0;
    /** Number of transactions in the history. */
    virtual int GetNbTransactions() const = 0;
    /** The name shown for transaction `index` (0 is "Initial State"). */
    virtual std::string GetTransactionName(int index) const = 0;
    /** Steps back one transaction when possible. */
    virtual void Undo() = 0;
    /** Whether a transaction is in effect. */
    virtual bool CanUndo() const = 0;
    /** Steps forward one transaction when possible. */
    virtual void Redo() = 0;
    /** Whether a transaction after the current one exists. */
    virtual bool CanRedo() const = 0;
    /** Whether an undo, redo or clear is running (an interrupted one included). */
    virtual bool IsApplying() const = 0;
    /** Deletes the whole history; nothing is recorded for 3 s afterwards. */
    virtual void Clear() = 0;
    /** Undoes or redoes until transaction `index` is the current one. */
    virtual void GoToTransaction(int index) = 0;
    /** Opens an explicit transaction: later changes join it until EndTransaction. */
    virtual void BeginTransaction(const std::string& name, bool reverseUndoOrder) = 0;
    /** Closes the explicit transaction; with `mergeNext` the next change may still join it. */
    virtual void EndTransaction(bool mergeNext) = 0;
    /** Offers a name for a transaction that a change within the next 120 ms starts. */
    virtual void SetNextTransactionName(const std::string& name) = 0;
    /** Later changes join the current transaction (until EndTransaction). */
    virtual void LockCurrentTransaction() = 0;
    /** Restarts the 120 ms grouping window now. */
    virtual void RestartGroupingWindow() = 0;
    /** Whether an explicit transaction is open. */
    virtual bool IsTransactionOpen() const = 0;
    /** Whether a name offered with SetNextTransactionName is still waiting (less than 120 ms old). */
    virtual bool IsNextTransactionNamePending() const = 0;
    /** Whether a change recorded now would start a new transaction. */
    virtual bool WillNextChangeStartTransaction() const = 0;
    /** Sets the undo order of the next explicit transaction, or of the last transaction. */
    virtual void SetTransactionUndoOrder(bool reverseUndoOrder) = 0;

protected:
    IUndoSystem() = default;
};

} // namespace Halvorn::WrapperLib
