// The voice kernel's slots, its eight- and four-lane blocks and the phases it steps lazily, against
// reference rendering: whatever the number and place of the sounding voices, voices starting and
// stopping while others play, silent voices whose increments move (bend, LFO, glide, operator
// pitch) and restart without key sync, unison and monophonic layouts, the samples and every
// voice's phases must be the same bit for bit.
#include "SynthRandomPatch.h"

#include "synth/Lanes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace SynthTest;

namespace
{

/** One engine rendering the fast way and one rendering by reference, driven alike. */
struct Pair
{
    std::unique_ptr<SynthEngine> reference = std::make_unique<SynthEngine>();
    std::unique_ptr<SynthEngine> fast = std::make_unique<SynthEngine>();
    int32_t sample = 0;

    Pair() { reference->SetReferenceRendering(true); }

    void Both(const std::function<void(SynthEngine&)>& f)
    {
        f(*reference);
        f(*fast);
    }

    /** Renders n samples of both; fails at the first sample that differs or not rendered by the kernel. */
    ::testing::AssertionResult Render(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i, ++sample)
        {
            float a[2];
            float b[2];
            reference->RenderSample(a);
            fast->RenderSample(b);
            if (!SameBits(a[0], b[0]) || !SameBits(a[1], b[1]))
            {
                return ::testing::AssertionFailure() << "sample " << sample << ": " << a[0] << " " << a[1] << " / "
                                                     << b[0] << " " << b[1];
            }
            if (!fast->RendersWithLanes())
                return ::testing::AssertionFailure() << "sample " << sample << " not rendered by the voice kernel";
        }
        return ::testing::AssertionSuccess();
    }

