#include "actions/ActionDispatchTable.h"

#include "InstrumentCatalogue.h"
#include "Log.h"
#include "actions/SlotData.h"

namespace Halvorn::WrapperLib
{

ParamNameToId ActionCreateArgs::MakeResolver() const
{
    return mController.GetFunParamNameToId(mSlot.mSlotNumber);
}

void ActionDispatchTable::RegisterAction(const std::string& name, Storage storage, ActionCreator creator)
{
    Entry entry;
    entry.mStorage = storage;
    entry.mAction = std::move(creator);
    mEntries[name] = std::move(entry);
}

void ActionDispatchTable::RegisterSamplesManager(const std::string& name, SamplesManagerCreator creator)
{
    Entry entry;
    entry.mSamplesManager = std::move(creator);
    mEntries[name] = std::move(entry);
}

void ActionDispatchTable::RegisterPolyLimiter(const std::string& name, PolyLimiterCreator creator)
{
    Entry entry;
    entry.mPolyLimiter = std::move(creator);
    mEntries[name] = std::move(entry);
}

bool ActionDispatchTable::Contains(std::string_view name) const
{
    return mEntries.find(name) != mEntries.end();
}

bool ActionDispatchTable::Dispatch(const ActionCreateArgs& args) const
{
    const auto found = mEntries.find(args.mName);
    if (found == mEntries.end())
        return false;
    const Entry& entry = found->second;
    if (entry.mSamplesManager)
        FileSamplesManager(entry, args);
    else if (entry.mPolyLimiter)
        FilePolyLimiter(entry, args);
    else if (entry.mAction)
        FileAction(entry, args);
    return true;
}

void ActionDispatchTable::FileAction(const Entry& entry, const ActionCreateArgs& args)
{
    std::unique_ptr<IParamAction> action = entry.mAction(args);
    // Only a linked action may legitimately make nothing; no list ever holds an empty entry.
    if (action == nullptr)
        return;
    SlotData& slot = args.mSlot;
    switch (entry.mStorage)
    {
    case Storage::kActionList:
        slot.mParamActions.push_back(std::move(action));
        break;
    case Storage::kLinkedList:
        slot.mLinkedParams.push_back(std::move(action));
        break;
    case Storage::kLockList:
        slot.mPresetParametersLocks.push_back(std::move(action));
        break;
    case Storage::kEngineCache:
        slot.mEngineCache = std::move(action);
        break;
    }
}

void ActionDispatchTable::FileSamplesManager(const Entry& entry, const ActionCreateArgs& args)
{
    SlotData& slot = args.mSlot;
    slot.mSamplesManager = entry.mSamplesManager(args);
    if (slot.mSamplesManager == nullptr)
        return;
    ISamplesManager& manager = *slot.mSamplesManager;
    std::string content;
    if (args.mController.IsStoreOptionSet() && args.mController.GetSoundStoreContentFolder(content))
    {
        // Joined without a second separator.
        while (!content.empty() && content.back() == '/')
            content.pop_back();
        manager.UseStoreSamplesFolder(content + "/Samples/" +
                                      InstrumentCatalogue::GetName(manager.GetInstrumentIndex(), true));
    }
    args.mController.RegisterSamplesManagerWithEditor(manager);
}

void ActionDispatchTable::FilePolyLimiter(const Entry& entry, const ActionCreateArgs& args)
{
    std::unique_ptr<IPolyLimiter> limiter = entry.mPolyLimiter(args);
    if (limiter == nullptr)
        return;
    const uint32_t limitedSlot = limiter->GetLimitedSlot();
    SlotData* target = args.mController.GetSlotData(limitedSlot);
    if (target == nullptr)
    {
        CLog::GetInstance()->LogIfEnabled("description", CLog::kWarning,
                                          "poly_limiter names no processor slot: ", limitedSlot);
        return;
    }
    // The first limiter of a slot stays; a later one is discarded.
    if (target->mPolyLimiter == nullptr)
        target->mPolyLimiter = std::move(limiter);
}

} // namespace Halvorn::WrapperLib
