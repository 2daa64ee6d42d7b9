// Speed of the overdrive, bit crusher and compressor, and of the whole four-slot effect rack:
// one 32-frame stereo block per iteration, at 48 and 192 kHz.
#include "FxBenchSupport.h"
#include "effects/BitCrusherFx.h"
#include "effects/CompressorFx.h"
#include "effects/OverdriveFx.h"
#include "effects/rack/EffectRack.h"

#include "ParamDecoding.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>

namespace
{
using namespace Ostrand::FenmarSynth;

using FxBench::Block;
using FxBench::kFrames;

float RateOf(const benchmark::State& state)
{
    return float(state.range(0));
}

void Report(benchmark::State& state)
{
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

template <typename Unit>
void RunUnit(benchmark::State& state, Unit& unit)
{
    Block b(RateOf(state));
    for (auto _ : state)
    {
        unit.Process(b.inL.data(), b.inR.data(), b.wetL.data(), b.wetR.data(), kFrames, b.context);
        benchmark::ClobberMemory();
    }
    Report(state);
}

void BM_OverdriveBlock(benchmark::State& state)
{
    OverdriveFx fx;
    fx.SetSampleRate(RateOf(state));
    fx.SetDrive(0.8f);
    fx.SetTone(0.6f);
    fx.SetLevel(0.7f);
    RunUnit(state, fx);
}
BENCHMARK(BM_OverdriveBlock)->ArgName("rate")->Arg(48000)->Arg(192000);

void BM_BitCrusherBlock(benchmark::State& state)
{
    // Full sample rate: the quantiser runs on every sample, and with "distort" away from the
    // middle so does the power-law shaper.
    BitCrusherFx fx;
    fx.SetSampleRate(RateOf(state));
    fx.SetRate(1.0f);
    fx.SetBits(0.5f);
    fx.SetDistort(float(state.range(1)) * 0.1f);
    fx.SetClip(0.7f);
    fx.SetTone(0.4f);
    fx.SetLevel(0.5f);
    RunUnit(state, fx);
}
BENCHMARK(BM_BitCrusherBlock)
    ->ArgNames({ "rate", "distort10" })
    ->Args({ 48000, 5 })
    ->Args({ 48000, 8 })
    ->Args({ 192000, 8 });

void BM_CompressorBlock(benchmark::State& state)
{
    // A low threshold: every sample is reduced.
    CompressorFx fx;
    fx.SetSampleRate(RateOf(state));
    fx.SetInGain(0.6f);
    fx.SetThreshold(0.3f);
    fx.SetRatio(0.7f);
    fx.SetAttack(0.2f);
    fx.SetRelease(0.4f);
    fx.SetOutGain(0.4f);
    RunUnit(state, fx);
}
BENCHMARK(BM_CompressorBlock)->ArgName("rate")->Arg(48000)->Arg(192000);

/** Sets one value of a slot's parameter block. */
void Set(EffectRack& rack, int slot, int local, float value)
{
    rack.SetSlotParameter(slot, local, value);
}

void SetType(EffectRack& rack, int slot, int type)
{
    Set(rack, slot, EffectSlot::kType, float(StepValue(type, FxType::kCount)));
}

/** A rack at the rate with reverb, three-voice chorus, dual phaser and digital delay, all wet. */
std::unique_ptr<EffectRack> HeavyRack(float rate)
{
    auto rack = std::make_unique<EffectRack>();
    rack->SetSampleRate(rate);
    rack->Reset();
    SetType(*rack, 0, FxType::kReverb);
    Set(*rack, 0, EffectSlot::kReverbDelay, 0.3f);
    Set(*rack, 0, EffectSlot::kReverbSize, 0.8f);
    Set(*rack, 0, EffectSlot::kReverbWidth, 1.0f);
    Set(*rack, 0, EffectSlot::kReverbTone, 0.5f);
    SetType(*rack, 1, FxType::kChorus);
    Set(*rack, 1, EffectSlot::kChorusType, 1.0f);
    Set(*rack, 1, EffectSlot::kChorusRate, 0.4f);
    Set(*rack, 1, EffectSlot::kChorusAmount, 0.8f);
    Set(*rack, 1, EffectSlot::kChorusDelay, 0.5f);
    Set(*rack, 1, EffectSlot::kChorusStereoWidth, 0.8f);
    SetType(*rack, 2, FxType::kPhaser);
    Set(*rack, 2, EffectSlot::kPhaserDualMode, 1.0f);
    Set(*rack, 2, EffectSlot::kPhaserRate1, 0.6f);
    Set(*rack, 2, EffectSlot::kPhaserRate2, 0.4f);
    Set(*rack, 2, EffectSlot::kPhaserDepth1, 0.8f);
    Set(*rack, 2, EffectSlot::kPhaserDepth2, 0.8f);
    Set(*rack, 2, EffectSlot::kPhaserFeedback, 0.7f);
    SetType(*rack, 3, FxType::kDigiDelay);
    Set(*rack, 3, EffectSlot::kDigiDelayTime, 0.5f);
    Set(*rack, 3, EffectSlot::kDigiDelayFeedback, 0.7f);
    Set(*rack, 3, EffectSlot::kDigiDelayPingPong, 1.0f);
    for (int s = 0; s < EffectRack::kSlotCount; ++s)
        Set(*rack, s, EffectSlot::kDryWet, 0.5f);
    return rack;
}

void RunRack(benchmark::State& state, EffectRack& rack)
{
    Block b(RateOf(state));
    // Let the crossfaders and (for bypassed slots) the fades finish first.
    for (int i = 0; i < 20000; ++i)
        rack.Process(b.wetL.data(), b.wetR.data(), kFrames, b.context);
    for (auto _ : state)
    {
        b.wetL = b.inL;
        b.wetR = b.inR;
        rack.Process(b.wetL.data(), b.wetR.data(), kFrames, b.context);
        benchmark::ClobberMemory();
    }
    Report(state);
}

void BM_RackFourHeavySlots(benchmark::State& state)
{
    auto rack = HeavyRack(RateOf(state));
    rack->SetRouting(float(state.range(1)));
    RunRack(state, *rack);
}
BENCHMARK(BM_RackFourHeavySlots)
    ->ArgNames({ "rate", "split" })
    ->Args({ 48000, 0 })
    ->Args({ 192000, 0 })
    ->Args({ 48000, 1 });

void BM_RackFourBypassedSlots(benchmark::State& state)
{
    auto rack = HeavyRack(RateOf(state));
    for (int s = 0; s < EffectRack::kSlotCount; ++s)
        Set(*rack, s, EffectSlot::kBypass, 1.0f);
    RunRack(state, *rack);
}
BENCHMARK(BM_RackFourBypassedSlots)->ArgName("rate")->Arg(48000)->Arg(192000);

void BM_RackEmptyWithMasterVolume(benchmark::State& state)
{
    auto rack = std::make_unique<EffectRack>();
    rack->SetSampleRate(RateOf(state));
    rack->Reset();
    rack->SetMasterVolume(0.4f);
    RunRack(state, *rack);
}
BENCHMARK(BM_RackEmptyWithMasterVolume)->ArgName("rate")->Arg(48000);

} // namespace
