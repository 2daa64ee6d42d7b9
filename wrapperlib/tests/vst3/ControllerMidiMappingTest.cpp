// The controller's MIDI mapping: which parameter answers a host's controller query, what a
// controller-number parameter's change does (RPN, learned controllers with range, relative mode
// and takeover, bank select and program change through the browser), and the reset of the
// controller-number parameters of a parameter the host automates.
#include "ControllerMidiTestSupport.h"
#include "JuceMessageThread.h"
#include "presetmanager/PresetManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Testing;
using namespace Steinberg;

class ControllerMidiMappingTest : public ::testing::Test, public ControllerMidiFixture
{
protected:
    void SetUp() override { MakeController(); }

    /** The tag the controller answers, or empty for kResultFalse. */
    std::optional<uint32_t> Query(int32_t bus, int16_t channel, int16_t number)
    {
        Vst::ParamID tag = 0;
        if (mController->getMidiControllerAssignment(bus, channel, number, tag) != kResultTrue)
            return std::nullopt;
        return tag;
    }
    /** The host moves controller `number` on `channel` (a value x/127). */
    tresult Send(int32_t number, int32_t channel, double value)
    {
        return mController->setParamNormalized(Helper(number, channel), value);
    }
    void Assign(uint32_t id, int32_t number, int32_t channel)
    {
        ASSERT_TRUE(mController->SetMIDICCAssigned(static_cast<int32_t>(id), number, channel, false, false));
    }
};

TEST_F(ControllerMidiMappingTest, TheAssignmentTableAnswersByFilterMpeAndControllerTables)
{
    const uint32_t first = Descriptors().GetFirstMIDICCHelperVstIndex();
    struct Case
    {
        const char* mWhat;
        int32_t mFilter;
        bool mMpe;
        int32_t mGlobal;
        int32_t mMembers;
        int32_t mBus;
        int16_t mChannel;
        int16_t mNumber;
        std::optional<uint32_t> mTag;
    };
    const Case cases[] = {
        { "channel 3, controller 7", 0, false, 0, 15, 0, 2, 7, first + 2 * 130 + 7 },
        { "pitch bend without a VST3 parameter", 0, false, 0, 15, 0, 4, 129, first + 4 * 130 + 129 },
        { "controller 130 is a program change", 0, false, 0, 15, 0, 0, 130, std::nullopt },
        { "channel 16 does not exist", 0, false, 0, 15, 0, 16, 7, std::nullopt },
        { "filtered channel", 2, false, 0, 15, 0, 0, 7, std::nullopt },
        { "the filter's channel", 2, false, 0, 15, 0, 1, 7, first + 130 + 7 },
        { "VST3 parameter of the channel", 0, false, 0, 15, 0, 0, 1, IdOf("Channel1_VST3_CtrlModWheel") },
        { "VST3 parameter without a channel form", 0, false, 0, 15, 0, 5, 1, IdOf("VST3_CtrlModWheel") },
        { "another bus skips the VST3 table", 0, false, 0, 15, 1, 0, 1, first + 1 },
        { "MPE lower zone member pitch bend", 0, true, 0, 3, 0, 2, 129, IdOf("MPE_PitchBend_2") },
        { "MPE lower zone beyond its members", 0, true, 0, 3, 0, 4, 129, std::nullopt },
        { "MPE global channel slide", 0, true, 0, 3, 0, 0, 74, IdOf("MPE_GlobalBrightness") },
        { "MPE member slide", 0, true, 0, 3, 0, 1, 74, IdOf("MPE_Brightness_1") },
        { "MPE ignores the input filter", 5, true, 0, 3, 0, 1, 128, IdOf("MPE_Aftertouch_1") },
        { "MPE other controllers go to the helpers", 0, true, 0, 3, 0, 1, 7, first + 130 + 7 },
        { "MPE upper zone below its members", 0, true, 15, 3, 0, 11, 128, std::nullopt },
        { "MPE upper zone member", 0, true, 15, 3, 0, 12, 128, IdOf("MPE_Aftertouch_12") },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        SetInputChannel(c.mFilter);
        mController->mMpeSettings.mEnabled = c.mMpe;
        mController->mMpeSettings.mGlobalChannel = c.mGlobal;
        mController->mMpeSettings.mNoteChannelCount = c.mMembers;
        EXPECT_EQ(Query(c.mBus, c.mChannel, c.mNumber), c.mTag);
    }
}

