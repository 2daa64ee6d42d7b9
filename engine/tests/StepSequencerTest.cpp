#include "sequencer/StepSequencer.h"
#include "ParamDecoding.h"
#include "sequencer/MinimalStandardRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Ostrand::FenmarSynth;

namespace
{

/** Counts the envelope retriggers of the sequencer's gates. */
struct GateCounter final : ISynthNoteSink
{
    int32_t NoteOn(int32_t, int32_t, int32_t) noexcept override { return -1; }
    void NoteOff(int32_t) noexcept override {}
    void AllNotesOff() noexcept override {}
    void SetSustain(int32_t) noexcept override {}
    void RetriggerEnvelopes() noexcept override { ++retriggers; }
    void SetDisplayVoice(int32_t) noexcept override {}
    int32_t retriggers = 0;
};

/** A sequencer of `steps` steps at the fastest free rate (a step is about 491 samples). */
StepSequencer MakeSequencer(int32_t steps, int32_t mode)
{
    StepSequencer seq;
    seq.SetRate(0.0f);
    seq.SetSteps(static_cast<float>(StepValue(steps - 2, 31)));
    seq.SetMode(static_cast<float>(StepValue(mode, 4)));
    for (int32_t i = 0; i < StepSequencer::kMaxSteps; ++i)
        seq.SetStepValue(i, static_cast<float>(i) / 32.0f);
    return seq;
}

/** Ticks until the next step boundary and returns the step entered there. */
int32_t NextStep(StepSequencer& seq)
{
    for (int32_t guard = 0; guard < 10000000; ++guard)
    {
        seq.Tick();
        if (seq.Phase() < seq.Increment())
            return seq.CurrentStep();
    }
    ADD_FAILURE() << "no step boundary";
    return -1;
}

/** The restart step followed by the next count - 1 steps. */
std::vector<int32_t> PlayOrder(StepSequencer& seq, int32_t count)
{
    seq.Restart();
    std::vector<int32_t> order { seq.CurrentStep() };
    while (static_cast<int32_t>(order.size()) < count)
        order.push_back(NextStep(seq));
    return order;
}

} // namespace

TEST(MinimalStandardRandom, MatchesTheStandardLibraryGenerator)
{
    for (const uint32_t seed : { 1u, 0x19780824u, 48271u, 0x7FFFFFFEu, 123456789u })
    {
        std::minstd_rand reference(seed);
        uint32_t state = seed;
        for (int32_t i = 0; i < 20000; ++i)
            ASSERT_EQ(MinimalStandardRandom::Advance(state), reference()) << "seed " << seed << " step " << i;
    }
    EXPECT_EQ(MinimalStandardRandom::Next(0), 0u); // 0 is a fixed point
}

TEST(StepSequencer, ConstructionAndResetState)
{
    StepSequencer seq;
    EXPECT_EQ(seq.Flags(), static_cast<uint32_t>(StepSequencer::kGateCheckFlag));
    EXPECT_EQ(seq.StepCount(), 0);
    EXPECT_EQ(seq.RandomState(), 0x19780824u);

    seq = MakeSequencer(8, StepSequencer::kRandom);
    seq.Restart();
    for (int32_t i = 0; i < 3; ++i)
        NextStep(seq);
    seq.Tick();
    const double output = seq.Output();
    seq.Reset();
    EXPECT_EQ(seq.CurrentStep(), 0);
    EXPECT_EQ(seq.Phase(), 0.0);
    EXPECT_EQ(seq.PreviousOutput(), 0.0);
    EXPECT_EQ(seq.RandomState(), 0x19780824u);
    EXPECT_EQ(seq.Output(), output); // the output itself is kept
}

