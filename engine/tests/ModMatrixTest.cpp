#include "modmatrix/ModMatrix.h"
#include "EngineParameterTable.h"
#include "ParamDecoding.h"
#include "envelopes/EnvSettings.h"
#include "sequencer/Arpeggiator.h"
#include "sequencer/StepSequencer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace Ostrand::FenmarSynth;

namespace
{

using Table = EngineParameterTable;

constexpr double kRate = 49094.8;

/** One setter call: name and up to three integer and two real arguments. */
struct Call
{
    std::string name;
    int32_t a = -1;
    int32_t b = -1;
    int32_t c = -1;
    double x = 0.0;
    double y = 0.0;
};

void ExpectCalls(const std::vector<Call>& actual, const std::vector<Call>& expected, const std::string& what = "")
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_EQ(actual[i].name, expected[i].name) << what << " call " << i;
        EXPECT_EQ(actual[i].a, expected[i].a) << what << " " << actual[i].name;
        EXPECT_EQ(actual[i].b, expected[i].b) << what << " " << actual[i].name;
        EXPECT_EQ(actual[i].c, expected[i].c) << what << " " << actual[i].name;
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-5 * (1.0 + std::abs(expected[i].x)))
            << what << " " << actual[i].name;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << what << " " << actual[i].name;
    }
}

struct RecordingApplier final : IModDestinationApplier
{
    void SetOutputVolumeTarget(double x) noexcept override { Add("volume", -1, -1, -1, x); }
    void SetOperatorGainTarget(int32_t op, double x) noexcept override { Add("gain", op, -1, -1, x); }
    void SetCarrierPanTarget(int32_t op, double x) noexcept override { Add("pan", op, -1, -1, x); }
    void SetModLevelTarget(double x) noexcept override { Add("modLevel", -1, -1, -1, x); }
    void SetKeyTranspose(int32_t t) noexcept override { Add("transpose", t); }
    void SetMasterTuning(int32_t units) noexcept override { Add("tuning", units); }
    void FeedbackScale(float x) noexcept override { Add("feedbackScale", -1, -1, -1, x); }
    void SetFreqCoarse(int32_t op, int32_t index) noexcept override { Add("coarse", op, index); }
    void SetDetune(int32_t op, int32_t detune) noexcept override { Add("detune", op, detune); }
    void SetOperatorPitchOffset(int32_t op, double octaves) noexcept override
    {
        Add("pitchOffset", op, -1, -1, octaves);
    }
    void SetOperatorFeedback(int32_t op, float x) noexcept override { Add("opFeedback", op, -1, -1, x); }
    void SetOpFilterCutoff(int32_t op, float hz) noexcept override { Add("cutoff", op, -1, -1, hz); }
    void SetOpFilterQ(int32_t op, float q) noexcept override { Add("q", op, -1, -1, q); }
    bool IsCarrier(int32_t op) const noexcept override { return ((carriers >> op) & 1) != 0; }
    void SetEnvRateMultiplier(int32_t env, bool synced, int32_t slot, float f) noexcept override
    {
        Add("envRate", env, synced ? 1 : 0, slot, f);
    }
    void SetAdsrTime(int32_t env, int32_t stage, double seconds, double rate) noexcept override
    {
        Add("adsrTime", env, stage, -1, seconds, rate);
    }
    void SetAdsrLevel(int32_t env, int32_t which, float level) noexcept override
    {
        Add("adsrLevel", env, which, -1, level);
    }
    void SetFenmarEnvRate(int32_t env, int32_t i, float rate) noexcept override { Add("fenmarRate", env, i, -1, rate); }
    void SetFenmarEnvLevel(int32_t env, int32_t i, float level) noexcept override
    {
        Add("fenmarLevel", env, i, -1, level);
    }
    void SetLfoRate(int32_t lfo, int32_t rate) noexcept override { Add("lfoRate", lfo, rate); }
    void SetLfoSyncLength(int32_t lfo, double bars, double rate) noexcept override
    {
        Add("lfoSyncLength", lfo, -1, -1, bars, rate);
    }
    void SetLfoDelay(int32_t lfo, int32_t delay) noexcept override { Add("lfoDelay", lfo, delay); }
    void SetLfoAmplitude(int32_t lfo, float factor) noexcept override { Add("lfoAmplitude", lfo, -1, -1, factor); }
    void SetEffectWet(int32_t slot, float x) noexcept override { Add("wet", slot, -1, -1, x); }

