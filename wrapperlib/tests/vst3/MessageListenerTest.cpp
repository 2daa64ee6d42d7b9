#include "BaseControllerMessageListener.h"

#include "CException.h"
#include "JuceMessageThread.h"
#include "MessageThreadTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Listener = BaseControllerMessageListener;
using Message = BaseControllerMessageListener::PostMessageToMessageQueue;
using Testing::LogCapture;
using Testing::Signal;

/** Records every call as one line of text; the answers are set by the test. */
class FakeTarget : public IControllerMessageTarget
{
public:
    bool ForceParamValue(uint32_t id, const ParamValue& value, int origin) override
    {
        return Param("force", id, value, origin);
    }
    bool SetParamValue(uint32_t id, const ParamValue& value, int origin) override
    {
        return Param("set", id, value, origin);
    }
    void ApplyStoredHostState() override { Note("apply state"); }
    std::string GetHostApplicationName() override { return mHostName; }
    const ParamValue* GetMidiControllerNameValue() override { return mControllerName ? &*mControllerName : nullptr; }
    void SetMidiControllerFromName(const std::string& name) override { Note("controller " + name); }
    std::optional<std::string> GetStoredStateDataText(const std::string& key) override
    {
        return key == "__STATE__RESERVED__MIDICONFIG" ? mMidiConfigText : std::nullopt;
    }
    void RestoreMidiConfigFromText(const std::string& text) override { Note("restore config " + text); }
    std::string GetDefaultMidiConfigName() override { return mDefaultConfig; }
    void SetCurrentMidiConfigName(const std::string& name) override { Note("select config " + name); }
    void UpdateControlledPart(int32_t part) override { Note("update part " + std::to_string(part)); }

    bool IsSampleRateSupported() override { return mRateSupported; }
    float GetMinSampleRate() override { return 44100.9f; }
    float GetMaxSampleRate() override { return 384000.0f; }
    bool HasEditorComponentTree() override { return mHasEditor; }
    bool ShowMessagePopup(const std::string& componentName, const MessagePopupRequest& request) override
    {
        Note("popup " + componentName);
        if (!mHasPopup)
            return false;
        mPopup = request;
        return true;
    }
    void NotifyStandaloneSampleRateRange(int32_t lowest, int32_t highest) override
    {
        Note("standalone range " + std::to_string(lowest) + " " + std::to_string(highest));
    }
    void RestartComponent(int32_t flags) override { Note("restart " + std::to_string(flags)); }

    uint32_t GetProcessorSlotCount() override { return 3; }
    int32_t GetEngineSwapState(uint32_t slot) override { return mSwapStates[slot].load(); }
    void RetireSwappedEngine(uint32_t slot) override
    {
        mSwapStates[slot].store(0);
        Note("retire " + std::to_string(slot));
    }
    void HandleBrowsingTimeout(bool stop) override
    {
        Note(stop ? "browsing timeout stop" : "browsing timeout");
        if (mThrowOnBrowsing)
            HALVORN_THROW("The preset Browser Controller hasn't been created yet");
    }
    bool FocusMainComponent() override
    {
        Note("focus");
        return ++mFocusCalls >= 3;
    }
    bool MarkPartButtonLongPressHandled() override { return !std::exchange(mPartPressHandled, true); }
    bool IsTwoPartPreset() override { return mTwoPart; }
    std::string GetSelectedOutputControllerName() override { return mOutputController; }
    void OpenSplitPointScreen() override { Note("split point"); }
    void RunPartButtonAction() override { Note("part action"); }
    bool RetireFinishedPreviewStreams() override
    {
        Note("retire streams");
        return true;
    }

    std::vector<std::string> TakeCalls()
    {
        std::lock_guard lock(mMutex);
        return std::exchange(mCalls, {});
    }

    std::string mHostName = "Reaper";
    std::optional<ParamValue> mControllerName;
    std::optional<std::string> mMidiConfigText;
    std::string mDefaultConfig;
    bool mRateSupported = true;
    bool mHasEditor = false;
    bool mHasPopup = true;
    MessagePopupRequest mPopup;
    std::array<std::atomic<int32_t>, 3> mSwapStates {};
    bool mThrowOnBrowsing = false;
    int mFocusCalls = 0;
    bool mPartPressHandled = false;
    bool mTwoPart = false;
    std::string mOutputController;
    bool mThrowOnSet = false;
    Signal mCalled;

private:
    bool Param(const char* what, uint32_t id, const ParamValue& value, int origin)
    {
        const std::string text = value.IsFloat() ? std::to_string(value.GetFloat())
                                                 : std::string(reinterpret_cast<const char*>(value.GetData()),
                                                               value.GetSize());
        Note(std::string(what) + " " + std::to_string(id) + " " + text + " origin " + std::to_string(origin));
        if (mThrowOnSet)
            throw std::runtime_error("missing mandatory component");
        return true;
    }

