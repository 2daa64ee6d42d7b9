#include "../UndoTestSupport.h"
#include "ControllerUndoBridge.h"
#include "Params/PresetUndoableChange.h"
#include "Params/UndoSystemTransaction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::CountingUndoListener;
using Testing::ManualClock;
using Testing::NamedSnapshot;
using Testing::QueuedAsyncCaller;

/** The preset manager's undo services, also logging the load context handed back on undo and redo. */
class ContextLoggingPresetManager : public Testing::FakePresetManager
{
public:
    void RestorePresetLoadContext(bool multiPart, const std::string& playlistEntry) override
    {
        mLog.push_back("context " + std::to_string(multiPart) + " '" + playlistEntry + "'");
    }
};

/** The controller and its preset manager: a current preset that a "load" replaces. */
class FakeBridgeHost : public ControllerUndoBridge::IHost
{
public:
    bool IsApplyingHostState() const override { return mApplyingState; }
    bool IsInitialised() const override { return mInitialised; }
    IPresetUndoManager* GetPresetUndoManager() override { return mHasPresetManager ? &mPresets : nullptr; }
    void UpdateCurrentPresetData() override { mCalls.push_back("update " + mCurrentPreset); }
    std::shared_ptr<const PresetUndoSnapshot> CopyCurrentPresetData() override
    {
        return std::make_shared<NamedSnapshot>(mCurrentPreset, std::map<int, std::string> { { 2, mPart2Preset } });
    }
    bool IsMultiPartMarkerSet() const override { return mMultiPart; }
    bool IsCurrentPresetModified() const override { return mModified; }
    std::string GetSelectedPlaylistEntryName() const override { return mEntry; }

    bool mApplyingState = false;
    bool mInitialised = true;
    bool mHasPresetManager = true;
    bool mMultiPart = false;
    bool mModified = false;
    std::string mCurrentPreset = "Init";
    std::string mPart2Preset;
    std::string mEntry;
    std::vector<std::string> mCalls;
    ContextLoggingPresetManager mPresets;
};

class UndoBridgeTest : public ::testing::Test
{
protected:
    UndoBridgeTest() : mBridge(mHost, mAsync, mClock.AsFunction()) {}

    UndoSystem& Undo() { return mBridge.GetUndoSystem(); }

    /** A parameter change as the controller's value flow records it. */
    void Edit(uint32_t id, float from, float to)
    {
        mBridge.RecordParameterChange(mParams, id, ParamValue(from), ParamValue(to));
    }

    /** A whole preset load as the preset manager brackets it, with one parameter change in the middle. */
    void LoadPreset(int part, const std::string& name)
    {
        mBridge.SnapshotPartPreset(part);
        mClock.AdvanceMs(10);
        Edit(5, 0.1f, 0.9f);
        if (part == 2)
            mHost.mPart2Preset = name;
        else
            mHost.mCurrentPreset = name;
        mClock.AdvanceMs(10);
        mBridge.RecordPresetLoadUndo();
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 1; i <= mBridge.GetUndoSystem().GetNbTransactions(); ++i)
            names.push_back(mBridge.GetUndoSystem().GetTransactionName(i));
        return names;
    }

    ManualClock mClock;
    QueuedAsyncCaller mAsync;
    FakeBridgeHost mHost;
    Testing::FakeUndoController mParams;
    ControllerUndoBridge mBridge;
};

TEST_F(UndoBridgeTest, APresetLoadIsOneStepWithoutItsParameterChanges)
{
    Edit(3, 0.0f, 0.5f);
    mClock.AdvanceMs(500);
    mHost.mEntry = "Song A";
    mHost.mMultiPart = true;
    mHost.mModified = true; // the preset before the load had been edited
    LoadPreset(0, "New Pad");
    EXPECT_TRUE(Undo().IsEnabled()) << "recording is back on";
    EXPECT_FALSE(mBridge.IsSnapshotPending());
    EXPECT_EQ(mHost.mCalls, (std::vector<std::string> { "update Init" }));
    ASSERT_EQ(Undo().GetNbTransactions(), 2);
    EXPECT_EQ(Undo().GetTransaction(2)->GetNbChanges(), 1);
    EXPECT_EQ(Names()[1], "Preset Load : New Pad");

    mClock.AdvanceMs(500);
    mHost.mModified = false;
    mHost.mEntry = "Song B";
    LoadPreset(2, "Bass");
    EXPECT_EQ(Names()[2], "Preset Load (Part 2) : Bass");

    // Going back before the first load starts at that load (the later one is skipped): the data
    // before it is reloaded, its playlist entry handed back, and the preset marked modified as it was.
    mClock.AdvanceMs(500);
    Undo().GoToTransaction(1);
    const std::vector<std::string> expected = {
        "write Init",    "undo-load on", "load 0 0 /presets/tmp/Init.preset 3 1", "context 1 'Song A'", "remove tmp",
        "undo-load off", "modified"
    };
    EXPECT_EQ(mHost.mPresets.mLog, expected);
}

