#include "sequencer/Arpeggiator.h"
#include "ParamDecoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace Ostrand::FenmarSynth;

namespace
{

/** Records every call as text; a note-on returns voice note % 32, or -1 for the dropped note. */
struct RecordingSynth final : ISynthNoteSink
{
    int32_t NoteOn(int32_t note, int32_t velocity, int32_t flags) noexcept override
    {
        calls.push_back("on " + std::to_string(note) + " " + std::to_string(velocity) + " " + std::to_string(flags));
        return note == droppedNote ? -1 : note % 32;
    }
    void NoteOff(int32_t note) noexcept override { calls.push_back("off " + std::to_string(note)); }
    void AllNotesOff() noexcept override { calls.push_back("all"); }
    void SetSustain(int32_t value) noexcept override { calls.push_back("sustain " + std::to_string(value)); }
    void RetriggerEnvelopes() noexcept override { calls.push_back("retrigger"); }
    void SetDisplayVoice(int32_t voice) noexcept override { calls.push_back("display " + std::to_string(voice)); }

    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    std::vector<std::string> calls;
    int32_t droppedNote = -1;
};

float OctaveValue(int32_t count)
{
    return static_cast<float>(count - 1) / 5.0f + 0.01f;
}

/** An arpeggiator at the fastest free rate (about 982 samples a step). */
Arpeggiator MakeArp(int32_t mode, int32_t octaves)
{
    Arpeggiator arp;
    arp.SetRate(1.0f);
    arp.SetMode(static_cast<float>(StepValue(mode, 6)));
    arp.SetOctave(OctaveValue(octaves));
    return arp;
}

/** The notes of the next count steps (clock only, nothing played). */
std::vector<int32_t> Notes(Arpeggiator& arp, int32_t count)
{
    std::vector<int32_t> notes;
    for (int32_t guard = 0; guard < 100000000 && static_cast<int32_t>(notes.size()) < count; ++guard)
    {
        if (arp.Advance())
            notes.push_back(arp.CurrentNote());
    }
    return notes;
}

/** Ticks until a step was due; returns the synthesiser calls it made. */
std::vector<std::string> Step(Arpeggiator& arp, RecordingSynth& synth, MidiOutList& out)
{
    synth.Take();
    for (int32_t guard = 0; guard < 10000000; ++guard)
    {
        if (arp.Tick(synth, out))
            return synth.Take();
    }
    ADD_FAILURE() << "no step";
    return {};
}

struct Event
{
    int32_t note;
    int32_t velocity;
};

std::vector<Event> Pending(MidiOutList& out)
{
    std::vector<Event> events;
    Halvorn::Processor::MIDIPacket* list = nullptr;
    uint32_t count = 0;
    const uint32_t pending = out.GetCount();
    out.HandOut(&list, &count);
    EXPECT_EQ(count, pending);
    for (uint32_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(list[i].status, 0x90);
        EXPECT_EQ(list[i].spare, 0);
        EXPECT_EQ(list[i].sampleOffset, 0);
        EXPECT_EQ(list[i].length, 3u);
        events.push_back({ list[i].data1, list[i].data2 });
    }
    return events;
}

} // namespace

