// Notes and voice allocation: the held-note ring, velocity, polyphonic groups, monophonic
// priority, the pedals, transposition and the sequencer retrigger, as scenario tables.
#include "SynthTestSupport.h"

#include "operators/OperatorPitch.h"
#include "synth/HeldNotes.h"
#include "synth/Velocity.h"
#include "synth/VoiceAllocation.h"

#include <gtest/gtest.h>

#include <string>

using namespace SynthTest;

namespace
{
enum Kind
{
    kOn,           ///< NoteOn(value, 100) returns expect
    kOff,          ///< NoteOff(value)
    kSustain,      ///< SetSustain(value)
    kPortaPedal,   ///< SetPortaPedal(value)
    kRender,       ///< value samples
    kKeyState,     ///< voice value has key state expect
    kNote,         ///< voice value has note expect
    kSounding,     ///< voice value has activity (expect 1) or none (expect 0)
    kReleasing,    ///< voice value's operator 1 envelope is releasing (expect 1) or not (0)
    kEngineStage,  ///< engine-wide envelope 0 is in stage expect
    kLastNote,     ///< the monophonic last note is expect
    kPriority,     ///< the monophonic priority is expect (0 low, 1 high)
    kHeldKeys,     ///< HeldKeyCount() (keys down) is expect
    kHeldRecords,  ///< HeldRecordCount() (records holding voices) is expect
    kRingDown,     ///< keys down in the ring
    kNextGroup,    ///< the next-voice-group counter
    kTargetNoteOf, ///< voice value's portamento target is the pitch of note expect
};

struct Step
{
    Kind kind;
    int32_t value = 0;
    int32_t expect = 0;
};

struct Scenario
{
    const char* name;
    int32_t polyphony;
    int32_t unison;
    std::vector<Step> steps;
};

void RunScenario(const Scenario& scenario)
{
    auto synth = MakePlainSynth();
    // A slow release keeps released voices visible.
    for (int32_t k = 0; k < kOperatorCount; ++k)
        FastClassicEnvelope(synth->Envelopes(), k, 0.0f, 10.0f);
    synth->SetPolyphony(scenario.polyphony);
    synth->SetUnisonCount(scenario.unison);
    SynthEngine& s = *synth;
    int32_t index = 0;
    for (const Step& step : scenario.steps)
    {
        const std::string where = std::string(scenario.name) + ", step " + std::to_string(index++);
        const SynthVoice& voice = s.Voice(step.value);
        switch (step.kind)
        {
        case kOn:
            EXPECT_EQ(s.NoteOn(step.value, 100), step.expect) << where;
            break;
        case kOff:
            s.NoteOff(step.value);
            break;
        case kSustain:
            s.SetSustain(step.value);
            break;
        case kPortaPedal:
            s.SetPortaPedal(step.value);
            break;
        case kRender:
            Render(s, step.value);
            break;
        case kKeyState:
            EXPECT_EQ(voice.mKeyState, step.expect) << where;
            break;
        case kNote:
            EXPECT_EQ(voice.mNote, step.expect) << where;
            break;
        case kSounding:
            EXPECT_EQ(voice.mActivity != 0 ? 1 : 0, step.expect) << where;
            break;
        case kReleasing:
            EXPECT_EQ(voice.mEnvelopes.mOperators[0].mKinds.mClassic.StageWord() == 5 ? 1 : 0, step.expect) << where;
            break;
        case kEngineStage:
            EXPECT_EQ(s.Envelopes().EngineEnvelope(0).mClassic.StageWord(), step.expect) << where;
            break;
        case kLastNote:
            EXPECT_EQ(s.LastNote(), step.expect) << where;
            break;
        case kPriority:
            EXPECT_EQ(s.PriorityDirection(), step.expect) << where;
            break;
        case kHeldKeys:
            EXPECT_EQ(s.HeldKeyCount(), step.expect) << where;
            break;
        case kHeldRecords:
            EXPECT_EQ(s.HeldRecordCount(), step.expect) << where;
            break;
        case kRingDown:
            EXPECT_EQ(s.HeldNotes().DownCount(), step.expect) << where;
            break;
        case kNextGroup:
            EXPECT_EQ(s.NextVoiceGroup(), step.expect) << where;
            break;
        case kTargetNoteOf:
            EXPECT_EQ(voice.mPortaTarget, VoicePitch::NotePitch(step.expect, 24)) << where;
            break;
        }
    }
}

std::vector<Step> ThirtyTwoKeysThenOneMore()
{
    std::vector<Step> steps;
    for (int32_t i = 0; i < 32; ++i)
        steps.push_back({ kOn, 40 + i, i });
    steps.push_back({ kOn, 100, -1 }); // the ring is full
    steps.push_back({ kRingDown, 0, 32 });
    steps.push_back({ kNextGroup, 0, 32 });
    steps.push_back({ kOn, 101, -1 });
    steps.push_back({ kOff, 45 });
    steps.push_back({ kRingDown, 0, 31 });
    steps.push_back({ kOn, 100, 5 }); // the released group is the one found
    steps.push_back({ kNote, 5, 100 });
    steps.push_back({ kNextGroup, 0, 38 });
    return steps;
}
} // namespace

