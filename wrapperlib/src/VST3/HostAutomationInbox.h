#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Halvorn::WrapperLib
{

/**
 * Where host parameter changes made off the message thread wait for it, in bounded memory
 * whatever the rate: a host may automate from any thread, millions of values a second.
 *
 * - Values: one entry per host parameter (the tags of slot 0 are the indices of its parameter
 *   container) holding the latest value and a change count. Writers never lock and never
 *   allocate; a burst of values for one parameter is one change when the message thread comes
 *   round, carrying the latest value.
 * - Ordered events: controller numbers and program changes keep their order and every one of
 *   them (a relative encoder counts steps, RPN/NRPN are sequences), so they wait in a fixed ring;
 *   when it is full the newest are dropped and counted.
 * - One drain per burst: the writer that finds no drain scheduled schedules one; the drain takes
 *   every pending value and event.
 *
 * Pending values stay readable (PendingValue) until the drain has applied them, so that a host
 * reading a value back sees what it wrote.
 */
class HostAutomationInbox
{
public:
    /** An ordered event: a controller-number value or a program change. */
    struct Event
    {
        enum class Kind : uint8_t
        {
            kControllerNumber,
            kProgramChange,
        };
        Kind mKind = Kind::kControllerNumber;
        uint32_t mTag = 0;
        double mValue = 0.0;
    };

    /** How many ordered events may wait for the message thread. */
    static constexpr size_t kEventCapacity = 4096;

    HostAutomationInbox();
    ~HostAutomationInbox();
    HostAutomationInbox(const HostAutomationInbox&) = delete;
    HostAutomationInbox& operator=(const HostAutomationInbox&) = delete;

    /**
     * Makes room for the tags 0..count-1, dropping whatever is pending. A table that writers may
     * still be using is kept until the inbox goes. Host's main thread, while no host call runs.
     */
    void Resize(size_t count);
    /** The number of tags the inbox holds. Any thread. */
    size_t GetCount() const;

    /**
     * Keeps `value` as the latest of `tag`. False for a tag out of range. `scheduleDrain` is set
     * when the caller must schedule a drain (none is scheduled yet). Any thread, lock-free.
     */
    bool StoreValue(uint32_t tag, double value, bool& scheduleDrain);
    /** The latest value of `tag` while it waits for the drain. Any thread, lock-free. */
    std::optional<double> PendingValue(uint32_t tag) const;
    /** Forgets what waits for `tag` (a newer change was applied directly). Message thread. */
    void Forget(uint32_t tag);

    /**
     * Queues an ordered event; false when the ring is full (the event is dropped and counted).
     * `scheduleDrain` as for StoreValue. Any thread but the audio thread (a short lock).
     */
    bool PushEvent(const Event& event, bool& scheduleDrain);
    /** How many events were dropped because the ring was full since the last call (reset). */
    uint64_t TakeDroppedEventCount();

    /**
     * Takes every pending value, then every queued event, handing each to its callback: a value
     * leaves the pending ones only once its callback returned, unless a newer value came meanwhile.
     * Writers arriving while it runs schedule a new drain. Message thread.
     */
    void Drain(const std::function<void(uint32_t tag, double value)>& applyValue,
               const std::function<void(const Event& event)>& applyEvent);

    /** Drops every pending value and queued event (a state replaces them all). Message thread. */
    void DiscardAll();

    /** Whether a drain is scheduled and has not started yet. Any thread. */
    bool IsDrainScheduled() const { return mDrainScheduled.load(); }

private:
    struct Entry
    {
        std::atomic<double> mValue { 0.0 };
        /** Raised by each write; the drain lowers what it applied. */
        std::atomic<uint64_t> mWritten { 0 };
        std::atomic<uint64_t> mApplied { 0 };
    };
    struct Table
    {
        explicit Table(size_t count) : mCount(count), mEntries(std::make_unique<Entry[]>(count)) {}
        size_t mCount;
        std::unique_ptr<Entry[]> mEntries;
    };

    Entry* FindEntry(uint32_t tag) const;
    bool ClaimDrain();

    std::atomic<Table*> mTable { nullptr };
    /** Every table made, so that none goes while a writer may still hold it. */
    std::vector<std::unique_ptr<Table>> mTables;
    std::atomic<bool> mDrainScheduled { false };

    std::mutex mEventMutex;
    std::array<Event, kEventCapacity> mEvents {};
    size_t mEventStart = 0;
    size_t mEventCount = 0;
    uint64_t mDroppedEvents = 0;
};

} // namespace Halvorn::WrapperLib
