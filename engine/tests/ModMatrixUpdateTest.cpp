// The matrix's per-block Update against the full Evaluate: the same destinations in the same state
// after every block, while Update applies again only what may have changed.
#include "EngineParameterTable.h"
#include "ParamDecoding.h"
#include "modmatrix/ModMatrix.h"
#include "sequencer/Arpeggiator.h"
#include "sequencer/StepSequencer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace Ostrand::FenmarSynth;

namespace
{

using Table = EngineParameterTable;

uint64_t Bits(double x)
{
    uint64_t u;
    std::memcpy(&u, &x, sizeof(u));
    return u;
}

/** Keeps the last value of every destination it was given, and the calls of the last block. */
struct StateApplier final : IModDestinationApplier
{
    void SetOutputVolumeTarget(double x) noexcept override { Set("volume", -1, -1, -1, x); }
    void SetOperatorGainTarget(int32_t op, double x) noexcept override { Set("gain", op, -1, -1, x); }
    void SetCarrierPanTarget(int32_t op, double x) noexcept override { Set("pan", op, -1, -1, x); }
    void SetModLevelTarget(double x) noexcept override { Set("modLevel", -1, -1, -1, x); }
    void SetKeyTranspose(int32_t t) noexcept override { Set("transpose", t); }
    void SetMasterTuning(int32_t units) noexcept override { Set("tuning", units); }
    void FeedbackScale(float x) noexcept override { Set("feedbackScale", -1, -1, -1, x); }
    void SetFreqCoarse(int32_t op, int32_t index) noexcept override { Set("coarse", op, -1, -1, index); }
    void SetDetune(int32_t op, int32_t detune) noexcept override { Set("detune", op, -1, -1, detune); }
    void SetOperatorPitchOffset(int32_t op, double octaves) noexcept override
    {
        Set("pitchOffset", op, -1, -1, octaves);
    }
    void SetOperatorFeedback(int32_t op, float x) noexcept override { Set("opFeedback", op, -1, -1, x); }
    void SetOpFilterCutoff(int32_t op, float hz) noexcept override { Set("cutoff", op, -1, -1, hz); }
    void SetOpFilterQ(int32_t op, float q) noexcept override { Set("q", op, -1, -1, q); }
    bool IsCarrier(int32_t op) const noexcept override { return ((*carriers >> op) & 1) != 0; }
    void SetEnvRateMultiplier(int32_t env, bool synced, int32_t slot, float f) noexcept override
    {
        Set("envRate", env, synced ? 1 : 0, slot, f);
    }
    void SetAdsrTime(int32_t env, int32_t stage, double seconds, double rate) noexcept override
    {
        Set("adsrTime", env, stage, -1, seconds, rate);
    }
    void SetAdsrLevel(int32_t env, int32_t which, float level) noexcept override
    {
        Set("adsrLevel", env, which, -1, level);
    }
    void SetFenmarEnvRate(int32_t env, int32_t i, float rate) noexcept override { Set("fenmarRate", env, i, -1, rate); }
    void SetFenmarEnvLevel(int32_t env, int32_t i, float level) noexcept override
    {
        Set("fenmarLevel", env, i, -1, level);
    }
    void SetLfoRate(int32_t lfo, int32_t rate) noexcept override { Set("lfoRate", lfo, -1, -1, rate); }
    void SetLfoSyncLength(int32_t lfo, double bars, double rate) noexcept override
    {
        Set("lfoSyncLength", lfo, -1, -1, bars, rate);
    }
    void SetLfoDelay(int32_t lfo, int32_t delay) noexcept override { Set("lfoDelay", lfo, -1, -1, delay); }
    void SetLfoAmplitude(int32_t lfo, float factor) noexcept override { Set("lfoAmplitude", lfo, -1, -1, factor); }
    void SetEffectWet(int32_t slot, float x) noexcept override { Set("wet", slot, -1, -1, x); }

    void Set(const char* name, int32_t a, int32_t b = -1, int32_t c = -1, double x = 0.0, double y = 0.0)
    {
        const std::string key =
            std::string(name) + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
        const std::string value = std::to_string(Bits(x)) + " " + std::to_string(Bits(y));
        state[key] = value;
        calls.push_back(key + " = " + value);
    }

    std::map<std::string, std::string> state;
    std::vector<std::string> calls;
    const uint32_t* carriers = nullptr;
};

/** Sources that move when the test moves them. */
struct MovingSources final : IModSourceReader
{
    float LfoOutput(int32_t lfo, bool bipolar) const noexcept override
    {
        ++reads;
        return lfos[lfo & 1][bipolar ? 0 : 1];
    }
    float EnvelopeOutput(int32_t env, bool& bipolar) const noexcept override
    {
        ++reads;
        bipolar = env == 6;
        return envelopes[static_cast<uint32_t>(env) % 9];
    }
    float LevelScalingValue(int32_t op, int32_t key) const noexcept override
    {
        ++reads;
        return -0.1f * static_cast<float>(op) + 0.004f * static_cast<float>(key);
    }
    float MaxKeyPressure() const noexcept override { return ++reads, pressure; }
    float VelocityValue() const noexcept override { return ++reads, velocity; }
    float KeyFollowValue() const noexcept override { return ++reads, keyFollow; }
    int32_t LastKey() const noexcept override { return ++reads, lastKey; }

