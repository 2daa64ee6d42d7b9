// Resolving a control against the current and fallback configurations, and the takeover modes.
#include "AllocationProbe.h"
#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib;
using Halvorn::Testing::MakeMidiConfig;
using Halvorn::Testing::OpenMidiManager;

namespace
{

constexpr int32_t kCurrentParam = 100;
constexpr int32_t kFallbackParam = 200;

TEST(MidiResolution, CurrentAgainstFallbackConfiguration)
{
    enum FallbackHas
    {
        kNothing,
        kAssigned,
        kIgnored
    };
    struct Case
    {
        const char* mLabel;
        bool mUserFirst;
        bool mAllowFallback;
        const char* mFallbackName; // empty: no fallback configuration selected
        bool mFallbackReadOnly;
        FallbackHas mFallbackHas;
        bool mCurrentHas;
        bool mCurrentNamed;
        int32_t mParam; // 0: not found
    };
    const Case cases[] = {
        { "user first: the current one decides what it binds", true, true, "Tastra mk3", false, kAssigned, true, true,
          kCurrentParam },
        { "user first: the fallback serves the rest", true, true, "Tastra mk3", false, kAssigned, false, true,
          kFallbackParam },
        { "controller configuration first", false, true, "Tastra mk3", false, kAssigned, true, true, kFallbackParam },
        { "generic layout gives way to a named configuration", false, true, "Generic 9 Knobs + 9 Faders", false,
          kAssigned, true, true, kCurrentParam },
        { "read-only generic layout does not", false, true, "Generic 9 Knobs + 9 Faders", true, kAssigned, true, true,
          kFallbackParam },
        { "Default gives way as well", false, true, "Default", false, kAssigned, true, true, kCurrentParam },
        { "generic layout against an unnamed configuration", false, true, "Default", false, kAssigned, true, false,
          kFallbackParam },
        { "read-only fallback without the control hides the current one", false, true, "Tastra mk3", true, kNothing,
          true, true, 0 },
        { "editable fallback without the control", false, true, "Tastra mk3", false, kNothing, true, true,
          kCurrentParam },
        { "ignored control of a deciding fallback is dead", false, true, "Tastra mk3", false, kIgnored, true, true, 0 },
        { "ignored in a read-only generic layout too", false, true, "Default", true, kIgnored, true, true, 0 },
        { "no fallback allowed", false, false, "Tastra mk3", true, kAssigned, true, true, kCurrentParam },
        { "no fallback selected", false, true, "", true, kNothing, true, true, kCurrentParam },
        { "nobody binds the control", false, true, "Tastra mk3", false, kNothing, false, true, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mLabel);
        OpenMidiManager manager;
        MidiAssignmentConfig current = MakeMidiConfig(c.mCurrentNamed ? "Mine" : "", false, {});
        if (c.mCurrentHas)
            current.AssignController(7, 2, kCurrentParam, false, false);
        manager.mCurrentMidiConfig = current;
        if (*c.mFallbackName != '\0')
        {
            MidiAssignmentConfig fallback = MakeMidiConfig(c.mFallbackName, true, {});
            fallback.mReadOnly = c.mFallbackReadOnly;
            if (c.mFallbackHas != kNothing)
                fallback.AssignController(7, 2, kFallbackParam, c.mFallbackHas == kIgnored, false);
            manager.UseFallback(fallback);
        }
        manager.SetUserConfigFirst(c.mUserFirst);

        const MidiCCAssignmentInfo info = manager.ResolveCCAssignment(7, 2, c.mAllowFallback);
        EXPECT_EQ(info.mFound, c.mParam != 0);
        if (c.mParam != 0)
        {
            EXPECT_EQ(info.mParamId, c.mParam);
        }
    }
}

TEST(MidiResolution, AnAnswerCarriesTheStoredRangeAndFlags)
{
    OpenMidiManager manager;
    MidiAssignmentConfig current = MakeMidiConfig("Mine", false, { { 1, 0, 5 } });
    current.SetRange(1, 0, 0.2f, 0.6f);
    MidiCCAssignment& stored = current.mCCAssignments.at(MidiAssignmentConfig::GetControllerIndex(1, 0));
    stored.mRelative = 1;
    stored.mOnlyIfChanged = true;
    manager.mCurrentMidiConfig = current;

    const MidiCCAssignmentInfo info = manager.ResolveCCAssignment(1, 0, true);
    EXPECT_TRUE(info.mFound);
    EXPECT_FLOAT_EQ(info.mMin, 25.0f / 127.0f);
    EXPECT_FLOAT_EQ(info.mMax, 76.0f / 127.0f);
    EXPECT_TRUE(info.mRelative && info.mOnlyIfChanged && !info.mIgnore);

    const MidiCCAssignmentInfo absent = manager.ResolveCCAssignment(2, 0, true);
    EXPECT_FALSE(absent.mFound);
    EXPECT_EQ(absent.mParamId, 0);
    EXPECT_EQ(absent.mMin, 0.0f);
    EXPECT_EQ(absent.mMax, 1.0f);
    for (const auto& [cc, channel] : std::vector<std::pair<int32_t, int32_t>> { { 130, 0 }, { 1, 16 }, { -1, -1 } })
        EXPECT_FALSE(manager.ResolveCCAssignment(cc, channel, true).mFound) << "no slot, no answer";
}

TEST(MidiResolution, ALearnedAssignmentFollowsTheGlobalModeAndAFallbackNoneStaysNone)
{
    OpenMidiManager manager;
    manager.mCurrentMidiConfig = MakeMidiConfig("Mine", false, { { 1, 0, 5 } });
    manager.UseFallback(MakeMidiConfig("Tastra mk3", true, { { 2, 0, 6 } }));
    manager.SetGlobalTakeoverMode(kMidiTakeoverHook);
    const MidiCCAssignmentInfo learned = manager.ResolveCCAssignment(1, 0, true);
    EXPECT_EQ(learned.mTakeover, kMidiTakeoverHook);
    EXPECT_EQ(manager.ResolveCCAssignment(2, 0, true).mTakeover, kMidiTakeoverNone);

    // Hook: the learned control waits for a crossing before it drives the parameter.
    float value = 0.5f;
    EXPECT_FALSE(manager.ApplyTakeover(0, 1, 0, learned.mTakeover, value, 0.1f));
    EXPECT_FALSE(manager.ApplyTakeover(0, 1, 0, learned.mTakeover, value, 0.2f));
    EXPECT_TRUE(manager.ApplyTakeover(0, 1, 0, learned.mTakeover, value, 0.7f));
    EXPECT_FLOAT_EQ(value, 0.7f);
}

/** One step of a takeover sequence: the parameter's value on entry, the control, the expected outcome. */
struct Step
{
    float mParam;
    float mControl;
    bool mApplied;
    float mResult;
    int32_t mHooked;
};

void RunSteps(int32_t mode, const std::vector<Step>& steps, size_t bank = 0)
{
    OpenMidiManager manager;
    const size_t index = size_t(MidiAssignmentConfig::GetControllerIndex(9, 1));
    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE("step " + std::to_string(i));
        float value = steps[i].mParam;
        EXPECT_EQ(manager.ApplyTakeover(bank, 9, 1, mode, value, steps[i].mControl), steps[i].mApplied);
        EXPECT_NEAR(value, steps[i].mResult, 1e-5f);
        EXPECT_EQ(manager.GetTakeoverState(bank, index).mHooked, steps[i].mHooked);
        EXPECT_EQ(manager.GetTakeoverState(1 - bank, index).mHooked, 0) << "the other bank is left alone";
    }
}

