// Cost of the engine bridge per host block (re-buffering, engine-block procedure, output
// collection) with an engine that does nothing, for several host block sizes and numbers of
// automated parameters. Compare with the engine's own cost per block in enginebench.

#include "HalvornProcessor/PlugInHandler.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

using namespace Halvorn::Processor;
using Halvorn::WrapperLib::PlugInHandler;
using Halvorn::WrapperLib::ProcessDataWithBuffers;

/** An engine of version 5 with 128 parameters and block size 32 that only clears its output. */
class NullProcessor : public IProcessor_V5
{
public:
    const Info* GetInfo() override
    {
        mInfo_V5.mParameterNumber = 128;
        mInfo_V5.mNumOutputs = 2;
        mInfo_V5.mNumFeedbackOutputs = 1;
        mInfo_V5.mBlockSize = 32;
        mInfo_V5.mVersion = 5;
        return &mInfo_V5;
    }
    bool ProcessV1(ProcessData*) override { return false; }
    bool Setup(const ProcessSetup*) override { return true; }
    bool Init(IProcessorHandler* handler) override
    {
        mHandler = handler;
        return true;
    }
    bool Terminate() override { return true; }
    bool ReservedOp1() override { return false; }
    bool ReservedOp2() override { return false; }
    bool GetParameterValue(uint32_t index, float* value) override
    {
        *value = mValues[index % 128];
        return true;
    }
    bool SetParameterValue(uint32_t index, float value) override
    {
        mValues[index % 128] = value;
        return true;
    }
    bool GetParameterData(uint32_t, void*, uint32_t*) override { return false; }
    bool SetParameterData(uint32_t, const uint8_t*, int32_t*) override { return false; }
    bool GetParameterInfo(uint32_t, ParamInfo*) override { return false; }
    bool GetParameterInfoWithId(uint32_t index, int32_t* id, ParamInfo* info) override
    {
        std::snprintf(info->name, sizeof(info->name), "P%u", index);
        *id = static_cast<int32_t>(index);
        return true;
    }
    int32_t GetVersion() override { return 5; }
    int32_t GetParameterCount() override { return 128; }
    bool ProcessV2(ProcessData*) override { return false; }
    bool OnMidiEvent(const MIDIPacket*) override { return true; }
    bool Reset() override { return true; }
    bool OnTerminate() override { return true; }
    bool ReservedOp3() override { return false; }
    bool BeginBlock() override { return true; }
    bool EndParameterChanges() override { return true; }
    bool GetOutputParameterChanges(ParameterPacket** list, int32_t* count) override
    {
        *list = nullptr;
        *count = 0;
        return true;
    }
    bool GetOutputDataChanges(DataPacket** list, uint32_t* count) override
    {
        *list = nullptr;
        *count = 0;
        return true;
    }
    bool GetOutputMidiEvents(MIDIPacket** list, uint32_t* count) override
    {
        *list = nullptr;
        *count = 0;
        return true;
    }
    uint32_t GetBlockSize(float) override { return 32; }
    bool ProcessV3(ProcessData*) override { return false; }
    bool Process(ProcessData* data) override
    {
        for (uint32_t c = 0; c < data->numOutputs; ++c)
            std::memset(data->outputs[c], 0, data->numFrames * sizeof(float));
        return true;
    }
    int32_t GetLatency() override { return 0; }
    int32_t GetExtraLatency() override { return 0; }

private:
    float mValues[128] = {};
};

class NullFactory : public IProcessorFactory
{
public:
    int32_t GetHighestVersion() override { return 5; }
    IProcessor* CreateProcessor() override { return new NullProcessor(); }
};

void BM_HandlerHostBlock(benchmark::State& state)
{
    const uint32_t frames = static_cast<uint32_t>(state.range(0));
    const int automated = static_cast<int>(state.range(1));
    NullFactory factory;
    PlugInHandler handler("Null", 0, &factory, nullptr);
    handler.Init(false);
    handler.Setup({ 48000.0f });

    std::vector<std::vector<float>> out(2, std::vector<float>(frames));
    std::vector<float> feedback(frames);
    float* outPtr[2] = { out[0].data(), out[1].data() };
    float* feedbackPtr[1] = { feedback.data() };
    ProcessDataWithBuffers record;
    record.outputs = outPtr;
    record.numOutputs = 2;
    record.feedback = feedbackPtr;
    record.numFeedback = 1;
    record.numFrames = frames;
    // Each automated parameter ramps with a point at the start and one at the end of the block.
    for (int p = 0; p < automated; ++p)
    {
        record.paramsIn.packets[record.paramsIn.count++] = { p, 0, 0.25f };
        record.paramsIn.packets[record.paramsIn.count++] = { p, static_cast<int32_t>(frames - 1), 0.75f };
    }
    for (auto _ : state)
    {
        handler.Process(record);
        benchmark::DoNotOptimize(out[0].data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_HandlerHostBlock)->ArgsProduct({ { 32, 100, 512, 4096 }, { 0, 10, 100 } });

} // namespace
