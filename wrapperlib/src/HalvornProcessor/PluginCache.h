#pragma once

#include "HalvornProcessor/PluginGC.h"
#include "HalvornProcessor/ProcessorSlot.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Halvorn::WrapperLib
{

/**
 * Ready, set-up engine instances that are in no processor slot, kept by processor id so that a
 * preset change can swap in a warm engine. Entries are kept in insertion order (oldest first);
 * among entries of one processor id the oldest is the first. Removed entries hand their instance
 * to the `PluginGC` worker, which this cache owns; engines of interface version 6 and later are
 * told when they enter and leave the cache.
 *
 * Threads: one controller thread at a time (message thread or preset loader); never the audio
 * thread. No lock of its own.
 */
class PluginCache
{
public:
    /** One cached instance. */
    struct Entry
    {
        int32_t processorId = -1;
        ProcessorSlot slot;
    };

    /** An empty cache; the deferred-destruction worker starts. */
    PluginCache() = default;
    /** Destroys the cached instances on the calling thread, then stops the worker. */
    ~PluginCache();

    PluginCache(const PluginCache&) = delete;
    PluginCache& operator=(const PluginCache&) = delete;

    /** Takes the record (left empty) as the newest entry of its processor id; tells the engine it enters the cache. */
    void Insert(ProcessorSlot&& record);

    /**
     * Swaps the oldest entry of `processorId` with `slot` (the slot gets the cached instance with
     * its set-up state), drops that entry and tells the engine it leaves the cache. False (nothing
     * changed) when no entry of that id exists.
     */
    bool Take(int32_t processorId, ProcessorSlot& slot);

    /** Number of entries. */
    size_t Size() const { return mEntries.size(); }
    /** Whether there is no entry. */
    bool Empty() const { return mEntries.empty(); }
    /** Number of entries of a processor id. */
    size_t Count(int32_t processorId) const;
    /** The entry at a position in insertion order (0 = oldest). */
    const Entry& At(size_t position) const { return mEntries[position]; }

    /** Removes the entry at a position in insertion order; its instance goes to the worker. */
    void RemoveAt(size_t position);
    /** Removes the oldest entry of a processor id (instance to the worker); false when there is none. */
    bool RemoveFirstOf(int32_t processorId);

    /** Destroys every cached instance on the calling thread and empties the cache. */
    void DestroyAll();

    /** Room for `count` entries without growing. */
    void Reserve(size_t count) { mEntries.reserve(count); }

    /** The deferred-destruction worker (for instances that are not cached). */
    PluginGC& GetGC() { return mGC; }

private:
    PluginGC mGC;
    std::vector<Entry> mEntries;
};

} // namespace Halvorn::WrapperLib