TEST(Arpeggiator, NoteOrdersOfTheSixModes)
{
    struct Case
    {
        int32_t mode;
        int32_t octaves;
        std::vector<int32_t> keys; // in played order
        std::vector<int32_t> notes;
    };
    const std::vector<int32_t> chord = { 64, 60, 67 };
    const std::vector<Case> cases = {
        { Arpeggiator::kPlayedOrder, 2, chord, { 64, 60, 67, 76, 72, 79, 64 } },
        { Arpeggiator::kUp, 2, chord, { 60, 64, 67, 72, 76, 79, 60 } },
        { Arpeggiator::kDown, 2, chord, { 79, 76, 72, 67, 64, 60, 79 } },
        { Arpeggiator::kUpDown, 1, chord, { 60, 64, 67, 67, 64, 60, 60, 64 } },
        { Arpeggiator::kUpDown, 2, chord, { 60, 64, 67, 72, 76, 79, 79, 76, 72, 67, 64, 60, 60, 64 } },
        { Arpeggiator::kUpDownNoRepeat, 1, chord, { 60, 64, 67, 64, 60, 64, 67, 64 } },
        { Arpeggiator::kUpDownNoRepeat, 2, chord, { 60, 64, 67, 72, 76, 79, 76, 72, 67, 64, 60, 64, 67 } },
        // A single key: the octaves carry the movement, or the note simply repeats.
        { Arpeggiator::kUpDown, 2, { 60 }, { 60, 72, 72, 60, 60, 72 } },
        { Arpeggiator::kUpDownNoRepeat, 2, { 60 }, { 60, 72, 60, 72, 60 } },
        { Arpeggiator::kUpDownNoRepeat, 1, { 60 }, { 60, 60, 60 } },
        { Arpeggiator::kDown, 1, { 60 }, { 60, 60 } },
    };
    for (const Case& c : cases)
    {
        Arpeggiator arp = MakeArp(c.mode, c.octaves);
        for (const int32_t key : c.keys)
            arp.AddNote(key, 100);
        EXPECT_EQ(Notes(arp, static_cast<int32_t>(c.notes.size())), c.notes)
            << "mode " << c.mode << ", " << c.octaves << " octaves";
    }
}

TEST(Arpeggiator, RandomModeFollowsTheGeneratorAndAvoidsRepeatsAboveTwoChoices)
{
    struct Case
    {
        std::vector<int32_t> keys;
        int32_t octaves;
    };
    for (const Case& c : { Case { { 64, 60, 67 }, 1 }, Case { { 62 }, 3 }, Case { { 64, 60 }, 1 } })
    {
        Arpeggiator arp = MakeArp(Arpeggiator::kRandom, c.octaves);
        for (const int32_t key : c.keys)
            arp.AddNote(key, 100);
        const std::vector<int32_t> notes = Notes(arp, 300);

        const auto n = static_cast<int32_t>(c.keys.size());
        const int32_t m = n * c.octaves;
        std::minstd_rand reference(1);
        int32_t last = -1;
        int32_t repeats = 0;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto state = static_cast<uint32_t>(reference());
            const auto pick = static_cast<int32_t>(state % static_cast<uint32_t>(m));
            int32_t octave = pick / n;
            int32_t index = pick % n;
            if (m > 2 && c.keys[index] + 12 * octave == last)
            {
                const int32_t delta = (state & 1) != 0 ? -1 : 1;
                if (n == 1)
                    octave = (octave + delta + c.octaves) % c.octaves;
                else
                    index = (index + delta + n) % n;
            }
            const int32_t expected = c.keys[index] + 12 * octave;
            ASSERT_EQ(notes[i], expected) << "step " << i;
            repeats += expected == last ? 1 : 0;
            last = expected;
        }
        if (m > 2)
            EXPECT_EQ(repeats, 0);
        else
            EXPECT_GT(repeats, 0);
    }
}

