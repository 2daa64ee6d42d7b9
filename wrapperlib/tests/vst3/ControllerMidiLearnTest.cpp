// MIDI learn in the controller: the editor's clicks, the controller that is learned, the record
// published after each assignment change and the host's restart, and the audio side's copy of
// the assignments (read by another thread while the message thread re-assigns).
#include "ControllerMidiTestSupport.h"
#include "Params/ParamIds.h"
#include "PluginHostType.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Testing;
using namespace Steinberg;

class ControllerMidiLearnTest : public ::testing::Test, public ControllerMidiFixture
{
protected:
    void SetUp() override { MakeController(); }

    tresult Send(int32_t number, int32_t channel, double value)
    {
        return mController->setParamNormalized(Helper(number, channel), value);
    }
    int32_t Assigned(int32_t number, int32_t channel) { return mController->GetAssignedParameter(number, channel, false); }
};

TEST_F(ControllerMidiLearnTest, LearningMovesTheControllerFromItsOwnerToTheSelectedParameter)
{
    const int32_t a = static_cast<int32_t>(IdOf("Cutoff"));
    const int32_t b = static_cast<int32_t>(IdOf("Macro"));
    ASSERT_TRUE(mController->SetMIDICCAssigned(b, 10, 0, false, false));
    ASSERT_EQ(RestartCount(Vst::kMidiCCAssignmentChanged), 0u);

    // A click with learn-mode switching turns learning on and selects the parameter.
    mController->SetLastSelectedParameterId(static_cast<uint32_t>(a), false, true);
    EXPECT_TRUE(mController->IsMidiLearnOn());
    EXPECT_FLOAT_EQ(Value(IdOf("MIDI Assign")), 1.0f);
    EXPECT_EQ(mController->MIDICCAssignmentParamChanged(), a);

    const float before = Value(static_cast<uint32_t>(a));
    EXPECT_EQ(Send(10, 0, 0.9), kResultOk);
    EXPECT_EQ(Assigned(10, 0), a);
    EXPECT_TRUE(mController->GetControllersOfParam(false, static_cast<uint32_t>(b)).empty());
    // While learning, the controller only teaches.
    EXPECT_FLOAT_EQ(Value(static_cast<uint32_t>(a)), before);

    MidiCCAssignment expected;
    expected.mParamId = a;
    expected.mController = 10;
    expected.mChannel = 0;
    const std::vector<uint8_t> record = RecordBytes();
    EXPECT_EQ(record, Bytes(expected));
    ASSERT_EQ(record.size(), 24u);
    EXPECT_EQ(record[22], 0);
    EXPECT_EQ(record[23], 0);
    EXPECT_EQ(RestartCount(Vst::kMidiCCAssignmentChanged), 1u);

    // The same control again changes nothing and does not restart the host's mapping.
    Send(10, 0, 0.4);
    EXPECT_EQ(RestartCount(Vst::kMidiCCAssignmentChanged), 1u);
    EXPECT_EQ(RecordBytes(), Bytes(expected));

    // Learning off: the controller drives its new parameter.
    mController->SetMidiLearnOn(false);
    Send(10, 0, 0.25);
    EXPECT_FLOAT_EQ(Value(static_cast<uint32_t>(a)), 0.25f);
    EXPECT_FLOAT_EQ(Value(static_cast<uint32_t>(b)), Descriptors().GetDescriptor(static_cast<uint32_t>(b)).mDefaultValue.GetFloat());
}

TEST_F(ControllerMidiLearnTest, RemovingByClickPublishesAnUnassignedRecord)
{
    const int32_t a = static_cast<int32_t>(IdOf("Cutoff"));
    ASSERT_TRUE(mController->SetMIDICCAssigned(a, 11, 2, false, false));

    // A removal click switches learning off when asked to, and then nothing is removed.
    mController->SetMidiLearnOn(true);
    mController->SetLastSelectedParameterId(static_cast<uint32_t>(a), true, true);
    EXPECT_FALSE(mController->IsMidiLearnOn());
    EXPECT_EQ(Assigned(11, 2), a);

    mController->SetMidiLearnOn(true);
    mController->SetLastSelectedParameterId(static_cast<uint32_t>(a), true, false);
    EXPECT_EQ(Assigned(11, 2), -1);
    MidiCCAssignment expected;
    expected.mParamId = a;
    EXPECT_EQ(RecordBytes(), Bytes(expected));
    EXPECT_EQ(RestartCount(Vst::kMidiCCAssignmentChanged), 1u);

    // Nothing left to remove: the configuration did not change, the host is not told again.
    mController->SetLastSelectedParameterId(static_cast<uint32_t>(a), true, false);
    EXPECT_EQ(RestartCount(Vst::kMidiCCAssignmentChanged), 1u);
}