    void Add(const char* name, int32_t a, int32_t b = -1, int32_t c = -1, double x = 0.0, double y = 0.0)
    {
        calls.push_back({ name, a, b, c, x, y });
    }

    std::vector<Call> calls;
    uint32_t carriers = 0b001001; // operators 1 and 4
};

/** Distinct values for every source the matrix reads outside the value store. */
struct FakeSources final : IModSourceReader
{
    float LfoOutput(int32_t lfo, bool bipolar) const noexcept override
    {
        ++reads;
        if (lfo == 0)
            return bipolar ? -0.5f : 0.25f;
        return bipolar ? 0.3f : 1.1f;
    }
    float EnvelopeOutput(int32_t env, bool& bipolar) const noexcept override
    {
        ++reads;
        bipolar = env == 6;
        return 0.1f + 0.05f * static_cast<float>(env);
    }
    float LevelScalingValue(int32_t op, int32_t key) const noexcept override
    {
        ++reads;
        return -0.1f * static_cast<float>(op) + 0.001f * static_cast<float>(key);
    }
    float MaxKeyPressure() const noexcept override { return ++reads, pressure; }
    float VelocityValue() const noexcept override { return ++reads, velocity; }
    float KeyFollowValue() const noexcept override { return ++reads, keyFollow; }
    int32_t LastKey() const noexcept override { return ++reads, 64; }

    float pressure = 0.6f;
    float velocity = 0.3f;
    float keyFollow = -0.4f;
    mutable int32_t reads = 0;
};

uint32_t OpIndex(int32_t op, uint32_t local)
{
    return Table::kOperatorFirst + Table::kOperatorSize * static_cast<uint32_t>(op) + local;
}

uint32_t EnvIndex(int32_t op, uint32_t local)
{
    return OpIndex(op, Table::kOperatorEnvelopeLocal + local);
}

class ModMatrixTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (uint32_t n = 0; n < Table::kModAmountCount; ++n)
            values[Table::kModAmountFirst + n] = 0.5f; // no effect unless a test says so
    }

    void Source(int32_t slot, int32_t kind) { values[Table::kModSourceFirst + slot - 1] = Item(kind, 30); }
    void Dest(int32_t slot, int32_t kind) { values[Table::kModDestFirst + slot - 1] = Item(kind, 154); }
    void Amount(int32_t number, float v) { values[Table::kModAmountFirst + number - 1] = v; }
    static float Item(int32_t i, int32_t n) { return static_cast<float>(StepValue(i, n)); }

    std::vector<Call> Evaluate()
    {
        applier.calls.clear();
        matrix.Evaluate();
        return applier.calls;
    }

    std::vector<Call> Restore(int32_t kind)
    {
        applier.calls.clear();
        matrix.RestoreDestination(kind);
        return applier.calls;
    }

    std::array<float, Table::kValueCount> values {};
    FakeSources sources;
    RecordingApplier applier;
    StepSequencer sequencer;
    Arpeggiator arpeggiator;
    ModMatrix matrix { values.data(), sources, applier, sequencer, arpeggiator };
};

} // namespace

TEST_F(ModMatrixTest, NothingSelectedDoesNothing)
{
    Source(1, 2);
    Amount(1, 1.0f);
    EXPECT_TRUE(Evaluate().empty());
    EXPECT_EQ(matrix.ActiveCount(), 0);
    EXPECT_EQ(sources.reads, 0);
}