    /** Every voice's phases (sounding or not, rendered or not) and activity agree. */
    ::testing::AssertionResult SameVoices() const
    {
        for (int32_t v = 0; v < SynthEngine::kVoiceCount; ++v)
        {
            if (reference->Voice(v).mActivity != fast->Voice(v).mActivity)
                return ::testing::AssertionFailure() << "voice " << v << " activity, sample " << sample;
            for (int32_t k = 0; k < kOperatorCount; ++k)
            {
                if (reference->OperatorPhase(v, k) != fast->OperatorPhase(v, k))
                {
                    return ::testing::AssertionFailure() << "voice " << v << " operator " << k << " phase "
                                                         << reference->OperatorPhase(v, k) << " / "
                                                         << fast->OperatorPhase(v, k) << ", sample " << sample;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
};

/** Quick releases to silence on every operator, so released voices stop within a few hundred samples. */
void QuickRelease(SynthEngine& s)
{
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        s.Envelopes().SetFenmarEnvRate(k, 3, 90.0f);
        s.Envelopes().SetFenmarEnvLevel(k, 3, 0.0f);
    }
}

/** No operator restarts its phase at a note: a restarted voice goes on from its running phases. */
void FreeRunningPhases(SynthEngine& s)
{
    for (int32_t k = 0; k < kOperatorCount; ++k)
        s.Operators().SetOscRetrig(k, false);
}

bool KernelRuns()
{
    return Lanes::Available();
}

} // namespace

TEST(SynthLanesSlots, EveryNumberOfSoundingVoicesAnywhereMatchesReference)
{
    if (!KernelRuns())
        GTEST_SKIP() << "no AVX2 on this CPU: the voice kernel never runs";
    // Counts that fill four lanes, eight lanes, both, and partly filled blocks of each; the voices
    // that stay sit spread over all 32 records, so the slots gather them from everywhere.
    for (const int32_t count : { 1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 17, 24, 31, 32 })
    {
        Pair pair;
        Random r { 977u * static_cast<uint32_t>(count) };
        RandomPatch(r, { pair.reference.get(), pair.fast.get() });
        pair.Both(
            [](SynthEngine& s)
            {
                QuickRelease(s);
                s.SetPolyphony(32);
                for (int32_t v = 0; v < 32; ++v)
                    s.NoteOn(36 + v, 100);
            });
        ASSERT_TRUE(pair.Render(400)) << count << " voices";
        // Keep `count` voices spread over the records, release the others.
        pair.Both(
            [count](SynthEngine& s)
            {
                for (int32_t v = 0; v < 32; ++v)
                {
                    if ((v * count) % 32 >= count)
                        s.NoteOff(36 + v);
                }
            });
        ASSERT_TRUE(pair.Render(3000)) << count << " voices";
        ASSERT_TRUE(pair.SameVoices()) << count << " voices";
        // A note more (the copy reloads, the slots gather the sounding voices again), then all released.
        pair.Both([](SynthEngine& s) { s.NoteOn(90, 64); });
        ASSERT_TRUE(pair.Render(1000)) << count << " voices";
        pair.Both(
            [](SynthEngine& s)
            {
                for (int32_t note = 36; note <= 90; ++note)
                    s.NoteOff(note);
            });
        ASSERT_TRUE(pair.Render(3000)) << count << " voices";
        ASSERT_TRUE(pair.SameVoices()) << count << " voices";
    }
}

TEST(SynthLanesSlots, VoicesStartingAndStoppingWhileOthersPlay)
{
    if (!KernelRuns())
        GTEST_SKIP() << "no AVX2 on this CPU: the voice kernel never runs";
    for (uint32_t seed = 1; seed <= 4; ++seed)
    {
        Pair pair;
        Random r { seed * 31337u };
        RandomPatch(r, { pair.reference.get(), pair.fast.get() });
        pair.Both(
            [](SynthEngine& s)
            {
                QuickRelease(s);
                s.SetPolyphony(12);
                // A chord held through, under short notes that start and fall silent around it.
                for (const int32_t note : { 48, 55, 64 })
                    s.NoteOn(note, 90);
            });
        int32_t pending[4] = { -1, -1, -1, -1 };
        for (int32_t step = 0; step < 60; ++step)
        {
            const int32_t slot = r.Int(0, 3);
            const int32_t note = r.Int(60, 96);
            const int32_t off = pending[slot];
            pending[slot] = note;
            const int32_t pedal = r.Chance(10) ? r.Int(0, 1) * 127 : -1;
            pair.Both(
                [&](SynthEngine& s)
                {
                    if (off >= 0)
                        s.NoteOff(off);
                    s.NoteOn(note, 70);
                    if (pedal >= 0)
                        s.SetSustain(pedal);
                });
            ASSERT_TRUE(pair.Render(r.Int(20, 600))) << "seed " << seed;
        }
        ASSERT_TRUE(pair.SameVoices()) << "seed " << seed;
    }
}

TEST(SynthLanesSlots, SilentVoicesPhasesFollowMovingIncrementsAndRestartWhereTheyWouldBe)
{
    if (!KernelRuns())
        GTEST_SKIP() << "no AVX2 on this CPU: the voice kernel never runs";
    Pair pair;
    Random r { 4711u };
    RandomPatch(r, { pair.reference.get(), pair.fast.get() });
    pair.Both(
        [](SynthEngine& s)
        {
            QuickRelease(s);
            FreeRunningPhases(s);
            // Classic envelopes and no ringing filters, so that the released voices do fall silent.
            for (int32_t k = 0; k < kOperatorCount; ++k)
            {
                s.Envelopes().SetEnvMode(k, kEnvClassic);
                s.Operators().SetOpFilterOn(k, false);
            }
            s.SetPolyphony(4);
            s.SetBendRange(12);
            s.Lfos().SetLfoPitchModDepth(60);
            s.Lfos().SetPitchModSens(5);
            // Groups not held glide toward every new note, silent or not.
            s.SetPortaTime(60);
            s.SetPortaMode(true);
            s.SetPortaPedal(127);
            for (int32_t v = 0; v < 4; ++v)
                s.NoteOn(50 + 5 * v, 100);
        });
    ASSERT_TRUE(pair.Render(2000));
    // Silence, while bend, LFO, glide, operator pitch and tuning move the increments.
    pair.Both(
        [](SynthEngine& s)
        {
            for (int32_t v = 0; v < 4; ++v)
                s.NoteOff(50 + 5 * v);
        });
    ASSERT_TRUE(pair.Render(3000));
    for (int32_t v = 0; v < 4; ++v)
        ASSERT_EQ(pair.fast->Voice(v).mActivity, 0) << "voice " << v << " still sounds: the test would not be silent";
    const std::function<void(SynthEngine&)> moves[] = {
        [](SynthEngine& s) { s.SetPitchBend(100); },
        [](SynthEngine& s) { s.SetPitchBend(10); },
        [](SynthEngine& s) { s.Operators().SetOperatorPitchOffset(2, 0.37); },
        [](SynthEngine& s) { s.Operators().SetDetune(4, -9); },
        [](SynthEngine& s) { s.SetMasterTuning(300); },
        [](SynthEngine& s) { s.Lfos().SetLfoPitchModDepth(0); },
        [](SynthEngine& s) { s.SetPitchBend(64); },
    };
    for (const auto& move : moves)
    {
        pair.Both(move);
        ASSERT_TRUE(pair.Render(1500));
        ASSERT_TRUE(pair.SameVoices());
    }
    // Restarted without key sync: each voice goes on from the phase it ran on to.
    for (int32_t round = 0; round < 3; ++round)
    {
        pair.Both([round](SynthEngine& s) { s.NoteOn(40 + 7 * round, 110); });
        ASSERT_TRUE(pair.Render(700)) << "round " << round;
        ASSERT_TRUE(pair.SameVoices()) << "round " << round;
        pair.Both([round](SynthEngine& s) { s.NoteOff(40 + 7 * round); });
        ASSERT_TRUE(pair.Render(2500)) << "round " << round;
    }
}

TEST(SynthLanesSlots, UnisonAndMonophonicLayoutsMatchReference)
{
    if (!KernelRuns())
        GTEST_SKIP() << "no AVX2 on this CPU: the voice kernel never runs";
    struct Layout
    {
        bool mono;
        int32_t poly;
        int32_t unison;
    };
    const Layout layouts[] = {
        { false, 4, 3 }, { false, 16, 2 }, { false, 2, 8 }, { true, 1, 1 }, { true, 1, 4 }, { true, 1, 13 },
    };
    uint32_t seed = 1;
    for (const Layout& layout : layouts)
    {
        const std::string name = std::string(layout.mono ? "mono" : "poly ") +
                                 (layout.mono ? "" : std::to_string(layout.poly)) + " unison " +
                                 std::to_string(layout.unison);
        Pair pair;
        Random r { ++seed * 7717u };
        RandomPatch(r, { pair.reference.get(), pair.fast.get() });
        pair.Both(
            [&layout](SynthEngine& s)
            {
                FreeRunningPhases(s);
                s.SetMonoMode(layout.mono);
                s.SetPolyphony(layout.poly);
                s.SetUnisonCount(layout.unison);
                s.SetUnisonDetune(0.02f);
                s.SetUnisonDetuneSmoothed(0.7f);
            });
        for (int32_t step = 0; step < 40; ++step)
        {
            const int32_t kind = r.Int(0, 9);
            const int32_t note = r.Int(40, 80);
            const float unit = r.Unit();
            const int32_t count = r.Int(1, 6);
            pair.Both(
                [&](SynthEngine& s)
                {
                    if (kind < 4)
                        s.NoteOn(note, 100);
                    else if (kind < 7)
                        s.NoteOff(note);
                    else if (kind == 7)
                        s.SetUnisonDetuneSmoothed(unit);
                    else if (kind == 8)
                        s.SetUnisonDetune(0.0275f * unit);
                    else if (layout.mono) // a playing stack grows or shrinks live
                        s.SetUnisonCount(count);
                    else
                        s.SetPitchBend(static_cast<int32_t>(127.0f * unit));
                });
            ASSERT_TRUE(pair.Render(r.Int(50, 800))) << name;
        }
        ASSERT_TRUE(pair.SameVoices()) << name;
        // Fewer rendered voices: those past the layout keep their phases where they stood.
        pair.Both([](SynthEngine& s) { s.SetPolyphony(1); });
        pair.Both([](SynthEngine& s) { s.NoteOn(61, 90); });
        ASSERT_TRUE(pair.Render(1500)) << name;
        ASSERT_TRUE(pair.SameVoices()) << name;
    }
}

TEST(SynthLanesSlots, RandomPlayWithSettingChangesMatchesReference)
{
    if (!KernelRuns())
        GTEST_SKIP() << "no AVX2 on this CPU: the voice kernel never runs";
    // The shared plan and the prepared levels follow setter calls between any two samples.
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        Pair pair;
        Random r { seed * 65537u };
        RandomPatch(r, { pair.reference.get(), pair.fast.get() });
        pair.Both(
            [](SynthEngine& s)
            {
                QuickRelease(s);
                s.SetPolyphony(32);
                s.Lfos().SetLfoAmpModDepth(80);
            });
        for (int32_t i = 0; i < 8000; ++i)
        {
            if (r.Chance(4))
                RandomEvent(r, { pair.reference.get(), pair.fast.get() });
            if (r.Chance(1))
            {
                const int32_t k = r.Int(0, 5);
                const int32_t choice = r.Int(0, 5);
                const float unit = r.Unit();
                pair.Both(
                    [&](SynthEngine& s)
                    {
                        OperatorBank& bank = s.Operators();
                        switch (choice)
                        {
                        case 0: bank.SetAmpModSens(k, static_cast<int32_t>(4.0f * unit) % 4); break;
                        case 1: bank.SetOperatorFeedback(k, unit < 0.5f ? 0.0f : 7.0f * unit); break;
                        case 2: bank.SetModLevel(2.0 * unit - 1.0); break;
                        case 3: bank.SetOscPolarity(k, unit < 0.5f); break;
                        case 4: bank.FeedbackScale(7.0f * unit); break;
                        default: bank.SetOscWave(k, WaveTables::Get(static_cast<int32_t>(25.0f * unit) % 25)); break;
                        }
                    });
            }
            ASSERT_TRUE(pair.Render(1)) << "seed " << seed;
        }
        ASSERT_TRUE(pair.SameVoices()) << "seed " << seed;
    }
}