    float lfos[2][2] = { { -0.5f, 0.25f }, { 0.3f, 1.1f } };
    std::array<float, 9> envelopes { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f };
    float pressure = 0.6f;
    float velocity = 0.3f;
    float keyFollow = -0.4f;
    int32_t lastKey = 64;
    mutable int32_t reads = 0;
};

float Item(int32_t i, int32_t n)
{
    return static_cast<float>(StepValue(i, n));
}

/** One matrix with its own destinations, sequencer and arpeggiator, over shared values and sources. */
struct Side
{
    Side(const float* values, MovingSources& sources, const uint32_t* carriers)
        : matrix(values, sources, applier, sequencer, arpeggiator)
    {
        applier.carriers = carriers;
    }

    StateApplier applier;
    StepSequencer sequencer;
    Arpeggiator arpeggiator;
    ModMatrix matrix;
};

class ModMatrixUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (uint32_t n = 0; n < Table::kModAmountCount; ++n)
            values[Table::kModAmountFirst + n] = 0.5f;
    }

    void Source(int32_t slot, int32_t kind) { values[Table::kModSourceFirst + slot - 1] = Item(kind, 30); }
    void Dest(int32_t slot, int32_t kind) { values[Table::kModDestFirst + slot - 1] = Item(kind, 154); }
    void Amount(int32_t number, float v) { values[Table::kModAmountFirst + number - 1] = v; }

    /** One Update of `side`; returns the calls it made. */
    std::vector<std::string> Update(Side& side)
    {
        side.applier.calls.clear();
        side.matrix.Update();
        return side.applier.calls;
    }

    std::array<float, Table::kValueCount> values {};
    MovingSources sources;
    uint32_t carriers = 0b001001;
};

/** Whether a call sets a destination that Update applies again every block. */
bool IsReappliedCall(const std::string& call)
{
    for (const char* name : { "volume ", "gain ", "pan ", "modLevel ", "adsrLevel ", "wet " })
    {
        if (call.rfind(name, 0) == 0)
            return true;
    }
    // Classic levels 3 and 4 refresh holding envelopes.
    return call.rfind("fenmarLevel ", 0) == 0 &&
           (call.find(" 2 -1 =") != std::string::npos || call.find(" 3 -1 =") != std::string::npos);
}

std::vector<std::string> ReappliedCalls(const std::vector<std::string>& calls)
{
    std::vector<std::string> out;
    for (const std::string& call : calls)
    {
        if (IsReappliedCall(call))
            out.push_back(call);
    }
    return out;
}

} // namespace

TEST_F(ModMatrixUpdateTest, NothingSelectedReadsNothingAndAppliesNothing)
{
    Side side(values.data(), sources, &carriers);
    Source(1, kModSrcLfo1);
    Amount(1, 1.0f);
    for (int32_t block = 0; block < 3; ++block)
        EXPECT_TRUE(Update(side).empty());
    EXPECT_EQ(sources.reads, 0);
}

TEST_F(ModMatrixUpdateTest, APlainDestinationIsAppliedAgainOnlyWhenSomethingMoved)
{
    Side side(values.data(), sources, &carriers);
    Source(1, kModSrcLfo1);
    Source(2, kModSrcModWheel);
    Dest(1, kModDestTuning);
    Amount(1, 0.75f); // LFO 1 on the tuning
    EXPECT_EQ(Update(side).size(), 1u) << "the first block applies";
    EXPECT_TRUE(Update(side).empty()) << "nothing moved";
    sources.lfos[0][0] = 0.5f;
    EXPECT_EQ(Update(side).size(), 1u) << "the LFO moved";
    EXPECT_TRUE(Update(side).empty());
    values[1949] = 1.0f; // the mod wheel is a stored value: the owner says so
    EXPECT_TRUE(Update(side).empty()) << "stored values are read again only after Invalidate";
    side.matrix.Invalidate();
    EXPECT_EQ(Update(side).size(), 1u);
    sources.velocity = 0.9f; // not a source of any selected slot's group
    EXPECT_TRUE(Update(side).empty());
}

TEST_F(ModMatrixUpdateTest, DestinationsWithMoreThanAStoreAreAppliedEveryBlock)
{
    Side side(values.data(), sources, &carriers);
    Dest(1, kModDestOperatorFirst + 6 * kModRowLevel + 2); // gain target of operator 3
    Dest(2, kModDestTuning);
    Dest(3, kModDestModLevel);
    Dest(4, kModDestSeqRate);
    const std::vector<std::string> first = Update(side);
    ASSERT_EQ(first.size(), 3u) << "gain, tuning and modulation level (the sequencer is driven directly)";
    side.sequencer.SetRate(0.9f); // a stored rate comes back, as the tempo does every block
    const std::vector<std::string> again = Update(side);
    EXPECT_EQ(again, (std::vector<std::string> { first[0], first[2] }));
    EXPECT_DOUBLE_EQ(side.sequencer.Increment(), StepSequencer::FreeIncrement(0.0)) << "the rate is modulated again";
}

