#include "BaseController.h"
#include "ControllerParamTestSupport.h"
#include "HalvornProcessor/PlugInsManager.h"
#include "HalvornProcessor/ProcessDataManager.h"
#include "Params/ParamIds.h"
#include "Vst3TestSupport.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <chrono>
#include <cstring>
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
        std::vector<uint8_t> bytes; ///< a data value's bytes
    };

    int32_t FindAudioParamId(AudioParam which) override { return which == AudioParam::kMidiEvent ? 4242 : -1; }
    bool ForceAudioParamValue(uint32_t id, const ParamValue& value, int origin) override
    {
        std::vector<uint8_t> bytes;
        if (!value.IsFloat())
            bytes.assign(value.GetData(), value.GetData() + value.GetSize());
        mSets.push_back({ id, value.IsFloat() ? value.GetFloat() : -1.0f, origin, std::move(bytes) });
        return true;
    }

    std::optional<ParamValue> GetAudioParamValue(uint32_t) override { return std::nullopt; }
    std::optional<uint32_t> GetBridgeReservedParamId(uint32_t, uint32_t) const override { return std::nullopt; }

    using BaseController::mApplyingState;
    using BaseController::mInitialised;
    using BaseController::mPlugInsManager;
    using BaseController::mPlugInsMixer;
    using BaseController::mProcessCalled;
    using BaseController::mProcessDataManager;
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
    explicit Block(int32 frames, bool inPlace = false)
        : mIn(2, std::vector<float>(frames, 0.25f)), mOut(2, std::vector<float>(frames, 9.0f))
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
    void SetUpProcessing(double rate, int32 maxBlock, int32 sampleSize = kSample32)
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
    SetUpProcessing(48000.0, 64);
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
    SetUpProcessing(22050.0, 64);
    EXPECT_EQ(mSetupResult, kResultOk);
    SetUpProcessing(48000.0, 64, kSample64);
    EXPECT_EQ(mSetupResult, kResultFalse);
    SetUpProcessing(384000.0, 64);
    EXPECT_EQ(mSetupResult, kResultOk);
    SetUpProcessing(400000.0, 64);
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
    SetUpProcessing(44100.0, 32);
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
    SetUpProcessing(44100.0, 32);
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

// ---- Engine output streams bound to their parameters ----

/** An 8-byte data value holding `address`, as the binding stores it. */
std::vector<uint8_t> AddressBytes(const void* address)
{
    std::vector<uint8_t> bytes(sizeof address);
    std::memcpy(bytes.data(), &address, sizeof address);
    return bytes;
}

/** Stream parameters of instrument 25 loaded from a description, on a controller with a data manager. */
class StreamBindingTest : public ::testing::Test, public Testing::DescriptionLoadTest
{
protected:
    static constexpr uint32_t kInternal = ParamIds::kInternalBit;

    void TearDown() override
    {
        if (mController != nullptr)
        {
            mController->TerminateProcessing();
            mController->release();
        }
    }

    /**
     * Loads `internal` (and `vst`) as the instrument's description; the controller gets a data
     * manager, and slots 0 and 1 hold the instrument's parameters.
     */
    ProcessController& Make(const std::string& internal, const std::string& vst = R"(<param name="Level"/>)")
    {
        EXPECT_EQ(Load(WriteDescription(Testing::Sections(vst, internal))), 1);
        mController = new ProcessController();
        for (const uint32_t slot : { 0u, 1u })
            mController->CreateParameters(mController->GetSlotData(slot), mController->GetReservedParamIdTables(),
                                          kInstrument);
        mController->InitProcessing(); // the engine named by the description does not exist: no engine
        mController->mSets.clear();
        return *mController;
    }

    /** The id the binding uses for a local id in a slot. */
    static uint32_t Global(uint32_t local, uint32_t slot)
    {
        return ((local & ~kInternal) + slot * ParamIds::kSlotStride) | (local & kInternal);
    }

    ProcessController* mController = nullptr;
};