TEST(Arpeggiator, IndexFollowsTheListWhenKeysChange)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        int32_t octaves;
        int32_t playedSteps;
        int32_t addKey;     // -1 for none
        int32_t releaseKey; // -1 for none
        int32_t next;
    };
    const std::vector<Case> cases = {
        { "up: the last note released, the next higher follows", Arpeggiator::kUp, 1, 2, -1, 64, 67 },
        { "up: a lower key added, the order goes on", Arpeggiator::kUp, 1, 2, 62, -1, 67 },
        { "up: the top released, the lowest follows", Arpeggiator::kUp, 1, 3, -1, 67, 60 },
        { "played: an earlier key released, the order goes on", Arpeggiator::kPlayedOrder, 1, 2, -1, 64, 67 },
        { "played: the last note released, the index stays", Arpeggiator::kPlayedOrder, 1, 2, -1, 60, 64 },
        { "down: the last note released, the next lower follows", Arpeggiator::kDown, 1, 2, -1, 64, 60 },
        { "down: a key added below, the order goes on", Arpeggiator::kDown, 1, 2, 62, -1, 62 },
        { "down: a key added above, the order goes on", Arpeggiator::kDown, 1, 2, 66, -1, 60 },
        { "down: the lowest released, the top of the same octave", Arpeggiator::kDown, 2, 6, -1, 60, 67 },
        { "up/down: a key added while going up", Arpeggiator::kUpDownNoRepeat, 1, 2, 62, -1, 67 },
    };
    for (const Case& c : cases)
    {
        Arpeggiator arp = MakeArp(c.mode, c.octaves);
        for (const int32_t key : { 64, 60, 67 })
            arp.AddNote(key, 100);
        Notes(arp, c.playedSteps);
        if (c.addKey >= 0)
            arp.AddNote(c.addKey, 100);
        if (c.releaseKey >= 0)
            arp.ReleaseNote(c.releaseKey);
        EXPECT_EQ(Notes(arp, 1), std::vector<int32_t> { c.next }) << c.what;
    }
}

TEST(Arpeggiator, HeldListsKeepPitchAndPlayedOrder)
{
    Arpeggiator arp;
    for (const int32_t key : { 64, 60, 67, 62 })
        arp.AddNote(key, key - 50);
    ASSERT_EQ(arp.HeldCount(), 4);
    const int32_t sorted[] = { 60, 62, 64, 67 };
    const int32_t played[] = { 64, 60, 67, 62 };
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(arp.SortedKey(i).mNote, sorted[i]);
        EXPECT_EQ(arp.SortedKey(i).mVelocity, sorted[i] - 50);
        EXPECT_EQ(arp.PlayedKey(i).mNote, played[i]);
    }
    arp.AddNote(64, 20); // already held, not marked: nothing changes
    EXPECT_EQ(arp.HeldCount(), 4);
    EXPECT_EQ(arp.PlayedKey(0).mVelocity, 14);

    arp.ReleaseNote(60);
    arp.ReleaseNote(99); // not held
    EXPECT_EQ(arp.HeldCount(), 3);
    EXPECT_EQ(arp.SortedKey(0).mNote, 62);
    EXPECT_EQ(arp.PlayedKey(1).mNote, 67);

    for (int32_t key = 0; key < 40; ++key)
        arp.AddNote(key, 100);
    EXPECT_EQ(arp.HeldCount(), Arpeggiator::kMaxKeys);
    arp.ClearHeldKeys();
    EXPECT_EQ(arp.HeldCount(), 0);
    EXPECT_EQ(arp.RandomState(), 1u);
}

