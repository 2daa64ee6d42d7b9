// Random patches and performance events for the tests that render one engine two ways (the fast
// paths against reference rendering) and compare the samples bit for bit.
#pragma once

#include "SynthTestSupport.h"

#include <cstring>
#include <initializer_list>

namespace SynthTest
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
inline void RandomPatch(Random& r, std::initializer_list<SynthEngine*> engines)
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
inline void RandomEvent(Random& r, std::initializer_list<SynthEngine*> engines)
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

inline bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

} // namespace SynthTest
