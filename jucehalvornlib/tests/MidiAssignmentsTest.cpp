// Assigning, learning and unassigning controls, the flag setters, configuration selection and
// the controller model table of the MIDI configuration manager.
#include "LogRecorder.h"
#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib;
using Halvorn::Testing::MakeMidiConfig;
using Halvorn::Testing::OpenMidiManager;
using Halvorn::Testing::RecordingMidiListener;

namespace
{

int32_t Index(int32_t cc, int32_t channel)
{
    return MidiAssignmentConfig::GetControllerIndex(cc, channel);
}

bool IsReset(const MidiTakeoverState& state)
{
    return state.mLastControl == -1.0f && state.mLastParam == -1.0f && state.mHooked == 0;
}

/** The controllers of a parameter as "cc/channel" texts, sorted. */
std::vector<std::string> ControlsOf(const MidiConfigManager& manager, uint32_t paramId, bool fallback = false)
{
    std::vector<std::string> texts;
    for (const MidiControllerRef& ref : manager.GetControllersOfParam(fallback, paramId))
        texts.push_back(std::to_string(ref.mNumber) + "/" + std::to_string(ref.mChannel));
    std::sort(texts.begin(), texts.end());
    return texts;
}

class MidiAssignmentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        mManager.UseConfig(MakeMidiConfig("Mine", false, {}));
        mManager.AddListener(&mListener);
    }
    void TearDown() override
    {
        mManager.RemoveListener(&mListener);
        CLog::DestroyInstance();
    }

    MidiAssignmentConfig& Current() { return mManager.GetCurrentMidiConfig(false); }

    OpenMidiManager mManager;
    RecordingMidiListener mListener;
};

TEST_F(MidiAssignmentsTest, LearningMovesAControlAndTellsBothChanges)
{
    ASSERT_TRUE(mManager.SetMIDICCAssigned(10, 7, 0, false, true));
    mManager.mTakeoverStates[1][size_t(Index(7, 0))] = { 0.5f, 0.5f, 1 };
    mListener.mCalls.clear();

    // The learn step: the parameter now on the control loses it, then the selected one takes it.
    const int32_t other = mManager.GetAssignedParameter(7, 0, false);
    ASSERT_EQ(other, 10);
    EXPECT_TRUE(mManager.SetMIDICCAssigned(other, -1, -1, false, false));
    EXPECT_TRUE(mManager.SetMIDICCAssigned(20, 7, 0, false, true));

    EXPECT_EQ(mManager.GetAssignedParameter(7, 0, false), 20);
    EXPECT_TRUE(ControlsOf(mManager, 10).empty());
    EXPECT_EQ(ControlsOf(mManager, 20), std::vector<std::string> { "7/0" });
    EXPECT_EQ(mListener.mCalls, (std::vector<std::string> { "assignment -1 cc7/0 current 0..0",
                                                            "assignment 20 cc7/0 current 0..1" }));
    EXPECT_TRUE(IsReset(mManager.GetTakeoverState(1, size_t(Index(7, 0))))) << "both banks start over";
    EXPECT_TRUE(Current().mModified);

    // The same control on another channel is another control: the parameter moves there.
    EXPECT_TRUE(mManager.SetMIDICCAssigned(20, 7, 3, false, true));
    EXPECT_EQ(ControlsOf(mManager, 20), std::vector<std::string> { "7/3" });
    EXPECT_EQ(Current().mCCAssignments.count(Index(7, 0)), 0u) << "a plain assignment is erased";
}

TEST_F(MidiAssignmentsTest, AnAssignmentStartsWithTheFullRangeAndClearedFlags)
{
    MidiCCAssignment& before = Current().mCCAssignments[Index(5, 1)];
    before = { 4, 1, 10, 20, kMidiTakeoverHook, false, true, true, false };
    Current().mParamIndex.insert({ 4u, { 5, 1, 0 } });
    ASSERT_TRUE(mManager.SetMIDICCAssigned(9, 5, 1, false, true));
    const MidiCCAssignment& after = Current().mCCAssignments.at(Index(5, 1));
    EXPECT_EQ(after.mParamId, 9);
    EXPECT_EQ(after.mRelative, 0);
    EXPECT_EQ(after.mMin, 0);
    EXPECT_EQ(after.mMax, 127);
    EXPECT_FALSE(after.mOnlyIfChanged);
    EXPECT_TRUE(after.mEditable) << "an entry that outlives the release keeps its flags";
    EXPECT_EQ(after.mTakeover, kMidiTakeoverHook);
    EXPECT_TRUE(ControlsOf(mManager, 4).empty());
}