TEST(StepSequencer, SyncedStepLastsHalfASecondAt120Bpm)
{
    StepSequencer seq = MakeSequencer(4, StepSequencer::kForward);
    seq.SetRatio(static_cast<float>(StepValue(6, 17))); // 1/4 whole note
    seq.SetSync(1.0f);
    seq.SetTempo(120.0);
    EXPECT_DOUBLE_EQ(1.0 / seq.Increment(), 0.5 * 49094.8);

    seq.Restart();
    int64_t sample = 0;
    int64_t lastBoundary = 0;
    std::vector<int64_t> lengths;
    while (lengths.size() < 20)
    {
        seq.Tick();
        ++sample;
        if (seq.Phase() < seq.Increment())
        {
            lengths.push_back(sample - lastBoundary);
            lastBoundary = sample;
        }
    }
    for (const int64_t length : lengths)
        EXPECT_TRUE(length == 24547 || length == 24548) << length;
    EXPECT_NEAR(static_cast<double>(lastBoundary), 20 * 24547.4, 1.0);

    // A tempo change moves a synced step; the free rate is not touched by the ratio.
    seq.SetTempo(60.0);
    EXPECT_DOUBLE_EQ(1.0 / seq.Increment(), 49094.8);
    seq.SetSync(0.0f);
    EXPECT_NEAR(1.0 / seq.Increment(), 490.948, 1e-6);
    seq.SetRatio(static_cast<float>(StepValue(16, 17)));
    EXPECT_NEAR(1.0 / seq.Increment(), 490.948, 1e-6);
    seq.SetRate(1.0f);
    EXPECT_NEAR(1.0 / seq.Increment(), 490948.0, 1e-3);
    seq.SetSync(1.0f);
    EXPECT_DOUBLE_EQ(1.0 / seq.Increment(), 8.0 * 240.0 * 49094.8 / 60.0); // item 16: 8 whole notes
}

TEST(StepSequencer, SyncedLengthTable)
{
    const double wholeNotes[17] = { 1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2,
                                    1,        2,        3,        4,        5,       6,       7,       8 };
    for (int32_t k = 0; k < 17; ++k)
        EXPECT_DOUBLE_EQ(StepSequencer::SyncedIncrement(k, 100.0), 100.0 / (wholeNotes[k] * 240.0 * 49094.8)) << k;
}

TEST(StepSequencer, OrdersOfTheFourModes)
{
    struct Case
    {
        int32_t mode;
        int32_t steps;
        std::vector<int32_t> order;
    };
    const std::vector<Case> cases = {
        { StepSequencer::kForward, 4, { 0, 1, 2, 3, 0, 1, 2 } },
        { StepSequencer::kBackward, 4, { 3, 2, 1, 0, 3, 2 } },
        { StepSequencer::kPingPong, 4, { 0, 1, 2, 3, 3, 2, 1, 0, 0, 1, 2 } },
        { StepSequencer::kPingPong, 2, { 0, 1, 1, 0, 0, 1 } },
        { StepSequencer::kForward, 2, { 0, 1, 0, 1 } },
    };
    for (const Case& c : cases)
    {
        StepSequencer seq = MakeSequencer(c.steps, c.mode);
        EXPECT_EQ(PlayOrder(seq, static_cast<int32_t>(c.order.size())), c.order) << "mode " << c.mode;
    }
}

TEST(StepSequencer, ModeSetterSetsTheDirectionBits)
{
    StepSequencer seq;
    seq.SetMode(0.0f); // the same mode: nothing changes
    EXPECT_EQ(seq.Flags(), 0x08u);
    seq.SetMode(static_cast<float>(StepValue(1, 4)));
    EXPECT_EQ(seq.Flags(), 0x08u | 0x10u | 0x20u | 1u);
    seq.SetMode(static_cast<float>(StepValue(2, 4)));
    EXPECT_EQ(seq.Flags(), 0x08u | 0x10u | 0x20u | 2u); // direction kept until a restart
    seq.SetMode(0.0f);
    EXPECT_EQ(seq.Flags(), 0x08u | 0x20u);
    seq.SetMode(static_cast<float>(StepValue(3, 4)));
    EXPECT_EQ(seq.Flags(), 0x08u | 0x20u | 3u);
    seq.SetFreeRun(1.0f);
    EXPECT_TRUE(seq.IsFreeRunning());

    // A ping-pong restart goes up again.
    StepSequencer pingPong = MakeSequencer(4, StepSequencer::kBackward);
    pingPong.SetMode(static_cast<float>(StepValue(2, 4)));
    EXPECT_EQ(PlayOrder(pingPong, 5), (std::vector<int32_t> { 0, 1, 2, 3, 3 }));
}