TEST(VoiceAllocation, PolyphonicScenarios)
{
    const Scenario scenarios[] = {
        { "four groups in turn, a fifth held note finds none",
          4,
          1,
          {
              { kOn, 60, 0 },
              { kOn, 62, 1 },
              { kOn, 64, 2 },
              { kOn, 66, 3 },
              { kNextGroup, 0, 4 },
              { kOn, 68, -1 },      // every group held
              { kNextGroup, 0, 8 }, // four failed attempts
              { kRingDown, 0, 5 },  // the dropped key stays marked
              { kOff, 62 },
              { kKeyState, 1, 0 },
              { kReleasing, 1, 1 },
              { kOn, 69, 1 }, // 8 % 4 = group 0 is held, 9 % 4 = group 1 is free
              { kNextGroup, 0, 10 },
              { kNote, 1, 69 },
              { kReleasing, 1, 0 },
              { kOff, 68 },
              { kRingDown, 0, 4 },
              { kHeldKeys, 0, 4 },
          } },
        { "poly 2: the third held note is dropped, the first two keep sounding",
          2,
          1,
          {
              { kOn, 60, 0 },
              { kOn, 64, 1 },
              { kOn, 67, -1 },
              { kRender, 300 },
              { kKeyState, 0, 2 },
              { kKeyState, 1, 2 },
              { kNote, 0, 60 },
              { kNote, 1, 64 },
              { kSounding, 0, 1 },
              { kSounding, 1, 1 },
              { kReleasing, 0, 0 },
              { kReleasing, 1, 0 },
          } },
        { "a released group still sounding is taken over",
          2,
          1,
          {
              { kOn, 60, 0 },
              { kOn, 64, 1 },
              { kOff, 60 },
              { kReleasing, 0, 1 },
              { kOn, 67, 0 },
              { kReleasing, 0, 0 },
              { kNote, 0, 67 },
              { kKeyState, 0, 2 },
          } },
        { "sustain holds a released group; a new note may take it; the pedal releases the rest",
          2,
          1,
          {
              { kSustain, 127 },    { kOn, 60, 0 },       { kOff, 60 },
              { kKeyState, 0, 1 },  { kReleasing, 0, 0 }, { kEngineStage, 0, 1 },
              { kOn, 64, 1 },       { kOn, 67, 0 }, // group 0 is only sustained: taken over
              { kKeyState, 0, 2 },  { kNote, 0, 67 },     { kOff, 64 },
              { kKeyState, 1, 1 },  { kSustain, 0 },      { kKeyState, 1, 0 },
              { kReleasing, 1, 1 }, { kReleasing, 0, 0 }, { kEngineStage, 0, 1 }, // group 0 is still held
              { kOff, 67 },         { kReleasing, 0, 1 }, { kEngineStage, 0, 5 },
          } },
        { "lifting the pedal with no group left held releases the engine-wide envelopes",
          4,
          1,
          {
              { kSustain, 1 },
              { kOn, 60, 0 },
              { kOn, 62, 1 },
              { kOff, 60 },
              { kOff, 62 },
              { kEngineStage, 0, 1 },
              { kHeldKeys, 0, 0 },    // no key is down ...
              { kHeldRecords, 0, 2 }, // ... but the pedal holds both groups
              { kPortaPedal, 127 },
              { kKeyState, 0, 1 }, // sustain still down
              { kSustain, 0 },
              { kHeldKeys, 0, 0 },
              { kHeldRecords, 0, 0 },
              { kReleasing, 0, 1 },
              { kReleasing, 1, 1 },
              { kEngineStage, 0, 5 },
          } },
        { "a note-off for a key not down, or a second time, changes nothing",
          2,
          1,
          {
              { kOn, 60, 0 },
              { kOff, 61 },
              { kKeyState, 0, 2 },
              { kOff, 60 },
              { kReleasing, 0, 1 },
              { kOff, 60 },
              { kEngineStage, 0, 5 },
              { kRingDown, 0, 0 },
          } },
        { "unison groups: poly 4, unison 8 fills 32 voices",
          4,
          8,
          {
              { kOn, 60, 0 },
              { kOn, 62, 8 },
              { kOn, 64, 16 },
              { kOn, 65, 24 },
              { kOn, 67, -1 },
              { kSounding, 31, 1 },
              { kKeyState, 8, 2 },
              { kKeyState, 9, 0 },
              { kHeldKeys, 0, 5 }, // the fifth key is down without a group
              { kHeldRecords, 0, 4 },
          } },
        { "32 keys down: the 33rd is dropped before any allocation", 32, 1, ThirtyTwoKeysThenOneMore() },
    };
    for (const Scenario& scenario : scenarios)
        RunScenario(scenario);
}

