// The fast rendering (voice kernel, resting-envelope skip, cached increments) against reference
// rendering: random patches, notes and setter calls rendered both ways must give the same samples
// bit for bit, and so must switching between the two.
#include "SynthRandomPatch.h"

#include "synth/Lanes.h"
#include "synth/Unison.h"

#include <gtest/gtest.h>

#include <functional>

using namespace SynthTest;

TEST(SynthLanes, KernelMatchesTheScalarCodeOnRandomPatches)
{
    if (!Lanes::Available())
        GTEST_SKIP() << "no AVX2 on this CPU: the voice kernel never runs";
    for (uint32_t seed = 1; seed <= 16; ++seed)
    {
        auto scalar = std::make_unique<SynthEngine>();
        auto lanes = std::make_unique<SynthEngine>();
        scalar->SetReferenceRendering(true);
        Random r { seed * 7919u };
        RandomPatch(r, { scalar.get(), lanes.get() });
        scalar->SetPolyphony(16);
        lanes->SetPolyphony(16);
        const int32_t bendRange = r.Int(0, 24);
        scalar->SetBendRange(bendRange);
        lanes->SetBendRange(bendRange);
        int32_t lanesSamples = 0;
        for (int32_t i = 0; i < 6000; ++i)
        {
            if (r.Chance(2))
                RandomEvent(r, { scalar.get(), lanes.get() });
            float a[2];
            float b[2];
            scalar->RenderSample(a);
            lanes->RenderSample(b);
            lanesSamples += lanes->RendersWithLanes() ? 1 : 0;
            ASSERT_TRUE(SameBits(a[0], b[0]) && SameBits(a[1], b[1]))
                << "seed " << seed << ", sample " << i << ": " << a[0] << " " << a[1] << " / " << b[0] << " " << b[1];
        }
        EXPECT_EQ(lanesSamples, 6000) << seed;
        EXPECT_FALSE(scalar->RendersWithLanes());
        // Both step by cached increments: they must be what the operator code computes.
        for (SynthEngine* s : { scalar.get(), lanes.get() })
        {
            const int32_t n = s->UnisonCount();
            for (int32_t v = 0; v < s->RenderedVoiceCount(); ++v)
            {
                const SynthVoice& voice = s->Voice(v);
                OperatorVoice copy = voice.mOperators;
                const int32_t pm = s->GlobalPitchModulation();
                s->Operators().AdvancePhases(copy, voice.mPitchWithEnvelope, voice.mPitchWithoutEnvelope, pm,
                                             pm + Unison::MemberOffset(s->UnisonDetuneStep(), n, v % n));
                for (int32_t k = 0; k < kOperatorCount; ++k)
                    ASSERT_EQ(s->OperatorIncrement(v, k), copy.mOperators[k].mIncrement)
                        << seed << " " << v << " " << k;
            }
        }
        for (int32_t v = 0; v < SynthEngine::kVoiceCount; ++v)
        {
            for (int32_t k = 0; k < kOperatorCount; ++k)
            {
                ASSERT_EQ(scalar->OperatorPhase(v, k), lanes->OperatorPhase(v, k)) << seed << " " << v << " " << k;
                ASSERT_EQ(scalar->Voice(v).mActivity, lanes->Voice(v).mActivity) << seed << " " << v;
            }
        }
    }
}

TEST(SynthLanes, SwitchingBetweenKernelAndScalarCodeKeepsTheSound)
{
    if (!Lanes::Available())
        GTEST_SKIP() << "no AVX2 on this CPU: the voice kernel never runs";
    auto reference = std::make_unique<SynthEngine>();
    auto switching = std::make_unique<SynthEngine>();
    reference->SetReferenceRendering(true);
    Random r { 4242u };
    RandomPatch(r, { reference.get(), switching.get() });
    for (SynthEngine* s : { reference.get(), switching.get() })
    {
        s->SetPolyphony(8);
        s->SetUnisonCount(2);
        s->SetUnisonDetune(0.01f);
    }
    for (int32_t i = 0; i < 8000; ++i)
    {
        if (i % 300 == 0)
            RandomEvent(r, { reference.get(), switching.get() });
        if (i % 97 == 0)
            switching->SetReferenceRendering((i / 97) % 2 == 1);
        if (i == 4000) // an operator in bypass sends both to the scalar code for a while
        {
            reference->Operators().SetOscBypass(2, true);
            switching->Operators().SetOscBypass(2, true);
        }
        if (i == 5000)
        {
            reference->Operators().SetOscBypass(2, false);
            switching->Operators().SetOscBypass(2, false);
        }
        float a[2];
        float b[2];
        reference->RenderSample(a);
        switching->RenderSample(b);
        ASSERT_TRUE(SameBits(a[0], b[0]) && SameBits(a[1], b[1])) << "sample " << i;
        if (i >= 4000 && i < 5000)
        {
            ASSERT_FALSE(switching->RendersWithLanes());
        }
    }
}