TEST_F(ModMatrixTest, VelocityScalesTheOperatorLevel)
{
    Source(1, kModSrcVelocity);
    Dest(1, 9); // level of operator 1
    sources.velocity = 0.3f;
    const std::vector<std::pair<float, double>> cases = {
        { 1.0f, 0.3 }, { 0.0f, 0.7 }, { 0.5f, 1.0 }, { 0.75f, 0.65 }
    };
    for (const auto& [amount, gain] : cases)
    {
        Amount(1, amount);
        ExpectCalls(Evaluate(), { { "gain", 0, -1, -1, gain } }, "amount " + std::to_string(amount));
    }
}

TEST_F(ModMatrixTest, SourcesActOnlyInsideTheirGroup)
{
    values[1949] = 1.0f; // ModWheel
    values[Table::kFeedback] = 0.2f;
    values[OpIndex(0, 149)] = 0.1f; // Op1Feedback
    values[OpIndex(0, 6)] = 0.2f;   // Op1FreqCoarse
    Source(9, kModSrcModWheel);
    Source(10, kModSrcModWheel);
    Dest(1, 33);  // feedback of operator 1: group 0 has no source
    Dest(9, 4);   // global feedback
    Dest(12, 15); // coarse of operator 1
    Amount(1, 1.0f);
    Amount(65, 0.75f); // source 9 -> destination 9
    Amount(76, 0.6f);  // source 10 -> destination 12 (64 + 8 + 3 + 1)
    Amount(77, 0.0f);  // source 10 -> destination 13, which selects nothing
    ExpectCalls(Evaluate(), {
                                { "opFeedback", 0, -1, -1, 0.7 },
                                { "feedbackScale", -1, -1, -1, 7.0 * 0.7 },
                                { "coarse", 0, Steps(0.2f + 0.2f, 66) },
                            });
}

TEST_F(ModMatrixTest, SlotsSelectingTheSameDestinationAddIntoOneEntry)
{
    values[1949] = 1.0f;
    values[OpIndex(1, 6)] = 0.3f; // Op2FreqCoarse
    Source(1, kModSrcModWheel);
    Dest(1, 16);
    Dest(2, 16);
    Amount(1, 0.75f);
    Amount(2, 0.75f);
    ExpectCalls(Evaluate(), { { "coarse", 1, 65 } });
    ASSERT_EQ(matrix.ActiveCount(), 1);
    EXPECT_NEAR(matrix.ActiveEntry(0).mValue, 1.3f, 1e-6);

    Amount(1, 0.55f);
    Amount(2, 0.55f);
    ExpectCalls(Evaluate(), { { "coarse", 1, Steps(0.5f, 66) } });
}

TEST_F(ModMatrixTest, DestinationsKeepTheOrderOfFirstAppearanceAndApplyEveryBlock)
{
    values[OpIndex(5, 6)] = 0.5f;
    values[Table::kFeedback] = 0.25f;
    Dest(1, 20);
    Dest(2, 4);
    Dest(3, 20);
    const std::vector<Call> expected = { { "coarse", 5, 33 }, { "feedbackScale", -1, -1, -1, 1.75 } };
    ExpectCalls(Evaluate(), expected);
    ASSERT_EQ(matrix.ActiveCount(), 2);
    EXPECT_EQ(matrix.ActiveEntry(0).mKind, 20);
    EXPECT_EQ(matrix.ActiveEntry(1).mKind, 4);
    ExpectCalls(Evaluate(), expected); // the next block applies again

    values[OpIndex(5, 6)] = 1.0f; // the parameter moved: the next block applies the new base
    ExpectCalls(Evaluate(), { { "coarse", 5, 65 }, { "feedbackScale", -1, -1, -1, 1.75 } });
}