TEST_F(ControllerMidiLearnTest, ClicksOnParametersThatCannotBeLearnedAreRefused)
{
    CLog::GetInstance()->SetCategoryLevel("midi", CLog::kDebug);
    LineRecorder& log = mLog;
    const uint32_t blob = IdOf("Blob");
    ASSERT_TRUE(ParamIds::IsInternal(blob));
    Descriptors().FindMutableDescriptor(blob)->mFlags |= ParamFlags::kMidiAssignable;
    mController->SetLastSelectedParameterId(blob, false, true);
    EXPECT_FALSE(mController->IsMidiLearnOn());
    EXPECT_EQ(mController->MIDICCAssignmentParamChanged(), -1);
    EXPECT_EQ(log.Messages("midi", "error"),
              std::vector<std::string> { "SetLastSelectedParameterId::Framework does not allow to perform MIDI "
                                         "assignment on a internal parameter Blob" });

    // An unknown id is logged and skipped; a parameter that is not MIDI-assignable is ignored silently.
    mController->SetLastSelectedParameterId(999999, false, true);
    EXPECT_FALSE(mController->IsMidiLearnOn());
    EXPECT_EQ(log.Messages("midi", "error").size(), 2u);
    mController->SetLastSelectedParameterId(IdOf("Mode"), false, true);
    EXPECT_FALSE(mController->IsMidiLearnOn());
    EXPECT_EQ(log.Messages("midi", "error").size(), 2u);

    // A click on the learn switch while learning ends the selection.
    mController->SetLastSelectedParameterId(IdOf("Cutoff"), false, true);
    ASSERT_EQ(mController->MIDICCAssignmentParamChanged(), static_cast<int32_t>(IdOf("Cutoff")));
    mController->SetLastSelectedParameterId(IdOf("MIDI Assign"), false, true);
    EXPECT_EQ(mController->MIDICCAssignmentParamChanged(), -1);
    EXPECT_FLOAT_EQ(Value(IdOf("CurrentParamIdSelectedForMidiCCAssignment")), -1.0f);
}

TEST_F(ControllerMidiLearnTest, AbletonLiveItselfIsNotAskedToRestartItsMapping)
{
    struct Case
    {
        int32_t mFamily;
        const char* mHostName;
        size_t mRestarts;
    };
    const Case cases[] = {
        { kHostFamilyAbletonLive, "Live", 0 },
        { kHostFamilyAbletonLive, "VST2 Wrapper", 1 },
        { kHostFamilyAbletonLive, "VST3-AU Wrapper", 1 },
        { kHostFamilyAbletonLive, "Standalone Halvorn", 1 },
        { kHostFamilyOther, "Live", 1 },
        { kHostFamilyCubase, "", 1 },
    };
    int32_t controller = 30;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mHostName) + " family " + std::to_string(c.mFamily));
        mHandler.mCalls.clear();
        mController->mHostFamily = c.mFamily;
        mController->mHostName = c.mHostName;
        ASSERT_TRUE(mController->SetMIDICCAssigned(static_cast<int32_t>(IdOf("Cutoff")), controller++, 0, false, true));
        EXPECT_EQ(RestartCount(Vst::kMidiCCAssignmentChanged), c.mRestarts);
    }
}

TEST_F(ControllerMidiLearnTest, TheTakeoverModeParameterSetsTheGlobalMode)
{
    const uint32_t mode = IdOf("MIDITakeOverMode");
    for (const auto& [value, expected] : { std::pair { 0.0f, 0 }, { 0.5f, 1 }, { 1.0f, 2 } })
    {
        mController->OnWatchedParamChanged(mode, ParamValue(value), BaseController::kOriginInternal);
        EXPECT_EQ(mController->GetGlobalTakeoverMode(), expected) << value;
    }
}

