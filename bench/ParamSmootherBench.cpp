// Smoother and decoding speed: the per-sample work of the processor's 14 control smoothers.
#include "ParamDecoding.h"
#include "ParamSmoother.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{
using Ostrand::FenmarSynth::ParamSmoother;
using Ostrand::FenmarSynth::Steps;

/**
 * 14 smoothers ramping, stepped once per sample over a block of the given length (about 36
 * internal samples make one 32-frame host block at 44.1 kHz); a new target every block keeps
 * them moving, as under dense automation.
 */
void BM_SmoothersStepping(benchmark::State& state)
{
    std::array<ParamSmoother, 14> smoothers;
    for (ParamSmoother& smoother : smoothers)
    {
        smoother.SetCoefficient(666.6666666666666, 44100.0);
        smoother.SnapTo(0.0);
    }
    const auto samples = int(state.range(0));
    double target = 0.0;
    for (auto _ : state)
    {
        target = target > 0.9 ? 0.0 : target + 0.1;
        for (ParamSmoother& smoother : smoothers)
            smoother.SetTarget(target);
        double sum = 0.0;
        for (int s = 0; s < samples; ++s)
        {
            for (ParamSmoother& smoother : smoothers)
            {
                if (smoother.IsMoving())
                    sum += smoother.Step();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["samples/s"] = benchmark::Counter(double(state.iterations()) * samples, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmoothersStepping)->Arg(36)->Arg(512);

/** Decoding of discrete parameter values, as done for every parameter set. */
void BM_StepsDecoding(benchmark::State& state)
{
    float v = 0.0f;
    for (auto _ : state)
    {
        v = v >= 1.0f ? 0.0f : v + 0.001f;
        benchmark::DoNotOptimize(Steps(v, 154));
    }
}
BENCHMARK(BM_StepsDecoding);

} // namespace
