// Portamento: glide and glissando steps, and the three glide set-ups of a new note.
#include "SynthTestSupport.h"

#include "synth/Portamento.h"
#include "tables/RateTable.h"

#include <gtest/gtest.h>

using namespace SynthTest;

namespace
{
int32_t Pitch(int32_t note)
{
    return VoicePitch::NotePitch(note, 24);
}

bool OnSemitoneGrid(int32_t g)
{
    const int32_t position = g & 0x3FF;
    return position == 0 || position == 0x154 || position == 0x2A8;
}
} // namespace

TEST(Portamento, RatesStepsAndGlissando)
{
    EXPECT_EQ(Portamento::RateFor(0), 255);
    EXPECT_EQ(Portamento::RateFor(99), 1);
    EXPECT_EQ(Portamento::RateFor(50), RateTable[49]);

    struct Glide
    {
        int32_t current, target, rate, next;
    };
    const Glide glides[] = {
        { 1000, 1000, 10, 1000 },  { 5000, 1000, 10, 4960 }, // 4000 above: step (3 + 1) * 10
        { 1000, 5000, 10, 1050 },                            // below: distance 0xFF + 4000, step 5 * 10
        { 1000, 1030, 10, 1010 },  { 1000, 1005, 10, 1005 }, { 1005, 1000, 10, 1000 }, // never past the target
        { 1000, 2000, 255, 1510 },
    };
    for (const Glide& g : glides)
        EXPECT_EQ(Portamento::Glide(g.current, g.target, g.rate), g.next) << g.current << " -> " << g.target;
    EXPECT_EQ(Portamento::GlideGlissando(1000, 5000, 10), 1030);
    EXPECT_EQ(Portamento::GlideGlissando(5000, 1000, 10), 4970);
    EXPECT_EQ(Portamento::GlideGlissando(1000, 1020, 10), 1020);

    struct Follow
    {
        int32_t glissando, current, next;
    };
    const Follow follows[] = {
        { 0, 0x154, 0x154 },  { 0x154, 700, 0x2A8 }, { 0x2A8, 1100, 1024 }, // up, one semitone each
        { 1024, 600, 0x2A8 }, { 0x2A8, 300, 0x154 }, { 0x154, 0, 0 },       // down
        { 1024, 1300, 1024 }, { 1000, 1000, 1000 },                         // too close: unchanged
    };
    for (const Follow& f : follows)
        EXPECT_EQ(Portamento::FollowGlissando(f.glissando, f.current), f.next) << f.glissando << " " << f.current;
}

TEST(Portamento, PolyphonicGlideFromTheLastNoteOnlyWithThePedal)
{
    for (const bool pedal : { true, false })
    {
        auto synth = MakePlainSynth();
        synth->SetPolyphony(4);
        synth->SetPortaTime(50);
        synth->SetPortaPedal(pedal ? 127 : 0);
        EXPECT_EQ(synth->NoteOn(60, 100), 0);
        Render(*synth, 600);
        synth->NoteOff(60);
        EXPECT_EQ(synth->NoteOn(72, 100), 1);
        const SynthVoice& voice = synth->Voice(1);
        const int32_t keyWord = VoicePitch::Word(Pitch(72) + 0x4000, 256);
        EXPECT_EQ(voice.mPortaTarget, Pitch(72));
        EXPECT_EQ(voice.mPitchWithoutEnvelope, keyWord); // set at once from the key pitch
        if (!pedal)
        {
            EXPECT_EQ(voice.mPortaCurrent, Pitch(72));
            Render(*synth, 1000);
            EXPECT_EQ(voice.mPitchWithoutEnvelope, keyWord);
            continue;
        }
        EXPECT_EQ(voice.mPortaCurrent, Pitch(60));
        EXPECT_EQ(voice.mGlissando, Pitch(60));
        // From its next control tick it glides up from the last note, without passing the target.
        int32_t previous = voice.mPortaCurrent;
        bool moved = false;
        for (int32_t i = 0; i < 200 && voice.mPortaCurrent != Pitch(72); ++i)
        {
            Render(*synth, 132);
            ASSERT_GE(voice.mPortaCurrent, previous);
            ASSERT_LE(voice.mPortaCurrent, Pitch(72));
            if (voice.mPortaCurrent != previous) // updated at this tick: the pitch follows
            {
                EXPECT_EQ(voice.mPitchWithoutEnvelope, VoicePitch::Word(voice.mPortaCurrent + 0x4000, 256));
            }
            moved |= voice.mPortaCurrent != previous;
            previous = voice.mPortaCurrent;
        }
        EXPECT_TRUE(moved);
        EXPECT_EQ(voice.mPortaCurrent, Pitch(72));
    }
}