TEST_F(MidiAssignmentsTest, AParameterKeepsOtherControlsOnlyWhereOneSideIsNonExclusive)
{
    struct Case
    {
        const char* mLabel;
        bool mFirstEditable;
        bool mFirstNonExclusive;
        bool mSecondNonExclusive; // the control about to be bound already exists and is non-exclusive
        int32_t mFirstParamAfter; // -2: the first entry is erased
    };
    const Case cases[] = {
        { "both exclusive", false, false, false, -2 },
        { "first editable", true, false, false, -1 },
        { "first non-exclusive", false, true, false, 30 },
        { "second non-exclusive", false, false, true, 30 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mLabel);
        OpenMidiManager manager;
        manager.UseConfig(MakeMidiConfig("Mine", false, { { 1, 0, 30 }, { 2, 0, 31 } }));
        MidiAssignmentConfig& config = manager.GetCurrentMidiConfig(false);
        config.mCCAssignments.at(Index(1, 0)).mEditable = c.mFirstEditable;
        config.mCCAssignments.at(Index(1, 0)).mNonExclusive = c.mFirstNonExclusive;
        config.mCCAssignments.at(Index(2, 0)).mNonExclusive = c.mSecondNonExclusive;
        // An RPN of the parameter goes or stays by the same rule.
        config.mRPNAssignments[MidiAssignmentConfig::GetRpnKey(5, 0)].mParamId = 30;
        config.mParamIndex.insert({ 30u, { 5, 0, 1 } });

        ASSERT_TRUE(manager.SetMIDICCAssigned(30, 2, 0, false, true));
        const bool firstKeeps = c.mFirstParamAfter == 30;
        if (c.mFirstParamAfter == -2)
        {
            EXPECT_EQ(config.mCCAssignments.count(Index(1, 0)), 0u);
        }
        else
        {
            EXPECT_EQ(config.mCCAssignments.at(Index(1, 0)).mParamId, c.mFirstParamAfter);
        }
        const std::vector<std::string> expected =
            firstKeeps ? std::vector<std::string> { "1/0", "2/0" } : std::vector<std::string> { "2/0" };
        EXPECT_EQ(ControlsOf(manager, 30), expected);
        EXPECT_EQ(manager.FindRpnAssignment(false, 5, 0, false) != nullptr, c.mSecondNonExclusive)
            << "the plain RPN is taken away unless the bound control is non-exclusive";
        EXPECT_TRUE(ControlsOf(manager, 31).empty()) << "the control's previous parameter is released";
    }
}

TEST_F(MidiAssignmentsTest, UnassigningRemovesOnlyTheExclusiveControls)
{
    ASSERT_TRUE(mManager.SetMIDICCAssigned(40, 10, 0, false, true));
    mManager.SetMidiCCNonExclusive(true, 10, 0, false);
    ASSERT_TRUE(mManager.SetMIDICCAssigned(40, 11, 2, false, true));
    ASSERT_EQ(ControlsOf(mManager, 40), (std::vector<std::string> { "10/0", "11/2" }));
    mManager.mTakeoverStates[0][size_t(Index(11, 2))] = { 0.5f, 0.5f, 1 };
    mListener.mCalls.clear();

    EXPECT_TRUE(mManager.SetMIDICCAssigned(40, -1, -1, false, true));
    EXPECT_EQ(ControlsOf(mManager, 40), std::vector<std::string> { "10/0" });
    EXPECT_EQ(mManager.GetAssignedParameter(11, 2, false), -1);
    EXPECT_EQ(mListener.mCalls, std::vector<std::string> { "assignment -1 cc11/2 current 0..0" });
    EXPECT_TRUE(IsReset(mManager.GetTakeoverState(0, size_t(Index(11, 2)))));

    mListener.mCalls.clear();
    EXPECT_TRUE(mManager.SetMIDICCAssigned(40, -1, -1, false, true)) << "a non-exclusive control still counts";
    EXPECT_EQ(ControlsOf(mManager, 40), std::vector<std::string> { "10/0" });
    EXPECT_FALSE(mManager.SetMIDICCAssigned(41, -1, -1, false, true)) << "a parameter without controls";
    EXPECT_TRUE(mListener.mCalls.empty());
}

