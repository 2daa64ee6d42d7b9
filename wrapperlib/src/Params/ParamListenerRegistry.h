#pragma once

#include "Params/ParamValue.h"

#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace Halvorn::WrapperLib
{

class IParamListener;

/**
 * The listeners of every parameter of the plug-in, one registry per plug-in controller. Two banks
 * (primary and secondary) of one table per processor slot 0..2 map a parameter id to the set of its
 * listeners; ids of higher slots are ignored by every operation. Only the primary bank is notified;
 * the secondary bank collects registrations that the controller merges in later. Listeners are not
 * owned: each remembers where it is registered and removes itself when destroyed.
 *
 * Listeners may add or remove listeners (themselves included) and destroy other listeners while they
 * are notified: a pass walks a copy of the set and calls a listener only while it is still registered
 * for the id, so a listener removed or destroyed during the pass is not called again.
 *
 * Message thread only, no lock.
 */
class ParamListenerRegistry
{
public:
    enum Bank
    {
        kPrimary = 0,
        kSecondary = 1,
    };

    /** Processor slots served: 0, 1 and 2. */
    static constexpr uint32_t kSlotCount = 3;

    ParamListenerRegistry() = default;
    ParamListenerRegistry(const ParamListenerRegistry&) = delete;
    ParamListenerRegistry& operator=(const ParamListenerRegistry&) = delete;
    /** Clear(): listeners that outlive the registry no longer refer to it. */
    ~ParamListenerRegistry();

    /**
     * Registers `listener` for `id` in `bank`; nothing for id -1, a null listener or a listener
     * already registered for the id (in any registry).
     */
    void AddListener(IParamListener* listener, uint32_t id, Bank bank);

    /**
     * Removes `listener` from `id` (primary bank first, then secondary). Not found: logs a warning
     * (category "internal") and changes nothing. Does nothing once the registry was cleared for
     * destruction.
     */
    void RemoveListener(uint32_t id, IParamListener* listener);

    /** Calls ParamChangedNotification on every listener of `id` in the primary bank. */
    void NotifyListeners(uint32_t id, const ParamValue& value, int origin);

    /** Adds the secondary table of `slot` to its primary table and empties the secondary one. */
    void MergeSecondaryBank(uint32_t slot);

    /** Empties one table; its listeners forget these registrations. */
    void ClearSlot(uint32_t slot, Bank bank);

    /** Empties all tables and marks the registry destroyed. */
    void Clear();

    /** Whether `listener` is registered for `id` in `bank`. */
    bool IsRegistered(uint32_t id, const IParamListener* listener, Bank bank) const;

    /** Number of listeners of `id` in `bank`. */
    size_t GetListenerCount(uint32_t id, Bank bank) const;

    /** True after Clear(). */
    bool IsDestroyed() const { return mDestroyed; }

private:
    using ListenerSet = tsl::robin_set<IParamListener*>;
    using Table = tsl::robin_map<uint32_t, ListenerSet>;

    /** The table of the id's slot in `bank`, or null for a slot above 2. */
    Table* FindTable(uint32_t id, Bank bank);
    const Table* FindTable(uint32_t id, Bank bank) const;

    /** Removes `listener` from the set of `id` in `table`; false when it is not there. */
    bool EraseFrom(Table& table, uint32_t id, IParamListener* listener);

    /** Makes the listeners of `table` forget their registrations in it, then empties it. */
    void ClearTable(Table& table);

    std::array<std::array<Table, kSlotCount>, 2> mTables;
    // One copy buffer per nesting level of NotifyListeners, reused from call to call (a deque keeps
    // the outer levels' buffers in place while inner levels are added).
    std::deque<std::vector<IParamListener*>> mNotifyCopies;
    size_t mNotifyDepth = 0;
    bool mDestroyed = false;
};

} // namespace Halvorn::WrapperLib
