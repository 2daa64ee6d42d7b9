// Effect unit speed: one 32-frame stereo block at 48 kHz per iteration, each unit at settings
// that make it do its most work (modulation on, feedback on, all chorus voices).
#include "FxBenchSupport.h"
#include "effects/AnalogDelayFx.h"
#include "effects/ChorusFx.h"
#include "effects/DigiDelayFx.h"
#include "effects/FlangerFx.h"
#include "effects/PhaserFx.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>

namespace
{
using namespace Ostrand::FenmarSynth;

constexpr float kRate = 48000.0f;
using FxBench::kFrames;

/** The benchmark block at the benchmark's rate. */
struct Block : FxBench::Block
{
    Block() : FxBench::Block(kRate) {}
};

template <typename Unit>
void RunBlocks(benchmark::State& state, Unit& unit)
{
    Block b;
    for (auto _ : state)
    {
        unit.Process(b.inL.data(), b.inR.data(), b.wetL.data(), b.wetR.data(), kFrames, b.context);
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

void BM_AnalogDelayBlock(benchmark::State& state)
{
    auto fx = std::make_unique<AnalogDelayFx>();
    fx->SetSampleRate(kRate);
    fx->SetTime(0.6f);
    fx->SetFeedback(0.7f);
    fx->SetTone(0.3f);
    fx->SetRate(0.5f);
    fx->SetDepth(1.0f);
    RunBlocks(state, *fx);
}
BENCHMARK(BM_AnalogDelayBlock);

void BM_DigiDelayBlock(benchmark::State& state)
{
    auto fx = std::make_unique<DigiDelayFx>();
    fx->SetSampleRate(kRate);
    fx->SetTime(0.5f);
    fx->SetFeedback(0.7f);
    fx->SetPingPong(float(state.range(0)));
    RunBlocks(state, *fx);
}
BENCHMARK(BM_DigiDelayBlock)->ArgName("pingpong")->Arg(0)->Arg(1);

void BM_ChorusBlock(benchmark::State& state)
{
    auto fx = std::make_unique<ChorusFx>();
    fx->SetSampleRate(kRate);
    fx->SetType(float(state.range(0) - 1) / 2.0f);
    fx->SetRate(0.4f);
    fx->SetAmount(0.8f);
    fx->SetDelay(0.5f);
    fx->SetStereoWidth(0.8f);
    RunBlocks(state, *fx);
}
BENCHMARK(BM_ChorusBlock)->ArgName("voices")->Arg(1)->Arg(3);

void BM_FlangerBlock(benchmark::State& state)
{
    FlangerFx fx;
    fx.SetSampleRate(kRate);
    fx.SetRate(0.5f);
    fx.SetDepth(1.0f);
    fx.SetDelay(0.5f);
    fx.SetFeedback(0.9f);
    fx.SetMix(1.0f);
    Block b;
    for (auto _ : state)
    {
        fx.Process(b.inL.data(), b.inR.data(), kFrames);
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FlangerBlock);

void BM_PhaserBlock(benchmark::State& state)
{
    PhaserFx fx;
    fx.SetSampleRate(kRate);
    for (int i = 0; i < 2; ++i)
    {
        fx.SetRate(i, 0.6f);
        fx.SetDepth(i, 0.8f);
    }
    fx.SetFeedback(0.7f);
    fx.SetDualMode(float(state.range(0)));
    RunBlocks(state, fx);
}
BENCHMARK(BM_PhaserBlock)->ArgName("dual")->Arg(0)->Arg(1);

} // namespace
