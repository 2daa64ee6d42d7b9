// Output resampler speed on its other paths, one 32-frame host block (stereo) at 48 kHz: at rest,
// when the voices deliver exact silence (an instance at rest pays it every block), and sounding
// with the fast sums (BM_ResamplerBlock measures the exact ones).
#include "resampler/OutputResampler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using Ostrand::FenmarSynth::OutputResampler;

/** Runs blocks of 32 frames; the input is `source` repeated, or silence when it is empty. */
void RunBlocks(benchmark::State& state, OutputResampler& resampler, const std::vector<float>& source)
{
    std::vector<float> output(64);
    size_t next = 0;
    for (auto _ : state)
    {
        const OutputResampler::InputRequest request = resampler.ResamplerInputCount(32, 2);
        if (source.empty())
        {
            std::fill(request.write, request.write + 2 * request.frames, 0.0f);
        }
        else
        {
            for (int i = 0; i < 2 * request.frames; ++i)
            {
                request.write[i] = source[next];
                next = (next + 1) & (source.size() - 1);
            }
        }
        benchmark::DoNotOptimize(resampler.ResamplerProcess(output.data(), request.frames, 32, 2));
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * 32, benchmark::Counter::kIsRate);
}

void Prepare(OutputResampler& resampler, double hostRate)
{
    resampler.ConfigureResampler(0, 0, 1, 64, 32);
    resampler.SetResamplerRates(49094.8, hostRate);
    resampler.ResetResampler(0.0);
}

void BM_ResamplerSilentBlock(benchmark::State& state)
{
    OutputResampler resampler;
    Prepare(resampler, double(state.range(0)));
    RunBlocks(state, resampler, {});
}
BENCHMARK(BM_ResamplerSilentBlock)->Arg(48000);

void BM_ResamplerFastBlock(benchmark::State& state)
{
    OutputResampler resampler;
    Prepare(resampler, double(state.range(0)));
    resampler.SetPrecision(OutputResampler::Precision::Fast);
    std::vector<float> source(4096);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = 0.5f * std::sin(0.05f * float(i)) + 0.2f * std::sin(1.3f * float(i));
    RunBlocks(state, resampler, source);
}
BENCHMARK(BM_ResamplerFastBlock)->Arg(44100)->Arg(48000)->Arg(96000);

} // namespace