TEST_F(ControllerMidiLearnTest, TheAudioSideCopyFollowsEveryAssignmentChange)
{
    const int32_t a = static_cast<int32_t>(IdOf("Cutoff"));
    IMidiAssignmentManager* audio = mController->GetMidiAssignmentManager();
    ASSERT_NE(audio, nullptr);
    EXPECT_FALSE(audio->GetAssignment(40, 5).mEnabled);

    ASSERT_TRUE(mController->SetMIDICCAssigned(a, 40, 5, false, false));
    mController->SetMidiCCRange(40, 5, false, 0.0f, 0.5f);
    mController->SetMidiCCRelative(true, 40, 5, false);
    MidiAssignment seen = audio->GetAssignment(40, 5);
    EXPECT_TRUE(seen.mEnabled);
    EXPECT_EQ(seen.mTargetId, a);
    EXPECT_FLOAT_EQ(seen.mMax, 64.0f / 127.0f);
    EXPECT_TRUE(seen.mRelative);
    // Out-of-range keys answer nothing.
    EXPECT_FALSE(audio->GetAssignment(130, 0).mEnabled);
    EXPECT_FALSE(audio->GetAssignment(0, 16).mEnabled);

    // Switching to another configuration (by its name, as a host state does) replaces the copy.
    mController->SetCurrentMidiConfigName("another");
    EXPECT_FALSE(audio->GetAssignment(40, 5).mEnabled);

    // The audio side's takeover uses its own bank: the message thread's memory stays untouched.
    mController->SetMIDICCAssigned(a, 41, 0, false, false);
    mController->SetGlobalTakeoverMode(JuceHalvornLib::kMidiTakeoverHook);
    float value = 0.1f;
    EXPECT_FALSE(audio->ApplyTakeover(41, 0, JuceHalvornLib::kMidiTakeoverHook, value, 0.1f, 0.9f));
    EXPECT_FLOAT_EQ(value, 0.9f);
    const size_t index = static_cast<size_t>(JuceHalvornLib::MidiAssignmentConfig::GetControllerIndex(41, 0));
    EXPECT_FLOAT_EQ(mController->GetTakeoverState(1, index).mLastControl, 0.1f);
    EXPECT_FLOAT_EQ(mController->GetTakeoverState(0, index).mLastControl, -1.0f);
}

TEST_F(ControllerMidiLearnTest, AnotherThreadReadsConsistentAssignmentsWhileTheyChange)
{
    const int32_t a = static_cast<int32_t>(IdOf("Cutoff"));
    const int32_t b = static_cast<int32_t>(IdOf("Macro"));
    IMidiAssignmentManager* audio = mController->GetMidiAssignmentManager();
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };
    std::thread reader(
        [&]
        {
            while (!stop.load())
            {
                for (uint32_t channel = 0; channel < 16; ++channel)
                {
                    for (uint32_t controller = 0; controller < 130; ++controller)
                    {
                        const MidiAssignment seen = audio->GetAssignment(controller, channel);
                        if (!seen.mEnabled)
                            continue;
                        // Every entry written below drives A or B from 0 to 1 or to 64/127.
                        const bool target = seen.mTargetId == a || seen.mTargetId == b;
                        const bool range = seen.mMin == 0.0f && (seen.mMax == 1.0f || seen.mMax == 64.0f / 127.0f);
                        if (!target || !range)
                            ++torn;
                    }
                }
            }
        });
    for (int round = 0; round < 200; ++round)
    {
        const int32_t controller = 50 + round % 20;
        const bool toB = round % 2 == 1;
        mController->SetMIDICCAssigned(toB ? b : a, controller, round % 16, false, false);
        if (toB)
            mController->SetMidiCCRange(controller, round % 16, false, 0.0f, 0.5f);
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(torn.load(), 0);

    // Afterwards the copy is exactly what the configuration resolves to.
    for (int32_t channel = 0; channel < 16; ++channel)
    {
        for (int32_t controller = 0; controller < 130; ++controller)
        {
            const MidiAssignment expected =
                MidiAssignmentSnapshot::Unpack(MidiAssignmentSnapshot::Pack(mController->ResolveCCAssignment(controller, channel, true)));
            const MidiAssignment seen = audio->GetAssignment(static_cast<uint32_t>(controller), static_cast<uint32_t>(channel));
            EXPECT_EQ(seen.mEnabled, expected.mEnabled);
            EXPECT_EQ(seen.mTargetId, expected.mTargetId);
            EXPECT_EQ(seen.mMax, expected.mMax);
        }
    }
}

} // namespace
} // namespace Halvorn::WrapperLib
