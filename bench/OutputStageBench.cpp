// Output stage speed: one 256-frame host block at 48 kHz, run as the processor runs it (eight calls
// of 32 frames), with the noise and hum on (the default) and off (DAC mode), with the volume at
// rest or ramping, and with a signal or at rest (silence, the filters settled). The figure is the
// stage's alone; an instance at rest pays the last case.
#include "processor/OutputStage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using Ostrand::FenmarSynth::OutputStage;

constexpr int kHostBlock = 256;
constexpr int kEngineBlock = 32;

// Arguments: noise on (1) or off (0); volume ramping every block (1) or at rest (0); silence (1) or
// a signal (0).
void BM_OutputStageBlock(benchmark::State& state)
{
    const bool noise = state.range(0) != 0;
    const bool ramping = state.range(1) != 0;
    const bool silent = state.range(2) != 0;
    OutputStage stage;
    stage.SetSampleRate(48000.0);
    stage.Reset();
    std::vector<float> input(2 * kHostBlock);
    for (size_t i = 0; i < input.size() && !silent; ++i)
        input[i] = 0.5f * std::sin(0.05f * float(i)) + 0.2f * std::sin(1.3f * float(i));
    std::vector<float> left(kHostBlock);
    std::vector<float> right(kHostBlock);
    double volume = 1.0;
    for (auto _ : state)
    {
        if (ramping)
        {
            volume = volume > 0.9 ? 0.5 : volume + 0.1;
            stage.SetVolumeTarget(volume);
        }
        for (int offset = 0; offset < kHostBlock; offset += kEngineBlock)
            stage.Process(input.data() + 2 * offset, left.data() + offset, right.data() + offset, kEngineBlock, noise);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()) * kHostBlock, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OutputStageBlock)
    ->ArgNames({ "noise", "ramping", "silent" })
    ->Args({ 1, 0, 0 })
    ->Args({ 0, 0, 0 })
    ->Args({ 1, 1, 0 })
    ->Args({ 0, 1, 0 })
    ->Args({ 1, 0, 1 })
    ->Args({ 0, 0, 1 });

} // namespace