TEST(StepSequencer, RandomOrderFollowsTheGeneratorAndNeverRepeatsAboveTwoSteps)
{
    for (const int32_t n : { 2, 3, 5, 32 })
    {
        StepSequencer seq = MakeSequencer(n, StepSequencer::kRandom);
        const std::vector<int32_t> order = PlayOrder(seq, 600);

        std::minstd_rand reference(0x19780824u);
        int32_t current = 0;
        std::vector<int32_t> expected;
        for (int32_t i = 0; i < 600; ++i)
        {
            const auto state = static_cast<uint32_t>(reference());
            auto d = static_cast<int32_t>(state % static_cast<uint32_t>(n));
            if (n > 2 && d == current)
                d = (state & 1) != 0 ? (d + n - 1) % n : (d + 1) % n;
            expected.push_back(d);
            current = d;
        }
        EXPECT_EQ(order, expected) << n;

        int32_t repeats = 0;
        std::vector<int32_t> seen(n, 0);
        for (size_t i = 0; i < order.size(); ++i)
        {
            seen[order[i]] = 1;
            if (i > 0 && order[i] == order[i - 1])
                ++repeats;
        }
        if (n > 2)
            EXPECT_EQ(repeats, 0) << n;
        else
            EXPECT_GT(repeats, 0); // two steps: the plain pick, repeats allowed
        for (int32_t s = 0; s < n; ++s)
            EXPECT_EQ(seen[s], 1) << "step " << s << " of " << n;
    }
}

TEST(StepSequencer, ShortenedCountKeepsTheStepInRange)
{
    StepSequencer backward = MakeSequencer(16, StepSequencer::kBackward);
    backward.Restart();
    EXPECT_EQ(backward.CurrentStep(), 15);
    backward.SetStepCount(4);
    EXPECT_EQ(NextStep(backward), 3);
    EXPECT_EQ(NextStep(backward), 2);

    StepSequencer forward = MakeSequencer(16, StepSequencer::kForward);
    forward.Restart();
    for (int32_t i = 0; i < 10; ++i)
        NextStep(forward);
    forward.SetStepCount(4);
    EXPECT_EQ(NextStep(forward), 0);

    StepSequencer pingPong = MakeSequencer(16, StepSequencer::kPingPong);
    pingPong.Restart();
    for (int32_t i = 0; i < 15; ++i)
        NextStep(pingPong);
    EXPECT_EQ(NextStep(pingPong), 15); // end repeat, now going down
    pingPong.SetStepCount(4);
    EXPECT_EQ(NextStep(pingPong), 3);
    EXPECT_EQ(NextStep(pingPong), 2);

    // Before "SeqSteps" is applied the count is 0: every order stays on step 0.
    for (int32_t mode = 0; mode < 4; ++mode)
    {
        StepSequencer fresh;
        fresh.SetRate(0.0f);
        fresh.SetMode(static_cast<float>(StepValue(mode, 4)));
        fresh.Restart();
        EXPECT_EQ(fresh.CurrentStep(), 0) << mode;
        EXPECT_EQ(NextStep(fresh), 0) << mode;
    }
}

TEST(StepSequencer, GateRetriggersOnceAtTheFirstSampleOfItsStep)
{
    StepSequencer seq = MakeSequencer(4, StepSequencer::kForward);
    seq.SetStepGate(2, 1.0f);
    seq.Restart();
    GateCounter synth;
    int32_t firedInStep = -1;
    int32_t stepOfFirstSample = -1;
    for (int32_t sample = 0; sample < 4 * 491 * 3; ++sample)
    {
        const int32_t before = synth.retriggers;
        const int32_t stepBefore = seq.CurrentStep();
        seq.Tick(synth);
        if (synth.retriggers != before)
        {
            firedInStep = seq.CurrentStep();
            stepOfFirstSample = stepBefore; // the tick that fired also entered the step
        }
    }
    EXPECT_EQ(synth.retriggers, 3); // once per pass over step 2
    EXPECT_EQ(firedInStep, 2);
    EXPECT_EQ(stepOfFirstSample, 1);

    seq.SetBypass(1.0f);
    synth.retriggers = 0;
    for (int32_t sample = 0; sample < 4 * 491 * 2; ++sample)
        seq.Tick(synth);
    EXPECT_EQ(synth.retriggers, 0);
    EXPECT_TRUE(seq.IsBypassed());
}

