#include "BaseController.h"
#include "HalvornProcessor/PlugInsManager.h"
#include "Vst3TestSupport.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <chrono>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;

/** A controller whose audio-side hooks are recorded; no description is loaded. */
class ProcessController : public BaseController
{
public:
    struct Set
    {
        uint32_t id;
        float value;
        int origin;
    };

    int32_t FindAudioParamId(AudioParam which) override { return which == AudioParam::kMidiEvent ? 4242 : -1; }
    bool ForceAudioParamValue(uint32_t id, const ParamValue& value, int origin) override
    {
        mSets.push_back({ id, value.IsFloat() ? value.GetFloat() : -1.0f, origin });
        return true;
    }

    std::optional<ParamValue> GetAudioParamValue(uint32_t) override { return std::nullopt; }
    std::optional<uint32_t> GetBridgeReservedParamId(uint32_t, uint32_t) const override { return std::nullopt; }

    using BaseController::mApplyingState;
    using BaseController::mInitialised;
    using BaseController::mPlugInsManager;
    using BaseController::mPlugInsMixer;
    using BaseController::mProcessCalled;
    std::vector<Set> mSets;

protected:
    ~ProcessController() override = default;
};

/** The events of one block. */
class Events : public IEventList
{
public:
    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(mEvents.size()); }
    tresult PLUGIN_API getEvent(int32 index, Event& e) override
    {
        if (index < 0 || index >= getEventCount())
            return kInvalidArgument;
        e = mEvents[static_cast<size_t>(index)];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Event& e) override
    {
        mEvents.push_back(e);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID, void**) override { return kNoInterface; }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    std::vector<Event> mEvents;
};

/** A stereo block, optionally processed in place. */
struct Block
{
    explicit Block(int32 frames, bool inPlace = false) : mIn(2, std::vector<float>(frames, 0.25f)), mOut(2, std::vector<float>(frames, 9.0f))
    {
        for (int c = 0; c < 2; ++c)
        {
            mInPtr[c] = inPlace ? mOut[c].data() : mIn[c].data();
            mOutPtr[c] = mOut[c].data();
        }
        mInBus.numChannels = 2;
        mInBus.channelBuffers32 = mInPtr;
        mOutBus.numChannels = 2;
        mOutBus.channelBuffers32 = mOutPtr;
        mData.numSamples = frames;
        mData.symbolicSampleSize = kSample32;
        mData.numInputs = 1;
        mData.inputs = &mInBus;
        mData.numOutputs = 1;
        mData.outputs = &mOutBus;
    }
    std::vector<std::vector<float>> mIn;
    std::vector<std::vector<float>> mOut;
    float* mInPtr[2] {};
    float* mOutPtr[2] {};
    AudioBusBuffers mInBus {};
    AudioBusBuffers mOutBus {};
    Steinberg::Vst::ProcessData mData {};
};

class ControllerProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        mController = new ProcessController();
    }
    void TearDown() override
    {
        mController->TerminateProcessing();
        mController->release();
        CLog::DestroyInstance();
    }
    void Setup(double rate, int32 maxBlock, int32 sampleSize = kSample32)
    {
        ProcessSetup setup { kRealtime, sampleSize, maxBlock, rate };
        mSetupResult = mController->setupProcessing(setup);
    }

    ProcessController* mController = nullptr;
    tresult mSetupResult = kResultOk;
};

TEST_F(ControllerProcessTest, BusListIsStereoOutAndMidiInOnly)
{
    EXPECT_EQ(mController->getLatencySamples(), 0u);
    mController->InitProcessing();
    ASSERT_EQ(mController->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(mController->getBusCount(kAudio, kInput), 0);
    ASSERT_EQ(mController->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(mController->getBusCount(kEvent, kOutput), 0);
    BusInfo info {};
    ASSERT_EQ(mController->getBusInfo(kAudio, kOutput, 0, info), kResultOk);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.name)), u"Stereo Out");
    EXPECT_EQ(info.channelCount, 2);
    ASSERT_EQ(mController->getBusInfo(kEvent, kInput, 0, info), kResultOk);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.name)), u"Midi In");
    EXPECT_EQ(info.channelCount, 16);
    EXPECT_NE(mController->mPlugInsMixer, nullptr);
}