TEST_F(ModMatrixTest, ApplyRulesOfTheDestinationRows)
{
    struct Case
    {
        int32_t kind;
        uint32_t index;
        float stored;
        Call call;
    };
    const uint32_t lfo2Delay = Table::kLfoFirst + Table::kLfoSize + 3;
    const std::vector<Case> cases = {
        { 2, 1676, Item(30, 49), { "transpose", 30 } },
        { 3, 1677, Item(64, 128), { "tuning", 256 } },
        { 4, Table::kFeedback, 0.5f, { "feedbackScale", -1, -1, -1, 3.5 } },
        { 17, OpIndex(2, 6), Item(10, 66), { "coarse", 2, 10 } },
        { 23, OpIndex(2, 9), 0.0f, { "detune", 2, -15 } },
        { 38, OpIndex(5, 149), 1.0f, { "opFeedback", 5, -1, -1, 7.0 } },
        { 39, OpIndex(0, 152), 0.25f, { "pan", 0, -1, -1, 0.25 } },
        { 51, EnvIndex(0, 14), 0.5f, { "adsrTime", 0, 0, -1, 15.0, kRate } },
        { 58, EnvIndex(1, 15), 0.1f, { "adsrTime", 1, 1, -1, 3.0, kRate } },
        { 63, EnvIndex(0, 16), 0.2f, { "adsrTime", 0, 2, -1, 6.0, kRate } },
        { 69, EnvIndex(0, 19), 0.25f, { "adsrLevel", 0, 1, -1, 0.25 } },
        { 80, EnvIndex(5, 17), 1.0f, { "adsrTime", 5, 3, -1, 30.0, kRate } },
        { 87, EnvIndex(0, 5), 0.5f, { "fenmarRate", 0, 1, -1, 49.5 } },
        { 128, EnvIndex(5, 11), 1.0f, { "fenmarLevel", 5, 3, -1, 99.0 } },
        { 131, OpIndex(2, 14), 0.5f, { "cutoff", 2, -1, -1, 0.125 * 19999.9 + 0.1 } },
        { 135, OpIndex(0, 15), 1.0f, { "q", 0, -1, -1, 10.0 } },
        { 142, Table::kLfoFirst + Table::kLfoSize + 1, Item(40, 100), { "lfoRate", 1, 40 } },
        { 144, lfo2Delay, Item(50, 100), { "lfoDelay", 1, 50 } },
        { 149, Table::kFxFirst + 2 * Table::kFxSize + 2, 0.3f, { "wet", 2, -1, -1, 0.3 } },
    };
    for (const Case& c : cases)
    {
        values.fill(0.0f);
        values[c.index] = c.stored;
        Dest(1, c.kind);
        ExpectCalls(Evaluate(), { c.call }, "kind " + std::to_string(c.kind));
    }

    // Constant bases: the level (1.0), the pitch offset (0.5) and the LFO amplitude (1.0).
    values.fill(0.0f);
    Dest(1, 14);
    Dest(2, 27);
    Dest(3, 146);
    Dest(4, 1);
    ExpectCalls(Evaluate(), { { "gain", 5, -1, -1, 1.0 },
                              { "pitchOffset", 0, -1, -1, 0.0 },
                              { "lfoAmplitude", 1, -1, -1, 1.0 },
                              { "volume", -1, -1, -1, 1.0 } });

    // A synced LFO takes its length, in whole notes, from the ratio item.
    values.fill(0.0f);
    values[Table::kLfoFirst + 5] = 1.0f; // Lfo1Sync
    values[Table::kLfoFirst + 2] = Item(2, 17);
    Dest(1, 141);
    ExpectCalls(Evaluate(), { { "lfoSyncLength", 0, -1, -1, 6.0, kRate } });
    values[Table::kLfoFirst + 2] = Item(16, 17);
    ExpectCalls(Evaluate(), { { "lfoSyncLength", 0, -1, -1, 1.0 / 32.0, kRate } });
}