    void Note(const std::string& call)
    {
        mCalled.Notify(
            [&]
            {
                std::lock_guard lock(mMutex);
                mCalls.push_back(call);
            });
    }

    std::mutex mMutex;
    std::vector<std::string> mCalls;
};

ParamValue Text(const std::string& text)
{
    return ParamValue(text.data(), text.size());
}

using Calls = std::vector<std::string>;

TEST(MessageListener, LegacyControllerNamesAreReplacedExactly)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "Tastra 61", "Tastra" },        { "Tastra 25", "Tastra" },         { "Tastra 3", "Tastra mk3" },
        { "Tastra mkII 88", "Tastra mkII" }, { "Tastra mkII 61", "Tastra mkII 61" }, { "petrel", "Petrel" },
        { "petrel MKII", "Petrel mkII" }, { "petrel 3", "Petrel 3" },        { "PETREL", "PETREL" },
        { "Tastra 61 ", "Tastra 61 " },   { "", "" },
    };
    for (const auto& [saved, current] : cases)
        EXPECT_EQ(Listener::MapLegacyControllerName(saved), current) << saved;
}

TEST(MessageListener, StoredNameIsReadUpToItsTerminatorButNeverBeyondItsData)
{
    EXPECT_EQ(Listener::ReadZeroTerminatedText(Text(std::string("petrel\0junk", 11))), "petrel");
    // No terminator at all, on the heap and inline: the data length bounds the text.
    EXPECT_EQ(Listener::ReadZeroTerminatedText(Text("Tastra Essential mk3 without end")),
              "Tastra Essential mk3 without end");
    EXPECT_EQ(Listener::ReadZeroTerminatedText(Text("Tastra 61")), "Tastra 61");
    EXPECT_EQ(Listener::ReadZeroTerminatedText(ParamValue(0.0f)), "");
}

struct HostStateCase
{
    const char* mName;
    std::string mHost;
    std::optional<std::string> mSavedName;
    std::optional<std::string> mMidiConfigText;
    std::string mDefaultConfig;
    Calls mExpected;
};

TEST(MessageListener, HostStateIsAppliedInOrderForEachHostKind)
{
    const std::vector<HostStateCase> cases = {
        { "legacy name and stored configuration", "Reaper", std::string("Tastra 61\0", 10), "<config/>", "Default",
          { "apply state", "controller Tastra", "restore config <config/>", "update part 0" } },
        { "unterminated name, default configuration", "Bitwig Studio", std::string("petrel"), std::nullopt,
          "Default", { "apply state", "controller Petrel", "select config Default", "update part 0" } },
        { "no default configuration", "Reaper", std::string("Tastra mkII 61"), std::nullopt, "",
          { "apply state", "controller Tastra mkII 61", "update part 0" } },
        { "no name parameter", "Reaper", std::nullopt, std::nullopt, "Default",
          { "apply state", "select config Default", "update part 0" } },
        { "standalone leaves the configuration alone", "Standalone Halvorn", std::string("Tastra 61"), std::nullopt,
          "Default", { "apply state", "update part 0" } },
        { "standalone restores a stored configuration", "Standalone Halvorn", std::string("Tastra 61"), "<c/>",
          "Default", { "apply state", "restore config <c/>", "update part 0" } },
    };
    for (const HostStateCase& c : cases)
    {
        LogCapture log({ "state" });
        FakeTarget target;
        target.mHostName = c.mHost;
        if (c.mSavedName)
            target.mControllerName = Text(*c.mSavedName);
        target.mMidiConfigText = c.mMidiConfigText;
        target.mDefaultConfig = c.mDefaultConfig;
        Listener listener(target);
        // No message manager: the message is handled at once on the caller.
        listener.PostOrHandle(Listener::eApplyHostState, 2, 0.0f);
        EXPECT_EQ(target.TakeCalls(), c.mExpected) << c.mName;
        if (c.mSavedName && c.mHost != "Standalone Halvorn")
        {
            EXPECT_TRUE(log.Contains("Midi controller saved in state " + Listener::ReadZeroTerminatedText(
                                                                              Text(*c.mSavedName))))
                << c.mName;
        }
    }
}

