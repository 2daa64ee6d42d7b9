#pragma once

// The timed loop of the engine-processor benchmarks: one 32-frame block per iteration, with the
// share of one core reported as "core%".

#include "fenmarProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace Halvorn::Bench
{

/** Runs `processor` one block per iteration on `data`, whose first output channel is `left`. */
inline void TimeProcessorBlocks(benchmark::State& state, Ostrand::FenmarSynth::fenmarProcessor& processor,
                                Halvorn::Processor::ProcessData& data, const float* left)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        processor.Process(&data);
        benchmark::DoNotOptimize(left);
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // One second of audio is 1500 blocks at 48 kHz: the core share is 150000 x seconds per block.
    if (state.iterations() > 0)
        state.counters["core%"] = 150000.0 * elapsed.count() / double(state.iterations());
}

} // namespace Halvorn::Bench