TEST_F(MidiAssignmentsTest, AnIgnoredControlSurvivesAndNoLongerAnswersForItsOldParameter)
{
    ASSERT_TRUE(mManager.SetMIDICCAssigned(50, 3, 0, false, true));
    Current().mCCAssignments.at(Index(3, 0)).mIgnore = true;

    Current().UnassignController(3, 0);
    EXPECT_EQ(mManager.GetAssignedParameter(3, 0, false), 50) << "untouched, parameter included";

    // Binding another parameter there must not leave parameter 50 pointing at the control:
    // unassigning 50 afterwards would otherwise wipe the new binding.
    ASSERT_TRUE(mManager.SetMIDICCAssigned(51, 3, 0, false, true));
    EXPECT_TRUE(ControlsOf(mManager, 50).empty());
    EXPECT_FALSE(mManager.SetMIDICCAssigned(50, -1, -1, false, true));
    EXPECT_EQ(mManager.GetAssignedParameter(3, 0, false), 51);
}

TEST_F(MidiAssignmentsTest, AControlOutsideTheSlotsIsRefusedAsAnAssertion)
{
    const uint64_t generation = mManager.GetAssignmentsGeneration();
    {
        Testing::LogRecorder internal("internal");
        for (const auto& [cc, channel] : std::vector<std::pair<int32_t, int32_t>> { { 130, 0 }, { -2, 0 }, { 5, 16 } })
        {
            SCOPED_TRACE(std::to_string(cc) + "/" + std::to_string(channel));
            internal.Clear();
            EXPECT_FALSE(mManager.SetMIDICCAssigned(1, cc, channel, false, true));
            const auto errors = internal.At("error");
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].rfind("assert fail  => false\nat file : ", 0), 0u);
        }
    }
    EXPECT_TRUE(Current().mCCAssignments.empty());
    EXPECT_FALSE(Current().mModified);
    EXPECT_TRUE(mListener.mCalls.empty());
    EXPECT_EQ(mManager.GetAssignmentsGeneration(), generation);

    Testing::LogRecorder midi("midi");
    mManager.SetMIDICCAssigned(1, 130, 0, false, true);
    EXPECT_EQ(midi.At("info"), std::vector<std::string> { "MidiConfigManager::SetMIDICCAssigned [CC 130,Ch0]" });
}

TEST_F(MidiAssignmentsTest, EditingAFactoryConfigurationMakesAUserCopyWithAFreeName)
{
    for (const char* user : { "Arp", "Arp_1" })
    {
        MidiAssignmentConfig config = MakeMidiConfig(user, false, {});
        mManager.StoreMidiConfig({ user, false }, config, false);
    }
    mManager.UseConfig(MakeMidiConfig("Arp", true, { { 1, 0, 1 } }));

    ASSERT_TRUE(mManager.SetMIDICCAssigned(2, 4, 0, false, true));
    EXPECT_EQ(mManager.GetCurrentMidiConfigName(), "Arp_2");
    EXPECT_EQ(Current().GetName(), "Arp_2");
    EXPECT_FALSE(Current().mFactory);
    EXPECT_TRUE(Current().mModified);
    mManager.SetMidiCCRange(4, 0, false, 0.0f, 0.5f);
    EXPECT_EQ(mManager.GetCurrentMidiConfigName(), "Arp_2") << "a second edit keeps the name";
    EXPECT_EQ(mManager.mMidiConfigs[size_t(mManager.FindMidiConfigIndex({ "Arp", true }, mManager.mMidiConfigs))]
                  .mCCAssignments.size(),
              1u)
        << "the list entry stays as shipped";

    // Editing the fallback configuration only marks it.
    mManager.UseFallback(MakeMidiConfig("Tastra", true, {}));
    mManager.MarkCurrentMidiConfigModified(true);
    EXPECT_TRUE(mManager.GetCurrentMidiConfig(true).mModified);
    EXPECT_EQ(mManager.GetCurrentFallbackMidiConfigName(), "Tastra");
}

