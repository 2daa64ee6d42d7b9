#pragma once

#include "sequencer/ISynthNoteSink.h"
#include "sequencer/NoteEventList.h"

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/** One held key of the arpeggiator: bit 7 of the note marks a key latched by hold, bit 7 of the
 * velocity a key held only by the sustain pedal; the low 7 bits are the note and the velocity. */
struct ArpKey
{
    uint8_t mNote = 0;
    uint8_t mVelocity = 0;
};

/**
 * The arpeggiator: turns the held keys into a stream of notes, in played order, up, down, up and
 * down (with or without repeated ends) or at random, over one to five octaves, at a free rate or
 * synced to the host tempo. Its notes are played on the synthesiser and sent out as MIDI events.
 *
 * Two lists follow every note-on and note-off, whether the arpeggiator is on or not: the keys in
 * pitch order and in the order they were played. With hold on, released keys stay latched until a
 * new chord replaces them; with the sustain pedal down, released keys stay until the pedal goes
 * up. While on, the arpeggiator owns the sustain pedal; switching it off hands the held keys (and
 * the pedal) back to the synthesiser.
 *
 * The clock ticks once per internal sample (after the sequencer) while the arpeggiator is on. It
 * keeps its own copies of the rate parameters and the tempo, so a rate change from the modulation
 * matrix lasts until the next parameter or tempo change.
 *
 * Processor's thread only (parameter sets between blocks, ticks and keys inside Process); nothing
 * allocates, locks or throws. List indices stay inside the lists.
 */
class Arpeggiator
{
public:
    static constexpr int32_t kMaxKeys = 32;
    static constexpr uint8_t kMark = 0x80;

    enum Mode : int32_t
    {
        kPlayedOrder = 0,
        kUp = 1,
        kDown = 2,
        kUpDown = 3,         ///< the end notes play twice
        kUpDownNoRepeat = 4, ///< the end notes play once
        kRandom = 5,
    };

    /** Synced increments per internal sample per beat per minute, by "ArpRatio" item 0..9. */
    static constexpr double kSyncIncrement[10] = {
        8.4869816491088e-08,   1.69739632982176e-07,  3.39479265964352e-07,  5.09218898946528e-07,
        6.78958531928704e-07,  1.018437797893056e-06, 1.357917063857408e-06, 2.036875595786112e-06,
        2.715834127714816e-06, 5.431668255429632e-06,
    };

    Arpeggiator() noexcept = default;

    // --- Parameters (normalised values 0..1; processor's thread) --------------------------------

    /**
     * "Arp": acts only when the on flag changes. Off: latched keys are dropped, then the hand-over.
     * On: restart when keys are held, the output list becomes 128 note-offs, the synthesiser's
     * notes stop and its sustain pedal is lifted (the arpeggiator takes it over).
     */
    void SetOn(float v, ISynthNoteSink& synth, MidiOutList& out) noexcept;
    /** "ArpHold": switching it off drops the latched keys. */
    void SetHold(float v) noexcept;
    /** "ArpSync": synced from 0.5; the increment follows from the stored ratio or rate. */
    void SetSync(float v) noexcept;
    /** "ArpRate": 0.01 steps per second at 0 up to 50 at 1 (used while not synced). */
    void SetRate(float v) noexcept;
    /** "ArpRatio": item 0..9, whole notes to sixty-fourth notes (used while synced). */
    void SetRatio(float v) noexcept;
    /** "ArpMode": item 0..5; the played, up and down orders also set the direction. */
    void SetMode(float v) noexcept;
    /** "ArpOctave": one to five octaves. */
    void SetOctave(float v) noexcept;
    /**
     * "SustainPedal": with the arpeggiator off the synthesiser's pedal follows; lifting the pedal
     * drops the keys that only the pedal held.
     */
    void SetSustainPedal(float v, ISynthNoteSink& synth) noexcept;
    /** Host tempo in beats per minute; a synced arpeggiator takes its new increment. */
    void SetTempo(double bpm) noexcept;

    /** Increment from a modulated value x (0..1) read as the stored ratio or rate parameter would be. */
    void ApplyRateValue(float x) noexcept;

    // --- Held keys -------------------------------------------------------------------------------

    /** Note-on of a key (note 0..127, velocity 1..127). */
    void AddNote(int32_t note, int32_t velocity) noexcept;
    /** Note-off of a key. */
    void ReleaseNote(int32_t note) noexcept;
    /** All notes off: no held key, no marks, the random state back to 1. */
    void ClearHeldKeys() noexcept;

    // --- Clock -----------------------------------------------------------------------------------

