#include "actions/StubActionCreators.h"

#include "Utils/BasicShared.h"
#include "Utils/XMLAttributes.h"
#include "actions/ActionDispatchTable.h"
#include "actions/SlotData.h"

namespace Halvorn::WrapperLib
{

void StubSamplesManager::UseStoreSamplesFolder(const std::string& folder)
{
    if (mStoreFolderIndex < 0)
    {
        mStoreFolderIndex = static_cast<int>(mFolders.size());
        mFolders.push_back(folder);
        return;
    }
    mFolders[static_cast<size_t>(mStoreFolderIndex)] = folder;
}

void RegisterStubActionCreators(ActionDispatchTable& table)
{
    using Storage = ActionDispatchTable::Storage;
    const auto stub = [](const ActionCreateArgs& args) -> std::unique_ptr<IParamAction>
    { return std::make_unique<StubParamAction>(args.mName); };

    for (const char* name : { "param_info_modifier", "param_reseter", "param_reseter_onload", "local_preset_reseter",
                              "modmatrixmanager", "xml_data_loader", "proxy_param", "param_forcer", "param_splitter",
                              "customablepresetparam", "discrete_param_swapper" })
        table.RegisterAction(name, Storage::kActionList, stub);
    table.RegisterAction("param_linked", Storage::kLinkedList, stub);
    table.RegisterAction("preset_parameters_lock", Storage::kLockList, stub);
    table.RegisterAction("engine_cache", Storage::kEngineCache, stub);
    table.RegisterSamplesManager("samplesmanager", [](const ActionCreateArgs& args)
                                 { return std::make_unique<StubSamplesManager>(args.mSlot.mInstrumentIndex); });
    table.RegisterPolyLimiter("poly_limiter",
                              [](const ActionCreateArgs& args)
                              {
                                  const int32_t slot = XMLUtils::ReadIntAttribute(
                                      "slot_id", &args.mNode, nullptr, args.mShared.mDoubleConstants,
                                      static_cast<int32_t>(args.mSlot.mSlotNumber));
                                  return std::make_unique<StubPolyLimiter>(static_cast<uint32_t>(slot));
                              });
}

} // namespace Halvorn::WrapperLib