TEST_F(MidiAssignmentsTest, TheUserCopyNeverTakesTheNameOfAnExistingConfiguration)
{
    // With Arp and Arp_1..Arp_99 all taken, reusing Arp_99 would overwrite it when stored.
    for (int32_t i = 0; i < 100; ++i)
    {
        const std::string name = i == 0 ? "Arp" : "Arp_" + std::to_string(i);
        MidiAssignmentConfig config = MakeMidiConfig(name, false, {});
        mManager.StoreMidiConfig({ name, false }, config, false);
    }
    mManager.UseConfig(MakeMidiConfig("Arp", true, {}));
    mManager.MarkCurrentMidiConfigModified(false);
    EXPECT_EQ(mManager.GetCurrentMidiConfigName(), "Arp_100");

    // A name at the length limit keeps its number: the base is cut, not the suffix.
    const std::string longName(MidiAssignmentConfig::kMaxNameLength, 'x');
    for (bool factory : { false, true })
    {
        MidiAssignmentConfig config = MakeMidiConfig(longName, factory, {});
        mManager.StoreMidiConfig({ longName, factory }, config, false);
    }
    mManager.SetCurrentMidiConfigName({ longName, true });
    mManager.MarkCurrentMidiConfigModified(false);
    const std::string expected = longName.substr(0, longName.size() - 2) + "_1";
    EXPECT_EQ(mManager.GetCurrentMidiConfigName(), expected);
    EXPECT_EQ(Current().GetName(), expected);
}

TEST_F(MidiAssignmentsTest, FlagSettersStoreOnlyOnAnExistingAssignmentAndMarkAndTellAsDocumented)
{
    struct Case
    {
        const char* mLabel;
        std::function<void(OpenMidiManager&, int32_t cc)> mSet;
        std::function<bool(const MidiAssignmentConfig&)> mStored; // checked on cc 8 / channel 0 / RPN 8
        bool mMarksAndTells;
        const char* mCall; // the notification for cc 8 (also without an assignment)
    };
    const Case cases[] = {
        { "relative", [](OpenMidiManager& m, int32_t cc) { m.SetMidiCCRelative(true, cc, 0, false); },
          [](const MidiAssignmentConfig& c) { return c.mCCAssignments.at(Index(8, 0)).mRelative == 1; }, true,
          "relative cc8 current" },
        { "range", [](OpenMidiManager& m, int32_t cc) { m.SetMidiCCRange(cc, 0, false, 0.2f, 0.5f); },
          [](const MidiAssignmentConfig& c)
          { return c.mCCAssignments.at(Index(8, 0)).mMin == 25 && c.mCCAssignments.at(Index(8, 0)).mMax == 64; },
          true, "range cc8/0 current 0.2..0.5" },
        { "editable", [](OpenMidiManager& m, int32_t cc) { m.SetMidiCCEditable(true, cc, 0, false); },
          [](const MidiAssignmentConfig& c) { return c.mCCAssignments.at(Index(8, 0)).mEditable; }, false, "" },
        { "non-exclusive", [](OpenMidiManager& m, int32_t cc) { m.SetMidiCCNonExclusive(true, cc, 0, false); },
          [](const MidiAssignmentConfig& c) { return c.mCCAssignments.at(Index(8, 0)).mNonExclusive; }, false, "" },
        { "RPN editable", [](OpenMidiManager& m, int32_t n) { m.SetMidiRPNEditable(true, n, 0, false, false); },
          [](const MidiAssignmentConfig& c)
          { return c.mRPNAssignments.at(8).mEditable && !c.mNRPNAssignments.at(8).mEditable; },
          false, "" },
        { "NRPN non-exclusive", [](OpenMidiManager& m, int32_t n) { m.SetMidiRPNNonExclusive(true, n, 0, true, false); },
          [](const MidiAssignmentConfig& c)
          { return c.mNRPNAssignments.at(8).mNonExclusive && !c.mRPNAssignments.at(8).mNonExclusive; },
          false, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mLabel);
        OpenMidiManager manager;
        MidiAssignmentConfig config = MakeMidiConfig("Mine", false, { { 8, 0, 60 } });
        config.mRPNAssignments[8].mParamId = 61;
        config.mNRPNAssignments[8].mParamId = 62;
        manager.UseConfig(config);
        RecordingMidiListener listener;
        manager.AddListener(&listener);

        // Without an assignment: nothing stored (no entry created), marked and told only where documented.
        c.mSet(manager, 9);
        const MidiAssignmentConfig& current = manager.GetCurrentMidiConfig(false);
        EXPECT_EQ(current.mCCAssignments.size(), 1u);
        EXPECT_EQ(current.mRPNAssignments.size() + current.mNRPNAssignments.size(), 2u);
        EXPECT_EQ(current.mModified, c.mMarksAndTells);
        EXPECT_EQ(listener.mCalls.size(), c.mMarksAndTells ? 1u : 0u);

        listener.mCalls.clear();
        c.mSet(manager, 8);
        EXPECT_TRUE(c.mStored(current));
        const std::vector<std::string> expected =
            c.mMarksAndTells ? std::vector<std::string> { c.mCall } : std::vector<std::string> {};
        EXPECT_EQ(listener.mCalls, expected);
        manager.RemoveListener(&listener);
    }
    EXPECT_FALSE(mManager.SetMidiCCEditable(true, 8, 0, false)) << "answers whether the assignment exists";
}

