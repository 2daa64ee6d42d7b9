#include "Params/UndoSystem.h"
#include "LogRecorder.h"
#include "LogTestSupport.h"
#include "Params/LambdaUndoableChange.h"
#include "Params/PresetUndoableChange.h"
#include "Params/UndoSystemTransaction.h"
#include "UndoTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::CountingUndoListener;
using Testing::FakePresetManager;
using Testing::ManualClock;
using Testing::NamedSnapshot;
using Testing::QueuedAsyncCaller;

/** An undo history on a manual clock, with changes that write "redo X" / "undo X" into one log. */
class UndoSystemTest : public ::testing::Test
{
protected:
    UndoSystemTest() : mUndo(mAsync, mClock.AsFunction()) { mUndo.AddListener(&mListener); }
    ~UndoSystemTest() override { mUndo.RemoveListener(&mListener); }

    std::unique_ptr<UndoableChange> Change(const std::string& name)
    {
        return std::make_unique<LambdaUndoableChange>(
            [this, name]()
            {
                mPresets.mLog.push_back("redo " + name);
                return true;
            },
            [this, name]()
            {
                mPresets.mLog.push_back("undo " + name);
                return true;
            },
            name);
    }

    std::unique_ptr<UndoableChange> PresetLoad(const std::string& name)
    {
        return std::make_unique<PresetUndoableChange>(mPresets, std::make_shared<NamedSnapshot>("before " + name),
                                                      std::make_shared<NamedSnapshot>(name), 0, false, false);
    }

    /** Records `name` after `ms` milliseconds. */
    void AddAfter(int64_t ms, const std::string& name)
    {
        mClock.AdvanceMs(ms);
        mUndo.AddChange(Change(name));
    }

    /** The undo, redo and preset-load lines logged since the last call, in order. */
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        for (const std::string& line : mPresets.mLog)
            if (line.rfind("undo ", 0) == 0 || line.rfind("redo ", 0) == 0 || line.rfind("load ", 0) == 0)
                log.push_back(line);
        mPresets.mLog.clear();
        return log;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i <= mUndo.GetNbTransactions(); ++i)
            names.push_back(mUndo.GetTransactionName(i));
        return names;
    }

    ManualClock mClock;
    QueuedAsyncCaller mAsync;
    FakePresetManager mPresets;
    CountingUndoListener mListener;
    UndoSystem mUndo;
};

TEST_F(UndoSystemTest, ChangesWithin120MsGroupAndLaterOnesStartTransactions)
{
    AddAfter(0, "a");
    AddAfter(50, "b");  // joins
    AddAfter(200, "c"); // new transaction
    AddAfter(119, "d"); // joins
    AddAfter(120, "e"); // a full window: new transaction
    EXPECT_EQ(Names(), (std::vector<std::string> { "Initial State", "a | b", "c | d", "e" }));
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 3);
    EXPECT_EQ(mListener.mCount, 5);
}

TEST_F(UndoSystemTest, UndoRedoWalkInRecordingOrderAndRefuseChangesRightAfterAStep)
{
    AddAfter(0, "a");
    AddAfter(50, "b");
    AddAfter(500, "c");

    mClock.AdvanceMs(500);
    mUndo.Undo();
    mUndo.Undo();
    EXPECT_EQ(TakeLog(), (std::vector<std::string> { "undo c", "undo b", "undo a" }));
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 0);
    EXPECT_FALSE(mUndo.CanUndo());
    mUndo.Undo(); // at the start: nothing
    EXPECT_TRUE(TakeLog().empty());

    mUndo.Redo();
    EXPECT_EQ(TakeLog(), (std::vector<std::string> { "redo a", "redo b" }));
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 1);

    // 100 ms after a step nothing is recorded; the redo tail stays.
    AddAfter(100, "too soon");
    EXPECT_EQ(mUndo.GetNbTransactions(), 2);
    EXPECT_FALSE(mUndo.WillNextChangeStartTransaction());

    // Recording after undoing deletes the undone transactions.
    AddAfter(100, "d");
    EXPECT_EQ(Names(), (std::vector<std::string> { "Initial State", "a | b", "d" }));
    EXPECT_FALSE(mUndo.CanRedo());

    mUndo.GoToTransaction(5); // beyond the end: ignored
    mUndo.GoToTransaction(-1);
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 2);
    EXPECT_FALSE(mUndo.IsApplying());
}

TEST_F(UndoSystemTest, NothingIsRecordedFor3SecondsAfterClearOrWhileDisabled)
{
    AddAfter(0, "a");
    mUndo.Clear();
    EXPECT_EQ(mUndo.GetNbTransactions(), 0);
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 0);
    AddAfter(2999, "dropped");
    EXPECT_EQ(mUndo.GetNbTransactions(), 0);
    AddAfter(1, "kept");
    EXPECT_EQ(mUndo.GetNbTransactions(), 1);

    mUndo.SetEnabled(false);
    AddAfter(500, "disabled");
    mUndo.SetEnabled(true);
    EXPECT_EQ(Names(), (std::vector<std::string> { "Initial State", "kept" }));
}

