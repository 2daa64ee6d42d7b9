#include "synth/HeldNotes.h"

namespace Ostrand::FenmarSynth
{

bool HeldNoteRing::Enter(int32_t note) noexcept
{
    for (int32_t n = 0; n < kSize; ++n)
    {
        const int32_t i = (mWriteIndex + n) % kSize;
        if ((mEntries[i] & kDown) == 0)
        {
            mEntries[i] = static_cast<uint8_t>((note & 0x7F) | kDown);
            mWriteIndex = (i + 1) % kSize;
            return true;
        }
    }
    return false;
}

bool HeldNoteRing::Release(int32_t note) noexcept
{
    const uint8_t entry = static_cast<uint8_t>((note & 0x7F) | kDown);
    for (uint8_t& e : mEntries)
    {
        if (e == entry)
        {
            e &= static_cast<uint8_t>(~kDown);
            return true;
        }
    }
    return false;
}

void HeldNoteRing::Clear() noexcept
{
    mEntries.fill(0);
    mWriteIndex = 0;
}

int32_t HeldNoteRing::DownCount() const noexcept
{
    int32_t count = 0;
    for (const uint8_t e : mEntries)
        count += (e & kDown) != 0 ? 1 : 0;
    return count;
}

} // namespace Ostrand::FenmarSynth
