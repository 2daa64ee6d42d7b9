#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

namespace Halvorn::WrapperLib
{

/**
 * Finds, by parameter id, where a parameter sits in the Rebufferizer's lists: its entry in the
 * pending list and its last change in the current engine block. Without it every automated
 * parameter would scan those lists, which grows with the square of the automated parameters.
 *
 * Open addressing with linear probing over a table fixed at construction. Any int32 id can be a
 * key (a handler also sees the ids of a second engine sharing its host record). Keys are never
 * removed one by one: a key whose two positions are both empty just stays until the owner
 * rebuilds the table from its live lists (Clear, then Slot for each), which it does when
 * IsCrowded says so. The owner's lists hold at most 16,384 entries each, so live keys never
 * exceed 32,768: after a rebuild the table is at most half full, and the owner rebuilds before
 * it is three-quarters full, so a probe always ends.
 *
 * Threads: used only by the thread that uses its Rebufferizer; nothing is allocated after
 * construction.
 */
class RebufferizerIdIndex
{
public:
    /** Number of slots; twice the largest number of live keys. */
    static constexpr uint32_t kCapacity = 65536;
    /** Position meaning "not in that list". */
    static constexpr uint16_t kNone = 0xFFFF;

    /** What is known of one id. Positions fit 16 bits: both lists hold at most 16,384 entries. */
    struct Entry
    {
        int32_t mId = 0;
        uint16_t mPending = kNone; // index in the pending list
        uint16_t mSent = kNone;    // index of the last change of this id in the engine-block record
    };

    /** Allocates the table (576 KB) empty. Non-audio thread. */
    RebufferizerIdIndex() : mEntries(new Entry[kCapacity]), mUsed(new bool[kCapacity]()) {}

    RebufferizerIdIndex(const RebufferizerIdIndex&) = delete;
    RebufferizerIdIndex& operator=(const RebufferizerIdIndex&) = delete;

    /** Forgets every key. */
    void Clear()
    {
        std::fill_n(mUsed.get(), kCapacity, false);
        mCount = 0;
    }

    /** True once the table is three-quarters full: the owner must rebuild before adding keys. */
    bool IsCrowded() const { return mCount >= kCapacity / 4 * 3; }

    /** The entry of `id`, or null when the id has none. */
    Entry* Find(int32_t id)
    {
        for (uint32_t i = Home(id);; i = (i + 1) & kMask)
        {
            if (!mUsed[i])
                return nullptr;
            if (mEntries[i].mId == id)
                return &mEntries[i];
        }
    }

    /** The entry of `id`, added with both positions empty when missing. Needs room (see IsCrowded). */
    Entry& Slot(int32_t id)
    {
        uint32_t i = Home(id);
        for (; mUsed[i]; i = (i + 1) & kMask)
            if (mEntries[i].mId == id)
                return mEntries[i];
        mUsed[i] = true;
        ++mCount;
        mEntries[i] = Entry { id, kNone, kNone };
        return mEntries[i];
    }

    /** Keys in the table, live or not. */
    uint32_t GetCount() const { return mCount; }

private:
    static constexpr uint32_t kMask = kCapacity - 1;
    static_assert(kCapacity == 1u << 16, "Home splits ids into their lower and upper 16 bits");

    /**
     * Engine ids are small and dense: they keep their own slot, neighbours in neighbouring slots,
     * which keeps the table's working set small. The upper 16 bits, scrambled, move ids that
     * share their lower bits (ids of another range or stray ones) apart.
     */
    static uint32_t Home(int32_t id)
    {
        const auto bits = static_cast<uint32_t>(id);
        return (bits + (bits >> 16) * 0x9E3779B1u) & kMask;
    }

    std::unique_ptr<Entry[]> mEntries;
    std::unique_ptr<bool[]> mUsed;
    uint32_t mCount = 0;
};

} // namespace Halvorn::WrapperLib
