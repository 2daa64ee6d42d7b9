#include "DescriptionTestSupport.h"
#include "FakeEngineControl.h"
#include "HalvornProcessor/LoadProcessorFactories.h"
#include "HalvornProcessor/PlugInHandler.h"
#include "HostBlockTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace Halvorn::WrapperLib
{
namespace
{

using Halvorn::Testing::FakeEngineState;
using Testing::LineRecorder;

constexpr uint32_t kB = 32;

using Testing::HostBlock;

class PlugInHandlerProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        mRecorder = std::make_unique<LineRecorder>(std::initializer_list<const char*>{ "process", "" });
        mFactories = LoadProcessorFactories(mLibrary, FENMAR_FAKE_ENGINE);
        ASSERT_NE(mFactories.second, nullptr);
        mState = reinterpret_cast<Halvorn::Testing::FakeEngineGetStateFunction>(
            mLibrary.GetFunction("FakeEngineGetState", false))();
        mState->Reset();
        mState->mConfig.mInputs = 2;
        for (int i = 0; i < 8; ++i)
            mState->mConfig.mParams.push_back({ "P" + std::to_string(i), i });
    }
    void TearDown() override
    {
        delete mFactories.second;
        mRecorder.reset();
        CLog::DestroyInstance();
    }

    std::unique_ptr<PlugInHandler> MakeReadyHandler()
    {
        auto handler = std::make_unique<PlugInHandler>("Fake", 0, mFactories.second, nullptr);
        EXPECT_TRUE(handler->Init(false));
        EXPECT_TRUE(handler->Setup({ 44100.0f }));
        return handler;
    }

    std::unique_ptr<LineRecorder> mRecorder;
    DynamicLibrary mLibrary;
    ProcessorFactories mFactories{ nullptr, nullptr };
    FakeEngineState* mState = nullptr;
};

float InputSample(uint32_t channel, uint64_t k)
{
    return static_cast<float>((k * 7 + channel * 3) % 101) * 0.01f - 0.5f;
}

bool HasEventAt(uint64_t k)
{
    return k % 37 == 5;
}

/** The stream rendered by direct 32-frame calls of a second engine instance. */
std::vector<std::vector<float>> RenderDirect(PlugInHandler& handler, uint64_t frames)
{
    auto* engine = static_cast<Processor::IProcessor_V4*>(handler.GetProcessor());
    HostBlock block;
    std::vector<std::vector<float>> out(2, std::vector<float>(frames));
    for (uint64_t start = 0; start < frames; start += kB)
    {
        block.mRecord.numFrames = kB;
        block.mRecord.midiIn.count = 0;
        for (uint32_t k = 0; k < kB; ++k)
        {
            for (uint32_t c = 0; c < 2; ++c)
                block.mIn[c][k] = InputSample(c, start + k);
            if (HasEventAt(start + k))
                block.mRecord.midiIn.packets[block.mRecord.midiIn.count++] = { 0x90, static_cast<uint8_t>((start + k) % 100), 100, 0, static_cast<int32_t>(k), 3 };
        }
        EXPECT_TRUE(engine->Process(&block.mRecord));
        for (uint32_t c = 0; c < 2; ++c)
            std::copy_n(block.mOut[c].begin(), kB, out[c].begin() + static_cast<ptrdiff_t>(start));
    }
    return out;
}

/** The stream rendered through the handler in host blocks of `hostSize`. */
std::vector<std::vector<float>> RenderThroughHandler(PlugInHandler& handler, uint64_t frames, uint32_t hostSize)
{
    HostBlock block;
    std::vector<std::vector<float>> out(2, std::vector<float>(frames));
    for (uint64_t start = 0; start < frames; start += hostSize)
    {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(hostSize, frames - start));
        block.mRecord.numFrames = n;
        block.mRecord.midiIn.count = 0;
        for (uint32_t k = 0; k < n; ++k)
        {
            for (uint32_t c = 0; c < 2; ++c)
                block.mIn[c][k] = InputSample(c, start + k);
            if (HasEventAt(start + k))
                block.mRecord.midiIn.packets[block.mRecord.midiIn.count++] = { 0x90, static_cast<uint8_t>((start + k) % 100), 100, 0, static_cast<int32_t>(k), 3 };
        }
        EXPECT_TRUE(handler.Process(block.mRecord));
        for (uint32_t c = 0; c < 2; ++c)
            std::copy_n(block.mOut[c].begin(), n, out[c].begin() + static_cast<ptrdiff_t>(start));
    }
    return out;
}

