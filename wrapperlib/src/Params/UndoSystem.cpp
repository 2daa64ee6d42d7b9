#include "Params/UndoSystem.h"

#include "LogMacros.h"
#include "Params/IAsyncCaller.h"
#include "Params/LambdaUndoableChange.h"
#include "Params/UndoSystemTransaction.h"

#include <algorithm>
#include <exception>

namespace Halvorn::WrapperLib
{

namespace
{
constexpr const char* kLogCategory = "param";
} // namespace

UndoSystem::UndoSystem(IAsyncCaller& asyncCaller, Clock clock)
    : mAsyncCaller(asyncCaller), mClock(std::move(clock)), mAliveToken(std::make_shared<UndoSystem*>(this))
{
}

UndoSystem::~UndoSystem()
{
    // Continuations still queued find the token expired and do nothing.
    mAliveToken.reset();
    DeleteTransactionsFrom(0);
}

UndoSystem::TimePoint UndoSystem::Now() const
{
    return mClock ? mClock() : std::chrono::steady_clock::now();
}

float UndoSystem::ElapsedNs(TimePoint since, TimePoint now)
{
    return static_cast<float>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - since).count());
}

bool UndoSystem::CanRecordAt(TimePoint now) const
{
    return !mApplying && !(ElapsedNs(mLastApplyTime, now) < kGroupingWindowNs) && mEnabled &&
           !(ElapsedNs(mLastClearTime, now) < kClearWindowNs);
}

const UndoSystem::Transaction* UndoSystem::GetTransaction(int number) const
{
    if (number < 1 || number > GetNbTransactions())
        return nullptr;
    return mTransactions[static_cast<size_t>(number - 1)].get();
}

void UndoSystem::AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& name)
{
    AddChange(std::make_unique<LambdaUndoableChange>(std::move(redo), std::move(undo), name));
}

void UndoSystem::AddChange(std::unique_ptr<UndoableChange> change)
{
    const TimePoint now = Now();
    if (change == nullptr || !CanRecordAt(now))
        return;
    const TimePoint previous = mLastChangeTime;
    mLastChangeTime = now;

    if (mNamePending && ElapsedNs(mPendingNameTime, now) < kGroupingWindowNs)
    {
        mNewTransactionRequested = true;
        mTransactionName = mPendingName;
    }
    mNamePending = false;

    const bool gestureContinues = !mEditGestures.empty() && !mGestureJustStarted;
    const bool joins = CanUndo() && !CanRedo() && !mNewTransactionRequested &&
                       (mTransactionOpen || ElapsedNs(previous, now) < kGroupingWindowNs || gestureContinues);
    if (joins)
    {
        mTransactions[static_cast<size_t>(mCurrent - 1)]->AddChange(std::move(change));
    }
    else
    {
        DeleteTransactionsFrom(static_cast<size_t>(mCurrent));
        auto transaction = std::make_unique<Transaction>();
        transaction->mLabel = mTransactionName;
        transaction->mReverseUndoOrder = mTransactionOpen ? mNextTransactionOrder : true;
        transaction->AddChange(std::move(change));
        mTransactions.push_back(std::move(transaction));
        mCurrent = GetNbTransactions();
        mNewTransactionRequested = false;
        mTransactionName.clear();
    }

    mGestureJustStarted = false;
    RemoveEmptyTransactions();
    NotifyListeners();
}

void UndoSystem::AddParameterChange(std::unique_ptr<UndoableChange> change)
{
    AddChange(std::move(change));
}

void UndoSystem::EndParameterEdit(uint32_t id)
{
    OnEditEnd(id);
}

void UndoSystem::DeleteTransactionsFrom(size_t first)
{
    while (mTransactions.size() > first)
        mTransactions.pop_back();
}

