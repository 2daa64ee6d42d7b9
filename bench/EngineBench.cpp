// Engine speed: one processor driven block by block as the bundle drives it.
#include "fenmarProcessor.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace
{
using namespace Halvorn::Processor;
using Ostrand::FenmarSynth::fenmarProcessor;

/** One 32-frame engine block per iteration at the host rate given as the argument. */
void BM_ProcessBlock(benchmark::State& state)
{
    auto processor = std::make_unique<fenmarProcessor>();
    const ProcessSetup setup { float(state.range(0)) };
    processor->Setup(&setup);

    std::array<std::array<float, fenmarProcessor::kBlockSize>, 3> buffers {};
    float* outputs[] = { buffers[0].data(), buffers[1].data() };
    float* feedback[] = { buffers[2].data() };
    ProcessData data {};
    data.outputs = outputs;
    data.numOutputs = 2;
    data.numFrames = fenmarProcessor::kBlockSize;
    data.feedback = feedback;
    data.numFeedback = 1;

    for (auto _ : state)
    {
        processor->BeginBlock();
        processor->EndParameterChanges();
        processor->Process(&data);
        benchmark::DoNotOptimize(buffers);
        benchmark::ClobberMemory();
    }
    state.counters["samples/s"] =
        benchmark::Counter(double(state.iterations()) * fenmarProcessor::kBlockSize, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProcessBlock)->Arg(44100)->Arg(48000)->Arg(96000);

/** A block's worth of parameter changes (a host automating many values at once). */
void BM_SetParameterValues(benchmark::State& state)
{
    auto processor = std::make_unique<fenmarProcessor>();
    const auto changes = uint32_t(state.range(0));
    float value = 0.0f;
    for (auto _ : state)
    {
        value = value > 0.5f ? 0.0f : value + 0.01f;
        for (uint32_t i = 0; i < changes; ++i)
        {
            processor->SetParameterValue(i * 7 % 1962, value);
        }
    }
    state.SetItemsProcessed(state.iterations() * changes);
}
BENCHMARK(BM_SetParameterValues)->Arg(16)->Arg(256);

} // namespace