TEST(MessageListener, UnsupportedSampleRateShowsThePopupThenAsksTheHostToRestart)
{
    EXPECT_EQ(Listener::SampleRateMessage(44100.9f, 384000.0f),
              "This sample rate is not supported. Please select a sample rate between 44100 Hz and 384000 Hz.");

    FakeTarget supported;
    supported.mHasEditor = true;
    Listener(supported).PostOrHandle(Listener::eNotifySamplerateUnsupported, 3, 0.0f);
    EXPECT_EQ(supported.TakeCalls(), Calls {});

    FakeTarget noEditor;
    noEditor.mRateSupported = false;
    Listener(noEditor).PostOrHandle(Listener::eNotifySamplerateUnsupported, 3, 0.0f);
    EXPECT_EQ(noEditor.TakeCalls(), Calls { "restart 8" });

    for (const std::string host : { "Standalone Halvorn", "Reaper" })
    {
        FakeTarget target;
        target.mRateSupported = false;
        target.mHasEditor = true;
        target.mHostName = host;
        Listener(target).PostOrHandle(Listener::eNotifySamplerateUnsupported, 3, 0.0f);
        EXPECT_EQ(target.TakeCalls(), (Calls { "popup MessagePopup", "restart 8" }));
        EXPECT_EQ(target.mPopup.mKind, 4);
        EXPECT_EQ(target.mPopup.mTitle, "Unsupported Sample Rate");
        EXPECT_EQ(target.mPopup.mMessage, Listener::SampleRateMessage(44100.9f, 384000.0f));
        EXPECT_EQ(target.mPopup.mButtons, std::vector<std::string> { "Ok" });
        ASSERT_TRUE(target.mPopup.mOnFirstButton);
        target.mPopup.mOnFirstButton();
        EXPECT_EQ(target.TakeCalls(),
                  host == "Standalone Halvorn" ? Calls { "standalone range 44100 384000" } : Calls {});
    }
}

TEST(MessageListener, AMissingPopupIsLoggedAndDoesNotEscape)
{
    LogCapture log({ "internal" });
    FakeTarget target;
    target.mRateSupported = false;
    target.mHasEditor = true;
    target.mHasPopup = false;
    Listener listener(target);
    EXPECT_NO_THROW(listener.PostOrHandle(Listener::eNotifySamplerateUnsupported, 3, 0.0f));
    EXPECT_EQ(target.TakeCalls(), Calls { "popup MessagePopup" });
    EXPECT_TRUE(log.Contains("Mandatory component MessagePopup not found"));
}

TEST(MessageListener, UnknownKindsAndForeignMessagesAreIgnored)
{
    FakeTarget target;
    Listener listener(target);
    for (const int32_t kind : { 3, 5, 6, 7, -1 })
        listener.PostOrHandle(kind, 0, 1.0f);
    listener.handleMessage(juce::Message());
    for (const int timerId : { 5, 6, -1 })
        listener.timerCallback(timerId);
    EXPECT_EQ(target.TakeCalls(), Calls {});
}

TEST(MessageListener, PartButtonLongPressRunsOncePerPress)
{
    struct Case
    {
        bool mTwoPart;
        std::string mController;
        std::string mExpected;
    };
    const std::vector<Case> cases = {
        { true, "Tastra Essential mk3", "split point" },
        { true, "Tastra mk3", "part action" },
        { false, "Tastra Essential mk3", "part action" },
    };
    for (const Case& c : cases)
    {
        FakeTarget target;
        target.mTwoPart = c.mTwoPart;
        target.mOutputController = c.mController;
        Listener listener(target);
        for (int tick = 0; tick < 3; ++tick)
            listener.timerCallback(Listener::kPartButtonTimer);
        EXPECT_EQ(target.TakeCalls(), Calls { c.mExpected }) << c.mController;
    }
}

TEST(MessageListener, TimerPeriodsFollowTheirTable)
{
    const std::vector<int> expected = { 10, 1000, 50, 1000, 50, 0 };
    for (int timerId = 0; timerId < 6; ++timerId)
        EXPECT_EQ(Listener::GetTimerPeriodMs(timerId), expected[static_cast<size_t>(timerId)]) << timerId;
}

/** A running JUCE loop on its own thread, a fresh logger that keeps the errors. */
class MessageListenerLoop : public ::testing::Test
{
protected:
    LogCapture mLog { { "internal" } };
    Halvorn::Testing::JuceMessageThread mLoop;
    FakeTarget mTarget;
};

TEST_F(MessageListenerLoop, ParameterChangesFromOtherThreadsArePostedWithTheValueMovedOut)
{
    Listener listener(mTarget);
    auto release = mLoop.Block();
    ParamValue data = Text("a curve longer than sixteen bytes");
    ParamValue level(0.25f);
    EXPECT_TRUE(listener.PostParamMessage(Listener::eSetParamValue, 5, 1234, data));
    EXPECT_TRUE(listener.PostParamMessage(Listener::eForceParamValue, 0, 77, level));
    // The caller's values now hold the float 0; nothing has reached the controller yet.
    EXPECT_TRUE(data == 0.0f);
    EXPECT_TRUE(level == 0.0f);
    EXPECT_EQ(mTarget.TakeCalls(), Calls {});
    release.set_value();
    mLoop.Flush();
    EXPECT_EQ(mTarget.TakeCalls(), (Calls { "set 1234 a curve longer than sixteen bytes origin 5",
                                             "force 77 " + std::to_string(0.25f) + " origin 0" }));
}