TEST_F(PlugInHandlerProcessTest, AnyHostBlockSizeEqualsDirectEngineBlocksOneBlockLater)
{
    constexpr uint64_t kFrames = 4096 * 3;
    auto reference = MakeReadyHandler();
    const auto direct = RenderDirect(*reference, kFrames);
    for (uint32_t hostSize : { 1u, 31u, 32u, 33u, 100u, 257u, 512u, 4096u })
    {
        SCOPED_TRACE(hostSize);
        auto handler = MakeReadyHandler();
        const auto rendered = RenderThroughHandler(*handler, kFrames, hostSize);
        for (uint32_t c = 0; c < 2; ++c)
        {
            for (uint64_t k = 0; k < kB; ++k)
                ASSERT_EQ(rendered[c][k], 0.0f) << "sample " << k; // no engine block has run yet
            for (uint64_t k = kB; k < kFrames; ++k)
                ASSERT_EQ(rendered[c][k], direct[c][k - kB]) << "channel " << c << " sample " << k;
        }
    }
}

TEST_F(PlugInHandlerProcessTest, AlignedFixedHostSizeHasNoLag)
{
    constexpr uint64_t kFrames = 128 * 40;
    auto reference = MakeReadyHandler();
    const auto direct = RenderDirect(*reference, kFrames);
    auto handler = MakeReadyHandler();
    ASSERT_TRUE(handler->SetHostBufferSize({ 128, true }));
    const auto rendered = RenderThroughHandler(*handler, kFrames, 128);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint64_t k = 0; k < kFrames; ++k)
            ASSERT_EQ(rendered[c][k], direct[c][k]) << "channel " << c << " sample " << k;

    // A block of another length is refused while the size is declared.
    HostBlock other;
    other.mRecord.numFrames = 127;
    EXPECT_FALSE(handler->Process(other.mRecord));
    EXPECT_EQ(mRecorder->Messages("process", "error").back(),
              "Standalone error: called setUpProcessing with a buffer size of 128, but called process with a buffer size of 127.");
}

TEST_F(PlugInHandlerProcessTest, AutomationPointsAreSampledAtEachEngineBlockStart)
{
    auto handler = MakeReadyHandler();
    HostBlock block;
    block.mRecord.numFrames = 128;
    block.mRecord.paramsIn.packets[0] = { 3, 0, 0.0f };
    block.mRecord.paramsIn.packets[1] = { 3, 64, 1.0f };
    block.mRecord.paramsIn.count = 2;
    mState->mCalls.clear();
    ASSERT_TRUE(handler->Process(block.mRecord));
    std::vector<std::vector<float>> perBlock;
    for (const auto& call : mState->Calls())
    {
        if (call.mOp == "BeginBlock")
            perBlock.emplace_back();
        else if (call.mOp == "SetParameterValue")
        {
            EXPECT_EQ(call.mArg, 3);
            perBlock.back().push_back(call.mValue);
        }
    }
    EXPECT_EQ(perBlock, (std::vector<std::vector<float>>{ { 0.0f }, { 0.5f }, { 1.0f }, {} }));
}

TEST_F(PlugInHandlerProcessTest, AutomationWithoutAStartPointRampsFromTheEngineValue)
{
    // One point at offset 50 (value 1) and an engine value of 0.2 before the block: the ramp
    // starts from the engine's value just before the host block and is sampled at 0 and 32;
    // at 64 the point lies within the previous piece's reach and its value is sent.
    mState->mConfig.mParams[4].mValue = 0.2f;
    auto handler = MakeReadyHandler();
    HostBlock block;
    block.mRecord.numFrames = 100;
    block.mRecord.paramsIn.packets[0] = { 4, 50, 1.0f };
    block.mRecord.paramsIn.count = 1;
    mState->mCalls.clear();
    ASSERT_TRUE(handler->Process(block.mRecord));
    std::vector<float> values;
    for (const auto& call : mState->Calls())
        if (call.mOp == "SetParameterValue" && call.mArg == 4)
            values.push_back(call.mValue);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_FLOAT_EQ(values[0], 0.2f + 0.8f * 1.0f / 51.0f);
    EXPECT_FLOAT_EQ(values[1], 0.2f + 0.8f * 33.0f / 51.0f);
    EXPECT_FLOAT_EQ(values[2], 1.0f);
}

