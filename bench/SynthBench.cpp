// Synth engine speed: RenderSample with N held voices (reference:1 renders with the scalar
// operator code and steps every envelope every sample), with unison stacks, with moving envelopes
// and with voices released to silence. Voices always run at the internal rate, so the share of one
// core is the time per RenderSample call times 49094.8 calls per second ("core%"); the budget for
// 32 voices of six operators with classic envelopes is 2.5 %.
#include "synth/SynthEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
using namespace Ostrand::FenmarSynth;

constexpr uint8_t Op(int32_t j)
{
    return static_cast<uint8_t>(1u << (j - 1));
}

constexpr int32_t kSamples = 256;

/**
 * A typical patch: two three-operator stacks (6 -> 5 -> 4, 3 -> 2 -> 1) with feedback on
 * operator 6, classic envelopes that reach their sustain quickly, LFO pitch and amplitude
 * modulation, DAC mode off.
 */
std::unique_ptr<SynthEngine> MakeSynth(int32_t polyphony, int32_t unison)
{
    auto synth = std::make_unique<SynthEngine>();
    SynthEngine& s = *synth;
    s.SetKeyTranspose(24);
    s.SetMasterTuning(256);
    s.SetPortaTime(0);
    AlgorithmRows rows {};
    rows[0] = Op(1) | Op(4);
    rows[1] = Op(2);
    rows[2] = Op(3);
    rows[4] = Op(5);
    rows[5] = Op(6);
    rows[6] = Op(6);
    s.Operators().SetAlgorithmMatrix(rows);
    s.Operators().FeedbackScale(3.0f);
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        s.Operators().SetFreqCoarse(k, 2 + k % 3);
        s.Operators().SetOutputLevel(k, 85 + k);
        s.Operators().SetDetune(k, k - 2);
        s.Operators().SetAmpModSens(k, k % 2);
        EnvelopeBank& env = s.Envelopes();
        for (int32_t slot = 0; slot < 2; ++slot)
            env.SetEnvRateMultiplier(k, false, slot, 1.0f);
        for (int32_t i = 0; i < 4; ++i)
            env.SetFenmarEnvRate(k, i, 85.0f);
        env.SetFenmarEnvLevel(k, 0, 99.0f);
        env.SetFenmarEnvLevel(k, 1, 92.0f);
        env.SetFenmarEnvLevel(k, 2, 85.0f);
        env.SetFenmarEnvLevel(k, 3, 0.0f);
        env.SetEnvRateScale(k, 2);
    }
    s.Lfos().SetLfoWave(0, kLfoSine);
    s.Lfos().SetLfoRate(0, 60);
    s.Lfos().SetLfoPitchModDepth(10);
    s.Lfos().SetLfoAmpModDepth(20);
    s.Lfos().SetPitchModSens(3);
    s.SetPolyphony(polyphony);
    s.SetUnisonCount(unison);
    if (unison > 1)
    {
        s.SetUnisonDetune(0.01f);
        s.SetUnisonDetuneSmoothed(0.8f);
    }
    return synth;
}

void Warm(SynthEngine& s, int32_t samples)
{
    float out[2];
    for (int32_t i = 0; i < samples; ++i)
        s.RenderSample(out);
}

/**
 * Plain counters from the rendering time (measured around the RenderSample calls only):
 * ns per RenderSample, ns per voice and sample, and the share of one core in percent.
 */
void Report(benchmark::State& state, double seconds, double voices)
{
    const double calls = static_cast<double>(state.iterations()) * kSamples;
    const double perCall = seconds / calls;
    state.counters["ns/sample"] = perCall * 1e9;
    if (voices > 0)
        state.counters["ns/voice-sample"] = perCall * 1e9 / voices;
    state.counters["core%"] = perCall * 49094.8 * 100.0;
}

/** Renders kSamples per iteration; returns the seconds spent rendering. */
double Run(benchmark::State& state, SynthEngine& s)
{
    float out[2];
    float sum = 0.0f;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < kSamples; ++i)
        {
            s.RenderSample(out);
            sum += out[0] + out[1];
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(sum);
    }
    return seconds;
}

/** N voices held in their sustain (polyphony 32, no unison). */
void BM_SynthHeldVoices(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    auto synth = MakeSynth(32, 1);
    synth->SetReferenceRendering(state.range(1) != 0);
    for (int32_t v = 0; v < n; ++v)
        synth->NoteOn(36 + 2 * v, 100);
    Warm(*synth, 20000);
    Report(state, Run(state, *synth), n);
}
BENCHMARK(BM_SynthHeldVoices)
    ->ArgNames({ "voices", "reference" })
    ->Args({ 0, 0 })
    ->Args({ 1, 0 })
    ->Args({ 8, 0 })
    ->Args({ 16, 0 })
    ->Args({ 32, 0 })
    ->Args({ 1, 1 })
    ->Args({ 32, 1 });

/** Unison stacks filling 32 voices: groups x stack size, every group held. */
void BM_SynthUnisonStacks(benchmark::State& state)
{
    const int32_t stack = static_cast<int32_t>(state.range(0));
    const int32_t groups = 32 / stack;
    auto synth = MakeSynth(groups, stack);
    for (int32_t g = 0; g < groups; ++g)
        synth->NoteOn(48 + 3 * g, 100);
    Warm(*synth, 20000);
    Report(state, Run(state, *synth), 32);
}
BENCHMARK(BM_SynthUnisonStacks)->ArgName("stack")->Arg(2)->Arg(8)->Arg(32);

/** 32 voices whose envelopes keep moving (retriggered every 2000 samples): the attack and decay path. */
void BM_SynthMovingEnvelopes(benchmark::State& state)
{
    auto synth = MakeSynth(32, 1);
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        synth->Envelopes().SetFenmarEnvRate(k, 1, 40.0f);
        synth->Envelopes().SetFenmarEnvLevel(k, 2, 50.0f);
        synth->Envelopes().SetFenmarEnvRate(k, 2, 30.0f);
    }
    for (int32_t v = 0; v < 32; ++v)
        synth->NoteOn(36 + 2 * v, 100);
    Warm(*synth, 500);
    float out[2];
    float sum = 0.0f;
    double seconds = 0.0;
    int32_t count = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < kSamples; ++i)
        {
            synth->RenderSample(out);
            sum += out[0];
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        count += kSamples;
        if (count >= 2000)
        {
            count = 0;
            synth->RetriggerEnvelopes();
        }
        benchmark::DoNotOptimize(sum);
    }
    Report(state, seconds, 32);
}
BENCHMARK(BM_SynthMovingEnvelopes);

/** 32 rendered voices released to silence: what idle voices cost. */
void BM_SynthReleasedVoices(benchmark::State& state)
{
    auto synth = MakeSynth(32, 1);
    for (int32_t v = 0; v < 32; ++v)
        synth->NoteOn(36 + 2 * v, 100);
    Warm(*synth, 2000);
    for (int32_t v = 0; v < 32; ++v)
        synth->NoteOff(36 + 2 * v);
    Warm(*synth, 100000);
    Report(state, Run(state, *synth), 0);
}
BENCHMARK(BM_SynthReleasedVoices);

} // namespace
