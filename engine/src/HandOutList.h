#pragma once

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * Fixed-capacity list of outputs that the processor collects during its blocks and hands out
 * to the caller in one piece (output data notices, output MIDI events).
 *
 * Handing out gives the caller a pointer into this storage and resets the length, so each entry
 * goes out exactly once; the entries stay in place until the next push overwrites them, which
 * keeps the handed-out pointer valid until the next call into the processor. Never allocates;
 * owned by one processor and used from the thread that calls it.
 */
template <typename Entry, uint32_t Capacity>
class HandOutList
{
public:
    static_assert(Capacity > 0);

    /** Appends an entry; returns false and drops it when the list is full. */
    bool Push(const Entry& entry) noexcept
    {
        if (mCount >= Capacity)
        {
            return false;
        }
        mEntries[mCount++] = entry;
        return true;
    }

    /** The first pending entry for which `match(entry)` is true, or null. */
    template <typename Match>
    Entry* FindPending(Match&& match) noexcept
    {
        for (uint32_t i = 0; i < mCount; ++i)
        {
            if (match(mEntries[i]))
            {
                return &mEntries[i];
            }
        }
        return nullptr;
    }

    /** Gives the pending entries to the caller (*list null when there are none) and empties the list. */
    void HandOut(Entry** list, uint32_t* count) noexcept
    {
        *list = mCount > 0 ? mEntries.data() : nullptr;
        *count = mCount;
        mCount = 0;
    }

    /** Drops every pending entry. */
    void Clear() noexcept { mCount = 0; }

    /** Number of entries waiting to be handed out. */
    uint32_t GetCount() const noexcept { return mCount; }

    static constexpr uint32_t GetCapacity() noexcept { return Capacity; }

private:
    std::array<Entry, Capacity> mEntries {};
    uint32_t mCount = 0;
};

} // namespace Ostrand::FenmarSynth