TEST_F(UndoSystemTest, ExplicitTransactionsLabelsAndUndoOrder)
{
    mUndo.BeginTransaction("Randomize", false);
    AddAfter(0, "a");
    AddAfter(1000, "b"); // an open transaction ignores the window
    EXPECT_TRUE(mUndo.IsTransactionOpen());
    mUndo.EndTransaction(false);
    AddAfter(10, "c"); // a new transaction was requested
    EXPECT_EQ(Names(), (std::vector<std::string> { "Initial State", "Randomize", "c" }));

    mClock.AdvanceMs(500);
    mUndo.GoToTransaction(0);
    // "Randomize" undoes in recording order, the default transaction in reverse order.
    EXPECT_EQ(TakeLog(), (std::vector<std::string> { "undo c", "undo a", "undo b" }));

    // EndTransaction(true) lets the next quick change join.
    mClock.AdvanceMs(500);
    mUndo.GoToTransaction(2);
    TakeLog();
    mUndo.BeginTransaction("Group", true);
    AddAfter(200, "d");
    mUndo.EndTransaction(true);
    AddAfter(50, "e");
    EXPECT_EQ(mUndo.GetTransactionName(3), "Group");
    EXPECT_EQ(mUndo.GetTransaction(3)->GetNbChanges(), 2);

    // SetTransactionUndoOrder acts on the last transaction when none is requested.
    mUndo.SetTransactionUndoOrder(false);
    EXPECT_FALSE(mUndo.GetTransaction(3)->mReverseUndoOrder);
}

TEST_F(UndoSystemTest, PendingNameStartsANamedTransactionOnlyWithin120Ms)
{
    AddAfter(0, "a");
    mUndo.SetNextTransactionName("Load Wave");
    EXPECT_TRUE(mUndo.IsNextTransactionNamePending());
    AddAfter(10, "b"); // within the grouping window, yet a new named transaction
    mUndo.SetNextTransactionName("Too Late");
    mClock.AdvanceMs(130);
    EXPECT_FALSE(mUndo.IsNextTransactionNamePending());
    mUndo.AddChange(Change("c"));
    AddAfter(10, "d");
    EXPECT_EQ(Names(), (std::vector<std::string> { "Initial State", "a", "Load Wave", "c | d" }));

    mUndo.BeginTransaction("Open", true);
    mUndo.SetNextTransactionName("ignored while open");
    EXPECT_FALSE(mUndo.IsNextTransactionNamePending());
}

TEST_F(UndoSystemTest, GesturesGroupTheirChangesAndAGestureBackToTheStartLeavesNoTrace)
{
    AddAfter(0, "before");
    mClock.AdvanceMs(500);
    mUndo.OnEditBegin(7);
    EXPECT_TRUE(mUndo.WillNextChangeStartTransaction());
    AddAfter(0, "g1");
    EXPECT_FALSE(mUndo.WillNextChangeStartTransaction());
    AddAfter(400, "g2"); // slow, but inside the gesture
    mUndo.OnEditEnd(7);
    AddAfter(400, "after");
    EXPECT_EQ(Names(), (std::vector<std::string> { "Initial State", "before", "g1 | g2", "after" }));
}

TEST_F(UndoSystemTest, FromFiveToOneStartsAtThePresetLoadOfTransactionThree)
{
    AddAfter(0, "t1");
    AddAfter(500, "t2");
    mClock.AdvanceMs(500);
    mUndo.BeginTransaction("", true);
    mUndo.AddChange(Change("t3 before"));
    mUndo.AddChange(PresetLoad("Bright Pad"));
    mUndo.AddChange(Change("t3 after"));
    mUndo.EndTransaction(false);
    AddAfter(500, "t4");
    AddAfter(500, "t5");
    ASSERT_EQ(mUndo.GetNbTransactions(), 5);
    EXPECT_EQ(mUndo.GetTransactionName(3), "t3 before | Preset Load : Bright Pad | t3 after");

    mClock.AdvanceMs(500);
    mUndo.GoToTransaction(1);
    EXPECT_EQ(TakeLog(), (std::vector<std::string> { "load 0 0 /presets/tmp/before Bright Pad.preset 3 1",
                                                     "undo t3 before", "undo t2" }));
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 1);
    EXPECT_EQ(mUndo.GetTransaction(4)->mApplied, 0);
    EXPECT_EQ(mUndo.GetTransaction(5)->mApplied, 0);

    // Forward, the walk starts at the same preset load and skips transaction 2.
    mClock.AdvanceMs(500);
    mUndo.GoToTransaction(5);
    EXPECT_EQ(TakeLog(), (std::vector<std::string> { "load 0 0 /presets/tmp/Bright Pad.preset 3 1", "redo t3 after",
                                                     "redo t4", "redo t5" }));
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 5);
    EXPECT_EQ(mUndo.GetTransaction(2)->mApplied, 1);
}

