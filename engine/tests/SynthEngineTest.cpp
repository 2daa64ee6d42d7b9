// Synth engine: pitch and frequency, pitch bend, output resolution, resets, microtuning.
#include "SynthTestSupport.h"

#include "operators/OperatorPitch.h"
#include "synth/OutputResolution.h"
#include "synth/PitchBend.h"
#include "synth/VoicePitch.h"
#include "tables/ExpTable.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace SynthTest;

namespace
{
/** Frequency in Hz of a ratio-1 operator at a voice pitch plus a modulation. */
double RatioOneHz(int32_t voicePitch, int32_t modulation = 0)
{
    const int32_t increment =
        OperatorPitch::PhaseIncrement(GetExpTable().data(), voicePitch + kRatioWordOffset + modulation);
    return OperatorPitch::IncrementToHz(increment);
}

/** The voice pitch of a note played with no glide, envelope or retuning. */
int32_t NoteVoicePitch(int32_t note, int32_t transpose, int32_t tuning)
{
    return VoicePitch::Word(VoicePitch::NotePitch(note, transpose) + VoicePitch::kEnvelopeCentre, tuning);
}
} // namespace

TEST(SynthEngine, ConstructionDefaults)
{
    auto synth = std::make_unique<SynthEngine>();
    EXPECT_FALSE(synth->MonoMode());
    EXPECT_EQ(synth->PolyCount(), 1);
    EXPECT_EQ(synth->UnisonCount(), 1);
    EXPECT_TRUE(synth->IsMonophonic());
    EXPECT_EQ(synth->GroupCount(), 1);
    EXPECT_EQ(synth->RenderedVoiceCount(), 1);
    EXPECT_EQ(synth->Envelopes().RenderedVoiceCount(), 1);
    EXPECT_EQ(synth->Operators().RenderedVoiceCount(), 1);
    EXPECT_EQ(synth->KeyTranspose(), 0);
    EXPECT_EQ(synth->MasterTuning(), 0);
    EXPECT_EQ(synth->PortaRate(), 0);
    EXPECT_EQ(synth->UnisonGainCorrection(), 0);
    EXPECT_EQ(synth->HeldKeyCount(), 0);
    EXPECT_EQ(synth->ScopeVoice(), -1);
    for (int32_t v = 0; v < SynthEngine::kVoiceCount; ++v)
    {
        const SynthVoice& voice = synth->Voice(v);
        EXPECT_EQ(voice.mActivity, 0);
        EXPECT_EQ(voice.mPortaCurrent, 0x2EA8);
        EXPECT_EQ(voice.mPortaTarget, 0x2EA8);
        EXPECT_EQ(voice.mGlissando, 0x2EA8);
        EXPECT_EQ(voice.mEnvelopes.mOperators[0].mLevel, 4095);
    }
    // No algorithm yet, no note: exact silence.
    for (const float x : Render(*synth, 300))
        ASSERT_EQ(x, 0.0f);
}

TEST(SynthEngine, KeyNumbersAndKeyPitches)
{
    struct Case
    {
        int32_t note, transpose, key, pitch;
    };
    const Case cases[] = {
        { 69, 24, 69, 23208 }, { 0, 24, 0, 0 }, { 1, 24, 1, 0 },         { 2, 24, 2, 340 },       { 13, 24, 13, 4096 },
        { 60, 0, 36, 11944 },  { 10, 0, 0, 0 }, { 127, 24, 127, 43008 }, { 120, 48, 127, 43008 }, { 69, 36, 81, 27304 },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VoicePitch::KeyNumber(c.note, c.transpose), c.key) << c.note << " " << c.transpose;
        EXPECT_EQ(VoicePitch::NotePitch(c.note, c.transpose), c.pitch) << c.note << " " << c.transpose;
    }
    // Semitone grid: three keys per 1024 units.
    EXPECT_EQ(VoicePitch::KeyPitch(70) - VoicePitch::KeyPitch(67), 1024);
}

TEST(SynthEngine, AcceptanceFrequenciesAtTheInternalRate)
{
    struct Case
    {
        int32_t note;
        double hz;
    };
    for (const Case c : { Case { 69, 440.1 }, Case { 60, 261.6 } })
    {
        auto synth = MakePlainSynth();
        ASSERT_EQ(synth->NoteOn(c.note, 100), 0);
        const double expected = RatioOneHz(NoteVoicePitch(c.note, 24, 256));
        EXPECT_NEAR(expected, c.hz, 0.05) << c.note;
        EXPECT_NEAR(MeasureFrequency(*synth, 49095), expected, 0.01) << c.note;
    }
}