TEST_F(ModMatrixUpdateTest, RandomRoutingAndSourceChangesLeaveTheSameDestinations)
{
    // Kinds of every row and every way of applying, the rate passes among them.
    const int32_t kinds[] = { 0,   0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   12,  15,
                              21,  27,  33,  39,  45,  46,  48,  51,  69,  72,  81,  105, 117,
                              123, 129, 135, 141, 142, 143, 145, 146, 147, 150, 151, 152, 153 };
    const int32_t sourceKinds[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 19, 20, 25, 26, 29 };
    // Base values the destinations start from, among them envelope sync switches.
    const uint32_t stored[] = { Table::kFeedback,
                                1566,
                                1567,
                                1568,
                                1571,
                                1671,
                                1672,
                                1673,
                                1676,
                                1677,
                                1564,
                                1948,
                                1949,
                                1956,
                                1947,
                                1565,
                                Table::kLfoFirst + 5,
                                Table::kLfoFirst + 1,
                                18 + 6,
                                18 + 16,
                                18 + 16 + 2,
                                18 + 16 + 3,
                                18 + 16 + 24,
                                18 + 154 + 16 + 2 };
    Side plain(values.data(), sources, &carriers);
    Side fast(values.data(), sources, &carriers);
    std::mt19937 random(20240917);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int32_t skippedBlocks = 0;
    for (int32_t block = 0; block < 6000; ++block)
    {
        bool stale = false;
        const uint32_t roll = random() % 100;
        if (roll < 4)
        {
            Dest(1 + int32_t(random() % 24), kinds[random() % std::size(kinds)]);
            stale = true;
        }
        else if (roll < 8)
        {
            Source(1 + int32_t(random() % 24), sourceKinds[random() % std::size(sourceKinds)]);
            stale = true;
        }
        else if (roll < 14)
        {
            // Mostly no effect (0.5): a moving source with no amount must still give the same results.
            Amount(1 + int32_t(random() % 192), random() % 2 == 0 ? 0.5f : unit(random));
            stale = true;
        }
        else if (roll < 18)
        {
            values[stored[random() % std::size(stored)]] = unit(random);
            stale = true;
        }
        else if (roll < 19)
        {
            carriers = random() % 64;
            stale = true;
        }
        else if (roll < 35)
        {
            sources.lfos[random() % 2][random() % 2] = random() % 3 == 0 ? -0.0f : unit(random) * 2.0f - 1.0f;
        }
        else if (roll < 40)
        {
            sources.envelopes[random() % 9] = unit(random);
        }
        else if (roll < 43)
        {
            sources.velocity = unit(random);
            sources.lastKey = int32_t(random() % 128);
        }
        else if (roll < 45)
        {
            sources.pressure = unit(random);
            sources.keyFollow = unit(random) - 0.5f;
        }
        if (stale)
            fast.matrix.Invalidate();
        // As the processor's transport does before every evaluation.
        for (Side* side : { &plain, &fast })
        {
            side->sequencer.SetTempo(120.0);
            side->arpeggiator.SetTempo(120.0);
            side->applier.calls.clear();
        }
        plain.matrix.Evaluate();
        fast.matrix.Update();
        skippedBlocks += fast.applier.calls.size() < plain.applier.calls.size() ? 1 : 0;

        const std::string what = "block " + std::to_string(block);
        ASSERT_EQ(fast.applier.state, plain.applier.state) << what;
        ASSERT_EQ(ReappliedCalls(fast.applier.calls), ReappliedCalls(plain.applier.calls)) << what;
        ASSERT_EQ(fast.matrix.ActiveCount(), plain.matrix.ActiveCount()) << what;
        for (int32_t i = 0; i < plain.matrix.ActiveCount(); ++i)
        {
            ASSERT_EQ(fast.matrix.ActiveEntry(i).mKind, plain.matrix.ActiveEntry(i).mKind) << what;
            ASSERT_EQ(Bits(fast.matrix.ActiveEntry(i).mValue), Bits(plain.matrix.ActiveEntry(i).mValue)) << what;
        }
        ASSERT_EQ(Bits(fast.matrix.ModLevelMemory()), Bits(plain.matrix.ModLevelMemory())) << what;
        ASSERT_EQ(Bits(fast.sequencer.Increment()), Bits(plain.sequencer.Increment())) << what;
        ASSERT_EQ(fast.sequencer.StepCount(), plain.sequencer.StepCount()) << what;
        ASSERT_EQ(Bits(fast.arpeggiator.Increment()), Bits(plain.arpeggiator.Increment())) << what;
    }
    EXPECT_GT(skippedBlocks, 1000) << "Update should leave out most applications";
}