TEST_F(UndoSystemTest, AStepThatIsNotDoneYetIsRetriedAsynchronously)
{
    int refusals = 1;
    AddAfter(0, "a");
    mClock.AdvanceMs(500);
    mUndo.AddLambdaChange([]() { return true; },
                          [&]()
                          {
                              mPresets.mLog.push_back("undo slow");
                              return refusals-- <= 0;
                          },
                          "slow");
    AddAfter(50, "b");
    ASSERT_EQ(mUndo.GetNbTransactions(), 2);

    mClock.AdvanceMs(500);
    const int notifications = mListener.mCount;
    mUndo.GoToTransaction(0);
    EXPECT_EQ(TakeLog(), (std::vector<std::string> { "undo b", "undo slow" }));
    EXPECT_TRUE(mUndo.IsApplying());
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 2);
    EXPECT_EQ(mListener.mCount, notifications);
    AddAfter(500, "refused while applying");
    mUndo.Redo(); // ignored while applying
    EXPECT_EQ(mUndo.GetNbTransactions(), 2);

    EXPECT_EQ(mAsync.RunPending(), 1u);
    // The interrupted transaction goes on where it stopped: "b" is not undone twice.
    EXPECT_EQ(TakeLog(), (std::vector<std::string> { "undo slow", "undo a" }));
    EXPECT_FALSE(mUndo.IsApplying());
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 0);
    EXPECT_EQ(mListener.mCount, notifications + 1);
    EXPECT_TRUE(mAsync.mQueue.empty());
}

TEST_F(UndoSystemTest, AnInterruptedWalkGoesOnWithoutLoadingThePresetAgain)
{
    int refusals = 1;
    mUndo.BeginTransaction("Load and tweak", true);
    mUndo.AddLambdaChange([]() { return true; },
                          [&]()
                          {
                              mPresets.mLog.push_back("undo slow");
                              return refusals-- <= 0;
                          },
                          "slow");
    mUndo.AddChange(PresetLoad("Warm Bass"));
    mUndo.EndTransaction(false);

    mClock.AdvanceMs(500);
    mUndo.Undo();
    mAsync.RunPending();
    EXPECT_EQ(TakeLog(), (std::vector<std::string> { "load 0 0 /presets/tmp/before Warm Bass.preset 3 1", "undo slow",
                                                     "undo slow" }));
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 0);
    EXPECT_FALSE(mUndo.IsApplying());
}

TEST_F(UndoSystemTest, ExceptionsOfAChangeStopTheWalkInsteadOfEscaping)
{
    Halvorn::Testing::FreshLogger fresh;
    Halvorn::Testing::LogRecorder errors("param");
    AddAfter(0, "a");
    mClock.AdvanceMs(500);
    mUndo.AddChange(PresetLoad("Dark Keys"));
    mPresets.mHasBrowser = false;

    mClock.AdvanceMs(500);
    EXPECT_NO_THROW(mUndo.GoToTransaction(0));
    EXPECT_FALSE(mUndo.IsApplying());
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 2);
    ASSERT_EQ(errors.At("error").size(), 1u);
    EXPECT_NE(errors.At("error")[0].find("The preset Browser Controller hasn't been created yet"), std::string::npos);

    // A throw in an asynchronous continuation does not escape into the caller of the queue either.
    mPresets.mHasBrowser = true;
    bool first = true;
    mClock.AdvanceMs(500);
    mUndo.AddLambdaChange([]() { return true; },
                          [&]()
                          {
                              if (first)
                              {
                                  first = false;
                                  return false;
                              }
                              throw std::logic_error("broken");
                          },
                          "fragile");
    mClock.AdvanceMs(500);
    mUndo.Undo();
    EXPECT_TRUE(mUndo.IsApplying());
    EXPECT_NO_THROW(mAsync.RunPending());
    EXPECT_FALSE(mUndo.IsApplying());
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 3);
}

TEST(UndoSystem, AContinuationQueuedForADestroyedHistoryDoesNothing)
{
    ManualClock clock;
    QueuedAsyncCaller async;
    {
        UndoSystem undo(async, clock.AsFunction());
        undo.AddLambdaChange([]() { return true; }, []() { return false; }, "never done");
        clock.AdvanceMs(500);
        undo.Undo();
        EXPECT_TRUE(undo.IsApplying());
    }
    EXPECT_EQ(async.RunPending(), 1u);
}

