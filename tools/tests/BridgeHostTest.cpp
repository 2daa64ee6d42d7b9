// The headless instrument host with the shipped description and the real engine: latency, equality
// with direct engine rendering, UI values and data through the queues, no allocation on the audio
// thread, and tuning.

#include "BridgeHost.h"
#include "DirectEngineBlock.h"

#include "Log.h"
#include "Params/InstrumentParamDescArray.h"
#include "ProcessorInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
/** Set around the audio part of a block: allocations counted while it is set. */
thread_local bool tCounting = false;
std::atomic<uint64_t> gAllocations { 0 };

void* CountedAllocate(std::size_t size)
{
    if (tCounting)
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return CountedAllocate(size);
}
void* operator new[](std::size_t size)
{
    return CountedAllocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (tCounting)
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (tCounting)
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace Halvorn::Tools
{
namespace
{

using namespace WrapperLib;

constexpr float kRate = 48000.0f;
constexpr uint32_t kEngineBlock = 32;

class BridgeHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        Start(512);
    }
    void TearDown() override
    {
        mHost.reset();
        CLog::DestroyInstance();
    }

    void Start(uint32_t block)
    {
        mHost = std::make_unique<BridgeHost>();
        BridgeHost::Options options;
        options.mDescriptionPath = FENMAR_DESCRIPTION_PATH;
        options.mEnginePath = FENMAR_ENGINE_LIBRARY;
        options.mSampleRate = kRate;
        options.mMaxBlockSize = block;
        std::string error;
        ASSERT_TRUE(mHost->Start(options, error)) << error;
        mLeft.assign(block, 0.0f);
        mRight.assign(block, 0.0f);
    }

    /** Renders `blocks` blocks of `frames` (notes in the first one) and appends the left channel. */
    std::vector<float> RenderLeft(uint32_t frames, uint32_t blocks, std::vector<HostNote> notes = {})
    {
        std::vector<float> out;
        for (uint32_t b = 0; b < blocks; ++b)
        {
            mHost->Render(frames, b == 0 ? std::span<const HostNote>(notes) : std::span<const HostNote>(), {},
                          mLeft.data(), mRight.data());
            out.insert(out.end(), mLeft.begin(), mLeft.begin() + frames);
        }
        return out;
    }

    PlugInHandler& Engine() { return *mHost->GetPlugInsManager().GetSlotHandler(0); }

    const ParamDescriptor& Descriptor(const std::string& name)
    {
        const std::optional<uint32_t> id = mHost->FindParamId(name);
        EXPECT_TRUE(id.has_value()) << name;
        return mHost->GetParamDescriptor(id.value_or(0));
    }

    std::unique_ptr<BridgeHost> mHost;
    std::vector<float> mLeft;
    std::vector<float> mRight;
};

float Peak(const std::vector<float>& samples, size_t from, size_t to)
{
    float peak = 0.0f;
    for (size_t i = from; i < std::min(to, samples.size()); ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

TEST_F(BridgeHostTest, ANoteSoundsExactlyOneEngineBlockAfterItsOffset)
{
    // The default voice idles with a faint noise floor (about -82 dB) and the engine's output
    // resampler blurs an onset by a few samples either way, so silence is "below -60 dB". The exact
    // 32-frame shift is checked sample by sample against direct rendering below.
    constexpr float kSilence = 1e-3f;
    for (const int32_t offset : { 0, 5, 31, 200, 481 })
    {
        SCOPED_TRACE(offset);
        Start(512);
        const std::vector<float> out = RenderLeft(512, 2, { { offset, 69, 0.8f, true } });
        const size_t soundsAt = static_cast<size_t>(offset) + kEngineBlock;
        EXPECT_LT(Peak(out, 0, soundsAt), kSilence);
        EXPECT_GT(Peak(out, soundsAt, soundsAt + 64), 10.0f * kSilence);
    }
}

TEST_F(BridgeHostTest, OutputIsBitIdenticalToTheEngineRenderedDirectly)
{
    // A second engine instance bound the same way: same values, same warm-up.
    PlugInsManager direct;
    ASSERT_TRUE(direct.Init(mHost.get(), nullptr));
    ASSERT_TRUE(direct.LoadPlugInsFactories());
    ASSERT_TRUE(direct.SetupProcessing({ kRate }, { 512, false }));
    ASSERT_TRUE(direct.BindVst3AndEngineParameters(direct.GetPrimarySlot(0), false, { BridgeHost::kInstrumentId, 0 }));
    PlugInHandler& handler = *direct.GetSlotHandler(0);
    // The engine handlers only hold engines of interface version 5 or later.
    auto* engine = static_cast<Halvorn::Processor::IProcessor_V5*>(handler.GetProcessor());
    ASSERT_NE(engine, nullptr);

    constexpr uint32_t kFrames = 512 * 8;
    const std::vector<HostNote> notes = { { 40, 69, 0.8f, true }, { 300, 76, 0.6f, true } };
    std::vector<float> bridge = RenderLeft(512, kFrames / 512, notes);

    const Halvorn::Processor::Info_V6& info = handler.GetInfo();
    Halvorn::Tools::DirectEngineBlock engineBlock(info.mNumOutputs, info.mNumFeedbackOutputs, kEngineBlock);
    Halvorn::Processor::ProcessData& data = engineBlock.mData;
    std::vector<float> reference;
    for (uint32_t start = 0; start < kFrames; start += kEngineBlock)
    {
        std::vector<Halvorn::Processor::MIDIPacket> midi;
        for (const HostNote& note : notes)
            if (static_cast<uint32_t>(note.mOffset) >= start && static_cast<uint32_t>(note.mOffset) < start + kEngineBlock)
            {
                Halvorn::Processor::MIDIPacket packet;
                packet.status = 0x90;
                packet.data1 = note.mPitch;
                packet.data2 = static_cast<uint8_t>(note.mVelocity * 127.0f);
                packet.sampleOffset = note.mOffset - static_cast<int32_t>(start);
                packet.length = 3;
                midi.push_back(packet);
            }
        data.midiIn.count = static_cast<uint32_t>(midi.size());
        data.midiIn.packets = midi.empty() ? nullptr : midi.data();
        data.paramsIn.count = 0;
        data.transport.sampleRate = kRate;
        data.transport.tempo = 120.0f;
        data.transport.playing = 1;
        data.legacyTransport = data.transport;
        engine->Process(&data);
        reference.insert(reference.end(), engineBlock.mOutputs[0].begin(), engineBlock.mOutputs[0].end());
    }

    ASSERT_GT(Peak(reference, 0, reference.size()), 1e-3f);
    size_t firstDifference = SIZE_MAX;
    for (size_t i = 0; i + kEngineBlock < kFrames; ++i)
        if (bridge[i + kEngineBlock] != reference[i])
        {
            firstDifference = i;
            break;
        }
    EXPECT_EQ(firstDifference, SIZE_MAX) << "bridge " << bridge[firstDifference + kEngineBlock] << " direct "
                                         << reference[firstDifference];
}

TEST_F(BridgeHostTest, AUiValueReachesTheEngineByTheNextBlock)
{
    RenderLeft(512, 1);
    const ParamDescriptor& level = Descriptor("Op 1 Output Level");
    const uint32_t engineId = static_cast<uint32_t>(level.mProcessorParamId);
    float before = -1.0f;
    ASSERT_TRUE(Engine().GetParameterValue(engineId, &before));

    ASSERT_TRUE(mHost->SetParamValueByName("Op 1 Output Level", 0.25f));
    ParameterPacket expected;
    ASSERT_TRUE(Engine().CreateParameterPacket(level, &expected, 0.25f));
    ASSERT_NE(expected.value, before);
    float queued = -1.0f;
    ASSERT_TRUE(Engine().GetParameterValue(engineId, &queued));
    EXPECT_EQ(queued, before) << "while the host processes, the value waits for the next block";

    RenderLeft(512, 1);
    float after = -1.0f;
    ASSERT_TRUE(Engine().GetParameterValue(engineId, &after));
    EXPECT_EQ(after, expected.value);
    EXPECT_EQ(mHost->GetValue(*mHost->FindParamId("Op 1 Output Level"))->GetFloat(), 0.25f);
}

TEST_F(BridgeHostTest, AlgorithmMatrixDataGoesThroughTheQueueAndTheTimerFreesItsBuffer)
{
    RenderLeft(512, 1);
    QueueBlock& queues = mHost->GetProcessDataManager().GetQueues();
    const ParamDescriptor& matrix = Descriptor("Algorithm Matrix");
    const uint8_t algorithm[6] = { 0x01 | (0x02 << 6), 0, 0, 0, 0, 0 };

    ASSERT_TRUE(mHost->SetParamData(*mHost->FindParamId("Algorithm Matrix"), algorithm, sizeof algorithm));
    EXPECT_EQ(queues.mMessageInputQueue[0].Size(), 1u);
    EXPECT_EQ(queues.mBuffersToFree[0].Size(), 0u);

    RenderLeft(512, 1);
    EXPECT_EQ(queues.mMessageInputQueue[0].Size(), 0u);
    EXPECT_EQ(queues.mBuffersToFree[0].Size(), 1u) << "the audio thread hands the buffer back, it never frees it";
    uint8_t inEngine[6] = {};
    uint32_t size = sizeof inEngine;
    ASSERT_TRUE(Engine().GetParameterData(static_cast<uint32_t>(matrix.mProcessorParamId), inEngine, &size));
    EXPECT_TRUE(std::equal(std::begin(algorithm), std::end(algorithm), inEngine));

    mHost->RunTimer();
    EXPECT_EQ(queues.mBuffersToFree[0].Size(), 0u);
}

TEST_F(BridgeHostTest, NoHeapAllocationOnTheAudioThreadAfterTheFirstBlock)
{
    RenderLeft(512, 1, { { 0, 60, 0.8f, true } });
    const std::optional<uint32_t> level = mHost->FindParamId("Op 1 Output Level");
    const std::optional<uint32_t> matrix = mHost->FindParamId("Algorithm Matrix");
    ASSERT_TRUE(level && matrix);
    const uint8_t algorithm[6] = { 0x01 | (0x02 << 6), 0, 0, 0, 0, 0 };

    gAllocations.store(0);
    for (int b = 0; b < 200; ++b)
    {
        // The "message thread" between blocks: UI values, data and timer ticks (may allocate).
        mHost->SetParamValue(*level, 0.5f + 0.002f * static_cast<float>(b % 100));
        if (b % 50 == 0)
            mHost->SetParamData(*matrix, algorithm, sizeof algorithm);
        if (b % 4 == 0)
            mHost->RunTimer();
        const std::vector<HostNote> notes = { { b % 64, static_cast<uint8_t>(48 + b % 24), 0.7f, b % 2 == 0 } };
        const std::vector<HostParamChange> changes = { { *level, b % 100, 0.3 } };
        const uint32_t frames = b % 3 == 0 ? 512 : 100 + static_cast<uint32_t>(b);
        mHost->PrepareBlock(std::min(frames, 512u), notes, changes, mLeft.data(), mRight.data());
        tCounting = true;
        mHost->ProcessBlock();
        tCounting = false;
    }
    EXPECT_EQ(gAllocations.load(), 0u);
    EXPECT_EQ(mHost->GetProcessDataManager().GetArenaFallbackCount(0), 0u);
}

TEST_F(BridgeHostTest, NoteA4RendersAt440HzWithTheDefaultVoice)
{
    const std::vector<float> out = RenderLeft(512, 100, { { 0, 69, 0.8f, true } });
    // Zero crossings upwards, interpolated, over the sustained part (after 0.2 s).
    std::vector<double> crossings;
    for (size_t i = static_cast<size_t>(0.2 * kRate); i + 1 < out.size(); ++i)
        if (out[i] <= 0.0f && out[i + 1] > 0.0f)
            crossings.push_back(static_cast<double>(i) + out[i] / static_cast<double>(out[i] - out[i + 1]));
    ASSERT_GT(crossings.size(), 100u);
    const double periods = static_cast<double>(crossings.size() - 1);
    const double frequency = periods * kRate / (crossings.back() - crossings.front());
    EXPECT_NEAR(frequency, 440.0, 0.5);
}

} // namespace
} // namespace Halvorn::Tools