TEST(SynthEngine, WithoutTransposeAndTuningNote69SoundsNear105Hz)
{
    auto synth = MakePlainSynth();
    synth->SetKeyTranspose(0);
    synth->SetMasterTuning(0);
    synth->NoteOn(69, 100);
    const double hz = MeasureFrequency(*synth, 49095);
    EXPECT_NEAR(hz, RatioOneHz(NoteVoicePitch(69, 0, 0)), 0.01);
    EXPECT_NEAR(hz, 105.0, 1.0);
}

TEST(SynthEngine, KeyFollowValue)
{
    EXPECT_NEAR(SynthEngine::KeyFollowValue(0), -1.0f, 1e-6f);
    EXPECT_NEAR(SynthEngine::KeyFollowValue(30), -0.5f, 1e-6f);
    EXPECT_NEAR(SynthEngine::KeyFollowValue(60), 0.0f, 1e-6f);
    EXPECT_NEAR(SynthEngine::KeyFollowValue(127), 1.0f, 1e-6f);
    EXPECT_NEAR(SynthEngine::KeyFollowValue(94), 34 * 0.014925373f, 1e-6f);
}

TEST(SynthEngine, PitchBendWords)
{
    struct Case
    {
        int32_t v, range, step, bend;
    };
    const Case cases[] = {
        { 64, 24, 0, 0 },       { 63, 24, 0, 0 },       { 65, 24, 0, 0 }, // centre and dead band
        { 127, 24, 0, 0x7FFF }, { 127, 12, 0, 0x3FFF }, { 0, 24, 0, -32768 },  { 0, 12, 0, -16384 },
        { 127, 0, 0, 0 },       { 127, 2, 0, 2709 },    { 0, 2, 0, -2731 },    { 100, 2, 0, 1548 },
        { 70, 2, 0, 215 },      { 127, 14, 0, 19089 }, // free, table ranges
        { 127, 12, 1, 16380 },  { 80, 12, 1, 2730 },    { 0, 12, 1, -16381 },  { 66, 12, 1, 0 },
        { 127, 24, 24, 32767 }, { 127, 24, 12, 32766 }, { 0, 24, 24, -32768 }, { 127, 5, 12, 6826 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PitchBend::Value(c.v, c.range, c.step), c.bend) << c.v << " " << c.range << " " << c.step;
}

TEST(SynthEngine, PitchBendMovesThePitchAtTheNextControlTicks)
{
    auto synth = MakePlainSynth();
    synth->NoteOn(69, 100);
    RenderLeft(*synth, 400);
    synth->SetBendRange(2);
    synth->SetPitchBend(127);
    EXPECT_EQ(synth->PitchBendWord(), 2709);
    EXPECT_EQ(synth->GlobalPitchModulation(), 0); // not before the next tick
    RenderLeft(*synth, 140);
    EXPECT_EQ(synth->GlobalPitchModulation(), 676); // (2709 & ~7) / 4
    const double expected = RatioOneHz(NoteVoicePitch(69, 24, 256), 676);
    EXPECT_NEAR(MeasureFrequency(*synth, 49095, 0), expected, 0.01);
    EXPECT_NEAR(expected / RatioOneHz(NoteVoicePitch(69, 24, 256)), std::exp2(676.0 / 4096.0), 1e-3); // two semitones

    // Down, stepped by semitones: one semitone below.
    synth->SetBendStep(1);
    synth->SetPitchBend(20);
    EXPECT_EQ(synth->PitchBendWord(), -1366);
    RenderLeft(*synth, 140);
    EXPECT_EQ(synth->GlobalPitchModulation(), -342); // (-1366 & ~7) / 4
}

TEST(SynthEngine, OutputResolutionWithoutDacMode)
{
    struct Case
    {
        int32_t in, out;
    };
    const Case cases[] = {
        { 0, 0 },         { 1, 0 },         { 100, 100 },     { 101, 100 },       { -100, -100 },     { -1, -2 },
        { 4095, 4094 },   { 4096, 4096 },   { 4099, 4096 },   { 8195, 8192 },     { 16391, 16384 },   { 32783, 32768 },
        { 40000, 40000 }, { 40031, 40000 }, { 65535, 65504 }, { -65536, -65536 }, { -40001, -40032 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputResolution::Reduce(c.in), c.out) << c.in;
}

TEST(SynthEngine, DacModeKeepsTheLowBitsTheDefaultDrops)
{
    for (const bool dac : { false, true })
    {
        auto synth = MakePlainSynth();
        synth->SetDacMode(dac);
        EXPECT_EQ(synth->DacMode(), dac);
        synth->NoteOn(69, 100);
        int32_t odd = 0;
        for (const float x : RenderLeft(*synth, 3000))
        {
            const float units = x / OutputResolution::kScale;
            const int32_t sum = static_cast<int32_t>(std::lround(units));
            ASSERT_EQ(static_cast<float>(sum) * OutputResolution::kScale, x); // one voice: exactly scaled
            odd += (sum & 1) != 0 ? 1 : 0;
        }
        if (dac)
            EXPECT_GT(odd, 100);
        else
            EXPECT_EQ(odd, 0);
    }
}

TEST(SynthEngine, BothResetsSilenceAtOnceSoftKeepsTheClassicLevel)
{
    for (const bool hard : { false, true })
    {
        auto synth = MakePlainSynth();
        // A slow attack, so the reset catches the envelope mid-way.
        synth->Envelopes().SetFenmarEnvRate(0, 0, 30.0f);
        synth->NoteOn(69, 100);
        RenderLeft(*synth, 2000);
        const FenmarAmpEnv& env = synth->Voice(0).mEnvelopes.mOperators[0].mKinds.mClassic;
        const int32_t before = env.GetValue();
        ASSERT_LT(before, kEnvSilent);
        ASSERT_GT(before, 0);

        synth->ResetVoices(hard);
        EXPECT_EQ(synth->Voice(0).mActivity, 0);
        EXPECT_EQ(synth->Voice(0).mKeyState, 0);
        EXPECT_EQ(synth->Voice(0).mPortaCurrent, 0x2EA8);
        EXPECT_EQ(synth->Voice(0).mEnvelopes.mOperators[0].mLevel, 4095);
        for (const float x : Render(*synth, 200))
            ASSERT_EQ(x, 0.0f);
        if (hard)
        {
            EXPECT_EQ(env.GetValue(), kEnvSilent);
            EXPECT_EQ(env.StageWord(), 0);
        }
        else
        {
            EXPECT_EQ(env.GetValue(), before);
            EXPECT_EQ(env.StageWord(), 5);
        }
        // The ring is not touched by a reset: the key is still down.
        EXPECT_EQ(synth->HeldNotes().DownCount(), 1);

        // The next attack starts where the envelope stands.
        synth->NoteOff(69);
        synth->NoteOn(69, 100);
        EXPECT_EQ(env.GetValue(), hard ? kEnvSilent : before);
        EXPECT_EQ(env.StageWord(), 1);
    }
}

TEST(SynthEngine, AllNotesOffEmptiesTheRingAndResetsHard)
{
    auto synth = MakePlainSynth();
    synth->SetPolyphony(8);
    for (int32_t note = 60; note < 64; ++note)
        synth->NoteOn(note, 100);
    RenderLeft(*synth, 500);
    synth->AllNotesOff();
    EXPECT_EQ(synth->HeldNotes().DownCount(), 0);
    EXPECT_EQ(synth->HeldNotes().WriteIndex(), 0);
    EXPECT_EQ(synth->HeldKeyCount(), 0);
    EXPECT_EQ(synth->HeldRecordCount(), 0);
    for (int32_t v = 0; v < 4; ++v)
        EXPECT_EQ(synth->Voice(v).mEnvelopes.mOperators[0].mKinds.mClassic.GetValue(), kEnvSilent);
    for (const float x : Render(*synth, 100))
        ASSERT_EQ(x, 0.0f);
}

TEST(SynthEngine, ScopeVoiceFollowsTheLowestHeldGroup)
{
    auto synth = MakePlainSynth();
    EXPECT_EQ(synth->ScopeVoice(), -1);
    synth->NoteOn(64, 100); // monophonic: voice 0
    EXPECT_EQ(synth->ScopeVoice(), 0);
    synth->NoteOff(64);
    EXPECT_EQ(synth->ScopeVoice(), -1);

    synth->SetPolyphony(4);
    synth->SetUnisonCount(2);
    EXPECT_EQ(synth->NoteOn(64, 100), 0);
    EXPECT_EQ(synth->NoteOn(60, 100), 2);
    EXPECT_EQ(synth->NoteOn(67, 100), 4);
    EXPECT_EQ(synth->ScopeVoice(), 2);
    synth->NoteOff(60);
    EXPECT_EQ(synth->ScopeVoice(), 0);
}

TEST(SynthEngine, OperatorFrequenciesOfAVoice)
{
    auto synth = MakePlainSynth();
    synth->NoteOn(69, 100);
    float out[kOperatorCount];
    synth->GetVoiceOperatorFrequencies(0, out);
    EXPECT_NEAR(out[0] * SynthEngine::kInternalRate, RatioOneHz(NoteVoicePitch(69, 24, 256)), 1e-4);
    for (int32_t k = 1; k < kOperatorCount; ++k)
        EXPECT_EQ(out[k], 0.0f) << k; // output level 0
}

// --- Microtuning, through a stand-in tuning library loaded by path -----------------------------

namespace
{
/** The controls of the stand-in tuning library this test needs. */
struct FakeTuning
{
    void* handle = nullptr;
    void (*reset)() = nullptr;
    void (*setMaster)(bool) = nullptr;
    void (*setFrequency)(int, int, double) = nullptr;
    void (*setFiltered)(int, int, bool) = nullptr;

    template <typename Fn>
    void Get(Fn& fn, const char* name)
    {
        fn = reinterpret_cast<Fn>(dlsym(handle, name));
        ASSERT_NE(fn, nullptr) << name;
    }
};

class SynthEngineTuning : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFake.handle = dlopen(FENMAR_FAKE_TUNING_PATH, RTLD_NOW);
        ASSERT_NE(mFake.handle, nullptr) << dlerror();
        ASSERT_NO_FATAL_FAILURE(mFake.Get(mFake.reset, "FakeTuning_Reset"));
        ASSERT_NO_FATAL_FAILURE(mFake.Get(mFake.setMaster, "FakeTuning_SetMaster"));
        ASSERT_NO_FATAL_FAILURE(mFake.Get(mFake.setFrequency, "FakeTuning_SetFrequency"));
        ASSERT_NO_FATAL_FAILURE(mFake.Get(mFake.setFiltered, "FakeTuning_SetFiltered"));
        mFake.reset();
        ASSERT_TRUE(TuningClient::OpenLibraryAt(FENMAR_FAKE_TUNING_PATH));
        mFake.setMaster(true);
    }
    void TearDown() override
    {
        TuningClient::CloseLibrary();
        if (mFake.handle != nullptr)
            dlclose(mFake.handle);
    }
    FakeTuning mFake;
};
} // namespace