TEST(StepSequencer, RampGlidesFromThePreviousOutput)
{
    StepSequencer seq = MakeSequencer(4, StepSequencer::kForward);
    seq.SetStepValue(0, 0.2f);
    seq.SetStepValue(1, 0.8f);
    seq.SetStepRamp(1, 1.0f);
    seq.Restart();
    EXPECT_FLOAT_EQ(static_cast<float>(seq.Output()), 0.2f);
    EXPECT_EQ(NextStep(seq), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(seq.Output()), 0.8f); // the step value until the ramp's first tick
    for (int32_t i = 0; i < 200; ++i)
        seq.Tick();
    const double phaseBefore = seq.Phase();
    seq.Tick();
    EXPECT_NEAR(seq.Output(), 0.2 + (0.8 - 0.2) * phaseBefore, 1e-6);
    EXPECT_NEAR(seq.SourceValue(), static_cast<float>(seq.Output() * 2.0 - 1.0), 1e-7);
}

TEST(StepSequencer, StraightRateSkipsTheTripletItems)
{
    StepSequencer seq;
    seq.SetSync(1.0f);
    seq.SetTempo(120.0);
    for (int32_t k = 0; k < 17; ++k)
    {
        const auto x = static_cast<float>(StepValue(k, 17));
        seq.ApplyRateValue(x, false);
        EXPECT_DOUBLE_EQ(seq.Increment(), StepSequencer::SyncedIncrement(k, 120.0)) << k;
        seq.ApplyRateValue(x, true);
        const int32_t straight = (k < 9 && (k & 1) != 0) ? k - 1 : k;
        EXPECT_DOUBLE_EQ(seq.Increment(), StepSequencer::SyncedIncrement(straight, 120.0)) << k;
    }
    seq.SetSync(0.0f);
    seq.ApplyRateValue(0.5f, true);
    EXPECT_DOUBLE_EQ(seq.Increment(), StepSequencer::FreeIncrement(0.5f));
    seq.SetRate(0.25f); // a parameter change takes the stored values back
    EXPECT_DOUBLE_EQ(seq.Increment(), StepSequencer::FreeIncrement(0.25f));
}

namespace
{
/** Every field a tick can change, bit for bit. */
void ExpectSameState(const StepSequencer& a, const StepSequencer& b, const std::string& what)
{
    const auto bits = [](double x)
    {
        uint64_t u;
        std::memcpy(&u, &x, sizeof(u));
        return u;
    };
    EXPECT_EQ(bits(a.Phase()), bits(b.Phase())) << what;
    EXPECT_EQ(bits(a.Output()), bits(b.Output())) << what;
    EXPECT_EQ(bits(a.PreviousOutput()), bits(b.PreviousOutput())) << what;
    EXPECT_EQ(a.CurrentStep(), b.CurrentStep()) << what;
    EXPECT_EQ(a.RandomState(), b.RandomState()) << what;
    EXPECT_EQ(a.Flags(), b.Flags()) << what;
}
} // namespace

TEST(StepSequencer, AdvancingWithoutGatesLeavesTheStateOfAsManyTicks)
{
    // Every mode, ramps on some steps, rates from a step per sample to the slowest, and runs that
    // end just before, on and just after a step boundary.
    struct Case
    {
        const char* what;
        float rate; ///< "SeqRate"
        int32_t mode;
        int32_t steps;
    };
    const Case cases[] = {
        { "fastest forward", 0.0f, StepSequencer::kForward, 32 },
        { "backward", 0.1f, StepSequencer::kBackward, 5 },
        { "ping-pong", 0.05f, StepSequencer::kPingPong, 3 },
        { "random", 0.0f, StepSequencer::kRandom, 7 },
        { "slowest random over two steps", 1.0f, StepSequencer::kRandom, 2 },
    };
    std::mt19937 random(1234);
    for (const Case& c : cases)
    {
        StepSequencer ticked = MakeSequencer(c.steps, c.mode);
        ticked.SetRate(c.rate);
        for (int32_t i = 0; i < StepSequencer::kMaxSteps; i += 3)
            ticked.SetStepRamp(i, 1.0f);
        ticked.Restart();
        StepSequencer advanced = ticked;
        for (int32_t round = 0; round < 400; ++round)
        {
            // Runs of up to about two steps' length, sometimes of 0 and 1 samples.
            const auto samples = static_cast<int32_t>(random() % 1100);
            for (int32_t i = 0; i < samples; ++i)
                ticked.Tick();
            advanced.AdvanceWithoutGates(samples);
            ExpectSameState(ticked, advanced, std::string(c.what) + " round " + std::to_string(round));
            if (round % 97 == 50)
            {
                ticked.Restart(); // as the first key does, between runs
                advanced.Restart();
            }
        }
    }
}

