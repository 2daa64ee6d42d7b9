// The arpeggiator's note orders: which held key (and octave) the next step plays.
#include "sequencer/Arpeggiator.h"

#include "sequencer/MinimalStandardRandom.h"

namespace Ostrand::FenmarSynth
{

namespace
{

int32_t NoteOf(ArpKey key) noexcept
{
    return key.mNote & 0x7F;
}

} // namespace

bool Arpeggiator::ListChanged(const std::array<ArpKey, kMaxKeys>& list) const noexcept
{
    // Before the first note (index -1) there is nothing to re-locate: the order starts afresh.
    if (mIndex < 0)
        return false;
    return mIndex >= mCount || NoteOf(list[mIndex]) != mCurrent - 12 * mOctave;
}

void Arpeggiator::RelocateUp() noexcept
{
    const int32_t last = mCurrent - 12 * mOctave;
    const int32_t at = Find(mSorted, mCount, last);
    if (at >= 0)
    {
        mIndex = at;
        return;
    }
    // The last note is gone: stand just below the next higher key, or before the lowest.
    mIndex = -1;
    for (int32_t i = 0; i < mCount; ++i)
    {
        if (NoteOf(mSorted[i]) > last)
        {
            mIndex = i - 1;
            return;
        }
    }
}

void Arpeggiator::RelocateDown() noexcept
{
    const int32_t last = mCurrent - 12 * mOctave;
    for (int32_t i = mCount - 1; i >= 0; --i)
    {
        const int32_t note = NoteOf(mSorted[i]);
        if (note == last)
        {
            mIndex = i;
            return;
        }
        if (note < last)
        {
            mIndex = i + 1; // just above the last note, so the step plays the next lower key
            return;
        }
    }
    mIndex = mCount;
}

void Arpeggiator::StepUp() noexcept
{
    ++mIndex;
    if (mIndex >= mCount || mOctave >= mOctaveCount || mOctave < 0)
    {
        mIndex = 0;
        ++mOctave;
        if (mOctave >= mOctaveCount)
            mOctave = 0;
    }
}

void Arpeggiator::StepDown() noexcept
{
    --mIndex;
    if (mIndex < 0)
    {
        mIndex = mCount - 1;
        --mOctave;
        if (mOctave < 0)
            mOctave = mOctaveCount - 1;
    }
    if (mOctave > mOctaveCount - 1)
        mOctave = mOctaveCount - 1;
}

void Arpeggiator::StepUpDown() noexcept
{
    const bool repeatEnds = mMode == kUpDown;
    if (!mGoingDown)
    {
        if (ListChanged(mSorted))
            RelocateUp();
        if (mIndex == mCount - 1 && mOctave >= mOctaveCount - 1)
        {
            // The top note of the top octave: turn down.
            mGoingDown = true;
            mOctave = mOctaveCount - 1;
            if (!repeatEnds)
            {
                if (mCount >= 2)
                    mIndex = mCount - 2;
                else if (mOctaveCount >= 2)
                    mOctave = mOctaveCount - 2;
            }
            return;
        }
        StepUp();
        return;
    }
    if (ListChanged(mSorted))
        RelocateDown();
    if (mIndex == 0 && mOctave == 0)
    {
        // The lowest note of octave 0: turn up.
        mGoingDown = false;
        if (!repeatEnds)
        {
            if (mCount >= 2)
                mIndex = 1;
            else if (mOctaveCount >= 2)
                mOctave = 1;
        }
        return;
    }
    StepDown();
}

void Arpeggiator::StepRandom() noexcept
{
    const uint32_t state = MinimalStandardRandom::Advance(mRandom);
    const int32_t n = mCount;
    const int32_t m = n * mOctaveCount;
    if (m < 2)
    {
        mIndex = 0;
        mOctave = 0;
        return;
    }
    const auto pick = static_cast<int32_t>(state % static_cast<uint32_t>(m));
    mOctave = pick / n;
    mIndex = pick % n;
    if (m > 2 && NoteOf(mPlayed[mIndex]) + 12 * mOctave == mCurrent)
    {
        const bool odd = (state & 1) != 0;
        if (n == 1)
        {
            if (odd)
                mOctave = mOctave == 0 ? mOctaveCount - 1 : mOctave - 1;
            else
                mOctave = mOctave + 1 >= mOctaveCount ? 0 : mOctave + 1;
        }
        else if (odd)
        {
            mIndex = mIndex == 0 ? n - 1 : mIndex - 1;
        }
        else
        {
            mIndex = mIndex + 1 >= n ? 0 : mIndex + 1;
        }
    }
}

void Arpeggiator::ChooseNext() noexcept
{
    const std::array<ArpKey, kMaxKeys>* list = &mSorted;
    switch (mMode)
    {
    case kPlayedOrder:
        list = &mPlayed;
        if (ListChanged(mPlayed))
        {
            const int32_t at = Find(mPlayed, mCount, mCurrent - 12 * mOctave);
            if (at >= 0)
                mIndex = at;
        }
        StepUp();
        break;
    case kUp:
        if (ListChanged(mSorted))
            RelocateUp();
        StepUp();
        break;
    case kDown:
        if (ListChanged(mSorted))
            RelocateDown();
        StepDown();
        break;
    case kUpDown:
    case kUpDownNoRepeat:
        StepUpDown();
        break;
    default:
        list = &mPlayed;
        StepRandom();
        break;
    }
    // Every order ends inside the list; the guard keeps a stale index from reading past it.
    if (mIndex < 0 || mIndex >= mCount)
        mIndex = 0;
    const ArpKey key = (*list)[mIndex];
    mCurrent = NoteOf(key) + 12 * mOctave;
    mVelocity = key.mVelocity & 0x7F;
}

} // namespace Ostrand::FenmarSynth
