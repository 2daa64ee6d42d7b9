#include "HostAutomationInbox.h"

namespace Halvorn::WrapperLib
{

HostAutomationInbox::HostAutomationInbox() = default;
HostAutomationInbox::~HostAutomationInbox() = default;

void HostAutomationInbox::Resize(size_t count)
{
    // A drain posted in an earlier life of the owner may never run: the next writer posts anew.
    mDrainScheduled.store(false);
    const Table* current = mTable.load();
    if (current != nullptr && current->mCount == count)
    {
        DiscardAll();
        return;
    }
    mTables.push_back(std::make_unique<Table>(count));
    mTable.store(mTables.back().get());
    std::lock_guard lock(mEventMutex);
    mEventStart = 0;
    mEventCount = 0;
}

size_t HostAutomationInbox::GetCount() const
{
    const Table* table = mTable.load();
    return table != nullptr ? table->mCount : 0;
}

HostAutomationInbox::Entry* HostAutomationInbox::FindEntry(uint32_t tag) const
{
    const Table* table = mTable.load(std::memory_order_acquire);
    if (table == nullptr || tag >= table->mCount)
        return nullptr;
    return &table->mEntries[tag];
}

bool HostAutomationInbox::ClaimDrain()
{
    return !mDrainScheduled.exchange(true);
}

bool HostAutomationInbox::StoreValue(uint32_t tag, double value, bool& scheduleDrain)
{
    scheduleDrain = false;
    Entry* entry = FindEntry(tag);
    if (entry == nullptr)
        return false;
    entry->mValue.store(value);
    // After the value: a drain that sees this count reads this value or a newer one.
    entry->mWritten.fetch_add(1);
    scheduleDrain = ClaimDrain();
    return true;
}

std::optional<double> HostAutomationInbox::PendingValue(uint32_t tag) const
{
    const Entry* entry = FindEntry(tag);
    if (entry == nullptr || entry->mWritten.load() == entry->mApplied.load())
        return std::nullopt;
    return entry->mValue.load();
}

void HostAutomationInbox::Forget(uint32_t tag)
{
    if (Entry* entry = FindEntry(tag))
        entry->mApplied.store(entry->mWritten.load());
}

bool HostAutomationInbox::PushEvent(const Event& event, bool& scheduleDrain)
{
    scheduleDrain = false;
    {
        std::lock_guard lock(mEventMutex);
        if (mEventCount == kEventCapacity)
        {
            ++mDroppedEvents;
            return false;
        }
        mEvents[(mEventStart + mEventCount) % kEventCapacity] = event;
        ++mEventCount;
    }
    scheduleDrain = ClaimDrain();
    return true;
}

uint64_t HostAutomationInbox::TakeDroppedEventCount()
{
    std::lock_guard lock(mEventMutex);
    const uint64_t dropped = mDroppedEvents;
    mDroppedEvents = 0;
    return dropped;
}

void HostAutomationInbox::Drain(const std::function<void(uint32_t tag, double value)>& applyValue,
                                const std::function<void(const Event& event)>& applyEvent)
{
    // Lowered first: a writer from now on schedules the next drain, and whatever it wrote before
    // is seen by the scan below.
    mDrainScheduled.store(false);
    if (const Table* table = mTable.load(std::memory_order_acquire))
    {
        for (size_t tag = 0; tag < table->mCount; ++tag)
        {
            Entry& entry = table->mEntries[tag];
            const uint64_t written = entry.mWritten.load();
            if (written == entry.mApplied.load())
                continue;
            applyValue(static_cast<uint32_t>(tag), entry.mValue.load());
            // A value written meanwhile stays pending: its writer scheduled the next drain.
            uint64_t expected = entry.mApplied.load();
            while (expected < written && !entry.mApplied.compare_exchange_weak(expected, written))
            {
            }
        }
    }
    // Only the events queued when the drain began: a steady stream of events cannot hold the
    // message thread here for ever (later ones have scheduled the next drain).
    size_t remaining = 0;
    {
        std::lock_guard lock(mEventMutex);
        remaining = mEventCount;
    }
    for (; remaining > 0; --remaining)
    {
        Event event;
        {
            std::lock_guard lock(mEventMutex);
            if (mEventCount == 0)
                break;
            event = mEvents[mEventStart];
            mEventStart = (mEventStart + 1) % kEventCapacity;
            --mEventCount;
        }
        applyEvent(event);
    }
}

void HostAutomationInbox::DiscardAll()
{
    if (const Table* table = mTable.load(std::memory_order_acquire))
        for (size_t tag = 0; tag < table->mCount; ++tag)
            table->mEntries[tag].mApplied.store(table->mEntries[tag].mWritten.load());
    std::lock_guard lock(mEventMutex);
    mEventStart = 0;
    mEventCount = 0;
}

} // namespace Halvorn::WrapperLib