TEST_F(MidiAssignmentsTest, RangeEndsAreRoundedHalfAwayFromZeroAndKeptInside)
{
    MidiAssignmentConfig config = MakeMidiConfig("Range", false, { { 1, 0, 1 } });
    struct Case
    {
        float mFraction;
        uint8_t mByte;
    };
    for (const Case& c : { Case { 0.5f, 64 }, Case { 0.2f, 25 }, Case { 1.0f, 127 }, Case { 0.0f, 0 },
                           Case { 1.5f, 127 }, Case { -0.5f, 0 } })
    {
        config.SetRange(1, 0, c.mFraction, c.mFraction);
        EXPECT_EQ(config.mCCAssignments.at(Index(1, 0)).mMin, c.mByte) << c.mFraction;
    }
}

TEST_F(MidiAssignmentsTest, TakeoverOnAllChannelsTouchesOnlyExistingAssignmentsOfTheCurrentConfiguration)
{
    mManager.UseConfig(MakeMidiConfig("Mine", false, { { 20, 0, 1 }, { 20, 5, 2 }, { 21, 0, 3 } }));
    mManager.UseFallback(MakeMidiConfig("Tastra", true, { { 20, 1, 4 } }));
    mManager.SetCCTakeoverOnAllChannels(kMidiTakeoverKnob, 20);
    EXPECT_EQ(Current().mCCAssignments.size(), 3u);
    EXPECT_EQ(Current().mCCAssignments.at(Index(20, 0)).mTakeover, kMidiTakeoverKnob);
    EXPECT_EQ(Current().mCCAssignments.at(Index(20, 5)).mTakeover, kMidiTakeoverKnob);
    EXPECT_EQ(Current().mCCAssignments.at(Index(21, 0)).mTakeover, kMidiTakeoverNone);
    EXPECT_EQ(mManager.GetCurrentMidiConfig(true).mCCAssignments.at(Index(20, 1)).mTakeover, kMidiTakeoverNone);
}

