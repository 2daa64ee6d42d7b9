#include "SoftClip.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

using Halvorn::WrapperLib::SoftClip;

/** Samples per second through the output soft clip: a loud block (every branch taken) and a quiet one. */
void BM_SoftClipLoud(benchmark::State& state)
{
    const size_t frames = static_cast<size_t>(state.range(0));
    std::vector<float> source(frames);
    for (size_t i = 0; i < frames; ++i)
        source[i] = -6.0f + 12.0f * static_cast<float>(i) / static_cast<float>(frames);
    std::vector<float> block(frames);
    for (auto _ : state)
    {
        block = source;
        SoftClip::Buffer(block.data(), block.size());
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SoftClipLoud)->Arg(32)->Arg(256)->Arg(4096);

void BM_SoftClipQuiet(benchmark::State& state)
{
    std::vector<float> block(static_cast<size_t>(state.range(0)), 0.5f);
    for (auto _ : state)
    {
        SoftClip::Buffer(block.data(), block.size());
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SoftClipQuiet)->Arg(32)->Arg(256)->Arg(4096);

} // namespace
