#pragma once

#include "Params/IParamListener.h"
#include "Params/ParamListenerRegistry.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace Halvorn::WrapperLib
{

struct ReservedParamIdTables;

/**
 * The controller's watch on the reserved parameters of slot 0 (keyboard notes, note colours, slot
 * activity, controller tabs, MPE and program-change channels, hardware mappings and every other
 * reserved name but "__Mapped__0"): it registers itself once per id in the listener tables, keeps
 * the table of watched ids and hands each change to the controller's reaction.
 *
 * Threads: message thread (as the listener tables).
 */
class ControllerWatchedParams : public IParamListener
{
public:
    using Reaction = std::function<void(uint32_t id, const ParamValue& value, int origin)>;

    explicit ControllerWatchedParams(Reaction reaction) : mReaction(std::move(reaction)) {}

    /**
     * The ids to watch, in table order: the first list's "KeyboardNote1" and "NoteColor1" (128 ids
     * each), "SlotActive1" (2), "ControllerTabSelect1" (3) and entries 4 to 68 (1 each); the second
     * list's four per-channel entries (16 each) and entries 4 to 33; the third list's
     * "__HW_Mapped__0" (20) and entries 2 to 24. Reserved names the instrument lacks are skipped.
     */
    static std::vector<uint32_t> CollectIds(const ReservedParamIdTables& tables);

    /**
     * Registers for every id that `exists` accepts and that is not watched yet, in order.
     * Returns the number of new registrations.
     */
    size_t Register(ParamListenerRegistry& registry, const std::vector<uint32_t>& ids,
                    const std::function<bool(uint32_t)>& exists);

    /** Forgets the table (the registrations go with the listener tables' clearing). */
    void ForgetAll() { mWatched.clear(); }

    /** Whether `id` is watched. */
    bool IsWatched(uint32_t id) const { return mWatched.count(id) != 0; }

    /** The number of watched ids. */
    size_t GetCount() const { return mWatched.size(); }

    void ParamChangedNotification(uint32_t id, const ParamValue& value, int origin) override;

private:
    Reaction mReaction;
    std::set<uint32_t> mWatched;
};

} // namespace Halvorn::WrapperLib