TEST_F(StreamBindingTest, EachStreamParameterGetsTheAddressOfItsSlotsBuffer)
{
    ProcessController& controller =
        Make(R"(<param name="ScopeA" datasize="8" stream="1"/><param name="Gap" datasize="8"/>)"
             R"(<param name="ScopeB" datasize="8" stream="0"/><param name="ScopeFar" datasize="8" stream="2"/>)");
    ProcessDataManager& data = *controller.mProcessDataManager;
    data.ResizeFeedbackStreams(1, 2);

    controller.SetupEngineOutputStreams(kInstrument, 1);

    // In parameter-id order; the stream beyond the slot's two buffers is left alone.
    ASSERT_EQ(controller.mSets.size(), 2u);
    EXPECT_EQ(controller.mSets[0].id, Global(IdOf("ScopeA"), 1));
    EXPECT_EQ(controller.mSets[0].bytes, AddressBytes(data.GetFeedbackStream(1, 1)));
    EXPECT_EQ(controller.mSets[1].id, Global(IdOf("ScopeB"), 1));
    EXPECT_EQ(controller.mSets[1].bytes, AddressBytes(data.GetFeedbackStream(1, 0)));
    for (const ProcessController::Set& set : controller.mSets)
        EXPECT_EQ(set.origin, 3);
    EXPECT_NE(data.GetFeedbackStream(1, 0), data.GetFeedbackStream(1, 1));

    // A slot without parameters, an instrument without descriptors, an id outside the catalogue: nothing.
    controller.mSets.clear();
    controller.SetupEngineOutputStreams(kInstrument, 2);
    controller.SetupEngineOutputStreams(kInstrument + 1, 1);
    controller.SetupEngineOutputStreams(100000, 1);
    EXPECT_TRUE(controller.mSets.empty());

    // Release writes eight zero bytes into each internal stream parameter of the slot.
    controller.ReleaseEngineOutputStreams(kInstrument, 1);
    ASSERT_EQ(controller.mSets.size(), 3u);
    const std::vector<uint8_t> zero(8, 0);
    const uint32_t expected[] = { Global(IdOf("ScopeA"), 1), Global(IdOf("ScopeB"), 1), Global(IdOf("ScopeFar"), 1) };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(controller.mSets[i].id, expected[i]);
        EXPECT_EQ(controller.mSets[i].bytes, zero);
        EXPECT_EQ(controller.mSets[i].origin, 3);
    }
}

TEST_F(StreamBindingTest, WithoutADataManagerNothingIsBound)
{
    EXPECT_EQ(Load(WriteDescription(
                  Testing::Sections(R"(<param name="Level"/>)", R"(<param name="Scope" datasize="8" stream="0"/>)"))),
              1);
    mController = new ProcessController(); // InitProcessing not run
    mController->SetupEngineOutputStreams(kInstrument, 0);
    EXPECT_TRUE(mController->mSets.empty());
}

TEST_F(StreamBindingTest, ADuplicateStreamNumberThrowsBeforeLaterParametersAreBound)
{
    struct Case
    {
        const char* name;
        std::string vst;
        std::string internal;
        size_t boundBefore; ///< parameters bound before the throw
    };
    const Case cases[] = {
        { "two internal", R"(<param name="Level"/>)",
          R"(<param name="A" datasize="8" stream="0"/><param name="B" datasize="8" stream="1"/>)"
          R"(<param name="C" datasize="8" stream="0"/><param name="D" datasize="8" stream="2"/>)",
          2 },
        { "host-visible and internal", R"(<param name="Meter" stream="1"/>)",
          R"(<param name="A" datasize="8" stream="1"/><param name="B" datasize="8" stream="0"/>)", 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetRegistries();
        if (mController != nullptr)
        {
            mController->TerminateProcessing();
            mController->release();
        }
        ProcessController& controller = Make(c.internal, c.vst);
        controller.mProcessDataManager->ResizeFeedbackStreams(0, 3);
        EXPECT_EQ(Testing::ErrorOf([&] { controller.SetupEngineOutputStreams(kInstrument, 0); }),
                  "Multiple streams define the same id for their \"stream\" attribute.");
        EXPECT_EQ(controller.mSets.size(), c.boundBefore);

        // Through setupProcessing the faulty description is logged and does not reach the host.
        controller.mSets.clear();
        ProcessSetup setup { kRealtime, kSample32, 64, 48000.0 };
        EXPECT_EQ(controller.setupProcessing(setup), kResultOk);
        EXPECT_EQ(controller.mSets.size(), c.boundBefore);
    }
}

/** The parameter test controller with its data manager in reach. */
class GuardController : public Testing::ParamTestController
{
public:
    using BaseController::mProcessDataManager;

protected:
    ~GuardController() override = default;
};

/**
 * Stream parameters hold buffer addresses: only the binding and its release may write them; no
 * host, editor, preset or engine value may replace the address.
 */
class StreamValueGuardTest : public ::testing::Test, public Testing::DescriptionLoadTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Load(WriteDescription(Testing::Sections(
                      R"(<param name="Level"/>)",
                      R"(<param name="Scope" datasize="8" stream="0"/><param name="Blob" datasize="8"/>)"))),
                  1);
        ControllerLoggerRegistration::SetTaskPoster([](ControllerLoggerRegistration::Task) {});
        mController = new GuardController;
        mController->CreateParameters(mController->GetSlotData(0), mController->GetReservedParamIdTables(),
                                      kInstrument);
        mController->mInitialised.store(true);
        mController->InitProcessing();
    }
    void TearDown() override
    {
        mController->TerminateProcessing();
        mController->release();
        ControllerLoggerRegistration::SetTaskPoster({});
    }

    GuardController* mController = nullptr;
};