TEST(Arpeggiator, HoldLatchesReleasedKeysUntilANewChord)
{
    RecordingSynth synth;
    MidiOutList out;
    Arpeggiator arp = MakeArp(Arpeggiator::kUp, 1);
    arp.SetOn(1.0f, synth, out);
    arp.SetHold(1.0f);
    arp.AddNote(60, 100);
    arp.AddNote(64, 100);

    // Pressing a latched key again (while another key is held) takes it back with its new velocity.
    arp.ReleaseNote(64);
    EXPECT_EQ(arp.LatchedCount(), 1);
    EXPECT_EQ(arp.SortedKey(1).mNote, 64 | Arpeggiator::kMark);
    arp.AddNote(64, 33);
    EXPECT_EQ(arp.LatchedCount(), 0);
    EXPECT_EQ(arp.SortedKey(1).mNote, 64);
    EXPECT_EQ(arp.SortedKey(1).mVelocity, 33);
    EXPECT_EQ(arp.PlayedKey(1).mVelocity, 33);

    arp.ReleaseNote(60);
    arp.ReleaseNote(64);
    EXPECT_EQ(arp.HeldCount(), 2);
    EXPECT_EQ(arp.LatchedCount(), 2);
    EXPECT_EQ(Notes(arp, 3), (std::vector<int32_t> { 60, 64, 60 }));

    // Every key latched: a new key replaces the chord and restarts.
    arp.AddNote(67, 90);
    EXPECT_EQ(arp.HeldCount(), 1);
    EXPECT_EQ(arp.LatchedCount(), 0);
    EXPECT_EQ(arp.Index(), -1);
    EXPECT_EQ(Step(arp, synth, out), (std::vector<std::string> { "off 60", "on 67 90 0", "display 3" }));

    // Hold off drops the latched keys; the sounding note stops at the next tick.
    arp.ReleaseNote(67);
    EXPECT_EQ(arp.LatchedCount(), 1);
    arp.SetHold(0.0f);
    EXPECT_EQ(arp.HeldCount(), 0);
    synth.Take();
    EXPECT_TRUE(arp.Tick(synth, out));
    EXPECT_EQ(synth.Take(), std::vector<std::string> { "off 67" });
}

TEST(Arpeggiator, SustainPedalKeepsReleasedKeysWhileOn)
{
    RecordingSynth synth;
    MidiOutList out;
    Arpeggiator arp = MakeArp(Arpeggiator::kUp, 1);

    // Off: the synthesiser's pedal follows, and the lists still mark pedal-held keys.
    arp.SetSustainPedal(1.0f, synth);
    EXPECT_EQ(synth.Take(), std::vector<std::string> { "sustain 1" });
    arp.AddNote(50, 70);
    arp.ReleaseNote(50);
    EXPECT_EQ(arp.PedalCount(), 1);
    arp.SetSustainPedal(0.0f, synth);
    EXPECT_EQ(synth.Take(), std::vector<std::string> { "sustain 0" });
    EXPECT_EQ(arp.HeldCount(), 0);

    // On: the arpeggiator owns the pedal.
    arp.SetOn(1.0f, synth, out);
    synth.Take();
    arp.SetSustainPedal(1.0f, synth);
    EXPECT_TRUE(synth.Take().empty());
    arp.AddNote(60, 100);
    arp.AddNote(64, 100);
    arp.ReleaseNote(60);
    arp.ReleaseNote(60); // already marked
    EXPECT_EQ(arp.PedalCount(), 1);
    EXPECT_EQ(Notes(arp, 3), (std::vector<int32_t> { 60, 64, 60 }));
    arp.SetSustainPedal(0.0f, synth);
    EXPECT_TRUE(synth.Take().empty());
    EXPECT_EQ(arp.HeldCount(), 1);
    EXPECT_EQ(arp.PedalCount(), 0);
    EXPECT_EQ(Notes(arp, 2), (std::vector<int32_t> { 64, 64 }));
}

