// The fast rendering (voice kernel, resting-envelope skip, cached increments) against reference
// rendering: random patches, notes and setter calls rendered both ways must give the same samples
// bit for bit, and so must switching between the two.
#include "SynthTestSupport.h"

#include "synth/Lanes.h"
#include "synth/Unison.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace SynthTest;

namespace
{
/** A small deterministic generator (the same sequence on every platform). */
struct Random
{
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int32_t Int(int32_t lo, int32_t hi)
    {
        return lo + static_cast<int32_t>(Next() % static_cast<uint32_t>(hi - lo + 1));
    }
    float Unit() { return static_cast<float>(Next() & 0xFFFF) / 65535.0f; }
    bool Chance(int32_t percent) { return Int(0, 99) < percent; }
};

/** Applies the same random patch to every engine given. */
void RandomPatch(Random& r, std::initializer_list<SynthEngine*> engines)
{
    AlgorithmRows rows {};
    rows[0] = static_cast<uint8_t>(r.Int(1, 63));
    for (int32_t i = 1; i <= 6; ++i)
        rows[i] = r.Chance(60) ? static_cast<uint8_t>(r.Int(0, 63)) : 0;
    struct Op
    {
        int32_t coarse, detune, level, sens, wave, ams, mode, filterMode, curve, depth;
        bool fixed, polarity, retrig, filter, keyFollow, muted, envBypass;
        float fine, fixedHz, feedback, cutoff, q, gain, pan;
        float rates[4], levels[4];
    };
    Op ops[kOperatorCount];
    for (Op& o : ops)
    {
        o.coarse = r.Int(0, 65);
        o.detune = r.Int(-15, 15);
        o.level = r.Int(40, 99);
        o.sens = r.Int(0, 7);
        o.wave = r.Int(0, 24);
        o.ams = r.Int(0, 3);
        o.mode = r.Chance(70) ? kEnvClassic : r.Int(1, 2);
        o.filterMode = r.Int(0, 2);
        o.curve = r.Int(0, 3);
        o.depth = r.Int(0, 99);
        o.fixed = r.Chance(15);
        o.polarity = r.Chance(20);
        o.retrig = r.Chance(50);
        o.filter = r.Chance(25);
        o.keyFollow = r.Chance(50);
        o.muted = r.Chance(10);
        o.envBypass = r.Chance(20);
        o.fine = r.Unit();
        o.fixedHz = 20.0f + 2000.0f * r.Unit();
        o.feedback = r.Chance(30) ? 7.0f * r.Unit() : 0.0f;
        o.cutoff = 50.0f + 10000.0f * r.Unit();
        o.q = 0.5f + 5.0f * r.Unit();
        o.gain = r.Chance(30) ? 0.2f + 1.3f * r.Unit() : 1.0f; // above 1 too
        o.pan = r.Unit();
        for (int32_t i = 0; i < 4; ++i)
        {
            o.rates[i] = 99.0f * r.Unit();
            o.levels[i] = 99.0f * r.Unit();
        }
        o.rates[0] = 60.0f + 39.0f * r.Unit();
    }
    const float globalFeedback = r.Chance(60) ? 7.0f * r.Unit() : 0.0f;
    const double modLevel = r.Chance(50) ? 2.0 * r.Unit() - 1.0 : 0.0;
    const int32_t lfoWave = r.Int(0, 5);
    const int32_t lfoRate = r.Int(40, 99);
    const int32_t pmDepth = r.Int(0, 99);
    const int32_t amDepth = r.Int(0, 99);
    const int32_t pmSens = r.Int(0, 7);
    const float pitchAmount = r.Unit();

    for (SynthEngine* s : engines)
    {
        OperatorBank& bank = s->Operators();
        EnvelopeBank& env = s->Envelopes();
        s->SetKeyTranspose(24);
        s->SetMasterTuning(256);
        bank.SetAlgorithmMatrix(rows);
        bank.FeedbackScale(globalFeedback);
        bank.SetModLevel(modLevel);
        for (int32_t k = 0; k < kOperatorCount; ++k)
        {
            const Op& o = ops[k];
            bank.SetFreqCoarse(k, o.coarse);
            bank.SetFreqFine(k, o.fine);
            bank.SetFreqFixed(k, o.fixedHz);
            bank.SetOscFixedMode(k, o.fixed);
            bank.SetDetune(k, o.detune);
            bank.SetOutputLevel(k, o.level);
            bank.SetVelocitySens(k, o.sens);
            bank.SetOscWave(k, WaveTables::Get(o.wave));
            bank.SetAmpModSens(k, o.ams);
            bank.SetOscPolarity(k, o.polarity);
            bank.SetOscRetrig(k, o.retrig);
            bank.SetPitchEnvBypass(k, o.envBypass);
            bank.SetOperatorFeedback(k, o.feedback);
            bank.SetOpFilterMode(k, o.filterMode);
            bank.SetOpFilterCutoff(k, o.cutoff);
            bank.SetOpFilterQ(k, o.q);
            bank.SetOpFilterKeyFollow(k, o.keyFollow);
            bank.SetOpFilterOn(k, o.filter);
            bank.SetLevelScaleCurve(k, 0, o.curve);
            bank.SetLevelScaleDepth(k, 0, o.depth);
            bank.SetLevelScaleBreakPoint(k, 50);
            bank.SetOperatorOn(k, o.muted);
            bank.SetOperatorGain(k, o.gain);
            bank.SetCarrierPan(k, o.pan);
            env.SetEnvMode(k, o.mode);
            for (int32_t slot = 0; slot < 2; ++slot)
                env.SetEnvRateMultiplier(k, false, slot, 1.0f);
            for (int32_t i = 0; i < 4; ++i)
            {
                env.SetFenmarEnvRate(k, i, o.rates[i]);
                env.SetFenmarEnvLevel(k, i, o.levels[i]);
            }
            env.SetAdsrTime(k, 1, 0.002 + 0.01 * o.fine);
            env.SetAdsrTime(k, 2, 0.03);
            env.SetAdsrTime(k, 3, 0.01);
            env.SetAdsrLevel(k, 0, 1.0f);
            env.SetAdsrLevel(k, 1, o.pan);
            env.SetMsegPointCount(k, 0, 3);
            env.SetMsegLevel(k, 0, 1, 1.0f);
            env.SetMsegLevel(k, 0, 2, 0.5f);
            env.SetMsegRate(k, 0, 0, 0.005);
            env.SetMsegRate(k, 0, 1, 0.02);
        }
        FastClassicEnvelope(env, kPitchEnvelope, 50.0f, 50.0f);
        env.SetFenmarEnvLevel(kPitchEnvelope, 0, 60.0f);
        s->SetPitchEnvAmount(pitchAmount);
        s->Lfos().SetLfoWave(0, lfoWave);
        s->Lfos().SetLfoRate(0, lfoRate);
        s->Lfos().SetLfoPitchModDepth(pmDepth);
        s->Lfos().SetLfoAmpModDepth(amDepth);
        s->Lfos().SetPitchModSens(pmSens);
    }
}

/** One random performance event or setter call, applied to every engine. */
void RandomEvent(Random& r, std::initializer_list<SynthEngine*> engines)
{
    const int32_t kind = r.Int(0, 99);
    const int32_t note = r.Int(36, 84);
    const int32_t value = r.Int(0, 127);
    const int32_t small = r.Int(1, 8);
    const int32_t op = r.Int(0, 5);
    const float unit = r.Unit();
    for (SynthEngine* s : engines)
    {
        if (kind < 36)
            s->NoteOn(note, value);
        else if (kind < 62)
            s->NoteOff(note);
        else if (kind < 65)
            s->SetSustain(value < 64 ? 0 : 127);
        else if (kind < 68)
            s->SetPitchBend(value);
        else if (kind < 70)
            s->SetUnisonCount(small);
        else if (kind < 72)
            s->SetPolyphony(small * 4);
        else if (kind < 74)
            s->SetUnisonDetune(0.0275f * unit);
        else if (kind < 76)
            s->SetUnisonDetuneSmoothed(unit);
        else if (kind < 78)
            s->SetKeyTranspose(20 + small);
        else if (kind < 80)
            s->RetriggerEnvelopes();
        else if (kind < 82)
            s->SetDacMode(value < 64);
        else if (kind < 84)
            s->Operators().SetOperatorPitchOffset(op, unit - 0.5);
        else if (kind < 85)
            s->SetMonoMode(value < 32);
        else if (kind < 89) // level updates wake holding envelopes
            s->Operators().SetOutputLevel(op, value % 100);
        else if (kind < 92)
            s->Envelopes().SetFenmarEnvLevel(op, 2 + value % 2, 99.0f * unit);
        else if (kind < 94)
            s->Operators().SetOperatorOn(op, value < 20);
        else if (kind < 96)
            s->Operators().SetOperatorGain(op, 0.3 + unit);
        else if (kind < 97)
            s->Envelopes().SetEnvMode(op, value < 100 ? kEnvClassic : kEnvAdsr);
        else
            s->Operators().SetCarrierPan(op, unit);
    }
}

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}
} // namespace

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