// A preset, the editor or the engine's read-back (origin 3, like the binding itself) must not plant an
// address that the editor side would then dereference.
TEST_F(StreamValueGuardTest, OnlyTheBindingWritesAStreamParameter)
{
    mController->mProcessDataManager->ResizeFeedbackStreams(0, 1);
    const uint32_t scope = IdOf("Scope");
    mController->SetupEngineOutputStreams(kInstrument, 0);
    const std::vector<uint8_t> bound = AddressBytes(mController->mProcessDataManager->GetFeedbackStream(0, 0));
    const auto held = [&]
    {
        const std::optional<ParamValue> value = mController->GetCurrentValue(scope);
        return value && !value->IsFloat() ? std::vector<uint8_t>(value->GetData(), value->GetData() + value->GetSize())
                                          : std::vector<uint8_t>();
    };
    ASSERT_EQ(held(), bound);

    const uint64_t forged = 0x4141414141414141ull;
    const ParamValue forgedValue(&forged, sizeof forged);
    for (const int origin :
         { BaseController::kOriginHost, BaseController::kOriginUiQuiet, BaseController::kOriginInternal,
           BaseController::kOriginProcessor, BaseController::kOriginPresetLoad })
    {
        SCOPED_TRACE(origin);
        EXPECT_FALSE(mController->SetParamValue(scope, forgedValue, origin));
        EXPECT_FALSE(mController->ForceParamValue(scope, forgedValue, origin));
        EXPECT_EQ(held(), bound);
    }
    const std::vector<std::string> errors = mLog.Messages("parameters", "error");
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& line)
                            { return line.find("a stream parameter is only set by the engine stream binding") !=
                                     std::string::npos; }),
              10);
    // An ordinary data parameter still takes data values.
    EXPECT_TRUE(mController->SetParamValue(IdOf("Blob"), forgedValue, BaseController::kOriginInternal));

    mController->ReleaseEngineOutputStreams(kInstrument, 0);
    EXPECT_EQ(held(), std::vector<uint8_t>(8, 0));
}

// The range is the slot's own parameters, not the instrument's lists: a slot whose parameters were
// never created (or that holds another instrument) is reported, not silently "bound".
TEST_F(StreamValueGuardTest, ASlotWithoutTheParameterLogsAndStops)
{
    mController->mProcessDataManager->ResizeFeedbackStreams(1, 1);
    mController->SetupEngineOutputStreams(kInstrument, 1); // only slot 0 has parameters
    EXPECT_TRUE(mLog.Contains("parameters", "Can't send engine value to controller: param "));
    EXPECT_TRUE(mLog.Contains("parameters", " doesn't exist in slot 1"));
}

} // namespace
} // namespace Halvorn::WrapperLib