TEST(Arpeggiator, SwitchingOnTakesOverAndSwitchingOffHandsBack)
{
    RecordingSynth synth;
    MidiOutList out;
    Arpeggiator arp = MakeArp(Arpeggiator::kUp, 1);
    arp.SetSustainPedal(1.0f, synth);
    arp.AddNote(64, 100);
    arp.AddNote(60, 90);
    synth.Take();

    arp.SetOn(1.0f, synth, out);
    EXPECT_EQ(synth.Take(), (std::vector<std::string> { "all", "sustain 0" }));
    arp.SetOn(1.0f, synth, out); // no change, nothing happens
    EXPECT_TRUE(synth.Take().empty());
    ASSERT_EQ(out.GetCount(), 128u);

    // The first step plays the lowest key; events merge into the pending note-offs.
    EXPECT_EQ(Step(arp, synth, out), (std::vector<std::string> { "on 60 90 0", "display 28" }));
    EXPECT_EQ(Step(arp, synth, out), (std::vector<std::string> { "off 60", "on 64 100 0", "display 0" }));
    std::vector<Event> events = Pending(out);
    ASSERT_EQ(events.size(), 128u);
    for (int32_t key = 0; key < 128; ++key)
    {
        EXPECT_EQ(events[key].note, key);
        EXPECT_EQ(events[key].velocity, key == 64 ? 100 : 0) << key;
    }

    // After the hand-out, events are appended: one per note, the latest velocity wins.
    EXPECT_EQ(Step(arp, synth, out), (std::vector<std::string> { "off 64", "on 60 90 0", "display 28" }));
    synth.droppedNote = 64;
    EXPECT_EQ(Step(arp, synth, out), (std::vector<std::string> { "off 60", "on 64 100 0" }));
    events = Pending(out);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].note, 64);
    EXPECT_EQ(events[0].velocity, 100);
    EXPECT_EQ(events[1].note, 60);
    EXPECT_EQ(events[1].velocity, 0);
    synth.droppedNote = -1;

    // Key 64 is now held only by the pedal. Off: the sounding note stops, the pedal goes back
    // down, every held key plays again and the pedal-only key is released into the pedal.
    arp.ReleaseNote(64);
    EXPECT_EQ(arp.PedalCount(), 1);
    arp.SetOn(0.0f, synth, out);
    EXPECT_EQ(synth.Take(), (std::vector<std::string> { "off 64", "sustain 127", "on 64 100 0", "display 0", "off 64",
                                                        "on 60 90 0", "display 28" }));
    events = Pending(out);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].note, 64);
    EXPECT_EQ(events[0].velocity, 0);
    EXPECT_EQ(events[1].note, 60);
    EXPECT_EQ(events[1].velocity, 90);

    // Off, the clock does not run.
    EXPECT_FALSE(arp.Tick(synth, out));
    EXPECT_TRUE(synth.Take().empty());
}

TEST(Arpeggiator, SwitchingOffDropsLatchedKeysBeforeTheHandOver)
{
    RecordingSynth synth;
    MidiOutList out;
    Arpeggiator arp = MakeArp(Arpeggiator::kPlayedOrder, 1);
    arp.SetOn(1.0f, synth, out);
    arp.SetHold(1.0f);
    arp.AddNote(67, 80);
    arp.AddNote(62, 70);
    arp.ReleaseNote(67);
    EXPECT_EQ(Step(arp, synth, out), (std::vector<std::string> { "on 67 80 0", "display 3" }));
    out.Clear();
    arp.SetOn(0.0f, synth, out);
    EXPECT_EQ(synth.Take(), (std::vector<std::string> { "off 67", "on 62 70 0", "display 30" }));
    EXPECT_EQ(arp.HeldCount(), 1);
    EXPECT_EQ(arp.LatchedCount(), 0);
}

TEST(Arpeggiator, NotesFromKey127UpAreSkipped)
{
    RecordingSynth synth;
    MidiOutList out;
    Arpeggiator arp = MakeArp(Arpeggiator::kUp, 2);
    arp.SetOn(1.0f, synth, out);
    arp.AddNote(120, 100);
    out.Clear();
    EXPECT_EQ(Step(arp, synth, out), (std::vector<std::string> { "on 120 100 0", "display 24" }));
    EXPECT_EQ(Step(arp, synth, out), std::vector<std::string> { "off 120" }); // 132 is not played
    EXPECT_EQ(arp.CurrentNote(), 132);
    EXPECT_EQ(Step(arp, synth, out), (std::vector<std::string> { "on 120 100 0", "display 24" }));
    const std::vector<Event> events = Pending(out);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].note, 120);
    EXPECT_EQ(events[0].velocity, 100);
}