TEST(StepSequencer, AdvancingWithoutGatesHandlesIncrementsThatAreNotSmallSteps)
{
    // Synced to the shortest length (a 32nd note), the tempo sets the increment: none at all, a
    // step or more per tick, and just below a step per tick.
    constexpr double kBpmPerUnitIncrement = StepSequencer::kSamplesPerWholeNoteAtOneBpm / 32.0;
    for (const double increment : { 0.0, 1.0, 1.5, 0.999999, 3e-6 })
    {
        StepSequencer ticked = MakeSequencer(6, StepSequencer::kPingPong);
        ticked.SetSync(1.0f);
        ticked.SetRatio(0.0f);
        ticked.SetTempo(increment * kBpmPerUnitIncrement);
        ticked.SetStepRamp(1, 1.0f);
        ticked.Restart();
        StepSequencer advanced = ticked;
        for (int32_t round = 0; round < 50; ++round)
        {
            for (int32_t i = 0; i < 37; ++i)
                ticked.Tick();
            advanced.AdvanceWithoutGates(37);
            ExpectSameState(ticked, advanced, std::to_string(increment));
        }
    }
}

TEST(StepSequencer, MayFireGateFollowsTheGatesAndTheBypass)
{
    StepSequencer seq = MakeSequencer(4, StepSequencer::kForward);
    EXPECT_FALSE(seq.MayFireGate()) << "no gate on";
    seq.SetStepGate(31, 1.0f); // beyond the step count: still counted, the count may grow
    EXPECT_TRUE(seq.MayFireGate());
    seq.SetBypass(1.0f);
    EXPECT_FALSE(seq.MayFireGate()) << "bypassed";
    seq.SetBypass(0.0f);
    seq.SetStepGate(5, 1.0f);
    seq.SetStepGate(31, 0.0f);
    EXPECT_TRUE(seq.MayFireGate());
    seq.SetStepRamp(5, 1.0f);
    seq.SetStepGate(5, 0.0f);
    EXPECT_FALSE(seq.MayFireGate()) << "the ramp bit is no gate";
}

TEST(StepSequencer, TheTempoOfEveryBlockBringsBackTheStoredRate)
{
    // The processor passes the tempo before every evaluation of the matrix, changed or not.
    StepSequencer seq;
    seq.SetSync(1.0f);
    seq.SetRatio(static_cast<float>(StepValue(4, 17)));
    seq.SetTempo(120.0);
    const double stored = StepSequencer::SyncedIncrement(4, 120.0);
    EXPECT_DOUBLE_EQ(seq.Increment(), stored);
    seq.ApplyRateValue(static_cast<float>(StepValue(12, 17)), false);
    EXPECT_DOUBLE_EQ(seq.Increment(), StepSequencer::SyncedIncrement(12, 120.0));
    seq.SetTempo(120.0);
    EXPECT_DOUBLE_EQ(seq.Increment(), stored) << "the same tempo still ends the modulation";
    seq.SetTempo(120.0);
    EXPECT_DOUBLE_EQ(seq.Increment(), stored);
    seq.SetTempo(90.0);
    EXPECT_DOUBLE_EQ(seq.Increment(), StepSequencer::SyncedIncrement(4, 90.0));

    seq.SetSync(0.0f); // free: the tempo is only kept
    seq.ApplyRateValue(0.3f, false);
    seq.SetTempo(90.0);
    EXPECT_DOUBLE_EQ(seq.Increment(), StepSequencer::FreeIncrement(0.3f)) << "lasts until a parameter change";
    seq.SetSync(1.0f);
    EXPECT_DOUBLE_EQ(seq.Increment(), StepSequencer::SyncedIncrement(4, 90.0));
}
