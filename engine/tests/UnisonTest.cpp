// Unison: detune and pan steps, member offsets, gain correction, layouts and live growth.
#include "SynthTestSupport.h"

#include "operators/OperatorPitch.h"
#include "synth/Unison.h"
#include "tables/ExpTable.h"

#include <gtest/gtest.h>

using namespace SynthTest;

TEST(Unison, StepsOffsetsAndGainCorrection)
{
    struct Step
    {
        double x;
        int32_t n, step;
    };
    const Step detune[] = {
        { 0.0275f, 3, 112 }, { 0.0275f, 2, 224 }, { 0.0275f, 4, 74 }, { 0.0275f, 5, 56 }, { 0.0275f, 32, 6 },
        { 0.0, 3, 0 },       { 1e-5, 3, 1 },      { 1e-5, 4, 1 },     { 0.0275f, 1, 0 },
    };
    for (const Step& s : detune)
        EXPECT_EQ(Unison::DetuneStep(s.x, s.n), s.step) << s.x << " " << s.n;
    const Step pan[] = {
        { 1.0, 2, 65536 }, { 1.0, 3, 32768 }, { 0.5, 4, 10922 }, { 0.0, 8, 0 }, { 1.0, 1, 0 }, { 1e-6, 3, 0 },
    };
    for (const Step& s : pan)
        EXPECT_EQ(Unison::PanStep(s.x, s.n), s.step) << s.x << " " << s.n;

    const int32_t gains[][2] = { { 1, 0 }, { 2, 128 }, { 3, 203 }, { 4, 256 }, { 8, 384 }, { 32, 640 } };
    for (const auto& g : gains)
        EXPECT_EQ(Unison::GainCorrection(g[0]), g[1]) << g[0];

    EXPECT_EQ(Unison::MemberOffset(112, 3, 0), -112);
    EXPECT_EQ(Unison::MemberOffset(112, 3, 1), 0);
    EXPECT_EQ(Unison::MemberOffset(112, 3, 2), 112);
    EXPECT_EQ(Unison::MemberOffset(74, 4, 0), -111);
    EXPECT_EQ(Unison::MemberOffset(74, 4, 3), 111);
    EXPECT_EQ(Unison::MemberOffset(65536, 2, 0), -32768);
    EXPECT_EQ(Unison::MemberOffset(0, 1, 0), 0);
}

TEST(Unison, LayoutsAndTheirRenderedVoices)
{
    auto synth = MakePlainSynth();
    synth->SetPolyphony(4);
    synth->SetUnisonCount(8);
    EXPECT_EQ(synth->GroupCount(), 4);
    EXPECT_EQ(synth->RenderedVoiceCount(), 32);
    EXPECT_EQ(synth->Operators().RenderedVoiceCount(), 32);
    EXPECT_EQ(synth->UnisonGainCorrection(), 384);
    EXPECT_FALSE(synth->IsMonophonic());

    synth->SetUnisonCount(17); // too large for two groups
    EXPECT_TRUE(synth->IsMonophonic());
    EXPECT_EQ(synth->GroupCount(), 1);
    EXPECT_EQ(synth->Envelopes().RenderedVoiceCount(), 17);
    EXPECT_EQ(synth->NoteOn(60, 100), 0);
    EXPECT_EQ(synth->Voice(16).mActivity, kVoiceStarted);
    EXPECT_EQ(synth->Voice(17).mActivity, 0);
}

TEST(Unison, MembersAreDetunedAroundTheGroupPitch)
{
    auto synth = MakePlainSynth();
    synth->SetPolyphony(4);
    synth->SetUnisonCount(3);
    synth->SetUnisonDetune(0.0275f);
    EXPECT_EQ(synth->UnisonDetuneStep(), 112);
    EXPECT_EQ(synth->NoteOn(69, 100), 0);
    Render(*synth, 400);
    const uint16_t* expTable = GetExpTable().data();
    for (int32_t u = 0; u < 3; ++u)
    {
        const SynthVoice& voice = synth->Voice(u);
        const int32_t expected =
            OperatorPitch::PhaseIncrement(expTable, voice.mPitchWithEnvelope + kRatioWordOffset + (u - 1) * 112);
        EXPECT_EQ(synth->OperatorIncrement(u, 0), expected) << u;
    }
    // The stack sounds three frequencies that beat; the group still centres on the note.
    EXPECT_NE(synth->OperatorIncrement(0, 0), synth->OperatorIncrement(2, 0));
}

TEST(Unison, PanSpreadPutsTwoMembersAtTheSides)
{
    auto synth = MakePlainSynth();
    synth->SetPolyphony(2);
    synth->SetUnisonCount(2);
    synth->SetUnisonDetune(0.0275f);
    synth->SetUnisonDetuneSmoothed(1.0f);
    EXPECT_EQ(synth->UnisonPanStep(), 65536);
    synth->NoteOn(69, 100);
    const std::vector<float> out = Render(*synth, 4000);
    // Left carries member 0 only, right member 1 only: both sound, at different frequencies.
    std::vector<float> left;
    std::vector<float> right;
    for (size_t i = 1000; i < 4000; ++i)
    {
        left.push_back(out[2 * i]);
        right.push_back(out[2 * i + 1]);
    }
    EXPECT_GT(Peak(left), 0.1f);
    EXPECT_GT(Peak(right), 0.1f);
    EXPECT_LT(ZeroCrossingFrequency(left), ZeroCrossingFrequency(right));
}

