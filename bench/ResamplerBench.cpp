// Output resampler speed: one 32-frame host block (stereo) at each common host rate, counting
// the rendering hand-off (filling the requested input frames) and the polyphase interpolation.
#include "resampler/OutputResampler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using Ostrand::FenmarSynth::OutputResampler;

void BM_ResamplerBlock(benchmark::State& state)
{
    const double hostRate = double(state.range(0));
    OutputResampler resampler;
    resampler.ConfigureResampler(0, 0, 1, 64, 32);
    resampler.SetResamplerRates(49094.8, hostRate);
    resampler.ResetResampler(0.0);
    std::vector<float> output(64);
    // A precomputed signal stands in for the voices, so the figure is the resampler's alone.
    std::vector<float> source(4096);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = 0.5f * std::sin(0.05f * float(i)) + 0.2f * std::sin(1.3f * float(i));
    size_t next = 0;
    for (auto _ : state)
    {
        const OutputResampler::InputRequest request = resampler.ResamplerInputCount(32, 2);
        for (int i = 0; i < 2 * request.frames; ++i)
        {
            request.write[i] = source[next];
            next = (next + 1) & (source.size() - 1);
        }
        benchmark::DoNotOptimize(resampler.ResamplerProcess(output.data(), request.frames, 32, 2));
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * 32, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResamplerBlock)->Arg(44100)->Arg(48000)->Arg(88200)->Arg(96000)->Arg(192000);

} // namespace
