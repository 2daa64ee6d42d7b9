// The hardware controller's MIDI output port as the controller handles it: the delayed release
// after "MIDI Controller Lock" is switched off, the notice when the port cannot be opened (kept
// until the editor exists, with its "Retry"), and the preview streamer's wiring to
// "UrlAudioStreamerPlay" and timer 4. Real controllers on a real JUCE message loop.

#include "BaseController.h"
#include "BaseControllerMessageListener.h"
#include "ControllerLoggerRegistration.h"
#include "DescriptionTestSupport.h"
#include "IMidiOutputPort.h"
#include "JuceMessageThread.h"
#include "MessageThreadTestSupport.h"
#include "MidiPortNotice.h"
#include "PresetPreviewStreamer.h"
#include "Resources.h"
#include "RunningControllers.h"
#include "TestFolders.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Steinberg;

/** What the MIDI output side looks like to the controller, and what was asked of it. */
struct PortState
{
    bool mHasManager = true;
    bool mHasPort = true;
    bool mOpens = false;
    bool mAsksNotice = true;
    MidiPortFactoryKind mFactory = MidiPortFactoryKind::kSingleOutputLibrary;
    std::string mManagerPortName = "Keys MIDI Out";
    std::atomic<int> mUnlocks { 0 };
    std::atomic<int> mOpenAttempts { 0 };
};

class StatePort : public IMidiOutputPort
{
public:
    explicit StatePort(PortState& state) : mState(state) {}
    bool Unlock() override
    {
        ++mState.mUnlocks;
        return false; // ignored by the controller
    }
    bool IsOpen() const override { return true; }

private:
    PortState& mState;
};

/** The MIDI output manager's side of the neighbours, over a shared state that outlives the controller. */
class PortNeighbours : public IControllerNeighbours
{
public:
    explicit PortNeighbours(std::shared_ptr<PortState> state) : mState(std::move(state)), mPort(*mState) {}
    bool HasMidiOutputManager() override { return mState->mHasManager; }
    IMidiOutputPort* GetMidiOutputPort() override { return mState->mHasPort ? &mPort : nullptr; }
    bool OpenMidiOutputPort(const std::string&) override
    {
        ++mState->mOpenAttempts;
        return mState->mOpens;
    }
    std::string GetMidiOutputPortName() override { return mState->mManagerPortName; }
    std::string GetMidiPortInUseMessage(const std::string& portName) override
    {
        return WrapperLib::GetMidiPortInUseMessage(mState->mFactory, portName);
    }
    bool CurrentControllerAsksForPortNotice() override { return mState->mAsksNotice; }

private:
    std::shared_ptr<PortState> mState;
    StatePort mPort;
};

/** The editor's popup as far as the controller fills it; buttons can be pressed. */
class RecordingPopup : public IMessagePopup
{
public:
    void SetTitle(const std::string& title) override { mTitle = title; }
    void SetText(const std::string& text) override { mText = text; }
    void AddButton(const std::string& label, std::function<bool()> handler) override
    {
        mLabels.push_back(label);
        mHandlers.push_back(std::move(handler));
    }
    void Show() override { ++mShown; }
    bool Press(const std::string& label)
    {
        for (size_t i = 0; i < mLabels.size(); ++i)
            if (mLabels[i] == label)
                return mHandlers[i]();
        ADD_FAILURE() << "no button " << label;
        return false;
    }

    std::string mTitle;
    std::string mText;
    std::vector<std::string> mLabels;
    std::vector<std::function<bool()>> mHandlers;
    int mShown = 0;
};

class NoToolkitObjects : public IToolkitSharedObjects
{
public:
    void InstallDefaultLookAndFeel() override {}
    void DestroySharedObjects() override {}
};

class PortController : public BaseController
{
public:
    explicit PortController(std::shared_ptr<PortState> state, bool preview)
        : mState(std::move(state)), mPreview(preview)
    {
    }
    bool InitProcessing() override
    {
        CreatePreviewStreamerIfSupported();
        return true;
    }
    std::unique_ptr<IControllerNeighbours> CreateNeighbours() override
    {
        return std::make_unique<PortNeighbours>(mState);
    }
    IMessagePopup* FindEditorMessagePopup() override { return mPopup; }
    bool SupportsPreviewStreaming() const override { return mPreview; }

