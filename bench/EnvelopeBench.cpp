// Envelope and LFO speed: the per-sample cost of each envelope kind in its most expensive stage,
// a full voice pool of operator envelopes, and the LFO tick.
#include "envelopes/AdsrAmpEnv.h"
#include "envelopes/EnvelopeBank.h"
#include "envelopes/FenmarAmpEnv.h"
#include "envelopes/MsegAmpEnv.h"
#include "lfo/LfoBank.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace
{
using namespace Ostrand::FenmarSynth;

/** 32 voices of six operators. */
constexpr int32_t kEnvelopes = 32 * 6;

/** Classic settings that keep an envelope in stages 1..3 for long: slow fractional rates, rate scaling. */
EnvSettings SlowClassic()
{
    EnvSettings s;
    s.mRate[0] = 30.5f;
    s.mRate[1] = 20.25f;
    s.mRate[2] = 25.75f;
    s.mRate[3] = 40.0f;
    s.mLevel[0] = 98.5f;
    s.mLevel[1] = 40.5f;
    s.mLevel[2] = 70.25f;
    s.mLevel[3] = 0.0f;
    s.mRateScaling = 7;
    for (float& m : s.mRateMultiplier)
        m = 1.3f;
    return s;
}

/** Classic amplitude envelopes moving through attack and decay (stages 1..3), 192 per sample. */
void BM_ClassicAttackDecay(benchmark::State& state)
{
    const EnvSettings s = SlowClassic();
    std::array<FenmarAmpEnv, kEnvelopes> envs;
    for (size_t i = 0; i < envs.size(); ++i)
    {
        envs[i].SetLevelOffset(64 + static_cast<int32_t>(i));
        envs[i].KeyOn(s);
    }
    int64_t steps = 0;
    for (auto _ : state)
    {
        for (FenmarAmpEnv& env : envs)
        {
            env.Process(s, 0x8000, 1, 1.0f);
            if (env.StageWord() >= 4) // back to the attack from where it stands
            {
                env.KeyOff(s);
                env.KeyOn(s);
            }
        }
        steps += kEnvelopes;
        benchmark::DoNotOptimize(envs.data());
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_ClassicAttackDecay);

/** Classic amplitude envelopes holding their sustain: the common case, nearly free. */
void BM_ClassicSustain(benchmark::State& state)
{
    EnvSettings s = SlowClassic();
    s.mRate[0] = s.mRate[1] = s.mRate[2] = 99.0f;
    std::array<FenmarAmpEnv, kEnvelopes> envs;
    for (FenmarAmpEnv& env : envs)
    {
        env.SetLevelOffset(100);
        env.KeyOn(s);
        for (int32_t i = 0; i < 2000; ++i)
            env.Process(s, 0x8000, 1, 1.0f);
    }
    for (auto _ : state)
    {
        for (FenmarAmpEnv& env : envs)
            env.Process(s, 0x8000, 1, 1.0f);
        benchmark::DoNotOptimize(envs.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEnvelopes);
}
BENCHMARK(BM_ClassicSustain);

/** ADSR amplitude envelopes in a long decay (one exponential and one logarithm per sample). */
void BM_AdsrDecay(benchmark::State& state)
{
    EnvSettings s;
    s.mMode = kEnvAdsr;
    s.mAdsrIncrement[2] = static_cast<float>(1.0 / (4.0 * 49094.8)); // 4 s decay
    s.mAdsrPeak = 1.0f;
    s.mAdsrSustain = 0.1f;
    s.mRateScaling = 5;
    for (float& m : s.mRateMultiplier)
        m = 1.0f;
    std::array<AdsrAmpEnv, kEnvelopes> envs;
    for (AdsrAmpEnv& env : envs)
    {
        env.KeyOn(s);
        env.Process(s, 0x8000, 1, 1.0f); // delay and attack are instant
        env.Process(s, 0x8000, 1, 1.0f);
    }
    for (auto _ : state)
    {
        for (AdsrAmpEnv& env : envs)
        {
            env.Process(s, 0x8000, 1, 1.0f);
            if (env.GetStage() != 3)
            {
                env.Reset();
                env.KeyOn(s);
            }
        }
        benchmark::DoNotOptimize(envs.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEnvelopes);
}
BENCHMARK(BM_AdsrDecay);

/** Multi-segment amplitude envelopes looping over curved segments. */
void BM_MsegCurvedLoop(benchmark::State& state)
{
    EnvSettings s;
    s.mMode = kEnvMseg;
    s.mMsegPointCount[kMsegFree] = 6;
    const float levels[] = { 0.0f, 1.0f, 0.3f, 0.9f, 0.2f, 0.0f };
    for (int32_t i = 0; i < 6; ++i)
        s.mMsegLevel[kMsegFree][i] = levels[i];
    for (int32_t i = 0; i < 5; ++i)
    {
        s.mMsegRate[kMsegFree][i] = static_cast<float>(1.0 / (0.05 * (i + 1) * 49094.8));
        s.mMsegCurve[kMsegFree][i] = (i & 1) != 0 ? 4.5f : -3.0f;
    }
    s.mMsegLoopPoint[kMsegFree][0] = 2;
    s.mMsegLoopPoint[kMsegFree][1] = 5;
    s.mMsegLoop = 1;
    s.mRateScaling = 3;
    for (float& m : s.mRateMultiplier)
        m = 1.0f;
    std::array<MsegAmpEnv, kEnvelopes> envs;
    for (MsegAmpEnv& env : envs)
        env.KeyOn(s);
    for (auto _ : state)
    {
        for (MsegAmpEnv& env : envs)
            env.Process(s, 0x8000, 1, 1.0f);
        benchmark::DoNotOptimize(envs.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEnvelopes);
}
BENCHMARK(BM_MsegCurvedLoop);

/**
 * A full pool: 32 voices through AdvanceOperatorEnvelopes (level smoothing, kind dispatch and
 * the classic attack/decay) per internal sample. Items are internal samples.
 */
void BM_VoicePoolClassic(benchmark::State& state)
{
    auto bank = std::make_unique<EnvelopeBank>();
    auto voices = std::make_unique<std::array<VoiceEnvelopes, 32>>();
    const EnvSettings s = SlowClassic();
    for (int32_t k = 0; k < kEnvOperatorCount; ++k)
    {
        for (int32_t i = 0; i < 4; ++i)
        {
            bank->SetFenmarEnvRate(k, i, s.mRate[i]);
            bank->SetFenmarEnvLevel(k, i, s.mLevel[i]);
        }
        bank->SetEnvRateScale(k, s.mRateScaling);
        bank->SetEnvRateMultiplier(k, false, kRateMulEffective, 1.3f);
    }
    for (int32_t v = 0; v < 32; ++v)
    {
        bank->AttachVoice(v, &(*voices)[v]);
        for (OperatorEnvelope& op : (*voices)[v].mOperators)
            op.mLevel = 240;
        bank->TriggerOperatorEnvelopes((*voices)[v]);
    }
    bank->SetRenderedVoiceCount(32);
    int32_t flags = 3;
    int64_t samples = 0;
    for (auto _ : state)
    {
        for (VoiceEnvelopes& voice : *voices)
        {
            bank->AdvanceOperatorEnvelopes(voice, 0x8000, 1.0f, flags);
            if (bank->OperatorStageWord(voice, 0) >= 4)
            {
                bank->ReleaseOperatorEnvelopes(voice);
                bank->TriggerOperatorEnvelopes(voice);
            }
        }
        ++samples;
        benchmark::DoNotOptimize(flags);
    }
    state.SetItemsProcessed(samples);
}
BENCHMARK(BM_VoicePoolClassic);

/** The two LFOs at a control tick (one synced, sine and sample-and-hold) with LFO 1's modulation. */
void BM_LfoTick(benchmark::State& state)
{
    LfoBank lfos;
    lfos.SetLfoWave(0, kLfoSine);
    lfos.SetLfoRate(0, 70);
    lfos.SetLfoWave(1, kLfoSampleAndHold);
    lfos.SetLfoSync(1, true);
    lfos.SetLfoSyncLength(1, 10);
    lfos.SetLfoDelay(0, 40);
    lfos.SetLfoPitchModDepth(60);
    lfos.SetLfoAmpModDepth(60);
    lfos.SetPitchModSens(5);
    int32_t sum = 0;
    for (auto _ : state)
    {
        lfos.AdvanceSample(120.0f, true);
        lfos.UpdateAmTarget();
        sum += lfos.PitchModulation(0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_LfoTick);

/** The LFO work of an ordinary sample: synced phase steps and the AM smoothing. */
void BM_LfoSample(benchmark::State& state)
{
    LfoBank lfos;
    lfos.SetLfoSync(0, true);
    lfos.SetLfoSync(1, true);
    lfos.SetLfoSyncLength(0, 7);
    lfos.SetLfoSyncLength(1, 12);
    lfos.UpdateAmTarget();
    int32_t sum = 0;
    for (auto _ : state)
    {
        lfos.AdvanceSample(120.0f, false);
        sum += lfos.StepAmSmoothing();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_LfoSample);

} // namespace
