#include "sequencer/Arpeggiator.h"

#include "ParamDecoding.h"

#include <bit>
#include <cmath>

namespace Ostrand::FenmarSynth
{

namespace
{

constexpr int32_t kRatioItems = 10;
constexpr int32_t kModeItems = 6;

int32_t NoteOf(ArpKey key) noexcept
{
    return key.mNote & 0x7F;
}

} // namespace

double Arpeggiator::FreeIncrement(double v) noexcept
{
    return std::exp(3.0 * v) * 5.33510854020769e-05 - 5.3147397842498296e-05;
}

void Arpeggiator::RecomputeIncrement() noexcept
{
    mIncrement = mSynced ? mTempo * kSyncIncrement[Steps(mRatioValue, kRatioItems)] : FreeIncrement(mRateValue);
    mIncrementModulated = false;
}

void Arpeggiator::SetSync(float v) noexcept
{
    mSynced = Switch(v);
    RecomputeIncrement();
}

void Arpeggiator::SetRate(float v) noexcept
{
    mRateValue = v;
    RecomputeIncrement();
}

void Arpeggiator::SetRatio(float v) noexcept
{
    mRatioValue = v;
    RecomputeIncrement();
}

void Arpeggiator::SetTempo(double bpm) noexcept
{
    // The processor passes the tempo every block: the same tempo over an increment already made
    // from the stored values would make it again, bit for bit.
    if (std::bit_cast<uint64_t>(bpm) == std::bit_cast<uint64_t>(mTempo) && !mIncrementModulated)
        return;
    mTempo = bpm;
    if (mSynced)
        RecomputeIncrement();
}

void Arpeggiator::ApplyRateValue(float x) noexcept
{
    mIncrementModulated = true;
    mIncrement = mSynced ? mTempo * kSyncIncrement[Steps(x, kRatioItems)] : FreeIncrement(x);
}

void Arpeggiator::SetMode(float v) noexcept
{
    mMode = Steps(v, kModeItems);
    if (mMode <= kDown)
        mGoingDown = mMode == kDown;
}

void Arpeggiator::SetOctave(float v) noexcept
{
    const auto count = static_cast<int32_t>(5.0f * v) + 1;
    mOctaveCount = count < 5 ? (count < 1 ? 1 : count) : 5;
}

void Arpeggiator::SetHold(float v) noexcept
{
    mHold = Switch(v);
    if (!mHold && mLatched != 0)
        RemoveMarked(true);
}

void Arpeggiator::SetSustainPedal(float v, ISynthNoteSink& synth) noexcept
{
    const bool down = Switch(v);
    if (!mOn)
        synth.SetSustain(down ? 1 : 0);
    mSustain = down;
    if (!down && mPedal != 0)
        RemoveMarked(false);
}

void Arpeggiator::SetOn(float v, ISynthNoteSink& synth, MidiOutList& out) noexcept
{
    const bool on = Switch(v);
    if (on == mOn)
        return;
    mOn = on;
    if (!on)
    {
        if (mLatched != 0)
            RemoveMarked(true);
        HandOver(synth, out);
        return;
    }
    if (mCount > 0)
        Restart();
    NoteEventList::ReplaceWithAllNotesOff(out);
    synth.AllNotesOff();
    if (mSustain)
        synth.SetSustain(0);
}

void Arpeggiator::HandOver(ISynthNoteSink& synth, MidiOutList& out) noexcept
{
    if (mCurrent >= 0 && mCurrent < 127)
    {
        synth.NoteOff(mCurrent);
        NoteEventList::Post(out, mCurrent, 0);
    }
    if (mSustain)
        synth.SetSustain(127);
    for (int32_t i = 0; i < mCount; ++i)
    {
        const ArpKey key = mPlayed[i];
        const int32_t note = NoteOf(key);
        if ((key.mNote & kMark) == 0)
        {
            const int32_t velocity = key.mVelocity & 0x7F;
            const int32_t voice = synth.NoteOn(note, velocity, 0);
            if (voice >= 0)
                synth.SetDisplayVoice(voice);
            NoteEventList::Post(out, note, velocity);
        }
        if ((key.mVelocity & kMark) != 0)
        {
            // Held only by the pedal: released on the synthesiser, whose pedal now keeps it.
            synth.NoteOff(note);
            NoteEventList::Post(out, note, 0);
        }
    }
}

// --- Held keys ---------------------------------------------------------------------------------

int32_t Arpeggiator::Find(const std::array<ArpKey, kMaxKeys>& list, int32_t count, int32_t note) noexcept
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (NoteOf(list[i]) == note)
            return i;
    }
    return -1;
}