TEST_F(SynthEngineTuning, FilteredNoteIsDroppedAndChangesNothing)
{
    auto synth = MakePlainSynth();
    EXPECT_TRUE(synth->Tuning().HasMaster());
    mFake.setFiltered(-1, 60, true);
    EXPECT_EQ(synth->NoteOn(60, 100), -1);
    EXPECT_EQ(synth->HeldNotes().DownCount(), 0);
    EXPECT_EQ(synth->HeldKeyCount(), 0);
    EXPECT_EQ(synth->HeldRecordCount(), 0);
    EXPECT_EQ(synth->Voice(0).mActivity, 0);
    EXPECT_EQ(synth->NoteOn(61, 100), 0);
}

TEST_F(SynthEngineTuning, RetuningReachesTheVoiceAtItsNextControlTick)
{
    auto synth = MakePlainSynth();
    mFake.setFrequency(-1, 69, 440.0 * std::exp2(1.0 / 12.0)); // one semitone up
    synth->NoteOn(69, 100);
    const int32_t plain = NoteVoicePitch(69, 24, 256);
    EXPECT_EQ(synth->Voice(0).mPitchWithEnvelope, plain); // offset 0 at the note start
    EXPECT_EQ(synth->Voice(0).mRetuning, 341);
    RenderLeft(*synth, 300);
    EXPECT_EQ(synth->Voice(0).mPitchWithEnvelope, plain + 341);
    EXPECT_NEAR(MeasureFrequency(*synth, 49095, 0), RatioOneHz(plain + 341), 0.01);
}