TEST_F(MidiAssignmentsTest, EveryChangeOfAssignmentsOrSelectionRaisesTheGeneration)
{
    MidiAssignmentConfig other = MakeMidiConfig("Other", false, {});
    mManager.StoreMidiConfig({ "Other", false }, other, false);
    MidiAssignmentConfig tastra = MakeMidiConfig("Tastra", true, {});
    mManager.StoreMidiConfig({ "Tastra", true }, tastra, true);
    mManager.SetMIDICCAssigned(1, 1, 0, false, true);

    const std::pair<const char*, std::function<void()>> changes[] = {
        { "assign", [&] { mManager.SetMIDICCAssigned(2, 2, 0, false, true); } },
        { "unassign", [&] { mManager.SetMIDICCAssigned(2, -1, -1, false, true); } },
        { "relative", [&] { mManager.SetMidiCCRelative(true, 1, 0, false); } },
        { "range", [&] { mManager.SetMidiCCRange(1, 0, false, 0.1f, 0.9f); } },
        { "takeover on all channels", [&] { mManager.SetCCTakeoverOnAllChannels(kMidiTakeoverKnob, 1); } },
        { "global mode", [&] { mManager.SetGlobalTakeoverMode(kMidiTakeoverHook); } },
        { "current selection", [&] { mManager.SetCurrentMidiConfigName({ "Other", false }); } },
        { "fallback selection", [&] { mManager.SetCurrentFallbackMidiConfigName("Tastra"); } },
        { "user first", [&] { mManager.SetUserConfigFirst(true); } },
    };
    for (const auto& [label, change] : changes)
    {
        const uint64_t before = mManager.GetAssignmentsGeneration();
        change();
        EXPECT_GT(mManager.GetAssignmentsGeneration(), before) << label;
    }
}

TEST_F(MidiAssignmentsTest, GlobalTakeoverModeStoresOnlyNoneHookAndScale)
{
    for (const auto& [mode, stored] : std::vector<std::pair<int32_t, int32_t>> {
             { kMidiTakeoverScale, kMidiTakeoverScale },
             { kMidiTakeoverKnob, kMidiTakeoverScale },
             { kMidiTakeoverGlobal, kMidiTakeoverScale },
             { -1, kMidiTakeoverScale },
             { kMidiTakeoverHook, kMidiTakeoverHook },
             { kMidiTakeoverNone, kMidiTakeoverNone },
         })
    {
        mManager.SetGlobalTakeoverMode(mode);
        EXPECT_EQ(mManager.GetGlobalTakeoverMode(), stored) << mode;
    }
}

TEST_F(MidiAssignmentsTest, SelectingByKeyCopiesTheEntryOrTheFirstOneAndKeepsTheAskedName)
{
    OpenMidiManager manager;
    manager.SetCurrentMidiConfigName({ "Nothing", false });
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), "Nothing");
    EXPECT_TRUE(manager.GetCurrentMidiConfig(false).GetName().empty()) << "an empty list leaves the working copy";

    MidiAssignmentConfig first = MakeMidiConfig("First", true, { { 1, 0, 1 } });
    MidiAssignmentConfig second = MakeMidiConfig("Second", false, { { 2, 0, 2 } });
    manager.StoreMidiConfig({ "First", true }, first, false);
    manager.StoreMidiConfig({ "Second", false }, second, false);
    manager.SetCurrentMidiConfigName({ "Second", false });
    EXPECT_EQ(manager.GetAssignedParameter(2, 0, false), 2);

    manager.mTakeoverStates[0][5] = { 0.5f, 0.5f, 1 };
    manager.SetCurrentMidiConfigName({ "Second", false });
    EXPECT_FALSE(IsReset(manager.GetTakeoverState(0, 5))) << "the same name keeps the takeover records";

    Testing::LogRecorder midi("midi");
    manager.SetCurrentMidiConfigName({ "Second", true });
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), "Second");
    EXPECT_EQ(manager.GetAssignedParameter(1, 0, false), 1) << "absent key: the first entry";

    manager.SetCurrentMidiConfigName({ "Gone", false });
    EXPECT_TRUE(IsReset(manager.GetTakeoverState(0, 5)));
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), "Gone");
    EXPECT_EQ(midi.At("notice"),
              (std::vector<std::string> { "SetCurrentMidiConfigName Second", "SetCurrentMidiConfigName Gone" }));
}