TEST(VoiceAllocation, MonophonicScenarios)
{
    const Scenario scenarios[] = {
        { "C then E sets high-note priority; D is ignored; releasing E returns to D",
          1,
          1,
          {
              { kOn, 60, 0 },
              { kOn, 64, 0 },
              { kPriority, 0, 1 },
              { kLastNote, 0, 64 },
              { kTargetNoteOf, 0, 64 },
              { kOn, 62, -1 },
              { kLastNote, 0, 64 },
              { kHeldKeys, 0, 3 },
              { kHeldRecords, 0, 3 }, // every key is listed, the ignored one too
              { kRender, 300 },
              { kOff, 64 },
              { kLastNote, 0, 62 },
              { kTargetNoteOf, 0, 62 },
              { kReleasing, 0, 0 }, // no retrigger, no release
              { kOff, 62 },
              { kLastNote, 0, 60 },
              { kOff, 60 },
              { kReleasing, 0, 1 },
              { kEngineStage, 0, 5 },
          } },
        { "E then C sets low-note priority; only strictly lower notes play",
          1,
          1,
          {
              { kOn, 64, 0 },
              { kOn, 60, 0 },
              { kPriority, 0, 0 },
              { kOn, 62, -1 },
              { kOn, 60, -1 },
              { kOn, 59, 0 },
              { kLastNote, 0, 59 },
              { kOff, 59 },
              { kLastNote, 0, 60 },
          } },
        { "high-note priority takes an equal note",
          1,
          1,
          {
              { kOn, 60, 0 },
              { kOn, 64, 0 },
              { kOn, 64, 0 },
              { kLastNote, 0, 64 },
              { kHeldKeys, 0, 3 },
          } },
        { "priority is set only when exactly one note was held before",
          1,
          1,
          {
              { kOn, 60, 0 },
              { kOn, 64, 0 },
              { kPriority, 0, 1 },
              { kOn, 50, -1 },
              { kPriority, 0, 1 },
              { kOff, 64 },
              { kOff, 60 },
              { kOff, 50 },
              { kOn, 70, 0 },
              { kOn, 65, 0 },
              { kPriority, 0, 0 },
          } },
        { "sustain defers the release of the last key; lifting the pedal releases",
          1,
          1,
          {
              { kSustain, 127 },
              { kOn, 60, 0 },
              { kOff, 60 },
              { kHeldKeys, 0, 0 },
              { kHeldRecords, 0, 0 }, // the deferred release is no listed key
              { kEngineStage, 0, 1 },
              { kRender, 200 },
              { kSounding, 0, 1 },
              { kSustain, 0 },
              { kReleasing, 0, 1 },
              { kEngineStage, 0, 5 },
          } },
        { "unison 4 in mono: every member of group 0 starts and releases",
          1,
          4,
          {
              { kOn, 60, 0 },
              { kSounding, 3, 1 },
              { kSounding, 4, 0 },
              { kOn, 62, 0 },
              { kKeyState, 1, 2 },
              { kTargetNoteOf, 3, 62 },
              { kOff, 62 },
              { kOff, 60 },
              { kReleasing, 3, 1 },
          } },
    };
    for (const Scenario& scenario : scenarios)
        RunScenario(scenario);
}