TEST_F(ControllerProcessTest, BusArrangementsNeedTwoSpeakersOnTheFirstBus)
{
    struct Case
    {
        std::vector<SpeakerArrangement> ins;
        std::vector<SpeakerArrangement> outs;
        tresult expected;
    };
    const Case cases[] = {
        { { SpeakerArr::kStereo }, { SpeakerArr::kStereo }, kResultOk },
        { { SpeakerArr::kStereo }, { SpeakerArr::kMono }, kResultFalse },
        { {}, { SpeakerArr::kStereo }, kResultOk },
        { {}, { SpeakerArr::kEmpty }, kResultFalse },
        { { SpeakerArr::k51 }, { SpeakerArr::kStereo }, kResultFalse },
        { {}, { SpeakerArr::kStereo, SpeakerArr::kMono }, kResultOk },
    };
    for (const Case& c : cases)
    {
        auto ins = c.ins;
        auto outs = c.outs;
        EXPECT_EQ(mController->setBusArrangements(ins.data(), static_cast<int32>(ins.size()), outs.data(),
                                                  static_cast<int32>(outs.size())),
                  c.expected);
    }
}

TEST_F(ControllerProcessTest, ProcessContextAsksForTempoAndPosition)
{
    const uint32 flags = mController->getProcessContextRequirements();
    using R = IProcessContextRequirements;
    for (const uint32 need : { uint32(R::kNeedTempo), uint32(R::kNeedTimeSignature), uint32(R::kNeedProjectTimeMusic),
                               uint32(R::kNeedBarPositionMusic), uint32(R::kNeedTransportState) })
        EXPECT_NE(flags & need, 0u) << need;
}

TEST_F(ControllerProcessTest, WithoutMixerTheOutputIsOnlySoftClipped)
{
    Block block(8);
    block.mOut[0][3] = 1.0f;
    EXPECT_EQ(mController->process(block.mData), kResultOk);
    EXPECT_TRUE(mController->mProcessCalled.load());
    EXPECT_NEAR(block.mOut[0][0], 3.9810717f, 1e-6f); // 9.0 left by the host, clipped
    EXPECT_EQ(block.mOut[0][3], 1.0f);
}

TEST_F(ControllerProcessTest, SilenceGatesAndInputProtection)
{
    mController->InitProcessing();
    Setup(48000.0, 64);
    mController->mInitialised = true;

    // In place: the host's list comes back, and the block (no engine) is silent.
    Block inPlace(64, true);
    float** hostList = inPlace.mInBus.channelBuffers32;
    EXPECT_EQ(mController->process(inPlace.mData), kResultOk);
    EXPECT_EQ(inPlace.mInBus.channelBuffers32, hostList);
    EXPECT_EQ(inPlace.mOut[1][63], 0.0f);

    // Larger than the announced maximum: not rendered, silent, no overflow.
    Block oversize(65, true);
    EXPECT_EQ(mController->process(oversize.mData), kResultOk);
    EXPECT_EQ(oversize.mOut[0][64], 0.0f);
    EXPECT_EQ(oversize.mInBus.channelBuffers32, oversize.mInPtr);

    // While the state is applied: silent, and a pending fade request does not move.
    mController->GetSlotTransition(0).mFadeState = SlotTransitionFields::kFadeOutRequested;
    mController->mApplyingState = true;
    Block applying(32);
    mController->process(applying.mData);
    EXPECT_EQ(applying.mOut[0][0], 0.0f);
    EXPECT_EQ(mController->GetSlotTransition(0).mFadeState, SlotTransitionFields::kFadeOutRequested);
    mController->mApplyingState = false;
}

TEST_F(ControllerProcessTest, UnsupportedRateAndSampleSize)
{
    mController->InitProcessing();
    Setup(22050.0, 64);
    EXPECT_EQ(mSetupResult, kResultOk);
    Setup(48000.0, 64, kSample64);
    EXPECT_EQ(mSetupResult, kResultFalse);
    Setup(384000.0, 64);
    EXPECT_EQ(mSetupResult, kResultOk);
    Setup(400000.0, 64);
    mController->mInitialised = true;
    Block block(16);
    mController->process(block.mData);
    EXPECT_EQ(block.mOut[0][0], 0.0f);
    // Fade rates follow the clamped rate.
    EXPECT_FLOAT_EQ(mController->GetAudioTransitionState().mMixer.mRateA, static_cast<float>(200.0 / 384000.0));
}