TEST(Portamento, PolyphonicModeFlagSendsEveryFreeGroupTowardTheNewNote)
{
    auto synth = MakePlainSynth();
    synth->SetPolyphony(4);
    synth->SetPortaTime(50);
    synth->SetPortaMode(true);
    synth->SetPortaPedal(127);
    EXPECT_EQ(synth->NoteOn(60, 100), 0);
    for (int32_t v = 0; v < 4; ++v)
    {
        EXPECT_EQ(synth->Voice(v).mPortaTarget, Pitch(60)) << v;
        EXPECT_EQ(synth->Voice(v).mPortaCurrent, 0x2EA8) << v; // glides from where it was
    }
    EXPECT_EQ(synth->NoteOn(64, 100), 1);
    EXPECT_EQ(synth->Voice(0).mPortaTarget, Pitch(60)); // held: keeps its note
    for (int32_t v = 1; v < 4; ++v)
        EXPECT_EQ(synth->Voice(v).mPortaTarget, Pitch(64)) << v;
    Render(*synth, 3000);
    EXPECT_GT(synth->Voice(0).mPortaCurrent, 0x2EA8);
    EXPECT_GT(synth->Voice(2).mPortaCurrent, 0x2EA8); // free groups glide silently too
}

TEST(Portamento, MonophonicJumpOrGlide)
{
    struct Case
    {
        int32_t portaTime;
        bool mode, pedal, glides;
    };
    const Case cases[] = {
        { 0, false, false, false },                             // no glide time
        { 50, false, false, true },                             // mode flag clear: always glides
        { 50, false, true, true },  { 50, true, false, false }, // mode flag set: only with the pedal
        { 50, true, true, true },
    };
    for (const Case& c : cases)
    {
        auto synth = MakePlainSynth();
        synth->SetPortaTime(c.portaTime);
        synth->SetPortaMode(c.mode);
        synth->SetPortaPedal(c.pedal ? 127 : 0);
        synth->NoteOn(60, 100);
        Render(*synth, 3000);
        const int32_t start = synth->Voice(0).mPortaCurrent;
        synth->NoteOn(67, 100); // legato
        EXPECT_EQ(synth->Voice(0).mPortaTarget, Pitch(67));
        EXPECT_EQ(synth->Voice(0).mPortaCurrent, c.glides ? start : Pitch(67))
            << c.portaTime << " " << c.mode << " " << c.pedal;
        EXPECT_EQ(synth->Voice(0).mOperators.mFilterKey, 67);
    }
}

TEST(Portamento, GlissandoWalksInSemitones)
{
    auto synth = MakePlainSynth();
    synth->SetPortaTime(70);
    synth->SetGlissando(true);
    synth->NoteOn(60, 100);
    Render(*synth, 600);
    synth->NoteOn(72, 100); // legato: glide (mode flag clear)
    const SynthVoice& voice = synth->Voice(0);
    int32_t previous = voice.mGlissando;
    int32_t steps = 0;
    for (int32_t i = 0; i < 400 && voice.mGlissando != Pitch(72); ++i)
    {
        Render(*synth, 132);
        ASSERT_TRUE(OnSemitoneGrid(voice.mGlissando)) << voice.mGlissando;
        ASSERT_GE(voice.mGlissando, previous);
        ASSERT_LE(voice.mGlissando - previous, 1024 - 0x2A8); // one semitone (340 or 344) at most per update
        steps += voice.mGlissando != previous ? 1 : 0;
        previous = voice.mGlissando;
        EXPECT_EQ(voice.mPitchWithoutEnvelope, VoicePitch::Word(voice.mGlissando + 0x4000, 256));
    }
    EXPECT_EQ(voice.mGlissando, Pitch(72));
    EXPECT_EQ(steps, 12);
}