    using BaseController::mHostFamily;
    using BaseController::mHostName;

    std::shared_ptr<PortState> mState;
    bool mPreview;
    RecordingPopup* mPopup = nullptr;

protected:
    ~PortController() override = default;
};

class MidiPortTest : public ::testing::Test, public Testing::DescriptionLoadTest
{
protected:
    void SetUp() override
    {
        ControllerLoggerRegistration::SetTaskPoster([](ControllerLoggerRegistration::Task) {});
        RunningControllers::SetToolkitObjects(&mToolkit);
        mFolder = Halvorn::Testing::MakeTempFolder("port");
        Halvorn::Testing::WriteTextFile(
            mFolder + "/Fenmar V.xml",
            Testing::Sections(R"(<param name="Cutoff"/>)", R"(<param name="MIDI Controller Lock" defaultvalnorm="1"/>)"
                                                           R"(<param name="UrlAudioStreamerPlay"/>)"
                                                           R"(<param name="PresetLoading"/>)"));
    }
    void TearDown() override
    {
        while (!mControllers.empty())
            Destroy(*mControllers.back());
        RunningControllers::SetToolkitObjects(nullptr);
        ControllerLoggerRegistration::SetTaskPoster({});
    }

    PortController& MakeController(bool preview = false)
    {
        Resources::GetInstance()->SetResourcesFolder(mFolder);
        auto* controller = new PortController(mState, preview);
        controller->InitDescriptionFiles("Fenmar V.so");
        mControllers.push_back(controller);
        tresult result = kResultFalse;
        mMessages.Run([&] { result = controller->initialize(nullptr); });
        EXPECT_EQ(result, kResultOk);
        return *controller;
    }

    /** Terminates and releases the controller on the message thread. */
    void Destroy(PortController& controller)
    {
        mMessages.Run(
            [&]
            {
                controller.terminate();
                controller.release();
            });
        mControllers.erase(std::find(mControllers.begin(), mControllers.end(), &controller));
    }

    uint32_t ReservedId(PortController& controller, uint32_t index)
    {
        const auto id = controller.GetReservedParamIdTables().GetFirst(index, 0);
        EXPECT_TRUE(id.has_value());
        return id.value_or(0);
    }

    /** Sets a parameter on the message thread, as the editor or the host would. */
    void Set(PortController& controller, uint32_t index, float value, int origin)
    {
        const uint32_t id = ReservedId(controller, index);
        mMessages.Run([&] { controller.ForceParamValue(id, ParamValue(value), origin); });
    }

    /**
     * Returns once a delayed call posted now for `delayMs` has run: delayed calls run in the order of
     * their due time, so every shorter one posted before has run too.
     */
    void WaitForDelayedCallsUpTo(int delayMs)
    {
        // Shared: the call may still be inside Notify when the wait returns.
        auto done = std::make_shared<Testing::Signal>();
        mMessages.Run([&] { juce::Timer::callAfterDelay(delayMs, [done] { done->Notify(); }); });
        ASSERT_TRUE(done->WaitFor(1));
    }

    Halvorn::Testing::JuceMessageThread mMessages;
    NoToolkitObjects mToolkit;
    std::string mFolder;
    std::shared_ptr<PortState> mState = std::make_shared<PortState>();
    std::vector<PortController*> mControllers;
};