void Arpeggiator::AddNote(int32_t note, int32_t velocity) noexcept
{
    note &= 0x7F;
    velocity &= 0x7F;
    if (mLatched != 0 && mLatched >= mCount)
        RemoveMarked(true); // every key is latched: a new chord replaces the held one

    const int32_t played = Find(mPlayed, mCount, note);
    if (played >= 0)
    {
        const ArpKey key = mPlayed[played];
        const bool latched = (key.mNote & kMark) != 0;
        const bool pedal = (key.mVelocity & kMark) != 0;
        if (!latched && !pedal)
            return;
        mLatched -= latched ? 1 : 0;
        mPedal -= pedal ? 1 : 0;
        const ArpKey fresh { static_cast<uint8_t>(note), static_cast<uint8_t>(velocity) };
        mPlayed[played] = fresh;
        mSorted[Find(mSorted, mCount, note)] = fresh;
        return;
    }
    if (mCount >= kMaxKeys)
        return;
    if (mCount == 0)
        Restart();

    const ArpKey key { static_cast<uint8_t>(note), static_cast<uint8_t>(velocity) };
    int32_t at = mCount;
    while (at > 0 && NoteOf(mSorted[at - 1]) > note)
    {
        mSorted[at] = mSorted[at - 1];
        --at;
    }
    mSorted[at] = key;
    mPlayed[mCount] = key;
    ++mCount;
}

void Arpeggiator::ReleaseNote(int32_t note) noexcept
{
    note &= 0x7F;
    const int32_t played = Find(mPlayed, mCount, note);
    if (played < 0)
        return;
    const int32_t sorted = Find(mSorted, mCount, note);
    if (mSustain)
    {
        if ((mPlayed[played].mVelocity & kMark) == 0)
        {
            mPlayed[played].mVelocity |= kMark;
            mSorted[sorted].mVelocity |= kMark;
            ++mPedal;
        }
        return;
    }
    if (mOn && mHold)
    {
        if ((mPlayed[played].mNote & kMark) == 0)
        {
            mPlayed[played].mNote |= kMark;
            mSorted[sorted].mNote |= kMark;
            ++mLatched;
        }
        return;
    }
    RemoveAt(played);
    if (mCount == 0)
        mPhase = 0.0; // the next tick ends the sounding note
}

void Arpeggiator::RemoveAt(int32_t playedIndex) noexcept
{
    const ArpKey key = mPlayed[playedIndex];
    const int32_t sorted = Find(mSorted, mCount, NoteOf(key));
    for (int32_t i = playedIndex; i + 1 < mCount; ++i)
        mPlayed[i] = mPlayed[i + 1];
    for (int32_t i = sorted; i + 1 < mCount; ++i)
        mSorted[i] = mSorted[i + 1];
    --mCount;
    mLatched -= (key.mNote & kMark) != 0 ? 1 : 0;
    mPedal -= (key.mVelocity & kMark) != 0 ? 1 : 0;
}

void Arpeggiator::RemoveMarked(bool latched) noexcept
{
    const int32_t before = mCount;
    for (int32_t i = mCount - 1; i >= 0; --i)
    {
        const ArpKey key = mPlayed[i];
        if (((latched ? key.mNote : key.mVelocity) & kMark) != 0)
            RemoveAt(i);
    }
    (latched ? mLatched : mPedal) = 0;
    // As when the last key is released: an emptied list ends the sounding note at the next tick
    // instead of letting it ring until the next step.
    if (before > 0 && mCount == 0)
        mPhase = 0.0;
}

void Arpeggiator::ClearHeldKeys() noexcept
{
    mCount = 0;
    mLatched = 0;
    mPedal = 0;
    mRandom = 1;
}

// --- Clock -------------------------------------------------------------------------------------

void Arpeggiator::Restart() noexcept
{
    mPhase = 0.0;
    mIndex = -1;
    mOctave = 0;
    mGoingDown = mMode == kDown;
}

void Arpeggiator::Reset() noexcept
{
    ClearHeldKeys();
    Restart();
}

bool Arpeggiator::Advance() noexcept
{
    const bool due = mPhase < mIncrement;
    if (due)
    {
        mPrevious = mCurrent < 127 ? mCurrent : -1;
        if (mCount > 0)
        {
            ChooseNext();
        }
        else
        {
            mCurrent = -1;
        }
    }
    double phase = mPhase + mIncrement;
    if (phase >= 1.0 || phase < 0.0)
        phase -= std::floor(phase);
    mPhase = phase;
    return due;
}

void Arpeggiator::EmitStep(ISynthNoteSink& synth, MidiOutList& out) noexcept
{
    if (mPrevious >= 0)
    {
        synth.NoteOff(mPrevious);
        NoteEventList::Post(out, mPrevious, 0);
    }
    if (mCurrent >= 0 && mCurrent < 127)
    {
        const int32_t voice = synth.NoteOn(mCurrent, mVelocity, 0);
        if (voice >= 0)
            synth.SetDisplayVoice(voice);
        NoteEventList::Post(out, mCurrent, mVelocity);
    }
}

bool Arpeggiator::Tick(ISynthNoteSink& synth, MidiOutList& out) noexcept
{
    if (!mOn)
        return false;
    if (!Advance())
        return false;
    EmitStep(synth, out);
    return true;
}

} // namespace Ostrand::FenmarSynth