TEST_F(ControllerMidiMappingTest, AnRpnSequenceSetsItsAssignedParameterAndDataEntryAloneIsAnOrdinaryController)
{
    const uint32_t cutoff = IdOf("Cutoff");
    const uint32_t macro = IdOf("Macro");
    JuceHalvornLib::MidiRPNAssignment rpn;
    rpn.mParamId = static_cast<int32_t>(cutoff);
    mController->GetCurrentMidiConfig(false).mRPNAssignments[3 * 16384 + 0] = rpn;
    CountingListener listener;
    mController->GetSlotData(0).mRegistry->AddListener(&listener, cutoff, ParamListenerRegistry::kPrimary);

    // Data entry without a parameter number: an ordinary controller, learned like any other.
    Assign(macro, 6, 3);
    EXPECT_EQ(Send(6, 3, 100.0 / 127.0), kResultOk);
    EXPECT_FLOAT_EQ(Value(macro), 100.0f / 127.0f);
    EXPECT_TRUE(listener.mIds.empty());

    for (const auto& [number, value] : { std::pair { 101, 0 }, { 100, 0 }, { 6, 2 }, { 38, 0 } })
        EXPECT_EQ(Send(number, 3, value / 127.0), kResultOk) << number;
    EXPECT_FLOAT_EQ(Value(cutoff), 256.0f / 16383.0f);
    ASSERT_EQ(listener.mOrigins.size(), 1u);
    EXPECT_EQ(listener.mOrigins[0], BaseController::kOriginMidiRpn);

    // The same sequence on a channel without an RPN assignment is refused.
    for (const int number : { 101, 100, 6 })
        Send(number, 4, 0.0);
    EXPECT_EQ(Send(38, 4, 0.0), kResultFalse);
}