TEST_F(MidiPortTest, SwitchingTheLockOffReleasesThePortAfterTheDelay)
{
    struct Case
    {
        const char* mName;
        float mValue;
        int mOrigin;
        bool mHasManager;
        bool mHasPort;
        int mUnlocks;
    };
    const Case cases[] = {
        { "off from the host", 0.0f, BaseController::kOriginHost, true, true, 1 },
        { "0.5 counts as off", 0.5f, BaseController::kOriginEditGesture, true, true, 1 },
        { "on", 0.51f, BaseController::kOriginHost, true, true, 0 },
        { "internal origin", 0.0f, BaseController::kOriginInternal, true, true, 0 },
        { "no output manager", 0.0f, BaseController::kOriginHost, false, true, 0 },
        { "a manager without port", 0.0f, BaseController::kOriginHost, true, false, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mState->mHasManager = c.mHasManager;
        mState->mHasPort = c.mHasPort;
        mState->mUnlocks = 0;
        PortController& controller = MakeController();
        Set(controller, BaseController::kMidiControllerLockIndex, 1.0f, BaseController::kOriginHost);
        const uint32_t lockId = ReservedId(controller, BaseController::kMidiControllerLockIndex);
        int atOnce = -1;
        mMessages.Run(
            [&]
            {
                controller.ForceParamValue(lockId, ParamValue(c.mValue), c.mOrigin);
                atOnce = mState->mUnlocks.load();
            });
        EXPECT_EQ(atOnce, 0); // never at once
        WaitForDelayedCallsUpTo(4 * BaseController::kMidiPortReleaseDelayMs);
        EXPECT_EQ(mState->mUnlocks.load(), c.mUnlocks);
        Destroy(controller);
    }
}

TEST_F(MidiPortTest, AReleaseDueAfterTheControllerIsGoneDoesNothing)
{
    PortController& controller = MakeController();
    mMessages.Run(
        [&]
        {
            controller.ReleaseMidiController();
            controller.terminate();
            controller.release();
        });
    mControllers.clear();
    WaitForDelayedCallsUpTo(4 * BaseController::kMidiPortReleaseDelayMs);
    EXPECT_EQ(mState->mUnlocks.load(), 0);
}

TEST_F(MidiPortTest, TheNoticeWaitsForTheEditorAndSaysWhyThePortIsClosed)
{
    struct Case
    {
        const char* mHostName;
        MidiPortFactoryKind mFactory;
        std::string mText;
    };
    const Case cases[] = {
        { "Standalone Halvorn", MidiPortFactoryKind::kSingleOutputLibrary, "Couldn't open port Keys MIDI Out." },
        { "Some DAW", MidiPortFactoryKind::kSingleOutputLibrary,
          "To enjoy full controller integration with feedback, please disable the MIDI Port called Port 2 in the "
          "DAW's MIDI Out preferences, then click Retry." },
        { "Some DAW", MidiPortFactoryKind::kToolkit, "Couldn't open port Port 2." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        mState->mFactory = c.mFactory;
        PortController& controller = MakeController();
        RecordingPopup popup;
        controller.mPopup = &popup;
        mMessages.Run(
            [&]
            {
                controller.mHostName = c.mHostName;
                controller.TryOpenMidiPort("Port 2");
            });
        EXPECT_EQ(popup.mShown, 0); // no editor yet: kept for it
        mMessages.Run([&] { controller.RunEditorTasks(); });
        EXPECT_EQ(popup.mShown, 1);
        EXPECT_EQ(popup.mTitle, "Information");
        EXPECT_EQ(popup.mText, c.mText);
        EXPECT_EQ(popup.mLabels, (std::vector<std::string> { "Cancel", "Retry" }));
        EXPECT_TRUE(popup.Press("Cancel"));
        controller.mPopup = nullptr;
        Destroy(controller);
    }
}

TEST_F(MidiPortTest, NoNoticeWhenThePortOpensOrNoneIsWanted)
{
    struct Case
    {
        const char* mName;
        bool mHasManager;
        bool mOpens;
        bool mAsksNotice;
        int32_t mHostFamily;
    };
    const Case cases[] = {
        { "no output manager", false, false, true, 0 },
        { "the port opens", true, true, true, 0 },
        { "the controller asks for no notice", true, false, false, 0 },
        { "host family 7", true, false, true, 7 },
        { "host family 11", true, false, true, 11 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mState->mHasManager = c.mHasManager;
        mState->mOpens = c.mOpens;
        mState->mAsksNotice = c.mAsksNotice;
        PortController& controller = MakeController();
        RecordingPopup popup;
        controller.mPopup = &popup;
        mMessages.Run(
            [&]
            {
                controller.mHostFamily = c.mHostFamily;
                controller.TryOpenMidiPort("Port 2");
                controller.RunEditorTasks();
            });
        EXPECT_EQ(popup.mShown, 0);
        controller.mPopup = nullptr;
        Destroy(controller);
    }
}

TEST_F(MidiPortTest, RetryTriesAgainLaterOnlyWhileTheControllerLives)
{
    for (const bool destroyFirst : { false, true })
    {
        SCOPED_TRACE(destroyFirst ? "controller destroyed" : "controller alive");
        mState->mOpenAttempts = 0;
        PortController& controller = MakeController();
        RecordingPopup popup;
        controller.mPopup = &popup;
        mMessages.Run(
            [&]
            {
                controller.TryOpenMidiPort("Port 2");
                controller.RunEditorTasks();
                EXPECT_TRUE(popup.Press("Retry"));
                EXPECT_EQ(mState->mOpenAttempts.load(), 1); // not at once
                if (destroyFirst)
                {
                    controller.mPopup = nullptr;
                    controller.terminate();
                    controller.release();
                }
            });
        if (destroyFirst)
            mControllers.clear();
        WaitForDelayedCallsUpTo(4 * BaseController::kMidiPortRetryDelayMs);
        EXPECT_EQ(mState->mOpenAttempts.load(), destroyFirst ? 1 : 2);
        if (!destroyFirst)
        {
            // The new attempt failed as well: a new notice waits for the editor.
            mMessages.Run([&] { controller.RunEditorTasks(); });
            EXPECT_EQ(popup.mShown, 2);
            controller.mPopup = nullptr;
            Destroy(controller);
        }
    }
}

TEST_F(MidiPortTest, ThePreviewFollowsUrlAudioStreamerPlayOnlyWhereItExists)
{
    // This instrument: no streamer, nothing started.
    {
        PortController& controller = MakeController(false);
        Set(controller, BaseController::kUrlAudioStreamerPlayIndex, 1.0f, BaseController::kOriginHost);
        EXPECT_EQ(controller.GetPreviewStreamer(), nullptr);
        bool timer = true;
        mMessages.Run([&] { timer = controller.GetMessageListener()->isTimerRunning(4); });
        EXPECT_FALSE(timer);
        Destroy(controller);
    }

    // A product with previews: play starts timer 4 and the stream; stop fades out, and timer 4
    // retires the stream and stops.
    PortController& controller = MakeController(true);
    PresetPreviewStreamer* streamer = controller.GetPreviewStreamer();
    ASSERT_NE(streamer, nullptr);
    const juce::File file(mFolder + "/preview.wav");
    {
        juce::AudioBuffer<float> buffer(2, 48000);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 0.5f, 48000);
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(new juce::FileOutputStream(file), 48000.0, 2, 32, {}, 0));
        ASSERT_NE(writer, nullptr);
        writer->writeFromAudioSampleBuffer(buffer, 0, 48000);
    }
    mMessages.Run([&] { streamer->SetUrl(juce::URL(file).toString(false).toStdString()); });
    Steinberg::Vst::ProcessSetup setup { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 128, 48000.0 };
    controller.setupProcessing(setup);

    Set(controller, BaseController::kUrlAudioStreamerPlayIndex, 1.0f, BaseController::kOriginHost);
    bool timer = false;
    mMessages.Run([&] { timer = controller.GetMessageListener()->isTimerRunning(4); });
    EXPECT_TRUE(timer);
    std::vector<float> left(128, 0.0f), right(128, 0.0f);
    float* channels[] = { left.data(), right.data() };
    EXPECT_TRUE(streamer->MixInto(channels, 2, 128));
    EXPECT_GT(left[0], 0.0f);

    Set(controller, BaseController::kUrlAudioStreamerPlayIndex, 0.0f, BaseController::kOriginHost);
    for (int block = 0; block < PresetPreviewStreamer::kFadeSteps + 1; ++block)
        streamer->MixInto(channels, 2, 128);
    EXPECT_FALSE(streamer->IsPlaying());
    Testing::Signal stopped;
    for (int attempt = 0; attempt < 400 && stopped.GetCount() == 0; ++attempt)
    {
        WaitForDelayedCallsUpTo(BaseControllerMessageListener::GetTimerPeriodMs(4));
        mMessages.Run(
            [&]
            {
                if (!controller.GetMessageListener()->isTimerRunning(4))
                    stopped.Notify();
            });
    }
    EXPECT_EQ(stopped.GetCount(), 1);
    EXPECT_TRUE(streamer->RetireFinished());
}

} // namespace
} // namespace Halvorn::WrapperLib