TEST(Unison, GainCorrectionKeepsAStackNearTheLevelOfOneVoice)
{
    auto single = MakePlainSynth();
    auto stack = MakePlainSynth();
    stack->SetPolyphony(2);
    stack->SetUnisonCount(4); // no detune: four voices in phase
    single->NoteOn(69, 100);
    stack->NoteOn(69, 100);
    const float one = Peak(RenderLeft(*single, 3000));
    const float four = Peak(RenderLeft(*stack, 3000));
    // Four in-phase voices at -6 dB each (256 level units): twice the amplitude of one.
    EXPECT_NEAR(four / one, 2.0f, 0.02f);
}

TEST(Unison, PolyphonicLayoutChangeResetsTheVoices)
{
    auto synth = MakePlainSynth();
    synth->SetPolyphony(4);
    synth->NoteOn(60, 100);
    Render(*synth, 200);
    synth->SetUnisonCount(2);
    EXPECT_EQ(synth->Voice(0).mActivity, 0);
    EXPECT_EQ(synth->HeldRecordCount(), 0) << "no voice is held any more";
    EXPECT_EQ(synth->HeldNotes().DownCount(), 1); // the ring keeps the key
    EXPECT_EQ(synth->HeldKeyCount(), 1) << "the key is still down";
}

TEST(Unison, MonophonicStackGrowsAndShrinksUnderTheHeldNote)
{
    struct Case
    {
        const char* name;
        bool sustained; // the key is up, held by the sustain pedal
        bool held;      // the key is down
    };
    const Case cases[] = {
        { "key down", false, true },
        { "held by the pedal", true, false },
        { "nothing playing", false, false },
    };
    for (const Case& c : cases)
    {
        auto synth = MakePlainSynth();
        for (int32_t k = 0; k < kOperatorCount; ++k)
            FastClassicEnvelope(synth->Envelopes(), k, 0.0f, 10.0f);
        synth->Operators().SetOscRetrig(0, true);
        synth->Operators().SetVelocitySens(0, 7);
        synth->SetSustain(c.sustained ? 127 : 0);
        synth->NoteOn(62, 30);
        Render(*synth, 500);
        if (!c.held)
            synth->NoteOff(62);
        if (!c.held && !c.sustained)
            Render(*synth, 20000); // released to silence
        const SynthVoice& lead = synth->Voice(0);
        const int32_t leadStage = lead.mEnvelopes.mOperators[0].mKinds.mClassic.StageWord();
        const uint32_t phaseBefore = synth->OperatorPhase(2, 0);

        synth->SetUnisonCount(3);
        EXPECT_EQ(synth->RenderedVoiceCount(), 3) << c.name;
        const bool grows = c.held || c.sustained;
        for (int32_t v = 1; v < 3; ++v)
        {
            const SynthVoice& member = synth->Voice(v);
            EXPECT_EQ(member.mActivity, grows ? kVoiceStarted : 0) << c.name << " " << v;
            if (!grows)
                continue;
            EXPECT_EQ(member.mOperators.mVelocityWord, lead.mOperators.mVelocityWord) << c.name;
            EXPECT_EQ(member.mPortaCurrent, VoicePitch::NotePitch(62, 24)) << c.name;
            EXPECT_EQ(member.mEnvelopes.mOperators[0].mKinds.mClassic.StageWord(), 1) << c.name;
            EXPECT_EQ(member.mKeyState, 0) << c.name;
        }
        // Phases are preset unless the release is deferred by the pedal.
        const uint32_t preset = OperatorPitch::PresetPhase(synth->Voice(2).mPitchWithEnvelope + kRatioWordOffset);
        if (grows)
        {
            EXPECT_EQ(synth->OperatorPhase(2, 0), c.sustained ? phaseBefore : preset) << c.name;
        }
        EXPECT_EQ(lead.mEnvelopes.mOperators[0].mKinds.mClassic.StageWord(), leadStage) << c.name;
        EXPECT_EQ(synth->UnisonGainCorrection(), 203);

        Render(*synth, 300);
        synth->SetUnisonCount(1);
        EXPECT_EQ(synth->RenderedVoiceCount(), 1);
        for (int32_t v = 1; v < 3; ++v)
        {
            const int32_t stage = synth->Voice(v).mEnvelopes.mOperators[0].mKinds.mClassic.StageWord();
            if (grows)
            {
                EXPECT_EQ(stage, 5) << c.name << " " << v; // released
            }
        }
        if (grows) // the lead voice plays on
        {
            EXPECT_NE(lead.mEnvelopes.mOperators[0].mKinds.mClassic.StageWord(), 5) << c.name;
        }
    }
}