TEST_F(MidiAssignmentsTest, SwitchingTheFallbackConfigurationTellsOnlyARealSwitch)
{
    MidiAssignmentConfig tastra = MakeMidiConfig("Tastra", true, {});
    mManager.StoreMidiConfig({ "Tastra", true }, tastra, true);
    mManager.SetCurrentFallbackMidiConfigName("Tastra");
    mManager.SetCurrentFallbackMidiConfigName("Tastra");
    mManager.SetCurrentFallbackMidiConfigName("Unknown");
    EXPECT_EQ(mListener.mCalls, (std::vector<std::string> { "fallback", "fallback" }));
}

TEST_F(MidiAssignmentsTest, ControllerModelsFamiliesAndGenericLayouts)
{
    Testing::LogRecorder midi("midi");
    struct Case
    {
        const char* mName;
        int32_t mModel;
        int32_t mFamily;
        bool mGeneric;
    };
    const Case cases[] = {
        { "Generic MIDI Controller", 0, 0, true },
        { "Generic 9 Knobs", 1, 0, true },
        { "Generic 9 Knobs + 9 Faders", 2, 0, true },
        { "Vireo", 3, 0, false },
        { "Tastra mk3", 5, 2, false },
        { "Tastra Essential mk3", 8, 2, false },
        { "Petrel 3", 10, 1, false },
        { "Petrel mkII", 11, 0, false },
        { "Brindle", 15, 0, false },
        { "", 0, 0, false },
        { "tastra", 0, 0, false },
        { "My Tastra", 0, 2, false },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MidiConfigManager::GetControllerModelIndex(c.mName), c.mModel) << c.mName;
        EXPECT_EQ(MidiConfigManager::GetControllerFamily(c.mName), c.mFamily) << c.mName;
        EXPECT_EQ(MidiConfigManager::IsGenericControllerLayout(c.mName), c.mGeneric) << c.mName;
    }
    EXPECT_EQ(midi.At("error"), (std::vector<std::string> { "Unknown midi controller name required tastra",
                                                            "Unknown midi controller name required My Tastra" }))
        << "an empty name is not reported";
}

TEST_F(MidiAssignmentsTest, AControllerModelSelectsItsChosenConfigurationOrItsFamilyDefault)
{
    for (const auto& [name, factory] : std::vector<std::pair<std::string, bool>> {
             { "Tastra", true }, { "Petrel 3", true }, { "Generic", true }, { "My Keys", false } })
    {
        MidiAssignmentConfig config = MakeMidiConfig(name, factory, {});
        mManager.StoreMidiConfig({ name, factory }, config, false);
    }
    mManager.mControllerDefaultConfigs[size_t(MidiConfigManager::GetControllerModelIndex("Tastra mk3"))] = "My Keys";

    struct Case
    {
        const char* mController;
        const char* mConfig;
        bool mFactory;
    };
    for (const Case& c : { Case { "Tastra mk3", "My Keys", false }, Case { "Tastra mkII", "Tastra", true },
                           Case { "Petrel 3", "Petrel 3", true }, Case { "Generic 9 Knobs", "Generic", true } })
    {
        mListener.mCalls.clear();
        mManager.SelectMidiConfigForController(c.mController);
        EXPECT_EQ(mManager.GetCurrentMidiConfigName(), c.mConfig) << c.mController;
        EXPECT_EQ(Current().GetName(), c.mConfig) << c.mController;
        EXPECT_EQ(Current().mFactory, c.mFactory) << c.mController;
        EXPECT_EQ(mListener.mCalls, std::vector<std::string> { "config" });
    }
}

TEST_F(MidiAssignmentsTest, AListenerMayRemoveItselfWhileBeingTold)
{
    struct Leaving : RecordingMidiListener
    {
        MidiConfigManager* mManager = nullptr;
        void OnMidiConfigChanged() override
        {
            RecordingMidiListener::OnMidiConfigChanged();
            mManager->RemoveListener(this);
        }
    };
    Leaving leaving;
    leaving.mManager = &mManager;
    mManager.AddListener(&leaving);
    mManager.NotifyMidiConfigChanged();
    mManager.NotifyMidiConfigChanged();
    EXPECT_EQ(leaving.mCalls, std::vector<std::string> { "config" });
    EXPECT_EQ(mListener.mCalls, (std::vector<std::string> { "config", "config" }));
}

} // namespace