TEST_F(ControllerProcessTest, NoteEventRaisesMidiEventOncePerBlockThroughTheTimer)
{
    mController->InitProcessing();
    Setup(44100.0, 32);
    Events events;
    Event e {};
    e.type = Event::kDataEvent;
    events.addEvent(e);
    Block block(32);
    block.mData.inputEvents = &events;
    mController->process(block.mData);
    mController->ForwardEngineValues();
    EXPECT_TRUE(mController->mSets.empty());

    e.type = Event::kNoteOnEvent;
    events.addEvent(e);
    e.type = Event::kNoteOffEvent;
    events.addEvent(e);
    mController->process(block.mData);
    mController->ForwardEngineValues();
    ASSERT_EQ(mController->mSets.size(), 1u);
    EXPECT_EQ(mController->mSets[0].id, 4242u);
    EXPECT_EQ(mController->mSets[0].value, 1.0f);
    EXPECT_EQ(mController->mSets[0].origin, 5);
    mController->ForwardEngineValues();
    EXPECT_EQ(mController->mSets.size(), 1u);
}

TEST_F(ControllerProcessTest, SwapPaths)
{
    mController->InitProcessing();
    Setup(44100.0, 32);
    SlotTransitionFields& slot0 = mController->GetSlotTransition(0);

    // Not swapped when the slot does not swap on load.
    mController->RequestEngineSwap(0, 7, 0);
    EXPECT_EQ(slot0.mCurrentTag, 0);

    // No audio running: at once.
    slot0.mSwapOnLoad = true;
    mController->RequestEngineSwap(0, 7, 0);
    EXPECT_EQ(slot0.mCurrentTag, 7);
    EXPECT_EQ(slot0.mSwapState, SlotTransitionFields::kIdle);

    // Shadow set decides for part 1.
    mController->RequestEngineSwap(0, 8, 1);
    EXPECT_EQ(slot0.mCurrentTag, 7);

    // Running but stalled: times out after about 0.5 s, logged; the request stays.
    Testing::LogLines log({ "internal" });
    mController->setActive(true);
    mController->setProcessing(true);
    mController->RequestEngineSwap(0, 9, 0);
    EXPECT_EQ(slot0.mSwapState, SlotTransitionFields::kSwapRequested);
    EXPECT_EQ(log.Matching("Timeout before end of engine swap").size(), 1u);

    // The next block takes it (a transition kind is set).
    mController->mPlugInsManager->SetPresetTransitionKind(1);
    Block block(32);
    mController->process(block.mData);
    EXPECT_EQ(slot0.mSwapState, SlotTransitionFields::kSwapTaken);
    EXPECT_EQ(slot0.mCurrentTag, 9);
    EXPECT_EQ(slot0.mPreviousTag, 7);

    // Deactivation finishes every transition.
    mController->setActive(false);
    EXPECT_EQ(slot0.mSwapState, SlotTransitionFields::kTransitionFinished);
    EXPECT_FALSE(mController->IsAudioRunning());
}

TEST_F(ControllerProcessTest, EditorTasksRunInOrderAndMissingBrowserFailsInsideTheRunner)
{
    std::vector<int> ran;
    mController->QueueEditorTask([&] { ran.push_back(1); });
    mController->DisplayMissingFilePopup();
    mController->QueueEditorTask([&] { ran.push_back(2); });
    Testing::LogLines log({ "internal" });
    mController->RunEditorTasks();
    EXPECT_EQ(ran, (std::vector<int> { 1, 2 }));
    EXPECT_EQ(log.Matching("The preset Browser Controller hasn't been created yet").size(), 1u);
    EXPECT_EQ(mController->GetPolyLimiter(3), nullptr);
}

} // namespace
} // namespace Halvorn::WrapperLib
