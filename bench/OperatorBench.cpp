// Operator speed: RenderOperators + AdvancePhases for one voice of six operators, per internal
// sample. At full load the engine runs 32 voices at 49094.8 Hz, about 1.57 M voice-samples per
// second, so 100 ns per voice-sample would take about 16% of one core.
#include "operators/OperatorBank.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using namespace Ostrand::FenmarSynth;

constexpr uint8_t Op(int32_t j)
{
    return static_cast<uint8_t>(1u << (j - 1));
}

enum Setup : int64_t
{
    kAllCarriers = 0,
    kTwoStacks = 1,
    kTwoStacksFiltered = 2,
    kTwoStacksFeedback = 3,
};

/** A bank and voices with every envelope running at a steady level. */
struct Rig
{
    EnvelopeBank envelopes;
    OperatorBank bank { envelopes };
    std::array<OperatorVoice, 32> voices {};
    std::array<VoiceEnvelopes, 32> voiceEnvelopes {};

    explicit Rig(Setup setup)
    {
        for (int32_t v = 0; v < 32; ++v)
        {
            bank.AttachVoice(v, &voices[v], &voiceEnvelopes[v]);
            envelopes.AttachVoice(v, &voiceEnvelopes[v]);
        }
        bank.SetRenderedVoiceCount(32);
        envelopes.SetRenderedVoiceCount(32);
        AlgorithmRows rows {};
        if (setup == kAllCarriers)
        {
            rows[0] = 0x3F;
        }
        else
        {
            // 6 -> 5 -> 4 and 3 -> 2 -> 1, carriers 4 and 1.
            rows[0] = Op(1) | Op(4);
            rows[1] = Op(2);
            rows[2] = Op(3);
            rows[4] = Op(5);
            rows[5] = Op(6);
            if (setup == kTwoStacksFeedback)
                rows[6] = Op(6);
        }
        bank.SetAlgorithmMatrix(rows);
        for (int32_t k = 0; k < kOperatorCount; ++k)
        {
            bank.SetFreqCoarse(k, 2 + k);
            bank.SetDetune(k, k - 3);
            bank.SetOutputLevel(k, 99);
            bank.SetAmpModSens(k, 1);
            if (setup == kTwoStacksFiltered)
            {
                bank.SetOpFilterMode(k, k % 3);
                bank.SetOpFilterCutoff(k, 3000.0f);
                bank.SetOpFilterQ(k, 1.5f);
                bank.SetOpFilterOn(k, true);
            }
            if (setup == kTwoStacksFeedback)
                bank.SetOperatorFeedback(k, 3.0f);
        }
        if (setup == kTwoStacksFeedback)
            bank.FeedbackScale(4.0f);
        bank.SetAmAttenuation(40);
        for (int32_t v = 0; v < 32; ++v)
        {
            voices[v].mKeyPitch = 20000 + 256 * v;
            voices[v].mVelocityWord = 100;
            bank.UpdateOperatorLevels(voices[v], voiceEnvelopes[v]);
            bank.UpdateFilterKeyTracking(voices[v], 48 + v);
            for (int32_t k = 0; k < kOperatorCount; ++k)
            {
                FenmarAmpEnv& e = voiceEnvelopes[v].mOperators[k].mKinds.mClassic;
                e.KeyOn(envelopes.Settings(k));
                e.SetValue((200 + 10 * k) * 16384);
            }
        }
    }
};

constexpr int32_t kSamples = 256;

/** One voice, kSamples internal samples per iteration. */
void BM_OperatorsOneVoice(benchmark::State& state)
{
    auto rig = std::make_unique<Rig>(static_cast<Setup>(state.range(0)));
    OperatorVoice& voice = rig->voices[0];
    const VoiceEnvelopes& env = rig->voiceEnvelopes[0];
    int32_t activity = 3;
    int64_t sum = 0;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kSamples; ++i)
        {
            activity = 3;
            const OperatorSample s = rig->bank.RenderOperators(voice, env, 0, activity);
            rig->bank.AdvancePhases(voice, 32768, 32768, 0, 0);
            sum += s.mLeft + s.mRight;
        }
        benchmark::DoNotOptimize(sum);
    }
    const double voiceSamples = static_cast<double>(state.iterations()) * kSamples;
    state.counters["ns/voice-sample"] =
        benchmark::Counter(voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voice-samples/s"] = benchmark::Counter(voiceSamples, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OperatorsOneVoice)
    ->ArgName("setup")
    ->Arg(kAllCarriers)
    ->Arg(kTwoStacks)
    ->Arg(kTwoStacksFiltered)
    ->Arg(kTwoStacksFeedback);

/** Full load: all 32 voices, kSamples internal samples per iteration. */
void BM_OperatorsThirtyTwoVoices(benchmark::State& state)
{
    auto rig = std::make_unique<Rig>(static_cast<Setup>(state.range(0)));
    int64_t sum = 0;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kSamples; ++i)
        {
            for (int32_t v = 0; v < 32; ++v)
            {
                int32_t activity = 3;
                const OperatorSample s = rig->bank.RenderOperators(rig->voices[v], rig->voiceEnvelopes[v], 0, activity);
                rig->bank.AdvancePhases(rig->voices[v], 32768, 32768, 0, 0);
                sum += s.mLeft + s.mRight;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    const double voiceSamples = static_cast<double>(state.iterations()) * kSamples * 32;
    state.counters["ns/voice-sample"] =
        benchmark::Counter(voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime load"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSamples / 49094.8,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OperatorsThirtyTwoVoices)->ArgName("setup")->Arg(kTwoStacks)->Arg(kTwoStacksFiltered);

} // namespace