TEST_F(ModMatrixTest, SequencerAndArpeggiatorDestinations)
{
    values.fill(0.0f);
    values[1672] = 0.5f; // ArpRate (not synced)
    values[1571] = Item(6, 31);
    values[1567] = 0.25f; // SeqRate
    Dest(1, 5);
    Dest(2, 6);
    Dest(3, 7);
    EXPECT_TRUE(Evaluate().empty());
    EXPECT_DOUBLE_EQ(arpeggiator.Increment(), Arpeggiator::FreeIncrement(0.5f));
    EXPECT_EQ(sequencer.StepCount(), 8);
    EXPECT_DOUBLE_EQ(sequencer.Increment(), StepSequencer::FreeIncrement(0.25f));

    // Synced, kind 8 skips the triplet lengths.
    values[1566] = 1.0f; // SeqSync
    sequencer.SetSync(1.0f);
    sequencer.SetTempo(120.0);
    values[1568] = Item(7, 17); // 1/3
    Dest(3, 8);
    Evaluate();
    EXPECT_DOUBLE_EQ(sequencer.Increment(), StepSequencer::SyncedIncrement(6, 120.0));
    Dest(3, 7);
    Evaluate();
    EXPECT_DOUBLE_EQ(sequencer.Increment(), StepSequencer::SyncedIncrement(7, 120.0));
}

TEST_F(ModMatrixTest, EverySourceKindReadsItsValue)
{
    // Additive destination with base 0.5 and h = 0.5: x = 0.5 + s / 2, so s comes back from the call.
    values[Table::kFeedback] = 0.5f;
    values[1948] = 0.75f; // PitchBend
    values[1949] = 0.4f;  // ModWheel
    values[1947] = 0.3f;  // AfterTouch (below the key pressure 0.6)
    values[1945] = 0.35f; // VolPedal
    values[1950] = 0.45f; // BreathCtrl
    values[1956] = 0.8f;  // Macro1
    values[1959] = 0.1f;  // Macro4
    sequencer.SetSteps(0.0f);
    sequencer.SetStepValue(0, 0.75f);
    sequencer.Restart();
    sources.keyFollow = -0.4f;
    sources.velocity = 0.55f;
    const std::vector<std::pair<int32_t, double>> cases = {
        { 1, 0.75 * 1.9998779 - 1.0 },
        { 2, 0.4 },
        { 3, 0.6 },
        { 4, 0.55 },
        { 5, 0.35 },
        { 6, -0.4 },
        { 7, 0.45 },
        { 8, -0.5 },
        { 9, 0.3 },
        { 10, 0.5 },
        { 11, 0.1 + 0.05 * 7 },
        { 12, 0.1 + 0.05 * 8 },
        { 13, 0.1 + 0.05 * 6 },
        { 14, 0.1 },
        { 19, 0.1 + 0.05 * 5 },
        { 20, 0.064 },
        { 25, -0.5 + 0.064 },
        { 26, 0.6 },
        { 29, -0.8 },
    };
    Dest(1, 4);
    Amount(1, 0.75f);
    for (const auto& [kind, s] : cases)
    {
        Source(1, kind);
        const std::vector<Call> calls = Evaluate();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_NEAR((calls[0].x / 7.0 - 0.5) * 2.0, s, 2e-6) << "source " << kind;
    }
    values[1947] = 0.7f; // stored aftertouch above the key pressure
    Source(1, 3);
    EXPECT_NEAR((Evaluate()[0].x / 7.0 - 0.5) * 2.0, 0.7, 2e-6);
}

TEST_F(ModMatrixTest, LfoIsBipolarOnlyForAdditiveDestinations)
{
    values[Table::kFeedback] = 0.5f;
    values[1949] = 0.25f; // a unipolar source of the same value, for comparison
    Source(1, kModSrcLfo1);
    Source(2, kModSrcModWheel);
    Dest(1, 4);   // additive: the bipolar LFO value -0.5
    Dest(2, 145); // multiplicative: the unipolar form 0.25, still counted as bipolar
    Dest(3, 146);
    Amount(1, 1.0f);
    struct Case
    {
        float lfoAmount;   // source 1 -> destination 2
        float wheelAmount; // source 2 -> destination 3
        double lfoFactor;
        double wheelFactor;
    };
    // h <= 0: m = s + 1 for the bipolar LFO, m = s for the unipolar wheel; factor = m h + 1, at least 0.
    const std::vector<Case> cases = {
        { 0.0f, 0.0f, 0.0, 0.75 },
        { 0.25f, 0.25f, 1.0 - 0.5 * 1.25, 1.0 - 0.5 * 0.25 },
        { 0.75f, 0.75f, 1.0 + 0.5 * (0.25 - 1.0), 1.0 + 0.5 * (0.25 - 1.0) },
        { 1.0f, 1.0f, 0.25, 0.25 },
    };
    for (const Case& c : cases)
    {
        Amount(2, c.lfoAmount);    // source 1 (k 0) -> destination 2 (d 1)
        Amount(11, c.wheelAmount); // source 2 (k 1) -> destination 3 (d 2)
        ExpectCalls(Evaluate(), { { "feedbackScale", -1, -1, -1, 0.0 },
                                  { "lfoAmplitude", 0, -1, -1, c.lfoFactor },
                                  { "lfoAmplitude", 1, -1, -1, c.wheelFactor } });
    }
}