TEST(MidiTakeover, HookWaitsForTheControlToCrossTheParameter)
{
    SCOPED_TRACE("hook");
    RunSteps(kMidiTakeoverHook, {
                                    { 0.5f, 0.1f, false, 0.5f, 0 },
                                    { 0.5f, 0.2f, false, 0.5f, 0 },
                                    { 0.5f, 0.3f, false, 0.5f, 0 },
                                    { 0.5f, 0.6f, true, 0.6f, 1 },
                                    { 0.6f, 0.65f, true, 0.65f, 1 },
                                    // The mouse moved the parameter: unhooked, waiting again.
                                    { 0.2f, 0.7f, false, 0.2f, 0 },
                                    { 0.2f, 0.6f, false, 0.2f, 0 },
                                    { 0.2f, 0.1f, true, 0.1f, 1 },
                                },
             1);
}

TEST(MidiTakeover, ScaleMovesTowardsTheControlUntilTheyMeet)
{
    const float t = 0.1f * 0.8f * 0.2f / 0.7f;
    RunSteps(kMidiTakeoverScale, {
                                     { 0.8f, 0.2f, false, 0.8f, 0 },
                                     { 0.8f, 0.3f, true, 0.8f + t, 0 },
                                     // The control stands still: nothing moves.
                                     { 0.8f + t, 0.3f, false, 0.8f + t, 0 },
                                 });
    EXPECT_NEAR(0.8f + t, 0.8229f, 1e-4f);

    // More room for the parameter than for the control: at least 1/64 per step, and they meet.
    RunSteps(kMidiTakeoverScale, {
                                     { 0.1f, 0.8f, false, 0.1f, 0 },
                                     { 0.1f, 0.81f, true, 0.1f + 0.9f * 0.01f / 0.19f, 0 },
                                 });
    RunSteps(kMidiTakeoverScale, {
                                     { 0.5f, 0.9f, false, 0.5f, 0 },
                                     { 0.5f, 0.2f, true, 0.2f, 1 }, // overshoot: they met
                                 });
    // The control at the top moving up has no room left: the step is zero.
    RunSteps(kMidiTakeoverScale, {
                                     { 0.4f, 0.99f, false, 0.4f, 0 },
                                     { 0.4f, 1.0f, true, 0.4f, 0 },
                                 });
}