    /** Transport start, first key, switching on with keys held: the next tick plays the first note. */
    void Restart() noexcept;
    /** Set-up: held lists emptied, random state 1, restart. */
    void Reset() noexcept;
    /**
     * One internal sample while on (does nothing while off). When a step is due, the previous note
     * stops and the next one starts on the synthesiser and in the output list. Returns whether a
     * step was due.
     */
    bool Tick(ISynthNoteSink& synth, MidiOutList& out) noexcept;
    /**
     * The clock part of Tick without the note change: chooses the next note when a step is due.
     * Returns whether a step was due; EmitStep then plays the change.
     */
    bool Advance() noexcept;
    /** Stops the previous note and starts the current one (notes of 127 and above are skipped). */
    void EmitStep(ISynthNoteSink& synth, MidiOutList& out) noexcept;

    // --- Queries ---------------------------------------------------------------------------------

    bool IsOn() const noexcept { return mOn; }
    bool IsHolding() const noexcept { return mHold; }
    bool IsSustained() const noexcept { return mSustain; }
    bool IsGoingDown() const noexcept { return mGoingDown; }
    bool IsSynced() const noexcept { return mSynced; }
    int32_t GetMode() const noexcept { return mMode; }
    int32_t OctaveCount() const noexcept { return mOctaveCount; }
    int32_t HeldCount() const noexcept { return mCount; }
    int32_t LatchedCount() const noexcept { return mLatched; }
    int32_t PedalCount() const noexcept { return mPedal; }
    int32_t CurrentNote() const noexcept { return mCurrent; }
    int32_t PreviousNote() const noexcept { return mPrevious; }
    int32_t Velocity() const noexcept { return mVelocity; }
    int32_t Index() const noexcept { return mIndex; }
    int32_t Octave() const noexcept { return mOctave; }
    double Phase() const noexcept { return mPhase; }
    double Increment() const noexcept { return mIncrement; }
    uint32_t RandomState() const noexcept { return mRandom; }
    /** Held key i (0 .. HeldCount() - 1) in pitch order. */
    ArpKey SortedKey(int32_t i) const noexcept { return mSorted[static_cast<uint32_t>(i) % kMaxKeys]; }
    /** Held key i (0 .. HeldCount() - 1) in played order. */
    ArpKey PlayedKey(int32_t i) const noexcept { return mPlayed[static_cast<uint32_t>(i) % kMaxKeys]; }

    /** Increment of a free rate from an "ArpRate" value. */
    static double FreeIncrement(double v) noexcept;

private:
    void RecomputeIncrement() noexcept;
    /** Plays the held keys on the synthesiser after switching off. */
    void HandOver(ISynthNoteSink& synth, MidiOutList& out) noexcept;
    /** Drops every key whose note (latched) or velocity (pedal) carries the mark. */
    void RemoveMarked(bool latched) noexcept;
    void RemoveAt(int32_t playedIndex) noexcept;
    static int32_t Find(const std::array<ArpKey, kMaxKeys>& list, int32_t count, int32_t note) noexcept;

    // Note orders (ArpeggiatorOrders.cpp): each leaves mIndex and mOctave on the key to play.
    void ChooseNext() noexcept;
    /** Whether the entry at the index no longer is the last note played (the list changed). */
    bool ListChanged(const std::array<ArpKey, kMaxKeys>& list) const noexcept;
    void RelocateUp() noexcept;
    void RelocateDown() noexcept;
    void StepUp() noexcept;
    void StepDown() noexcept;
    void StepUpDown() noexcept;
    void StepRandom() noexcept;

    double mPhase = 0.0;
    double mIncrement = 0.0;
    int32_t mIndex = -1;
    int32_t mOctave = 0;
    uint32_t mRandom = 1;
    int32_t mCount = 0;
    int32_t mLatched = 0;
    int32_t mPedal = 0;
    int32_t mPrevious = -1;
    int32_t mCurrent = -1;
    int32_t mVelocity = 0;
    int32_t mMode = kPlayedOrder;
    int32_t mOctaveCount = 1;
    bool mOn = false;
    bool mHold = false;
    bool mSustain = false;
    bool mGoingDown = false;
    std::array<ArpKey, kMaxKeys> mSorted {};
    std::array<ArpKey, kMaxKeys> mPlayed {};

    // Stored copies of the rate parameters and the tempo.
    bool mSynced = false;
    bool mIncrementModulated = false; ///< the increment came from ApplyRateValue, not from the stored values
    float mRateValue = 0.0f;
    float mRatioValue = 0.0f;
    double mTempo = 120.0;
};

} // namespace Ostrand::FenmarSynth
