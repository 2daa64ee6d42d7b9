// Effect unit speed, continued: one 32-frame stereo block per iteration at 48 kHz and 192 kHz,
// each unit at settings that make it do its most work.
#include "FxBenchSupport.h"
#include "effects/EqFx.h"
#include "effects/FilterFx.h"
#include "effects/ReverbFx.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>

namespace
{
using namespace Ostrand::FenmarSynth;

using FxBench::Block;
using FxBench::kFrames;

template <typename Unit, typename EachBlock>
void RunBlocks(benchmark::State& state, Unit& unit, float rate, EachBlock&& eachBlock)
{
    Block b(rate);
    // Half a second first: the lines fill and the glides of the set-up settle.
    for (int i = 0; i < int(rate) / (2 * kFrames); ++i)
        unit.Process(b.inL.data(), b.inR.data(), b.wetL.data(), b.wetR.data(), kFrames, b.context);
    for (auto _ : state)
    {
        eachBlock();
        unit.Process(b.inL.data(), b.inR.data(), b.wetL.data(), b.wetR.data(), kFrames, b.context);
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

void BM_ReverbBlock(benchmark::State& state)
{
    const float rate = float(state.range(0));
    auto fx = std::make_unique<ReverbFx>();
    fx->SetSampleRate(rate);
    fx->SetDelay(0.3f);
    fx->SetRoomSize(0.9f);
    fx->SetWidth(0.7f);
    fx->SetTone(0.6f);
    fx->SetTame(1.0f);
    fx->SetGain(0.5f);
    RunBlocks(state, *fx, rate, [] {});
}
BENCHMARK(BM_ReverbBlock)->ArgName("rate")->Arg(48000)->Arg(192000);

void BM_FilterBlock(benchmark::State& state)
{
    const float rate = float(state.range(0));
    FilterFx fx;
    fx.SetSampleRate(rate);
    fx.SetMode(0.5f);
    fx.SetFreq(0.4f);
    fx.SetQ(0.8f);
    RunBlocks(state, fx, rate, [] {});
}
BENCHMARK(BM_FilterBlock)->ArgName("rate")->Arg(48000)->Arg(192000);

/** glide 1: a gain target flips every block, so the bands are recomputed at every update. */
void BM_EqBlock(benchmark::State& state)
{
    const float rate = float(state.range(0));
    const bool glide = state.range(1) != 0;
    EqFx fx;
    fx.SetSampleRate(rate);
    fx.SetLowFreq(0.3f);
    fx.SetLowGain(0.7f);
    fx.SetMidFreq(0.5f);
    fx.SetMidWidth(0.5f);
    fx.SetMidGain(0.3f);
    fx.SetHighFreq(0.6f);
    fx.SetHighGain(0.8f);
    bool up = false;
    RunBlocks(state, fx, rate,
              [&]
              {
                  if (!glide)
                      return;
                  up = !up;
                  const float x = up ? 1.0f : 0.0f;
                  fx.SetLowGain(x);
                  fx.SetMidGain(x);
                  fx.SetHighGain(x);
                  fx.SetMidFreq(x);
              });
}
BENCHMARK(BM_EqBlock)->ArgNames({ "rate", "glide" })->ArgsProduct({ { 48000, 192000 }, { 0, 1 } });

} // namespace