TEST_F(MessageListenerLoop, ControllerMessagesArePostedOffTheMessageThreadAndHandledAtOnceOnIt)
{
    Listener listener(mTarget);
    {
        mTarget.mRateSupported = false;
        auto release = mLoop.Block();
        listener.PostOrHandle(Listener::eNotifySamplerateUnsupported, 3, 0.0f);
        // Read only when the message runs: a message handled at once would have asked for a restart.
        mTarget.mRateSupported = true;
        release.set_value();
        mLoop.Flush();
    }
    EXPECT_EQ(mTarget.TakeCalls(), Calls {});

    mLoop.Run(
        [&]
        {
            mTarget.mRateSupported = false;
            listener.PostOrHandle(Listener::eNotifySamplerateUnsupported, 3, 0.0f);
            EXPECT_EQ(mTarget.TakeCalls(), Calls { "restart 8" });
        });
}

TEST_F(MessageListenerLoop, ExceptionsOfHandlersAndTimersAreLoggedAndTheLoopGoesOn)
{
    Listener listener(mTarget);
    mTarget.mThrowOnSet = true;
    mTarget.mThrowOnBrowsing = true;
    ParamValue value(1.0f);
    listener.PostParamMessage(Listener::eSetParamValue, 1, 9, value);
    listener.StartListenerTimer(Listener::kBrowsingTimer);
    ASSERT_TRUE(mTarget.mCalled.WaitFor(2));
    listener.stopTimer(Listener::kBrowsingTimer);
    mLoop.Flush();
    EXPECT_TRUE(mLog.Contains("missing mandatory component"));
    EXPECT_TRUE(mLog.Contains("The preset Browser Controller hasn't been created yet"));
    // The loop still serves messages.
    mTarget.mThrowOnSet = false;
    listener.PostParamMessage(Listener::eSetParamValue, 1, 10, value);
    mLoop.Flush();
    const Calls calls = mTarget.TakeCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "set 10 " + std::to_string(0.0f) + " origin 1");
}

TEST_F(MessageListenerLoop, TimersPollUntilTheirWorkIsDone)
{
    Listener listener(mTarget);
    // Engine swaps: slot 0 finished, slot 2 still taken; the timer runs until no slot is busy.
    mTarget.mSwapStates[0].store(3);
    mTarget.mSwapStates[2].store(2);
    listener.StartListenerTimer(Listener::kEngineSwapTimer);
    ASSERT_TRUE(mTarget.mCalled.WaitFor(1));
    mLoop.Flush();
    EXPECT_TRUE(listener.isTimerRunning(Listener::kEngineSwapTimer));
    mTarget.mSwapStates[2].store(3);
    ASSERT_TRUE(mTarget.mCalled.WaitFor(2));
    mLoop.Flush();
    EXPECT_FALSE(listener.isTimerRunning(Listener::kEngineSwapTimer));
    EXPECT_EQ(mTarget.TakeCalls(), (Calls { "retire 0", "retire 2" }));

    // Focus: asked again on each tick until it lies inside the main component (third answer).
    listener.StartListenerTimer(Listener::kFocusTimer);
    ASSERT_TRUE(mTarget.mCalled.WaitFor(5));
    mLoop.Flush();
    EXPECT_FALSE(listener.isTimerRunning(Listener::kFocusTimer));
    EXPECT_EQ(mTarget.TakeCalls(), (Calls { "focus", "focus", "focus" }));

    listener.StartListenerTimer(Listener::kPreviewStreamTimer);
    ASSERT_TRUE(mTarget.mCalled.WaitFor(6));
    mLoop.Flush();
    EXPECT_FALSE(listener.isTimerRunning(Listener::kPreviewStreamTimer));
    EXPECT_EQ(mTarget.TakeCalls(), Calls { "retire streams" });
}

TEST_F(MessageListenerLoop, ARetiredListenerNeverReachesItsControllerAgain)
{
    auto listener = std::make_unique<Listener>(mTarget);
    auto release = mLoop.Block();
    ParamValue value(0.5f);
    listener->PostParamMessage(Listener::eSetParamValue, 1, 3, value);
    listener->PostOrHandle(Listener::eApplyHostState, 2, 0.0f);
    listener->StartListenerTimer(Listener::kEngineSwapTimer);
    // Retired from this thread, which is not the message thread: deleted there later.
    Listener::Retire(std::move(listener));
    release.set_value();
    mLoop.Flush();
    mLoop.Flush();
    EXPECT_EQ(mTarget.TakeCalls(), Calls {});
}

} // namespace
} // namespace Halvorn::WrapperLib