TEST_F(ControllerMidiMappingTest, LearnedControllersFollowRangeRelativeModeAndTakeover)
{
    const uint32_t cutoff = IdOf("Cutoff");
    struct Case
    {
        const char* mWhat;
        float mMin;
        float mMax;
        bool mRelative;
        int32_t mGlobalMode;
        float mStart;
        double mIncoming;
        float mExpected;
    };
    const Case cases[] = {
        { "absolute full range", 0.0f, 1.0f, false, 0, 0.2f, 0.75, 0.75f },
        { "absolute within a range", 0.2f, 0.6f, false, 0, 0.9f, 0.5, (25.0f + 0.5f * 51.0f) / 127.0f },
        { "relative centre leaves it", 0.0f, 1.0f, true, 0, 0.4f, 64.0 / 127.0, 0.4f },
        { "relative one step up", 0.0f, 1.0f, true, 0, 0.4f, 65.0 / 127.0, 0.4f + 1.0f / 127.0f },
        { "relative one step down", 0.0f, 1.0f, true, 0, 0.4f, 63.0 / 127.0, 0.4f - 1.0f / 127.0f },
        { "relative stops at the range end", 0.0f, 1.0f, true, 0, 1.0f, 70.0 / 127.0, 1.0f },
        { "hook waits for the control", 0.0f, 1.0f, false, 1, 0.8f, 0.2, 0.8f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        Assign(cutoff, 20, 0);
        mController->SetMidiCCRange(20, 0, false, c.mMin, c.mMax);
        mController->SetMidiCCRelative(c.mRelative, 20, 0, false);
        mController->SetGlobalTakeoverMode(c.mGlobalMode);
        mController->ForceParamValue(cutoff, ParamValue(c.mStart), BaseController::kOriginInternal);
        EXPECT_EQ(Send(20, 0, c.mIncoming), kResultOk);
        // The range is kept in 7-bit steps (0.2 and 0.6 become 25/127 and 76/127).
        EXPECT_NEAR(Value(cutoff), c.mExpected, 1e-5f);
    }
}

TEST_F(ControllerMidiMappingTest, HookTakeoverShowsThePositionUntilTheControlCrossesTheParameter)
{
    const uint32_t cutoff = IdOf("Cutoff");
    Assign(cutoff, 20, 0);
    mController->SetGlobalTakeoverMode(JuceHalvornLib::kMidiTakeoverHook);
    mController->ForceParamValue(cutoff, ParamValue(0.5f), BaseController::kOriginInternal);
    CountingListener listener;
    mController->GetSlotData(0).mRegistry->AddListener(&listener, cutoff, ParamListenerRegistry::kPrimary);

    Send(20, 0, 0.2);
    Send(20, 0, 0.3);
    EXPECT_FLOAT_EQ(Value(cutoff), 0.5f);
    Send(20, 0, 0.6); // crosses 0.5
    EXPECT_FLOAT_EQ(Value(cutoff), 0.6f);

    const std::vector<int> origins { 6, 6, 6, 5 };
    EXPECT_EQ(listener.mOrigins, origins);
    EXPECT_FLOAT_EQ(listener.mValues[0], 0.2f);
}

TEST_F(ControllerMidiMappingTest, UnassignedAndDataTargetsAreAnsweredWithoutChangingAnything)
{
    const uint32_t cutoff = IdOf("Cutoff");
    EXPECT_EQ(Send(21, 0, 0.9), kResultOk);
    EXPECT_FLOAT_EQ(Value(cutoff), 0.2f);
    // The controller-number parameter keeps what arrived, nobody told.
    EXPECT_FLOAT_EQ(Value(Helper(21, 0)), 0.9f);

    Assign(IdOf("Blob"), 22, 0);
    EXPECT_EQ(Send(22, 0, 0.9), kResultFalse);
}

TEST_F(ControllerMidiMappingTest, TheBrowsingEncodersGoBackToTheCentre)
{
    Assign(IdOf("Browse Preset"), 23, 0);
    Send(23, 0, 0.8);
    EXPECT_FLOAT_EQ(Value(Helper(23, 0)), 0.5f);
    Send(24, 0, 0.8);
    EXPECT_FLOAT_EQ(Value(Helper(24, 0)), 0.8f);
}

TEST_F(ControllerMidiMappingTest, HostAutomationResetsTheControllerNumbersLearnedForTheParameter)
{
    const uint32_t cutoff = IdOf("Cutoff");
    Assign(cutoff, 25, 2);
    Send(25, 2, 0.4);
    Send(26, 2, 0.4); // not learned for Cutoff
    ASSERT_FLOAT_EQ(Value(Helper(25, 2)), 0.4f);

    EXPECT_EQ(mController->setParamNormalized(cutoff, 0.7), kResultOk);
    EXPECT_FLOAT_EQ(Value(cutoff), 0.7f);
    EXPECT_FLOAT_EQ(Value(Helper(25, 2)), -1.0f);
    EXPECT_FLOAT_EQ(Value(Helper(26, 2)), 0.4f);
}

TEST_F(ControllerMidiMappingTest, WithoutPresetManagerBankSelectAndProgramChangeChangeNothing)
{
    const uint32_t program0 = IdOf("VST_ProgramChange_0");
    EXPECT_EQ(Send(0, 0, 0.5), kResultOk);
    EXPECT_TRUE(mController->HandleProgramChange(program0, 0, 0.5f));
    // Not a program-change parameter: the host branch handles it.
    EXPECT_FALSE(mController->HandleProgramChange(IdOf("Cutoff"), 0, 0.5f));
}

/** Bank select and program change with a real preset manager on a real JUCE message loop. */
class ControllerMidiBrowserTest : public ControllerMidiMappingTest
{
protected:
    void SetUp() override
    {
        ControllerMidiMappingTest::SetUp();
        mMessages.Run(
            [this]
            {
                mController->CreatePresetManager();
                auto browser = std::make_unique<MidiSelectionBrowser>();
                mBrowser = browser.get();
                mController->GetPresetManager()->SetPresetBrowserController(std::move(browser));
            });
    }
    void TearDown() override
    {
        mMessages.Run([this] { mController->ReleasePresetManager(); });
    }

    Halvorn::Testing::JuceMessageThread mMessages;
    MidiSelectionBrowser* mBrowser = nullptr;
};

TEST_F(ControllerMidiBrowserTest, BankSelectAndProgramChangeRoundHalvesAwayFromZero)
{
    const uint32_t program0 = IdOf("VST_ProgramChange_0");
    struct Case
    {
        const char* mWhat;
        int32_t mFilter;
        bool mProgramChange;
        int32_t mNumber;
        int32_t mChannel;
        double mSteps;
        std::vector<std::string> mCalls;
    };
    const Case cases[] = {
        { "playlist, half a step rounds up", 0, false, 0, 0, 2.5, { "playlist 3" } },
        { "playlist, below half rounds down", 0, false, 0, 0, 2.49, { "playlist 2" } },
        { "song of the current playlist", 0, false, 32, 1, 126.5, { "song 127" } },
        { "filtered bank select", 2, false, 0, 0, 5.0, {} },
        { "bank select on the filter's channel", 2, false, 0, 1, 5.0, { "playlist 5" } },
        { "program change", 0, true, 0, 0, 7.5, { "program 8" } },
        { "program change on channel 4", 4, true, 0, 3, 1.0, { "program 1" } },
        { "filtered program change", 4, true, 0, 0, 1.0, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        mMessages.Run(
            [&]
            {
                mBrowser->mCalls.clear();
                SetInputChannel(c.mFilter);
                const uint32_t tag = c.mProgramChange ? program0 + static_cast<uint32_t>(c.mChannel)
                                                      : Helper(c.mNumber, c.mChannel);
                EXPECT_EQ(mController->setParamNormalized(tag, c.mSteps / 127.0), kResultOk);
                EXPECT_EQ(mBrowser->mCalls, c.mCalls);
            });
    }
    mMessages.Run([&] { EXPECT_EQ(mBrowser->mActivity, 5); });
}

TEST_F(ControllerMidiBrowserTest, ControllerInputFromAnotherThreadIsCarriedToTheMessageThread)
{
    const uint32_t cutoff = IdOf("Cutoff");
    mMessages.Run([&] { Assign(cutoff, 20, 0); });
    // The test thread is not the message thread: the work is posted and answered at once.
    EXPECT_EQ(Send(20, 0, 0.625), kResultOk);
    EXPECT_EQ(mController->setParamNormalized(IdOf("VST_ProgramChange_0"), 4.0 / 127.0), kResultOk);
    mMessages.Flush();
    mMessages.Run(
        [&]
        {
            EXPECT_FLOAT_EQ(Value(cutoff), 0.625f);
            EXPECT_EQ(mBrowser->mCalls, std::vector<std::string> { "program 4" });
        });
}

TEST_F(ControllerMidiBrowserTest, WithoutBrowserControllerControllerInputIsRefused)
{
    mMessages.Run(
        [&]
        {
            mController->GetPresetManager()->SetPresetBrowserController(nullptr);
            mBrowser = nullptr;
            EXPECT_EQ(Send(0, 0, 0.5), kResultFalse);
            EXPECT_EQ(mController->setParamNormalized(IdOf("VST_ProgramChange_0"), 0.5), kResultFalse);
        });
}

} // namespace
} // namespace Halvorn::WrapperLib