TEST_F(UndoBridgeTest, TheBracketIsRefusedOrEmptiesTheHistoryWhereThePresetLoadIsNoUserAction)
{
    Edit(3, 0.0f, 0.5f);
    mClock.AdvanceMs(500);

    // A second snapshot while one is pending keeps the first.
    mBridge.SnapshotPartPreset(1);
    mBridge.SnapshotPartPreset(2);
    mHost.mCurrentPreset = "Keys";
    mBridge.RecordPresetLoadUndo();
    EXPECT_EQ(Names().back(), "Preset Load (Part 1) : ");
    EXPECT_EQ(mHost.mCalls.size(), 1u);

    // Part of a host state: nothing snapshotted, and the end of the load empties the history.
    mClock.AdvanceMs(500);
    mHost.mApplyingState = true;
    LoadPreset(0, "From Host");
    EXPECT_EQ(mHost.mCalls.size(), 1u);
    EXPECT_EQ(Undo().GetNbTransactions(), 0);
    mHost.mApplyingState = false;

    // Before initialisation the same.
    mClock.AdvanceMs(5000);
    Edit(3, 0.5f, 0.6f);
    ASSERT_EQ(Undo().GetNbTransactions(), 1);
    mHost.mInitialised = false;
    LoadPreset(0, "Early");
    EXPECT_EQ(Undo().GetNbTransactions(), 0);
    EXPECT_TRUE(Undo().IsEnabled());
}

TEST_F(UndoBridgeTest, ABracketThatCannotCompleteLeavesRecordingAsItWas)
{
    // Undo switched off during the load: nothing recorded, recording back on, no snapshot left.
    mBridge.SnapshotPartPreset(0);
    ASSERT_FALSE(Undo().IsEnabled());
    mBridge.SetUndoActive(false, false);
    mBridge.RecordPresetLoadUndo();
    EXPECT_TRUE(Undo().IsEnabled());
    EXPECT_FALSE(mBridge.IsSnapshotPending());
    mBridge.SetUndoActive(true, false);

    // The preset manager went away during the load.
    mBridge.SnapshotPartPreset(0);
    mHost.mHasPresetManager = false;
    mBridge.RecordPresetLoadUndo();
    EXPECT_TRUE(Undo().IsEnabled());
    EXPECT_FALSE(mBridge.IsSnapshotPending());
    EXPECT_EQ(Undo().GetNbTransactions(), 0);

    // Without a preset manager there is no snapshot at all.
    mBridge.SnapshotPartPreset(0);
    EXPECT_FALSE(mBridge.IsSnapshotPending());
    mHost.mHasPresetManager = true;

    // Recording switched off before the load stays off, and the load is not recorded.
    Undo().SetEnabled(false);
    LoadPreset(0, "Quiet");
    EXPECT_FALSE(Undo().IsEnabled());
    EXPECT_EQ(Undo().GetNbTransactions(), 0);
}

TEST_F(UndoBridgeTest, TheUndoSwitchAndTheListeners)
{
    CountingUndoListener listener;
    mBridge.AddUndoSystemListener(&listener);
    mBridge.AddUndoSystemListener(&listener); // present already: no second entry
    Edit(3, 0.0f, 0.5f);
    EXPECT_EQ(listener.mCount, 1);
    EXPECT_TRUE(mBridge.IsUndoActive());

    mClock.AdvanceMs(500);
    mBridge.SetUndoActive(false, false);
    EXPECT_FALSE(mBridge.RecordParameterChange(mParams, 3, ParamValue(0.5f), ParamValue(0.7f)));
    mBridge.SnapshotPartPreset(0);
    EXPECT_FALSE(mBridge.IsSnapshotPending());
    EXPECT_EQ(Undo().GetNbTransactions(), 1) << "switching off alone keeps the history";

    mBridge.SetUndoActive(false, true);
    EXPECT_EQ(Undo().GetNbTransactions(), 0);
    EXPECT_EQ(listener.mCount, 2);

    mBridge.RemoveUndoSystemListener(&listener);
    mBridge.RemoveUndoSystemListener(&listener); // absent: ignored
    mBridge.SetUndoActive(true, false);
    mClock.AdvanceMs(5000);
    EXPECT_TRUE(mBridge.RecordParameterChange(mParams, 3, ParamValue(0.5f), ParamValue(0.7f)));
    EXPECT_EQ(listener.mCount, 2);
    EXPECT_EQ(Undo().GetNbTransactions(), 1);
}

TEST_F(UndoBridgeTest, AnEditGestureEndedThroughTheBridgeStillMergesALateClick)
{
    mBridge.BeginParameterEdit(3);
    Edit(3, 0.0f, 0.4f);
    mClock.AdvanceMs(800);
    mBridge.EndParameterEdit(3);
    mClock.AdvanceMs(100);
    mBridge.BeginParameterEdit(3);
    Edit(3, 0.4f, 0.6f);
    mBridge.EndParameterEdit(3);
    ASSERT_EQ(Undo().GetNbTransactions(), 1);
    EXPECT_EQ(Undo().GetTransaction(1)->GetNbChanges(), 1) << "one parameter: one merged change";
}

} // namespace
} // namespace Halvorn::WrapperLib