TEST(MidiTakeover, AControlCloseToTheParameterHooksAtOnce)
{
    for (const int32_t mode : { kMidiTakeoverHook, kMidiTakeoverScale })
    {
        SCOPED_TRACE(mode);
        RunSteps(mode, { { 0.5f, 0.5f + 1.0f / 128.0f, true, 0.5f + 1.0f / 128.0f, 1 } });
        RunSteps(mode, { { 0.5f, 0.5f + 1.0f / 100.0f, false, 0.5f, 0 } });
    }
}

TEST(MidiTakeover, NoneAndKnobFollowAtOnceAndUnknownModesNever)
{
    for (const int32_t mode : { kMidiTakeoverNone, kMidiTakeoverKnob })
        RunSteps(mode, { { 0.1f, 0.9f, true, 0.9f, 0 }, { 0.3f, 0.2f, true, 0.2f, 0 } });
    RunSteps(42, { { 0.1f, 0.9f, false, 0.1f, 0 } });

    OpenMidiManager manager;
    manager.SetGlobalTakeoverMode(kMidiTakeoverScale);
    float value = 0.8f;
    manager.ApplyTakeover(0, 9, 1, kMidiTakeoverGlobal, value, 0.2f);
    EXPECT_TRUE(manager.ApplyTakeover(0, 9, 1, kMidiTakeoverGlobal, value, 0.3f)) << "global means the manager's mode";
    EXPECT_NEAR(value, 0.8229f, 1e-4f);
}

TEST(MidiTakeover, LegacyRelativeRewritesSignAndMagnitudeAroundTheCentre)
{
    struct Case
    {
        float mControl;
        float mResult;
    };
    OpenMidiManager manager;
    const Case cases[] = {
        { 1.0f / 128.0f, 65.0f / 127.0f }, { 64.0f / 128.0f, 64.0f / 127.0f }, { 127.0f / 128.0f, 1.0f / 127.0f },
        { 0.0f, 64.0f / 127.0f },          { 63.0f / 128.0f, 127.0f / 127.0f }, { 65.0f / 128.0f, 63.0f / 127.0f },
        { 1.0f, 1.0f / 127.0f },           { -0.5f, 64.0f / 127.0f },
    };
    for (const Case& c : cases)
    {
        float value = 0.3f;
        EXPECT_TRUE(manager.ApplyTakeover(0, 4, 0, kMidiTakeoverLegacyRelative, value, c.mControl));
        EXPECT_FLOAT_EQ(value, c.mResult) << c.mControl;
    }
    EXPECT_EQ(manager.GetTakeoverState(0, 4).mLastControl, -1.0f) << "no memory in this mode";
}