TEST_F(PlugInHandlerProcessTest, MidiEventsOfAPieceLandRelativeToTheEngineBlockAndBeyondTheEndAreClamped)
{
    auto handler = MakeReadyHandler();
    HostBlock block;
    block.mRecord.numFrames = 28; // leaves a fill of 28
    ASSERT_TRUE(handler->Process(block.mRecord));
    ASSERT_EQ(handler->GetRebufferizer().GetFill(), 28u);

    block.mRecord.numFrames = 100;
    block.mRecord.midiIn.packets[0] = { 0x90, 1, 1, 0, 99, 3 };
    block.mRecord.midiIn.packets[1] = { 0x90, 2, 1, 0, 120, 3 };
    block.mRecord.midiIn.count = 2;
    mState->mCalls.clear();
    ASSERT_TRUE(handler->Process(block.mRecord));
    // Pieces start at host offsets 0, 4, 36 and 68; both events reach the fourth block's last sample.
    int blocks = 0;
    std::vector<std::pair<int, int64_t>> events;
    for (const auto& call : mState->Calls())
    {
        if (call.mOp == "BeginBlock")
            ++blocks;
        else if (call.mOp == "OnMidiEvent")
            events.push_back({ blocks, call.mArg });
    }
    EXPECT_EQ(blocks, 4);
    EXPECT_EQ(handler->GetRebufferizer().GetFill(), 0u);
    EXPECT_EQ(events, (std::vector<std::pair<int, int64_t>>{ { 4, 31 }, { 4, 31 } }));
}

TEST_F(PlugInHandlerProcessTest, EngineBlockCallOrderAndDenormalFlushing)
{
    auto handler = MakeReadyHandler();
    HostBlock block;
    block.mRecord.numFrames = 32;
    block.mRecord.paramsIn.packets[0] = { -1, 0, 0.5f };
    block.mRecord.paramsIn.packets[1] = { 5, 0, 0.25f };
    block.mRecord.paramsIn.count = 2;
    block.mRecord.midiIn.packets[0] = { 0x90, 60, 100, 0, 3, 3 };
    block.mRecord.midiIn.count = 1;
#if defined(__x86_64__)
    const unsigned before = _mm_getcsr();
#endif
    mState->mCalls.clear();
    ASSERT_TRUE(handler->Process(block.mRecord));
    std::vector<std::string> ops;
    for (const auto& call : mState->Calls())
    {
        ops.push_back(call.mOp);
        EXPECT_EQ(call.mThread, std::this_thread::get_id());
#if defined(__x86_64__)
        if (call.mOp == "BeginBlock" || call.mOp == "Process" || call.mOp == "GetOutputParameterChanges")
        {
            EXPECT_EQ(call.mMxcsr & 0x8040u, 0x8040u) << call.mOp;
        }
#endif
    }
    EXPECT_EQ(ops, (std::vector<std::string>{ "BeginBlock", "SetParameterValue", "EndParameterChanges", "OnMidiEvent",
                                              "Process", "GetOutputParameterChanges", "GetOutputDataChanges",
                                              "GetOutputMidiEvents" }));
    EXPECT_EQ(mState->Calls()[1].mArg, 5);
    EXPECT_EQ(mState->Calls()[1].mValue, 0.25f);
#if defined(__x86_64__)
    // Control bits only: the low six bits are sticky exception flags that any arithmetic may set.
    constexpr unsigned kControl = ~0x3Fu;
    EXPECT_EQ(_mm_getcsr() & kControl, before & kControl);
    EXPECT_EQ(mState->Calls().back().mMxcsr & kControl, before & kControl); // restored after the engine block
    EXPECT_EQ(before & 0x8040u, 0u);
#endif
    EXPECT_EQ(mRecorder->Messages("process", "error"), std::vector<std::string>{ "Trying to send param id -1 to engine" });
}

