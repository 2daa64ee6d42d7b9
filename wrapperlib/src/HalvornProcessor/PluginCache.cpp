#include "HalvornProcessor/PluginCache.h"

#include "HalvornProcessor/ProcessorInterfaceV6.h"

#include <utility>

namespace Halvorn::WrapperLib
{

namespace
{
/** The engine of a handler when it speaks interface version 6 or later (which has the cache notices). */
Halvorn::Processor::IProcessor_V6* CacheAwareEngine(const ProcessorSlot& slot)
{
    if (!slot.handler || slot.handler->GetInfo().mVersion < 6 || slot.handler->GetProcessor() == nullptr)
        return nullptr;
    return static_cast<Halvorn::Processor::IProcessor_V6*>(slot.handler->GetProcessor());
}
} // namespace

PluginCache::~PluginCache()
{
    DestroyAll();
}

void PluginCache::Insert(ProcessorSlot&& record)
{
    if (auto* engine = CacheAwareEngine(record))
        engine->OnEnterCache();
    Entry entry;
    entry.processorId = record.processorId;
    entry.slot = std::move(record);
    mEntries.push_back(std::move(entry));
}

bool PluginCache::Take(int32_t processorId, ProcessorSlot& slot)
{
    for (size_t i = 0; i < mEntries.size(); ++i)
    {
        if (mEntries[i].processorId != processorId)
            continue;
        swap(mEntries[i].slot, slot);
        // The entry now holds the slot's former record (empty in the manager's use); whatever it
        // holds is retired like any removed entry.
        RemoveAt(i);
        if (auto* engine = CacheAwareEngine(slot))
            engine->OnLeaveCache();
        return true;
    }
    return false;
}

size_t PluginCache::Count(int32_t processorId) const
{
    size_t count = 0;
    for (const Entry& entry : mEntries)
        count += entry.processorId == processorId ? 1 : 0;
    return count;
}

void PluginCache::RemoveAt(size_t position)
{
    ProcessorSlot retired = std::move(mEntries[position].slot);
    mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(position));
    if (retired.HasInstance())
        mGC.Add(std::move(retired));
}

bool PluginCache::RemoveFirstOf(int32_t processorId)
{
    for (size_t i = 0; i < mEntries.size(); ++i)
    {
        if (mEntries[i].processorId == processorId)
        {
            RemoveAt(i);
            return true;
        }
    }
    return false;
}

void PluginCache::DestroyAll()
{
    while (!mEntries.empty())
        mEntries.pop_back();
}

} // namespace Halvorn::WrapperLib