TEST(MidiTakeover, ResetsAndBadArgumentsLeaveTheRecordsConsistent)
{
    OpenMidiManager manager;
    float value = 0.5f;
    manager.ApplyTakeover(0, 9, 1, kMidiTakeoverHook, value, 0.505f);
    manager.ApplyTakeover(1, 9, 1, kMidiTakeoverHook, value, 0.505f);
    const size_t index = size_t(MidiAssignmentConfig::GetControllerIndex(9, 1));
    ASSERT_EQ(manager.GetTakeoverState(0, index).mHooked, 1);
    manager.ResetTakeoverState(9, 1);
    for (size_t bank : { 0u, 1u })
    {
        const MidiTakeoverState& state = manager.GetTakeoverState(bank, index);
        EXPECT_TRUE(state.mLastControl == -1.0f && state.mLastParam == -1.0f && state.mHooked == 0) << bank;
    }

    struct Bad
    {
        size_t mBank;
        int32_t mCc;
        int32_t mChannel;
    };
    for (const Bad& b : { Bad { 2, 9, 1 }, Bad { 0, 130, 0 }, Bad { 1, 0, 16 }, Bad { 0, -1, 0 } })
    {
        value = 0.25f;
        EXPECT_FALSE(manager.ApplyTakeover(b.mBank, b.mCc, b.mChannel, kMidiTakeoverNone, value, 0.75f));
        EXPECT_EQ(value, 0.25f);
    }
}

TEST(MidiTakeover, TheTakeoverStepAndResolutionAllocateNothing)
{
    OpenMidiManager manager;
    manager.mCurrentMidiConfig = MakeMidiConfig("Mine", false, { { 1, 0, 5 } });
    manager.UseFallback(MakeMidiConfig("Generic 9 Knobs + 9 Faders", true, { { 1, 0, 6 } }));
    size_t largest = 0;
    {
        Testing::AllocationProbe probe;
        for (const int32_t mode : { kMidiTakeoverNone, kMidiTakeoverHook, kMidiTakeoverScale,
                                    kMidiTakeoverLegacyRelative, kMidiTakeoverGlobal })
        {
            float value = 0.5f;
            manager.ApplyTakeover(1, 1, 0, mode, value, 0.1f);
            manager.ApplyTakeover(1, 1, 0, mode, value, 0.9f);
        }
        manager.ResolveCCAssignment(1, 0, true);
        manager.ResolveCCAssignment(3, 5, false);
        largest = probe.GetLargest();
    }
    EXPECT_EQ(largest, 0u);
}

} // namespace

namespace
{

// The message thread resets while the audio thread converts with its own bank: the audio bank
// is only ever written by the audio thread, and a reset asked for is applied at its next use.
TEST(MidiTakeover, ResetsFromTheMessageThreadReachTheAudioBankWithoutSharingIt)
{
    OpenMidiManager manager;
    std::atomic<bool> stop { false };
    std::thread audio(
        [&]
        {
            while (!stop.load())
            {
                float value = 0.5f;
                manager.ApplyTakeover(1, 9, 1, kMidiTakeoverHook, value, 0.505f);
            }
        });
    for (int i = 0; i < 2000; ++i)
    {
        if (i % 2 == 0)
            manager.ResetTakeoverState(9, 1);
        else
            manager.ResetTakeoverStates();
    }
    stop = true;
    audio.join();

    const size_t index = size_t(MidiAssignmentConfig::GetControllerIndex(9, 1));
    float value = 0.5f;
    manager.ApplyTakeover(1, 9, 1, kMidiTakeoverHook, value, 0.505f);
    ASSERT_EQ(manager.GetTakeoverState(1, index).mHooked, 1);
    manager.ResetTakeoverStates();
    EXPECT_EQ(manager.GetTakeoverState(1, index).mHooked, 0) << "a pending reset reads as done";
    value = 0.5f;
    manager.ApplyTakeover(1, 9, 1, kMidiTakeoverHook, value, 0.9f);
    EXPECT_EQ(manager.GetTakeoverState(1, index).mHooked, 0) << "applied at the next use: far control, not hooked";
    EXPECT_EQ(manager.GetTakeoverState(1, index).mLastControl, 0.9f);
}

} // namespace
