#pragma once

#include "Params/IUndoSystem.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{

class IAsyncCaller;
class UndoableChange;

/**
 * The plug-in's undo history: a list of named transactions, each a list of changes (parameter
 * edits, preset loads, operations given as callables). Changes that follow each other within
 * 120 ms, or that belong to one explicit transaction or one edit gesture, form one transaction;
 * changes of one parameter inside a transaction merge, and a change that merges back to its start
 * vanishes. Recording a change after undoing deletes the undone transactions.
 *
 * Undo and redo walk from the current transaction to a target one. A walk over a preset load starts
 * at that load (loading the preset makes everything recorded after it irrelevant). A change that
 * reports that it is not done yet is retried later through the asynchronous caller; the history
 * stays "applying" until the target is reached. Nothing is recorded while applying, within 120 ms
 * after each undo or redo step, or within 3 s after a clear. An exception thrown by a change stops
 * the walk where it is, is logged and never leaves the undo system.
 *
 * Times come from an injectable steady clock; differences are compared in single precision.
 * Message thread only, no lock.
 */
class UndoSystem : public IUndoSystem
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    class Transaction;

    /** Grouping window of changes and the refusal window after an undo or redo step. */
    static constexpr float kGroupingWindowNs = 1.2e8f;
    /** Refusal window after a clear. */
    static constexpr float kClearWindowNs = 3e9f;

    /**
     * @param asyncCaller posts the continuation of an interrupted walk; must outlive this object
     * @param clock the steady clock (std::chrono::steady_clock::now when empty)
     */
    explicit UndoSystem(IAsyncCaller& asyncCaller, Clock clock = {});
    ~UndoSystem() override;

    UndoSystem(const UndoSystem&) = delete;
    UndoSystem& operator=(const UndoSystem&) = delete;

    // IUndoSystem
    void AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& name) override;
    bool IsEnabled() const override { return mEnabled; }
    void SetEnabled(bool enabled) override { mEnabled = enabled; }
    int GetCurrentTransactionNumber() const override { return mCurrent; }
    int GetNbTransactions() const override { return static_cast<int>(mTransactions.size()); }
    std::string GetTransactionName(int index) const override;
    void Undo() override;
    bool CanUndo() const override { return mCurrent > 0; }
    void Redo() override;
    bool CanRedo() const override { return mCurrent < GetNbTransactions(); }
    bool IsApplying() const override { return mApplying; }
    void Clear() override;
    void GoToTransaction(int index) override;
    void BeginTransaction(const std::string& name, bool reverseUndoOrder) override;
    void EndTransaction(bool mergeNext) override;
    void SetNextTransactionName(const std::string& name) override;
    void LockCurrentTransaction() override { mTransactionOpen = true; }
    void RestartGroupingWindow() override;
    bool IsTransactionOpen() const override { return mTransactionOpen; }
    bool IsNextTransactionNamePending() const override;
    bool WillNextChangeStartTransaction() const override;
    void SetTransactionUndoOrder(bool reverseUndoOrder) override;

    /** Records a change by the grouping rules; a change that may not be recorded now is destroyed. */
    void AddChange(std::unique_ptr<UndoableChange> change);

    /** The controller's entry for every change it records (parameter edits, preset loads): AddChange. */
    void AddParameterChange(std::unique_ptr<UndoableChange> change);

    /** The controller's end-edit of a parameter, once the edit passed its filters: OnEditEnd. */
    void EndParameterEdit(uint32_t id);

    /** A parameter's edit gesture begins. */
    void OnEditBegin(uint32_t id);
    /** A parameter's edit gesture ends; empty transactions go once no gesture is left. */
    void OnEditEnd(uint32_t id);

    /** Adds a listener (not owned; it must be removed before it dies). */
    void AddListener(Listener* listener) { mListeners.insert(listener); }
    /** Removes a listener. */
    void RemoveListener(Listener* listener) { mListeners.erase(listener); }

    /** Transaction `number` (1..GetNbTransactions()), or null. For inspection. */
    const Transaction* GetTransaction(int number) const;

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    TimePoint Now() const;
    static float ElapsedNs(TimePoint since, TimePoint now);
    /** The first test of AddChange: whether a change may be recorded at `now`. */
    bool CanRecordAt(TimePoint now) const;
    void RemoveEmptyTransactions();
    void NotifyListeners();
    void DeleteTransactionsFrom(size_t first);

    /** The undo/redo engine; `resume` continues an interrupted walk without its preset shortcut. */
    void UpdateCurrentTransactionNumber(bool resume);
    /** One pass of the engine; false when it stopped for a later retry. */
    bool RunWalk(bool resume);
    void ApplyBackwardShortcut();
    void ApplyForwardShortcut();
    void ScheduleRetry();
    void StopWalk();

    IAsyncCaller& mAsyncCaller;
    Clock mClock;
    std::set<Listener*> mListeners;
    int mCurrent = 0;
    int mTarget = 0;
    std::vector<std::unique_ptr<Transaction>> mTransactions;
    bool mApplying = false;
    bool mTransactionOpen = false;
    bool mNextTransactionOrder = true;
    bool mNewTransactionRequested = false;
    bool mEnabled = true;
    std::string mTransactionName;
    std::set<uint32_t> mEditGestures;
    bool mGestureJustStarted = false;
    TimePoint mLastChangeTime {};
    TimePoint mLastApplyTime {};
    std::string mPendingName;
    bool mNamePending = false;
    TimePoint mPendingNameTime {};
    TimePoint mLastClearTime {};
    /** Shared with posted continuations, which run only while this object lives. */
    std::shared_ptr<UndoSystem*> mAliveToken;
};

} // namespace Halvorn::WrapperLib