TEST(VoiceAllocation, MonophonicDeferredReleaseRestartsWithoutPhaseReset)
{
    for (const bool sustained : { false, true })
    {
        auto synth = MakePlainSynth();
        synth->Operators().SetOscRetrig(0, true);
        synth->SetSustain(sustained ? 127 : 0);
        synth->NoteOn(60, 100);
        Render(*synth, 500);
        synth->NoteOff(60);
        EXPECT_EQ(synth->ReleaseDeferred(), sustained);
        Render(*synth, 37);
        const uint32_t before = synth->OperatorPhase(0, 0);
        synth->NoteOn(64, 100);
        const uint32_t after = synth->OperatorPhase(0, 0);
        const uint32_t preset = OperatorPitch::PresetPhase(synth->Voice(0).mPitchWithEnvelope + kRatioWordOffset);
        if (sustained)
        {
            EXPECT_EQ(after, before);
            EXPECT_NE(after, preset);
        }
        else
        {
            EXPECT_EQ(after, preset);
        }
        EXPECT_FALSE(synth->ReleaseDeferred());
    }
}

TEST(VoiceAllocation, VelocityAttenuationAndWords)
{
    struct Case
    {
        int32_t velocity;
        bool range, force;
        int32_t attenuation;
    };
    const Case cases[] = {
        { 0, false, false, 124 }, { 7, false, false, 124 },  { 8, false, false, 120 },  { 11, false, false, 120 },
        { 64, false, false, 64 }, { 115, false, false, 16 }, { 116, false, false, 12 }, { 126, false, false, 12 },
        { 127, false, false, 8 }, { 0, true, false, 110 },   { 1, true, false, 108 },   { 127, true, false, 0 },
        { 64, true, false, 28 },  { 7, false, true, 100 },   { 7, true, true, 93 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Velocity::Attenuation(c.velocity, c.range, c.force), c.attenuation) << c.velocity;
    EXPECT_EQ(Velocity::Word(0), 0);
    EXPECT_EQ(Velocity::Word(8), 12);
    EXPECT_EQ(Velocity::Word(124), 133);

    // The word reaches the voice, and with it the operator level.
    auto soft = MakePlainSynth();
    auto loud = MakePlainSynth();
    for (SynthEngine* s : { soft.get(), loud.get() })
        s->Operators().SetVelocitySens(0, 7);
    soft->NoteOn(60, 20);
    loud->NoteOn(60, 127);
    EXPECT_EQ(soft->Voice(0).mOperators.mVelocityWord, Velocity::Word(128 - 20));
    EXPECT_EQ(loud->Voice(0).mOperators.mVelocityWord, Velocity::Word(8));
    EXPECT_LT(loud->Voice(0).mEnvelopes.mOperators[0].mLevel, soft->Voice(0).mEnvelopes.mOperators[0].mLevel);
}

TEST(VoiceAllocation, HeldNoteRingOrder)
{
    HeldNoteRing ring;
    EXPECT_TRUE(ring.Enter(60));
    EXPECT_TRUE(ring.Enter(62));
    EXPECT_EQ(ring.Entry(0), 60 | 0x80);
    EXPECT_EQ(ring.Entry(1), 62 | 0x80);
    EXPECT_EQ(ring.WriteIndex(), 2);
    EXPECT_TRUE(ring.Release(60));
    EXPECT_FALSE(ring.Release(60));
    EXPECT_EQ(ring.Entry(0), 60);
    // The search starts at the write index, so entry 0 is reused only after the ring wraps.
    EXPECT_TRUE(ring.Enter(64));
    EXPECT_EQ(ring.Entry(2), 64 | 0x80);
    for (int32_t i = 0; i < 30; ++i)
        EXPECT_TRUE(ring.Enter(i));
    EXPECT_EQ(ring.Entry(0), 29 | 0x80);
    EXPECT_EQ(ring.DownCount(), 32);
    EXPECT_FALSE(ring.Enter(99));
    // The same note twice: a note-off clears the first entry in ring order from entry 0.
    HeldNoteRing twice;
    twice.Enter(70);
    twice.Enter(70);
    twice.Release(70);
    EXPECT_EQ(twice.Entry(0), 70);
    EXPECT_EQ(twice.Entry(1), 70 | 0x80);
}

TEST(VoiceAllocation, GroupCounts)
{
    struct Case
    {
        bool mono;
        int32_t poly, unison, groups;
    };
    const Case cases[] = {
        { false, 1, 1, 1 },  { false, 8, 1, 8 },  { false, 32, 1, 32 }, { false, 4, 8, 4 },  { false, 32, 3, 10 },
        { false, 8, 16, 2 }, { false, 8, 17, 1 }, { true, 8, 1, 1 },    { false, 2, 32, 1 }, { false, 16, 2, 16 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceAllocation::GroupCount(c.mono, c.poly, c.unison), c.groups) << c.poly << " " << c.unison;
}

TEST(VoiceAllocation, TranspositionMovesSoundingGroups)
{
    // Polyphonic: each sounding group to its own note; monophonic: group 0 to the last note.
    for (const int32_t poly : { 4, 1 })
    {
        auto synth = MakePlainSynth();
        synth->SetPolyphony(poly);
        synth->SetPortaTime(0);
        synth->NoteOn(60, 100);
        synth->NoteOn(64, 100);
        Render(*synth, 300);
        synth->SetKeyTranspose(36);
        EXPECT_EQ(synth->KeyTranspose(), 36);
        if (poly > 1)
        {
            EXPECT_EQ(synth->Voice(0).mPortaCurrent, VoicePitch::NotePitch(60, 36));
            EXPECT_EQ(synth->Voice(1).mPortaCurrent, VoicePitch::NotePitch(64, 36));
            EXPECT_EQ(synth->Voice(2).mPortaCurrent, 0x2EA8); // not sounding: left alone
        }
        else
        {
            EXPECT_EQ(synth->Voice(0).mPortaCurrent, VoicePitch::NotePitch(64, 36));
        }
        EXPECT_EQ(synth->Voice(0).mOperators.mFilterKey, VoicePitch::KeyNumber(poly > 1 ? 60 : 64, 36));
        Render(*synth, 300);
        EXPECT_EQ(synth->Voice(0).mPitchWithoutEnvelope,
                  VoicePitch::Word(VoicePitch::NotePitch(poly > 1 ? 60 : 64, 36) + 0x4000, 256));
        // New notes use the new transposition.
        synth->NoteOff(60);
        synth->NoteOff(64);
        synth->NoteOn(48, 100);
        EXPECT_EQ(synth->Voice(poly > 1 ? 2 : 0).mPortaTarget, VoicePitch::NotePitch(48, 36));
    }
}

TEST(VoiceAllocation, RetriggerRestartsHeldGroupsOnly)
{
    auto synth = MakePlainSynth();
    for (int32_t k = 0; k < kOperatorCount; ++k)
        FastClassicEnvelope(synth->Envelopes(), k, 0.0f, 10.0f);
    synth->SetPolyphony(4);
    synth->Operators().SetOscRetrig(0, true);
    synth->NoteOn(60, 100);
    synth->NoteOn(64, 100);
    Render(*synth, 400);
    synth->NoteOff(64);
    Render(*synth, 10);
    const FenmarAmpEnv& held = synth->Voice(0).mEnvelopes.mOperators[0].mKinds.mClassic;
    const FenmarAmpEnv& released = synth->Voice(1).mEnvelopes.mOperators[0].mKinds.mClassic;
    ASSERT_EQ(held.StageWord(), 4);
    ASSERT_EQ(released.StageWord(), 5);
    synth->Envelopes().SetEnvMode(7, kEnvAdsr); // a modulation envelope: not retriggered
    synth->NoteOn(67, 100);
    synth->NoteOff(67);
    const int32_t pitchStage = synth->Voice(0).mEnvelopes.mPitch.mClassic.StageWord();
    const int32_t modStage = synth->Envelopes().EngineEnvelope(7).mAdsr.StageWord();
    synth->RetriggerEnvelopes();
    EXPECT_EQ(held.StageWord(), 1);
    EXPECT_EQ(released.StageWord(), 5);
    EXPECT_EQ(synth->OperatorPhase(0, 0),
              OperatorPitch::PresetPhase(synth->Voice(0).mPitchWithEnvelope + kRatioWordOffset));
    EXPECT_EQ(synth->Voice(0).mEnvelopes.mPitch.mClassic.StageWord(), pitchStage);
    EXPECT_EQ(synth->Envelopes().EngineEnvelope(7).mAdsr.StageWord(), modStage);
    EXPECT_EQ(synth->Envelopes().EngineEnvelope(0).mClassic.StageWord(), 1);
}
