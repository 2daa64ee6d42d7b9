#include "Params/ParamListenerRegistry.h"

#include "LogMacros.h"
#include "Params/IParamListener.h"
#include "Params/ParamIds.h"

namespace Halvorn::WrapperLib
{

ParamListenerRegistry::~ParamListenerRegistry()
{
    Clear();
}

ParamListenerRegistry::Table* ParamListenerRegistry::FindTable(uint32_t id, Bank bank)
{
    const uint32_t slot = ParamIds::GetSlot(id);
    return slot < kSlotCount ? &mTables[bank][slot] : nullptr;
}

const ParamListenerRegistry::Table* ParamListenerRegistry::FindTable(uint32_t id, Bank bank) const
{
    const uint32_t slot = ParamIds::GetSlot(id);
    return slot < kSlotCount ? &mTables[bank][slot] : nullptr;
}

void ParamListenerRegistry::AddListener(IParamListener* listener, uint32_t id, Bank bank)
{
    if (id == ParamIds::kInvalidId || listener == nullptr)
        return;
    Table* table = FindTable(id, bank);
    if (table == nullptr)
        return;
    if (listener->mBackReferences.emplace(id, this).second)
        (*table)[id].insert(listener);
}

bool ParamListenerRegistry::EraseFrom(Table& table, uint32_t id, IParamListener* listener)
{
    auto entry = table.find(id);
    if (entry == table.end())
        return false;
    ListenerSet& set = entry.value();
    if (set.erase(listener) == 0)
        return false;
    if (set.empty())
        table.erase(entry);
    return true;
}

void ParamListenerRegistry::RemoveListener(uint32_t id, IParamListener* listener)
{
    if (mDestroyed || listener == nullptr)
        return;
    Table* primary = FindTable(id, kPrimary);
    if (primary == nullptr)
        return;
    if (!EraseFrom(*primary, id, listener) && !EraseFrom(*FindTable(id, kSecondary), id, listener))
    {
        HLOG_WARNING("internal", "Param " + std::to_string(id) + ":could not find listener to remove ");
        return;
    }
    if (!listener->mDetaching)
    {
        const auto backReference = listener->mBackReferences.find(id);
        if (backReference != listener->mBackReferences.end() && backReference->second == this)
            listener->mBackReferences.erase(backReference);
    }
}

void ParamListenerRegistry::NotifyListeners(uint32_t id, const ParamValue& value, int origin)
{
    const Table* table = FindTable(id, kPrimary);
    if (table == nullptr)
        return;
    const auto entry = table->find(id);
    if (entry == table->end())
        return;

    if (mNotifyDepth == mNotifyCopies.size())
        mNotifyCopies.emplace_back();
    std::vector<IParamListener*>& copy = mNotifyCopies[mNotifyDepth];
    copy.assign(entry->second.begin(), entry->second.end());

    struct DepthGuard
    {
        size_t& mDepth;
        explicit DepthGuard(size_t& depth) : mDepth(depth) { ++mDepth; }
        ~DepthGuard() { --mDepth; }
    } guard(mNotifyDepth);

    for (IParamListener* listener : copy)
    {
        // A listener that an earlier one removed or destroyed during this pass is skipped: calling
        // it could reach a freed object. The table is looked up again since the pass may change it.
        const auto current = table->find(id);
        if (current == table->end())
            break;
        if (current->second.count(listener) == 0)
            continue;
        listener->ParamChangedNotification(id, value, origin);
    }
}

void ParamListenerRegistry::MergeSecondaryBank(uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    Table& primary = mTables[kPrimary][slot];
    Table& secondary = mTables[kSecondary][slot];
    for (const auto& [id, listeners] : secondary)
        primary[id].insert(listeners.begin(), listeners.end());
    secondary.clear();
}

void ParamListenerRegistry::ClearTable(Table& table)
{
    for (const auto& [id, listeners] : table)
        for (IParamListener* listener : listeners)
        {
            if (listener->mDetaching)
                continue;
            const auto backReference = listener->mBackReferences.find(id);
            if (backReference != listener->mBackReferences.end() && backReference->second == this)
                listener->mBackReferences.erase(backReference);
        }
    table.clear();
}

void ParamListenerRegistry::ClearSlot(uint32_t slot, Bank bank)
{
    if (slot < kSlotCount)
        ClearTable(mTables[bank][slot]);
}

void ParamListenerRegistry::Clear()
{
    for (auto& bank : mTables)
        for (Table& table : bank)
            ClearTable(table);
    mDestroyed = true;
}

bool ParamListenerRegistry::IsRegistered(uint32_t id, const IParamListener* listener, Bank bank) const
{
    const Table* table = FindTable(id, bank);
    if (table == nullptr)
        return false;
    const auto entry = table->find(id);
    return entry != table->end() && entry->second.count(const_cast<IParamListener*>(listener)) != 0;
}

size_t ParamListenerRegistry::GetListenerCount(uint32_t id, Bank bank) const
{
    const Table* table = FindTable(id, bank);
    if (table == nullptr)
        return 0;
    const auto entry = table->find(id);
    return entry != table->end() ? entry->second.size() : 0;
}

} // namespace Halvorn::WrapperLib
