// Modulation matrix speed: one evaluation per 32-frame engine block, wired to the real operator,
// envelope and LFO banks with 32 rendered voices and to the processor's smoothers. At 44.1 kHz
// there are about 1378 blocks a second, so 10 us per evaluation would take about 1.4% of one core.
#include "EngineParameterTable.h"
#include "ParamDecoding.h"
#include "ParamSmoother.h"
#include "envelopes/EnvelopeBank.h"
#include "lfo/LfoBank.h"
#include "modmatrix/ModMatrix.h"
#include "operators/AlgorithmCompiler.h"
#include "operators/OperatorBank.h"
#include "sequencer/Arpeggiator.h"
#include "sequencer/StepSequencer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace
{
using namespace Ostrand::FenmarSynth;
using Table = EngineParameterTable;

/** The banks of a synthesiser with 32 voices, and the processor's smoothers. */
struct Synth final : IModSourceReader, IModDestinationApplier
{
    EnvelopeBank envelopes;
    OperatorBank operators { envelopes };
    LfoBank lfos;
    std::array<OperatorVoice, 32> voices {};
    std::array<VoiceEnvelopes, 32> voiceEnvelopes {};
    std::array<ParamSmoother, 6> gains {};
    std::array<ParamSmoother, 6> pans {};
    ParamSmoother modLevel;
    ParamSmoother volume;

    Synth()
    {
        for (int32_t v = 0; v < 32; ++v)
        {
            operators.AttachVoice(v, &voices[v], &voiceEnvelopes[v]);
            envelopes.AttachVoice(v, &voiceEnvelopes[v]);
        }
        operators.SetRenderedVoiceCount(32);
        envelopes.SetRenderedVoiceCount(32);
        AlgorithmRows rows {};
        rows[0] = 0x09; // carriers 1 and 4, stacks 3-2-1 and 6-5-4
        rows[1] = 0x02;
        rows[2] = 0x04;
        rows[4] = 0x10;
        rows[5] = 0x20;
        operators.SetAlgorithmMatrix(rows);
        for (int32_t k = 0; k < kOperatorCount; ++k)
        {
            operators.SetOpFilterMode(k, k % 3);
            operators.SetOpFilterOn(k, true);
        }
        for (int32_t v = 0; v < 32; ++v)
            operators.UpdateFilterKeyTracking(voices[v], 40 + v);
    }

    // Sources.
    float LfoOutput(int32_t lfo, bool bipolar) const noexcept override { return lfos.LfoOutput(lfo, bipolar); }
    float EnvelopeOutput(int32_t env, bool& bipolar) const noexcept override
    {
        return envelopes.EnvelopeOutput(env, bipolar);
    }
    float LevelScalingValue(int32_t op, int32_t key) const noexcept override
    {
        return operators.LevelScalingValue(op, key);
    }
    float MaxKeyPressure() const noexcept override { return 0.2f; }
    float VelocityValue() const noexcept override { return 0.8f; }
    float KeyFollowValue() const noexcept override { return 0.1f; }
    int32_t LastKey() const noexcept override { return 60; }

    // Destinations.
    void SetOutputVolumeTarget(double x) noexcept override { volume.SetTarget(x); }
    void SetOperatorGainTarget(int32_t op, double x) noexcept override { gains[op].SetTarget(x); }
    void SetCarrierPanTarget(int32_t op, double x) noexcept override { pans[op].SetTarget(x); }
    void SetModLevelTarget(double x) noexcept override { modLevel.SetTarget(x); }
    void SetKeyTranspose(int32_t) noexcept override {}
    void SetMasterTuning(int32_t) noexcept override {}
    void FeedbackScale(float x) noexcept override { operators.FeedbackScale(x); }
    void SetFreqCoarse(int32_t op, int32_t index) noexcept override { operators.SetFreqCoarse(op, index); }
    void SetDetune(int32_t op, int32_t detune) noexcept override { operators.SetDetune(op, detune); }
    void SetOperatorPitchOffset(int32_t op, double octaves) noexcept override
    {
        operators.SetOperatorPitchOffset(op, octaves);
    }
    void SetOperatorFeedback(int32_t op, float x) noexcept override { operators.SetOperatorFeedback(op, x); }
    void SetOpFilterCutoff(int32_t op, float hz) noexcept override { operators.SetOpFilterCutoff(op, hz); }
    void SetOpFilterQ(int32_t op, float q) noexcept override { operators.SetOpFilterQ(op, q); }
    bool IsCarrier(int32_t op) const noexcept override
    {
        return (operators.Algorithm().mControl[op] & kAlgCarrier) != 0;
    }
    void SetEnvRateMultiplier(int32_t env, bool synced, int32_t slot, float f) noexcept override
    {
        envelopes.SetEnvRateMultiplier(env, synced, slot, f);
    }
    void SetAdsrTime(int32_t env, int32_t stage, double seconds, double rate) noexcept override
    {
        envelopes.SetAdsrTime(env, stage, seconds, rate);
    }
    void SetAdsrLevel(int32_t env, int32_t which, float level) noexcept override
    {
        envelopes.SetAdsrLevel(env, which, level);
    }
    void SetFenmarEnvRate(int32_t env, int32_t i, float rate) noexcept override
    {
        envelopes.SetFenmarEnvRate(env, i, rate);
    }
    void SetFenmarEnvLevel(int32_t env, int32_t i, float level) noexcept override
    {
        envelopes.SetFenmarEnvLevel(env, i, level);
    }
    void SetLfoRate(int32_t lfo, int32_t rate) noexcept override { lfos.SetLfoRate(lfo, rate); }
    void SetLfoSyncLength(int32_t lfo, double bars, double rate) noexcept override
    {
        lfos.SetLfoSyncLength(lfo, bars, rate);
    }
    void SetLfoDelay(int32_t lfo, int32_t delay) noexcept override { lfos.SetLfoDelay(lfo, delay); }
    void SetLfoAmplitude(int32_t lfo, float factor) noexcept override { lfos.SetLfoAmplitude(lfo, factor); }
    void SetEffectWet(int32_t, float) noexcept override {}
};

/**
 * 24 destinations: the filter cutoffs and Qs and the levels of all six operators, both LFO rates,
 * two envelope rates, the output volume and the modulation level. Every source slot is used; the
 * macro that drives the cutoffs and Qs moves every block when `moving`, so their filters are
 * recomputed in all 32 voices each time.
 */
struct Rig
{
    std::array<float, Table::kValueCount> values {};
    Synth synth;
    StepSequencer sequencer;
    Arpeggiator arpeggiator;
    ModMatrix matrix { values.data(), synth, synth, sequencer, arpeggiator };

    Rig()
    {
        const int32_t destinations[24] = { 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140,
                                           9,   10,  11,  12,  13,  14,  141, 142, 45,  46,  1,   151 };
        const int32_t sources[8] = { 26, 8, 9, 4, 11, 2, 10, 1 }; // each group: macro first
        for (int32_t slot = 0; slot < 24; ++slot)
        {
            values[Table::kModDestFirst + slot] = static_cast<float>(StepValue(destinations[slot], 154));
            values[Table::kModSourceFirst + slot] = static_cast<float>(StepValue(sources[slot % 8], 30));
        }
        for (uint32_t n = 0; n < Table::kModAmountCount; ++n)
            values[Table::kModAmountFirst + n] = 0.45f + 0.01f * static_cast<float>(n % 10);
        for (int32_t op = 0; op < kOperatorCount; ++op)
        {
            values[Table::kOperatorFirst + Table::kOperatorSize * op + 14] = 0.4f; // FilterFreq
            values[Table::kOperatorFirst + Table::kOperatorSize * op + 15] = 0.3f; // FilterQ
        }
        values[1949] = 0.6f; // ModWheel
        sequencer.SetSteps(0.5f);
        sequencer.SetRate(0.2f);
    }
};

void BM_ModMatrix24Destinations(benchmark::State& state)
{
    auto rig = std::make_unique<Rig>();
    const bool moving = state.range(0) != 0;
    float macro = 0.0f;
    for (auto _ : state)
    {
        if (moving)
        {
            macro += 0.001f;
            if (macro > 1.0f)
                macro = 0.0f;
            rig->values[1956] = macro; // Macro1
        }
        rig->matrix.Evaluate();
        benchmark::ClobberMemory();
    }
    state.counters["blocks/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ModMatrix24Destinations)->ArgName("moving")->Arg(0)->Arg(1);

} // namespace