TEST_F(ModMatrixTest, FactorAtOrBelowZeroSilencesTheDestination)
{
    values[1948] = 1.0f; // pitch bend up: s about 1, bipolar
    sources.velocity = 0.5f;
    Source(1, kModSrcPitchBend);
    Source(2, kModSrcVelocity);
    Dest(1, 10);     // level of operator 2
    Amount(1, 0.0f); // h = -1: factor = 1 - (s + 1) < 0, so 0
    Amount(9, 1.0f); // then the velocity: factor 0.5, still 0
    ExpectCalls(Evaluate(), { { "gain", 1, -1, -1, 0.0 } });
    EXPECT_EQ(matrix.ActiveEntry(0).mValue, 0.0f);
}

TEST_F(ModMatrixTest, BypassedSequencerContributesNothing)
{
    values[Table::kFeedback] = 0.2f;
    sequencer.SetSteps(0.0f);
    sequencer.SetStepValue(0, 0.75f);
    sequencer.Restart(); // source value 0.5
    Source(1, kModSrcSequencer);
    Dest(1, 4);
    Dest(2, 1);
    Amount(1, 1.0f);
    Amount(2, 0.0f); // multiplicative, h = -1, bipolar: factor = 1 - 1.5 < 0
    ExpectCalls(Evaluate(), { { "feedbackScale", -1, -1, -1, 7.0 * 0.7 }, { "volume", -1, -1, -1, 0.0 } });
    values[1565] = 1.0f; // SeqBypass
    ExpectCalls(Evaluate(), { { "feedbackScale", -1, -1, -1, 7.0 * 0.2 }, { "volume", -1, -1, -1, 1.0 } });
}

TEST_F(ModMatrixTest, ModulationLevelKeepsItsMemory)
{
    values[Table::kModLevel] = 0.7f;
    values[1949] = 1.0f;
    Source(1, kModSrcModWheel);
    Dest(1, 151);
    Amount(1, 0.7f); // x = 0.5 + 0.4
    EXPECT_EQ(matrix.ModLevelMemory(), 0.5f);
    ExpectCalls(Evaluate(), { { "modLevel", -1, -1, -1, 1.0 } });
    EXPECT_NEAR(matrix.ModLevelMemory(), 0.9f, 1e-6);
    Amount(1, 0.45f); // x = 0.4: 2 * (0.4 - 0.5 + 0.7) - 1
    ExpectCalls(Evaluate(), { { "modLevel", -1, -1, -1, 0.2 } });

    Dest(1, 0);
    EXPECT_TRUE(Evaluate().empty());
    EXPECT_NEAR(matrix.ModLevelMemory(), 0.4f, 1e-6); // kept while nothing applies it
    ExpectCalls(Restore(151), { { "modLevel", -1, -1, -1, 0.4 } });
    EXPECT_EQ(matrix.ModLevelMemory(), 0.5f);
}

