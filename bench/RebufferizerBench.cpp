// Cost of the engine bridge per host block (re-buffering, engine-block procedure, output
// collection) with an engine that does nothing, for several host block sizes and numbers of
// automated parameters, through the handler and for the rebufferizer alone. Compare with the
// engine's own cost per 32-sample block in enginebench (BM_ProcessBlock, BM_ProcessorBlock).

#include "NullEngine.h"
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
using Halvorn::WrapperLib::Rebufferizer;


/** Host-side buffers and a host record for host blocks of `frames` samples. */
struct HostRecord
{
    std::vector<std::vector<float>> mOut;
    std::vector<float> mFeedback;
    float* mOutPtr[2];
    float* mFeedbackPtr[1];
    ProcessDataWithBuffers mRecord;

    explicit HostRecord(uint32_t frames)
        : mOut(2, std::vector<float>(frames))
        , mFeedback(frames)
        , mOutPtr{ mOut[0].data(), mOut[1].data() }
        , mFeedbackPtr{ mFeedback.data() }
    {
        mRecord.outputs = mOutPtr;
        mRecord.numOutputs = 2;
        mRecord.feedback = mFeedbackPtr;
        mRecord.numFeedback = 1;
        mRecord.numFrames = frames;
    }

    /**
     * Each automated parameter moves through four points per host block (first sample, a third,
     * two thirds, last sample), as a host writes a curve.
     */
    void Automate(int parameters)
    {
        const uint32_t frames = mRecord.numFrames;
        const int32_t at[4] = { 0, static_cast<int32_t>(frames / 3), static_cast<int32_t>(2 * frames / 3),
                                static_cast<int32_t>(frames - 1) };
        for (int p = 0; p < parameters; ++p)
            for (int k = 0; k < 4; ++k)
                mRecord.paramsIn.packets[mRecord.paramsIn.count++] = { p, at[k], 0.2f * static_cast<float>(k) };
    }
};

/** Handler and rebufferizer per host block, with an engine that does nothing. */
void BM_HandlerHostBlock(benchmark::State& state)
{
    const uint32_t frames = static_cast<uint32_t>(state.range(0));
    Halvorn::Bench::NullFactory factory(128, 1);
    PlugInHandler handler("Null", 0, &factory, nullptr);
    handler.Init(false);
    handler.Setup({ 48000.0f });
    HostRecord host(frames);
    host.Automate(static_cast<int>(state.range(1)));
    for (auto _ : state)
    {
        handler.Process(host.mRecord);
        benchmark::DoNotOptimize(host.mOut[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_HandlerHostBlock)
    ->ArgNames({ "frames", "automated" })
    ->ArgsProduct({ { 32, 100, 512, 4096 }, { 0, 10, 100, 1000 } });

float ReadNothing(void*, uint32_t)
{
    return 0.0f;
}

bool RunNothing(void*, Halvorn::Processor::ProcessData& block)
{
    benchmark::DoNotOptimize(block.paramsIn.count);
    return true;
}

/** The rebufferizer alone: cutting, automation sampling and output hand-back, the engine block a no-op. */
void BM_RebufferizerHostBlock(benchmark::State& state)
{
    const uint32_t frames = static_cast<uint32_t>(state.range(0));
    Rebufferizer rebufferizer;
    Info_V6 info;
    info.mParameterNumber = 1000;
    info.mNumOutputs = 2;
    info.mNumFeedbackOutputs = 1;
    info.mBlockSize = 32;
    info.mVersion = 5;
    rebufferizer.Configure(info, 0);
    rebufferizer.SetBlockSize(32);
    HostRecord host(frames);
    host.Automate(static_cast<int>(state.range(1)));
    for (auto _ : state)
    {
        rebufferizer.Process(host.mRecord, nullptr, &ReadNothing, nullptr, &RunNothing);
        benchmark::DoNotOptimize(host.mOut[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_RebufferizerHostBlock)
    ->ArgNames({ "frames", "automated" })
    ->ArgsProduct({ { 32, 100, 512, 4096 }, { 0, 10, 100, 1000 } });

} // namespace