TEST(Arpeggiator, ReleasingTheLastKeyEndsTheNoteAtTheNextTick)
{
    RecordingSynth synth;
    MidiOutList out;
    Arpeggiator arp = MakeArp(Arpeggiator::kUp, 1);
    arp.SetRate(0.0f); // 0.01 steps per second: the next step is far away
    arp.SetOn(1.0f, synth, out);
    arp.AddNote(60, 100);
    EXPECT_EQ(Step(arp, synth, out), (std::vector<std::string> { "on 60 100 0", "display 28" }));
    for (int32_t i = 0; i < 1000; ++i)
        EXPECT_FALSE(arp.Tick(synth, out));
    arp.ReleaseNote(60);
    EXPECT_TRUE(arp.Tick(synth, out));
    EXPECT_EQ(synth.Take(), std::vector<std::string> { "off 60" });
    EXPECT_EQ(arp.CurrentNote(), -1);
}

TEST(Arpeggiator, RatesFreeAndSynced)
{
    Arpeggiator arp;
    arp.SetRate(0.0f);
    EXPECT_NEAR(arp.Increment() * 49094.8, 0.01, 1e-9);
    arp.SetRate(1.0f);
    EXPECT_NEAR(arp.Increment() * 49094.8, 50.0, 1e-6);

    const double stepsPerBeat[10] = { 0.25, 0.5, 1, 1.5, 2, 3, 4, 6, 8, 16 };
    arp.SetSync(1.0f);
    for (int32_t item = 0; item < 10; ++item)
    {
        arp.SetRatio(static_cast<float>(StepValue(item, 10)));
        arp.SetTempo(90.0);
        EXPECT_NEAR(arp.Increment() * 49094.8 * 60.0 / 90.0, stepsPerBeat[item], 1e-9) << item;
    }
    arp.SetRatio(static_cast<float>(StepValue(2, 10)));
    arp.SetTempo(120.0);
    EXPECT_NEAR(1.0 / arp.Increment(), 24547.4, 1e-3); // a quarter note at 120 beats per minute

    // A modulated rate lasts until a parameter or tempo change re-derives it.
    arp.ApplyRateValue(static_cast<float>(StepValue(9, 10)));
    EXPECT_DOUBLE_EQ(arp.Increment(), 120.0 * Arpeggiator::kSyncIncrement[9]);
    arp.SetTempo(120.0);
    EXPECT_DOUBLE_EQ(arp.Increment(), 120.0 * Arpeggiator::kSyncIncrement[2]);
    arp.SetSync(0.0f);
    arp.SetTempo(60.0); // free: the tempo does not matter
    EXPECT_DOUBLE_EQ(arp.Increment(), Arpeggiator::FreeIncrement(1.0));
    arp.ApplyRateValue(0.5f);
    EXPECT_DOUBLE_EQ(arp.Increment(), Arpeggiator::FreeIncrement(0.5f));
}

TEST(Arpeggiator, OctaveAndModeSetters)
{
    Arpeggiator arp;
    const std::vector<std::pair<float, int32_t>> octaves = { { 0.0f, 1 },  { 0.19f, 1 }, { 0.2f, 2 }, { 0.5f, 3 },
                                                             { 0.79f, 4 }, { 0.8f, 5 },  { 1.0f, 5 } };
    for (const auto& [v, count] : octaves)
    {
        arp.SetOctave(v);
        EXPECT_EQ(arp.OctaveCount(), count) << v;
    }
    arp.SetMode(static_cast<float>(StepValue(2, 6)));
    EXPECT_TRUE(arp.IsGoingDown());
    arp.SetMode(static_cast<float>(StepValue(3, 6))); // up/down keeps the direction
    EXPECT_TRUE(arp.IsGoingDown());
    arp.Restart();
    EXPECT_FALSE(arp.IsGoingDown());
    arp.SetMode(static_cast<float>(StepValue(2, 6)));
    arp.SetMode(0.0f);
    EXPECT_FALSE(arp.IsGoingDown());
    EXPECT_EQ(arp.GetMode(), Arpeggiator::kPlayedOrder);
}