TEST_F(ModMatrixTest, RestoreGivesTheUnmodulatedValueBack)
{
    values[Table::kLfoFirst + 1] = Item(40, 100); // Lfo1Rate
    values[Table::kLfoFirst + 2] = Item(8, 17);   // Lfo1Ratio: 1/2
    ExpectCalls(Restore(141), { { "lfoRate", 0, 40 }, { "lfoSyncLength", 0, -1, -1, 0.5, kRate } });

    values[EnvIndex(0, 2)] = 0.5f;       // Op1RateMul
    values[EnvIndex(0, 3)] = Item(6, 8); // Op1SyncRateMul: 4
    const double free = RateFactor(0.5f);
    ExpectCalls(Restore(45), { { "envRate", 0, 0, kRateMulBase, free },
                               { "envRate", 0, 0, kRateMulEffective, free },
                               { "envRate", 0, 1, kRateMulBase, 4.0 },
                               { "envRate", 0, 1, kRateMulEffective, 4.0 } });

    std::vector<Call> expected;
    for (int32_t op = 0; op < 6; ++op)
    {
        expected.push_back({ "envRate", op, 0, kRateMulEffective, RateFactor(values[EnvIndex(op, 2)]) });
        expected.push_back({ "envRate", op, 1, kRateMulEffective, SyncFactor(Steps(values[EnvIndex(op, 3)], 8)) });
    }
    ExpectCalls(Restore(153), expected);

    values[OpIndex(0, 9)] = Item(20, 31);
    ExpectCalls(Restore(21), { { "detune", 0, 5 } });
    ExpectCalls(Restore(9), { { "gain", 0, -1, -1, 1.0 } });
    ExpectCalls(Restore(30), { { "pitchOffset", 3, -1, -1, 0.0 } });
    EXPECT_TRUE(Restore(0).empty());
}

TEST_F(ModMatrixTest, EnvelopeRatePassOfCarriersAndModulators)
{
    for (int32_t op = 0; op < 6; ++op)
        values[EnvIndex(op, 2)] = 0.05f + 0.1f * static_cast<float>(op); // RateMul
    values[1949] = 1.0f;
    Source(1, kModSrcModWheel);
    Dest(1, 152);
    Amount(1, 0.6f); // acc 0.2
    // No entry of kind 45 + k: each carrier's stored RateMul is the base.
    ExpectCalls(Evaluate(), { { "envRate", 0, 0, kRateMulEffective, RateFactor(0.25f) },
                              { "envRate", 3, 0, kRateMulEffective, RateFactor(0.55f) } });

    // An entry of kind 45 + 3 gives its accumulated value as the base of operator 4.
    Dest(2, 48);
    Amount(2, 0.55f); // 0.35 + 0.1
    ExpectCalls(Evaluate(), { { "envRate", 3, 0, kRateMulBase, RateFactor(0.45f) },
                              { "envRate", 3, 0, kRateMulEffective, RateFactor(0.45f) },
                              { "envRate", 0, 0, kRateMulEffective, RateFactor(0.25f) },
                              { "envRate", 3, 0, kRateMulEffective, RateFactor(0.65f) } });

    // A synced multi-segment envelope takes the synced multiplier.
    values[EnvIndex(0, 0)] = 1.0f;       // EnvMode: multi-segment
    values[EnvIndex(0, 24)] = 1.0f;      // MsegSync
    values[EnvIndex(0, 3)] = Item(3, 8); // SyncRateMul item 3
    Dest(2, 0);
    ExpectCalls(Evaluate(), { { "envRate", 0, 1, kRateMulEffective, SyncFactor(Steps(0.2f + Item(3, 8), 8)) },
                              { "envRate", 3, 0, kRateMulEffective, RateFactor(0.55f) } });

    // Kind 153 acts on the modulators.
    Dest(1, 153);
    ExpectCalls(Evaluate(), { { "envRate", 1, 0, kRateMulEffective, RateFactor(0.35f) },
                              { "envRate", 2, 0, kRateMulEffective, RateFactor(0.45f) },
                              { "envRate", 4, 0, kRateMulEffective, RateFactor(0.65f) },
                              { "envRate", 5, 0, kRateMulEffective, RateFactor(0.75f) } });
}