TEST(UndoSystem, ClearDuringAnInterruptedWalkEndsIt)
{
    ManualClock clock;
    QueuedAsyncCaller async;
    UndoSystem undo(async, clock.AsFunction());
    int undos = 0;
    undo.AddLambdaChange([]() { return true; },
                         [&]()
                         {
                             ++undos;
                             return false;
                         },
                         "never done");
    clock.AdvanceMs(500);
    undo.Undo();
    undo.Clear();
    EXPECT_FALSE(undo.IsApplying());
    async.RunPending();
    EXPECT_EQ(undos, 1);
    EXPECT_TRUE(async.mQueue.empty());
}

/** One step of a recording script: after `mMs` milliseconds, an operation of the controller. */
struct RuleStep
{
    enum Op
    {
        kChange,
        kBeginEdit,
        kEndEdit,
        kUndo,
        kName,
    };
    int64_t mMs;
    Op mOp;
    uint32_t mId = 1;
};

TEST(UndoSystem, RecordingRuleAsTheControllerMeetsIt)
{
    using Steps = std::vector<RuleStep>;
    const auto repeated = [](int count, int64_t ms)
    {
        Steps steps;
        for (int i = 0; i < count; ++i)
            steps.push_back({ ms, RuleStep::kChange });
        return steps;
    };
    const auto concat = [](Steps a, const Steps& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const auto click = [](int64_t after) {
        return Steps { { after, RuleStep::kBeginEdit }, { 0, RuleStep::kChange }, { 300, RuleStep::kEndEdit } };
    };
    struct Case
    {
        const char* mWhat;
        Steps mSteps;
        int mTransactions;
        int mCurrent;
        /** The name of the last transaction, when it matters. */
        const char* mLastName = nullptr;
    };
    const Case cases[] = {
        { "a knob turned for two seconds in one gesture",
          concat(concat({ { 0, RuleStep::kBeginEdit } }, repeated(8, 250)), { { 0, RuleStep::kEndEdit } }), 1, 1 },
        { "a MIDI controller changing the parameter every 10 ms", repeated(200, 10), 1, 1 },
        { "a second click whose change comes 100 ms after the first release", concat(click(0), click(100)), 1, 1 },
        { "a second click whose change comes 200 ms after the first release", concat(click(0), click(200)), 2, 2 },
        { "a change 50 ms after an undo",
          { { 0, RuleStep::kChange }, { 500, RuleStep::kUndo }, { 50, RuleStep::kChange } },
          1,
          0 },
        { "a change 200 ms after an undo",
          { { 0, RuleStep::kChange }, { 500, RuleStep::kUndo }, { 200, RuleStep::kChange } },
          1,
          1 },
        { "a transaction name set 100 ms before a change that would merge",
          { { 0, RuleStep::kChange }, { 15, RuleStep::kName }, { 100, RuleStep::kChange } },
          2,
          2,
          "Named" },
        { "two parameters in one gesture",
          { { 0, RuleStep::kBeginEdit, 1 },
            { 0, RuleStep::kChange, 1 },
            { 0, RuleStep::kBeginEdit, 2 },
            { 400, RuleStep::kChange, 2 },
            { 0, RuleStep::kEndEdit, 1 },
            { 400, RuleStep::kChange, 2 },
            { 0, RuleStep::kEndEdit, 2 } },
          1,
          1 },
    };
    for (const Case& c : cases)
    {
        ManualClock clock;
        QueuedAsyncCaller async;
        UndoSystem undo(async, clock.AsFunction());
        int changes = 0;
        for (const RuleStep& step : c.mSteps)
        {
            clock.AdvanceMs(step.mMs);
            switch (step.mOp)
            {
            case RuleStep::kChange:
                undo.AddParameterChange(std::make_unique<LambdaUndoableChange>(
                    []() { return true; }, []() { return true; }, "change " + std::to_string(++changes)));
                break;
            case RuleStep::kBeginEdit:
                undo.OnEditBegin(step.mId);
                break;
            case RuleStep::kEndEdit:
                undo.EndParameterEdit(step.mId);
                break;
            case RuleStep::kUndo:
                undo.Undo();
                break;
            case RuleStep::kName:
                undo.SetNextTransactionName("Named");
                break;
            }
        }
        EXPECT_EQ(undo.GetNbTransactions(), c.mTransactions) << c.mWhat;
        EXPECT_EQ(undo.GetCurrentTransactionNumber(), c.mCurrent) << c.mWhat;
        if (c.mLastName != nullptr)
        {
            EXPECT_EQ(undo.GetTransactionName(undo.GetNbTransactions()), c.mLastName) << c.mWhat;
        }
    }
}

} // namespace
} // namespace Halvorn::WrapperLib
