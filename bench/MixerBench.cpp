// Cost of the plug-ins mixer per host block on top of the engine handler (re-buffering and
// engine-block procedure included) with an engine that only clears its output: one slot, three
// slots inline, three slots with slot 2 on the slot thread, and host blocks cut into pieces.
// BM_HandlerAlone is the same handler without the mixer, for the difference.

#include "NullEngine.h"
#include "HalvornProcessor/MixerSlotFlag.h"
#include "HalvornProcessor/PlugInHandler.h"
#include "HalvornProcessor/PlugInsMixer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using namespace Halvorn::Processor;
using namespace Halvorn::WrapperLib;


/** Three processor slots of null engines with their flags. */
class BenchPlugIns : public IMixerPlugIns
{
public:
    explicit BenchPlugIns(uint32_t slots) : mSlotCount(slots)
    {
        for (uint32_t i = 0; i < slots; ++i)
        {
            mHandlers[i] = std::make_unique<PlugInHandler>("Null", 0, &mFactory, nullptr);
            mHandlers[i]->Init(false);
            mHandlers[i]->Setup({ 48000.0f });
        }
    }
    uint32_t GetSlotCount() const override { return mSlotCount; }
    PlugInHandler* GetInstance(uint32_t slot, bool transition) override
    {
        return !transition && slot < 3 ? mHandlers[slot].get() : nullptr;
    }
    bool TryTakeSlot(uint32_t slot, bool transition) override
    {
        return slot < 3 && (transition ? mTransitionFlags : mPrimaryFlags)[slot].TryTakeForAudio();
    }
    void ReleaseSlot(uint32_t slot, bool transition) override
    {
        if (slot < 3)
            (transition ? mTransitionFlags : mPrimaryFlags)[slot].ReleaseFromAudio();
    }
    void SetUpProcessing(float, const HostBufferSize&) override {}
    bool ReadBackSlotParameters(uint32_t) override { return true; }

private:
    Halvorn::Bench::NullFactory mFactory{ 16, 0 };
    uint32_t mSlotCount;
    std::array<std::unique_ptr<PlugInHandler>, 3> mHandlers;
    std::array<MixerSlotFlag, 3> mPrimaryFlags;
    std::array<MixerSlotFlag, 3> mTransitionFlags;
};

/** The process-data side reduced to mapping the host's stereo output bus. */
class BusOnlyProcessData : public IMixerProcessData
{
public:
    bool SetUpHalvornProcessData(Steinberg::Vst::ProcessData& host, Halvorn::WrapperLib::ProcessData& record, uint32_t,
                                 PlugInHandler* handler, bool) override
    {
        record.midiIn.count = record.paramsIn.count = record.dataIn.count = 0;
        record.paramsOut.count = record.dataOut.count = record.midiOut.count = 0;
        SetUpAudio(host, record, handler);
        return true;
    }
    void SetUpAudio(Steinberg::Vst::ProcessData& host, Halvorn::WrapperLib::ProcessData& record,
                    PlugInHandler* handler) override
    {
        record.numFrames = static_cast<uint32_t>(host.numSamples);
        record.outputs = host.outputs[0].channelBuffers32;
        record.numOutputs = 2;
        record.inputs = nullptr;
        record.numInputs = 0;
        record.feedback = const_cast<float**>(handler->GetFeedbackBuffers().data());
        record.numFeedback = static_cast<uint32_t>(handler->GetFeedbackBuffers().size());
    }
    void SetUpMidi(Steinberg::Vst::ProcessData&, Halvorn::WrapperLib::ProcessData&, uint32_t, PlugInHandler*,
                   int32_t&) override
    {
    }
    bool SetUpParams(Steinberg::Vst::IParameterChanges*, Halvorn::WrapperLib::ProcessData&, uint32_t,
                     PlugInHandler*) override
    {
        return true;
    }
    bool TearDownHalvornProcessData(Halvorn::WrapperLib::ProcessData& record, Steinberg::Vst::ProcessData&, uint32_t,
                                    PlugInHandler*, bool) override
    {
        record.paramsOut.count = record.dataOut.count = record.midiOut.count = record.dataIn.count = 0;
        return true;
    }
    void ReturnDataBuffers(Halvorn::WrapperLib::ProcessData& record, uint32_t) override { record.dataIn.count = 0; }
    int32_t GetHeldNoteCount(uint32_t) const override { return 0; }
    bool PushOutputParameter(uint32_t, const ParameterPacket&) override { return true; }
};

/** A host block with one stereo output bus. */
struct HostBlock
{
    explicit HostBlock(uint32_t frames) : mLeft(frames), mRight(frames)
    {
        mChannels[0] = mLeft.data();
        mChannels[1] = mRight.data();
        mBus.numChannels = 2;
        mBus.channelBuffers32 = mChannels;
        mData.numSamples = static_cast<Steinberg::int32>(frames);
        mData.numOutputs = 1;
        mData.outputs = &mBus;
    }
    std::vector<float> mLeft;
    std::vector<float> mRight;
    float* mChannels[2] = {};
    Steinberg::Vst::AudioBusBuffers mBus;
    Steinberg::Vst::ProcessData mData;
};

void RunMixer(benchmark::State& state, uint32_t slots, bool parallel)
{
    const auto frames = static_cast<uint32_t>(state.range(0));
    BenchPlugIns plugIns(slots);
    BusOnlyProcessData processData;
    PlugInsMixer mixer;
    mixer.Init(&plugIns, &processData);
    mixer.SetSampleRate(48000.0f, {});
    mixer.SetSlotThreadsActive(true);
    SlotTransitionState transition;
    transition.mParallel = parallel;
    HostBlock host(frames);
    for (auto _ : state)
    {
        mixer.Process(host.mData, transition);
        benchmark::DoNotOptimize(host.mLeft.data());
    }
    mixer.SetSlotThreadsActive(false);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
}

void BM_MixerOneSlot(benchmark::State& state)
{
    RunMixer(state, 1, false);
}
void BM_MixerThreeSlots(benchmark::State& state)
{
    RunMixer(state, 3, false);
}
void BM_MixerThreeSlotsSlotThread(benchmark::State& state)
{
    RunMixer(state, 3, true);
}

void BM_HandlerAlone(benchmark::State& state)
{
    const auto frames = static_cast<uint32_t>(state.range(0));
    BenchPlugIns plugIns(1);
    PlugInHandler& handler = *plugIns.GetInstance(0, false);
    HostBlock host(frames);
    ProcessDataWithBuffers record;
    BusOnlyProcessData processData;
    for (auto _ : state)
    {
        processData.SetUpHalvornProcessData(host.mData, record, 0, &handler, true);
        handler.Process(record);
        benchmark::DoNotOptimize(host.mLeft.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
}

} // namespace

BENCHMARK(BM_HandlerAlone)->Arg(32)->Arg(128)->Arg(512)->Arg(4096);
BENCHMARK(BM_MixerOneSlot)->Arg(32)->Arg(128)->Arg(512)->Arg(4096)->Arg(8192);
BENCHMARK(BM_MixerThreeSlots)->Arg(128)->Arg(512);
BENCHMARK(BM_MixerThreeSlotsSlotThread)->Arg(128)->Arg(512);