TEST_F(PlugInHandlerProcessTest, OutputListsAreCappedWithTheirLostCounts)
{
    mState->mConfig.mOutputParamChanges.assign(4100, { 2, 0, 0.5f });
    mState->mConfig.mOutputMidi.assign(1030, { 0x80, 60, 0, 0, 0, 3 });
    auto handler = MakeReadyHandler();
    HostBlock block;
    block.mRecord.numFrames = 32;
    ASSERT_TRUE(handler->Process(block.mRecord));
    EXPECT_EQ(handler->GetRebufferizer().GetCarryRecord().paramsOut.count, 4096u);
    EXPECT_EQ(block.mRecord.midiOut.count, 1024u);
    EXPECT_EQ(mRecorder->Messages("", "error"),
              (std::vector<std::string>{ "Failed to push parameters from engine, queue is full. 4 packets lost.",
                                         "Failed to push Midi Output from engine, queue is full. 6 packets lost." }));
}

/**
 * A version-5 engine that writes one MIDI event into each engine block's own MIDI output list and
 * reports `mReported` events through GetOutputMidiEvents once per host block.
 */
class MidiWritingProcessor : public Processor::IProcessor_V5
{
public:
    std::vector<MIDIPacket> mReported;

    const Processor::Info* GetInfo() override
    {
        mInfo_V5.mParameterNumber = 1;
        mInfo_V5.mNumOutputs = 2;
        mInfo_V5.mNumFeedbackOutputs = 1;
        mInfo_V5.mBlockSize = static_cast<int32_t>(kB);
        mInfo_V5.mVersion = 5;
        return &mInfo_V5;
    }
    bool ProcessV1(ProcessData*) override { return false; }
    bool Setup(const Processor::ProcessSetup*) override { return true; }
    bool Init(Processor::IProcessorHandler* handler) override
    {
        mHandler = handler;
        return true;
    }
    bool Terminate() override { return true; }
    bool ReservedOp1() override { return false; }
    bool ReservedOp2() override { return false; }
    bool GetParameterValue(uint32_t, float* value) override
    {
        *value = 0.0f;
        return true;
    }
    bool SetParameterValue(uint32_t, float) override { return true; }
    bool GetParameterData(uint32_t, void*, uint32_t*) override { return false; }
    bool SetParameterData(uint32_t, const uint8_t*, int32_t*) override { return false; }
    bool GetParameterInfo(uint32_t, Processor::ParamInfo*) override { return false; }
    bool GetParameterInfoWithId(uint32_t, int32_t* id, Processor::ParamInfo* info) override
    {
        std::snprintf(info->name, sizeof(info->name), "Level");
        *id = 0;
        return true;
    }
    int32_t GetVersion() override { return 5; }
    int32_t GetParameterCount() override { return 1; }
    bool ProcessV2(ProcessData*) override { return false; }
    bool OnMidiEvent(const MIDIPacket*) override { return true; }
    bool Reset() override { return true; }
    bool OnTerminate() override { return true; }
    bool ReservedOp3() override { return false; }
    bool BeginBlock() override { return true; }
    bool EndParameterChanges() override { return true; }
    bool GetOutputParameterChanges(ParameterPacket**, int32_t* count) override
    {
        *count = 0;
        return false;
    }
    bool GetOutputDataChanges(DataPacket**, uint32_t* count) override
    {
        *count = 0;
        return false;
    }
    bool GetOutputMidiEvents(MIDIPacket** list, uint32_t* count) override
    {
        *list = mReported.data();
        *count = static_cast<uint32_t>(mReported.size());
        return true;
    }
    uint32_t GetBlockSize(float) override { return kB; }
    bool ProcessV3(ProcessData*) override { return false; }
    bool Process(ProcessData* data) override
    {
        data->midiOut.packets[data->midiOut.count++] = { 0x90, 60, 100, 0, 5, 3 };
        return true;
    }
    int32_t GetLatency() override { return 0; }
    int32_t GetExtraLatency() override { return 0; }
};

