#include "ControllerWatchedParams.h"

#include "ReservedParamIdTables.h"

namespace Halvorn::WrapperLib
{

namespace
{
/** Appends `count` consecutive ids from the entry's id, when the instrument has the entry. */
void AppendRun(std::vector<uint32_t>& ids, std::optional<uint32_t> first, uint32_t count)
{
    if (!first)
        return;
    for (uint32_t i = 0; i < count; ++i)
        ids.push_back(*first + i);
}
} // namespace

std::vector<uint32_t> ControllerWatchedParams::CollectIds(const ReservedParamIdTables& tables)
{
    using Tables = ReservedParamIdTables;
    std::vector<uint32_t> ids;
    AppendRun(ids, tables.GetFirst(Tables::kKeyboardNote1, 0), 128);
    AppendRun(ids, tables.GetFirst(Tables::kNoteColor1, 0), 128);
    AppendRun(ids, tables.GetFirst(Tables::kSlotActive1, 0), 2);
    AppendRun(ids, tables.GetFirst(Tables::kControllerTabSelect1, 0), 3);
    for (uint32_t index = Tables::kPresetLoading; index < Tables::kFirstCount; ++index)
        AppendRun(ids, tables.GetFirst(index, 0), 1);
    // MPE pitch bend, aftertouch, brightness and program change: one id per MIDI channel.
    for (uint32_t index = 0; index < 4; ++index)
        AppendRun(ids, tables.GetSecond(index, 0), 16);
    for (uint32_t index = 4; index < Tables::kSecondCount; ++index)
        AppendRun(ids, tables.GetSecond(index, 0), 1);
    AppendRun(ids, tables.GetThird(Tables::kHwMapped0, 0), 20);
    for (uint32_t index = 2; index < Tables::kThirdCount; ++index)
        AppendRun(ids, tables.GetThird(index, 0), 1);
    return ids;
}

size_t ControllerWatchedParams::Register(ParamListenerRegistry& registry, const std::vector<uint32_t>& ids,
                                         const std::function<bool(uint32_t)>& exists)
{
    size_t added = 0;
    for (const uint32_t id : ids)
    {
        if (mWatched.count(id) != 0 || !exists(id))
            continue;
        mWatched.insert(id);
        registry.AddListener(this, id, ParamListenerRegistry::kPrimary);
        ++added;
    }
    return added;
}

void ControllerWatchedParams::ParamChangedNotification(uint32_t id, const ParamValue& value, int origin)
{
    if (mReaction)
        mReaction(id, value, origin);
}

} // namespace Halvorn::WrapperLib