void UndoSystem::RemoveEmptyTransactions()
{
    if (!mEditGestures.empty())
        return;
    bool removed = false;
    for (size_t i = mTransactions.size(); i-- > 0;)
    {
        if (!mTransactions[i]->IsEmpty())
            continue;
        if (static_cast<int>(i) + 1 <= mCurrent)
            --mCurrent;
        mTransactions.erase(mTransactions.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
    }
    if (removed)
        NotifyListeners();
}

void UndoSystem::NotifyListeners()
{
    // A listener may add or remove listeners while it is told.
    const std::set<Listener*> listeners = mListeners;
    for (Listener* listener : listeners)
    {
        if (mListeners.count(listener) == 0)
            continue;
        try
        {
            listener->OnUndoHistoryChanged();
        }
        catch (const std::exception& error)
        {
            const char* message = error.what();
            HLOG_ERROR(kLogCategory, "Undo history listener failed", HLOG_VAR(message));
        }
        catch (...)
        {
            HLOG_ERROR(kLogCategory, "Undo history listener failed");
        }
    }
}

std::string UndoSystem::GetTransactionName(int index) const
{
    if (index == 0)
        return "Initial State";
    const Transaction* transaction = GetTransaction(index);
    if (transaction == nullptr)
        return std::string();
    if (!transaction->mLabel.empty())
        return transaction->mLabel;
    if (transaction->IsEmpty())
        return "<Empty Transaction>";
    return transaction->JoinChangeNames();
}

void UndoSystem::Undo()
{
    if (CanUndo())
        GoToTransaction(mCurrent - 1);
}

void UndoSystem::Redo()
{
    if (CanRedo())
        GoToTransaction(mCurrent + 1);
}

void UndoSystem::Clear()
{
    mApplying = true;
    DeleteTransactionsFrom(0);
    mCurrent = 0;
    mTarget = 0;
    mLastClearTime = Now();
    mApplying = false;
    NotifyListeners();
}

void UndoSystem::GoToTransaction(int index)
{
    // A negative index has no transaction to walk to.
    if (index > GetNbTransactions() || index < 0 || mApplying)
        return;
    mTarget = index;
    mApplying = true;
    UpdateCurrentTransactionNumber(false);
}

void UndoSystem::BeginTransaction(const std::string& name, bool reverseUndoOrder)
{
    mTransactionOpen = true;
    mNewTransactionRequested = true;
    mNextTransactionOrder = reverseUndoOrder;
    mTransactionName = name;
    mNamePending = false;
}

void UndoSystem::EndTransaction(bool mergeNext)
{
    mTransactionOpen = false;
    mNewTransactionRequested = !mergeNext;
    mTransactionName.clear();
}

void UndoSystem::SetNextTransactionName(const std::string& name)
{
    if (mTransactionOpen)
        return;
    mPendingName = name;
    mPendingNameTime = Now();
    mNamePending = true;
}

void UndoSystem::RestartGroupingWindow()
{
    mLastChangeTime = Now();
}

bool UndoSystem::IsNextTransactionNamePending() const
{
    return mNamePending && ElapsedNs(mPendingNameTime, Now()) < kGroupingWindowNs;
}

bool UndoSystem::WillNextChangeStartTransaction() const
{
    const TimePoint now = Now();
    if (!CanRecordAt(now))
        return false;
    if (!CanUndo() || CanRedo() || mNewTransactionRequested)
        return true;
    if (mTransactionOpen || ElapsedNs(mLastChangeTime, now) < kGroupingWindowNs)
        return false;
    if (mEditGestures.empty())
        return true;
    return mGestureJustStarted;
}

void UndoSystem::SetTransactionUndoOrder(bool reverseUndoOrder)
{
    if (!CanRecordAt(Now()))
        return;
    if (mNewTransactionRequested)
        mNextTransactionOrder = reverseUndoOrder;
    else if (!mTransactions.empty())
        mTransactions.back()->mReverseUndoOrder = reverseUndoOrder;
}

void UndoSystem::OnEditBegin(uint32_t id)
{
    if (mEditGestures.empty())
        mGestureJustStarted = true;
    mEditGestures.insert(id);
}

void UndoSystem::OnEditEnd(uint32_t id)
{
    mEditGestures.erase(id);
    if (!mGestureJustStarted)
        mLastChangeTime = Now();
    RemoveEmptyTransactions();
}

void UndoSystem::UpdateCurrentTransactionNumber(bool resume)
{
    try
    {
        if (!RunWalk(resume))
            return; // a retry is queued
    }
    catch (const std::exception& error)
    {
        const int transaction = mCurrent;
        const char* message = error.what();
        HLOG_ERROR(kLogCategory, "Undo/redo stopped by an exception", HLOG_VAR(transaction), HLOG_VAR(message));
        StopWalk();
        return;
    }
    catch (...)
    {
        const int transaction = mCurrent;
        HLOG_ERROR(kLogCategory, "Undo/redo stopped by an unknown exception", HLOG_VAR(transaction));
        StopWalk();
        return;
    }
    mApplying = false;
    NotifyListeners();
}

void UndoSystem::StopWalk()
{
    // What was applied stays applied; the applied counts let a later walk go on from here.
    mTarget = mCurrent;
    mLastApplyTime = Now();
    mApplying = false;
    NotifyListeners();
}

void UndoSystem::ScheduleRetry()
{
    mLastApplyTime = Now();
    std::weak_ptr<UndoSystem*> token = mAliveToken;
    mAsyncCaller.CallAsync(
        [token]()
        {
            const std::shared_ptr<UndoSystem*> alive = token.lock();
            // A clear in the meantime ends the walk.
            if (alive != nullptr && (*alive)->mApplying)
                (*alive)->UpdateCurrentTransactionNumber(true);
        });
}

bool UndoSystem::RunWalk(bool resume)
{
    // A clear may have shortened the history since the walk began.
    const int count = GetNbTransactions();
    mTarget = std::min(std::max(mTarget, 0), count);
    mCurrent = std::min(mCurrent, count);

    if (mTarget < mCurrent)
    {
        if (!resume)
            ApplyBackwardShortcut();
        while (mCurrent > mTarget)
        {
            Transaction& transaction = *mTransactions[static_cast<size_t>(mCurrent - 1)];
            while (transaction.mApplied > 0)
            {
                const int index = transaction.mReverseUndoOrder ? transaction.mApplied - 1
                                                                : transaction.GetNbChanges() - transaction.mApplied;
                if (!transaction.mChanges[static_cast<size_t>(index)]->Undo())
                {
                    ScheduleRetry();
                    return false;
                }
                --transaction.mApplied;
            }
            mLastApplyTime = Now();
            --mCurrent;
        }
    }
    else if (mTarget > mCurrent)
    {
        if (!resume)
            ApplyForwardShortcut();
        while (mCurrent < mTarget)
        {
            Transaction& transaction = *mTransactions[static_cast<size_t>(mCurrent)];
            while (transaction.mApplied < transaction.GetNbChanges())
            {
                if (!transaction.mChanges[static_cast<size_t>(transaction.mApplied)]->Redo())
                {
                    ScheduleRetry();
                    return false;
                }
                ++transaction.mApplied;
            }
            mLastApplyTime = Now();
            ++mCurrent;
        }
    }
    return true;
}

void UndoSystem::ApplyBackwardShortcut()
{
    // Undoing the lowest preset load in range restores everything recorded after it at once.
    for (int number = mTarget + 1; number <= mCurrent; ++number)
    {
        Transaction& transaction = *mTransactions[static_cast<size_t>(number - 1)];
        const int index = transaction.FindPresetChange(transaction.mReverseUndoOrder);
        if (index < 0)
            continue;
        transaction.mApplied = transaction.mReverseUndoOrder ? index + 1 : transaction.GetNbChanges() - index;
        for (int above = number + 1; above <= mCurrent; ++above)
            mTransactions[static_cast<size_t>(above - 1)]->mApplied = 0;
        mCurrent = number;
        return;
    }
}

void UndoSystem::ApplyForwardShortcut()
{
    // Redoing the highest preset load in range makes everything recorded before it irrelevant.
    for (int number = mTarget; number > mCurrent; --number)
    {
        Transaction& transaction = *mTransactions[static_cast<size_t>(number - 1)];
        const int index = transaction.FindPresetChange(false);
        if (index < 0)
            continue;
        transaction.mApplied = index;
        for (int between = mCurrent + 1; between < number; ++between)
        {
            Transaction& skipped = *mTransactions[static_cast<size_t>(between - 1)];
            skipped.mApplied = skipped.GetNbChanges();
        }
        mCurrent = number - 1;
        return;
    }
}

} // namespace Halvorn::WrapperLib