class MidiWritingFactory : public Processor::IProcessorFactory
{
public:
    MidiWritingProcessor* mLast = nullptr;
    int32_t GetHighestVersion() override { return 5; }
    Processor::IProcessor* CreateProcessor() override { return mLast = new MidiWritingProcessor(); }
};

TEST_F(PlugInHandlerProcessTest, EngineMidiOutputIsAppendedToWhatTheEngineBlocksDelivered)
{
    MidiWritingFactory factory;
    PlugInHandler handler("Midi", 0, &factory, nullptr);
    ASSERT_TRUE(handler.Init(false));
    ASSERT_TRUE(handler.Setup({ 44100.0f }));
    factory.mLast->mReported = { { 0xB0, 1, 10, 0, 0, 3 }, { 0xB0, 1, 20, 0, 7, 3 } };
    HostBlock block;
    block.mRecord.numFrames = kB;
    block.mRecord.numInputs = 0; // an instrument without audio inputs
    const auto events = [&] {
        std::vector<std::pair<int, int32_t>> list;
        for (uint32_t i = 0; i < block.mRecord.midiOut.count; ++i)
            list.push_back({ block.mRecord.midiOut.packets[i].status, block.mRecord.midiOut.packets[i].sampleOffset });
        return list;
    };

    // Each host block starts with an empty list, as the mixer leaves it. The note of the first
    // engine block comes back with the second host block, followed by the reported events.
    ASSERT_TRUE(handler.Process(block.mRecord));
    EXPECT_EQ(events(), (std::vector<std::pair<int, int32_t>>{ { 0xB0, 0 }, { 0xB0, 7 } }));
    block.mRecord.midiOut.count = 0;
    ASSERT_TRUE(handler.Process(block.mRecord));
    EXPECT_EQ(events(), (std::vector<std::pair<int, int32_t>>{ { 0x90, 5 }, { 0xB0, 0 }, { 0xB0, 7 } }));

    // The cap counts what is already in the list.
    factory.mLast->mReported.assign(1024, { 0xB0, 2, 0, 0, 0, 3 });
    block.mRecord.midiOut.count = 0;
    ASSERT_TRUE(handler.Process(block.mRecord));
    EXPECT_EQ(block.mRecord.midiOut.count, 1024u);
    EXPECT_EQ(block.mRecord.midiOut.packets[0].status, 0x90);
    EXPECT_EQ(mRecorder->Messages("", "error"),
              std::vector<std::string>{ "Failed to push Midi Output from engine, queue is full. 1 packets lost." });
}

TEST_F(PlugInHandlerProcessTest, SizeErrorsAreCountedOnTheAudioThreadAndWrittenLater)
{
    mState->mConfig.mInputs = 2;
    auto handler = MakeReadyHandler();
    HostBlock block;
    float* three[3] = { block.mIn[0].data(), block.mIn[1].data(), block.mIn[0].data() };
    block.mRecord.inputs = three;
    block.mRecord.numInputs = 3;
    block.mRecord.numFrames = 32;
    mState->mCalls.clear();
    EXPECT_FALSE(handler->Process(block.mRecord));
    auto ops = mState->Ops();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "Process"), 0);
    Halvorn::Testing::CaptureStdout capture;
    EXPECT_EQ(handler->GetRebufferizer().ReportSizeErrors(), 1u);
    EXPECT_EQ(handler->GetRebufferizer().ReportSizeErrors(), 0u);
    EXPECT_EQ(capture.Text(), "Data input (3) bigger than rebufferizer init (2)\n");
}

TEST_F(PlugInHandlerProcessTest, VersionZeroEngineGetsTheWholeHostBlock)
{
    mState->mConfig.mVersion = 0;
    auto handler = MakeReadyHandler();
    HostBlock block;
    block.mRecord.numFrames = 100;
    mState->mCalls.clear();
    ASSERT_TRUE(handler->Process(block.mRecord));
    const auto calls = mState->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].mOp, "ProcessV1");
    EXPECT_EQ(calls[0].mArg, 100);
}

} // namespace
} // namespace Halvorn::WrapperLib
