#pragma once

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * The ring of keys that are down: 32 entries, each a note number with bit 7 set while its key is
 * down, and a write index. A note-on takes the first free entry from the write index on (so the
 * ring also limits the engine to 32 keys down); a note-off clears the first matching entry from
 * entry 0. Only all-notes-off empties it; a voice reset leaves it alone. Audio thread only.
 */
class HeldNoteRing
{
public:
    static constexpr int32_t kSize = 32;
    static constexpr uint8_t kDown = 0x80;

    /** Enters a key that went down; false (and nothing changes) when 32 keys are already down. */
    bool Enter(int32_t note) noexcept;

    /** Marks a key as up; false when it is not in the ring. */
    bool Release(int32_t note) noexcept;

    /** Empties every entry and the write index. */
    void Clear() noexcept;

    /** Number of keys down. */
    int32_t DownCount() const noexcept;

    /** Entry i (0..31): the note number, with bit 7 while its key is down. */
    uint8_t Entry(int32_t i) const noexcept { return mEntries[static_cast<uint32_t>(i) % kSize]; }
    int32_t WriteIndex() const noexcept { return mWriteIndex; }

private:
    std::array<uint8_t, kSize> mEntries {};
    int32_t mWriteIndex = 0;
};

} // namespace Ostrand::FenmarSynth