TEST(SynthLanes, RestingEnvelopesFollowLevelChanges)
{
    // Held voices whose classic envelopes rest in their sustain are skipped; level setters must
    // wake them exactly where reference rendering would move their levels.
    auto reference = MakePlainSynth();
    auto fast = MakePlainSynth();
    reference->SetReferenceRendering(true);
    for (SynthEngine* s : { reference.get(), fast.get() })
    {
        AlgorithmRows rows {};
        rows[0] = Op(1) | Op(3);
        rows[1] = Op(2);
        s->Operators().SetAlgorithmMatrix(rows);
        for (int32_t k = 0; k < 3; ++k)
            s->Operators().SetOutputLevel(k, 90);
        s->SetPolyphony(12);
        for (int32_t v = 0; v < 10; ++v)
            s->NoteOn(48 + 3 * v, 100);
    }
    const std::function<void(SynthEngine&)> changes[] = {
        [](SynthEngine& s) { s.Operators().SetOutputLevel(0, 60); },
        [](SynthEngine& s) { s.Envelopes().SetFenmarEnvLevel(1, 2, 40.0f); },
        [](SynthEngine& s) { s.Operators().SetOperatorOn(2, true); },
        [](SynthEngine& s) { s.Operators().SetOperatorOn(2, false); },
        [](SynthEngine& s) { s.SetDacMode(true); },
        [](SynthEngine& s) { s.Operators().SetLevelScaleDepth(0, 1, 80); },
        [](SynthEngine& s) { s.NoteOff(51); },
        [](SynthEngine& s) { s.Envelopes().SetFenmarEnvLevel(0, 3, 50.0f); },
    };
    int32_t sample = 0;
    for (const auto& change : changes)
    {
        for (int32_t i = 0; i < 3000; ++i, ++sample) // long enough to rest again
        {
            float a[2];
            float b[2];
            reference->RenderSample(a);
            fast->RenderSample(b);
            ASSERT_TRUE(SameBits(a[0], b[0]) && SameBits(a[1], b[1])) << "sample " << sample;
        }
        change(*reference);
        change(*fast);
    }
}

TEST(SynthLanes, FilterChangesWhileRenderingMatchTheScalarCode)
{
    // The kernel keeps its own copy of the operator filters: cutoff, resonance, key follow, mode
    // and switching a filter on (which clears its state) must reach that copy at the sample where
    // the scalar code sees them, also across notes (which write the copy back) and path switches.
    if (!Lanes::Available())
        GTEST_SKIP() << "no AVX2 on this CPU: the voice kernel never runs";
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        auto reference = std::make_unique<SynthEngine>();
        auto fast = std::make_unique<SynthEngine>();
        reference->SetReferenceRendering(true);
        Random r { seed * 104729u };
        RandomPatch(r, { reference.get(), fast.get() });
        for (SynthEngine* s : { reference.get(), fast.get() })
        {
            s->SetPolyphony(24);
            for (int32_t k = 0; k < kOperatorCount; k += 2)
                s->Operators().SetOpFilterOn(k, true);
        }
        for (int32_t v = 0; v < 12; ++v)
        {
            reference->NoteOn(40 + 3 * v, 90);
            fast->NoteOn(40 + 3 * v, 90);
        }
        for (int32_t i = 0; i < 6000; ++i)
        {
            // A filter switched off and on again, with a note (which writes the copy back) before
            // the next sample: the state it had before must not come back.
            if (i % 1000 == 500 || i % 1000 == 600)
            {
                const int32_t k = (i / 1000) % kOperatorCount;
                for (SynthEngine* s : { reference.get(), fast.get() })
                {
                    s->Operators().SetOpFilterOn(k, i % 1000 == 600);
                    if (i % 1000 == 600)
                        s->NoteOn(50 + k, 80);
                }
            }
            // Sometimes two changes before a sample.
            const int32_t changes = r.Chance(3) ? r.Int(1, 2) : 0;
            for (int32_t change = 0; change < changes; ++change)
            {
                const int32_t kind = r.Int(0, 7);
                const int32_t k = r.Int(0, 5);
                const float unit = r.Unit();
                const int32_t note = r.Int(36, 84);
                for (SynthEngine* s : { reference.get(), fast.get() })
                {
                    OperatorBank& bank = s->Operators();
                    switch (kind)
                    {
                    case 0: bank.SetOpFilterCutoff(k, 30.0f + 15000.0f * unit * unit); break;
                    case 1: bank.SetOpFilterQ(k, 0.5f + 9.0f * unit); break;
                    case 2: bank.SetOpFilterKeyFollow(k, unit < 0.5f); break;
                    case 3: bank.SetOpFilterMode(k, static_cast<int32_t>(3.0f * unit) % 3); break;
                    case 4: bank.SetOpFilterOn(k, unit < 0.7f); break;
                    case 5: s->NoteOn(note, 100); break;
                    case 6: s->NoteOff(note); break;
                    default: s->SetReferenceRendering(s == reference.get() || unit < 0.3f); break;
                    }
                }
            }
            float a[2];
            float b[2];
            reference->RenderSample(a);
            fast->RenderSample(b);
            ASSERT_TRUE(SameBits(a[0], b[0]) && SameBits(a[1], b[1]))
                << "seed " << seed << ", sample " << i << ": " << a[0] << " " << a[1] << " / " << b[0] << " " << b[1];
        }
    }
}
