#include "ControllerParamActions.h"

#include "BaseController.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Resources.h"
#include "actions/StubActionCreators.h"

namespace Halvorn::WrapperLib
{

namespace
{
constexpr uint32_t kNoParam = 0xFFFFFFFFu;
} // namespace

ControllerParamActions::ControllerParamActions(BaseController& controller)
    : mController(controller), mBuilder(*this, mTable, mWalker), mLoader(mBuilder, ParamActionsLoader::Files {})
{
    // The action classes register their own creators in place of these as they are built.
    RegisterStubActionCreators(mTable);
}

void ControllerParamActions::CreateAndAddAllParamActions(SlotData& slot, const std::string& instrumentName,
                                                         const std::string& slot0File)
{
    ParamActionsLoader::Files files;
    files.mSlot0File = slot0File;
    files.mResourcesFolder = Resources::GetInstance()->GetResourcesFolder();
    mLoader.SetFiles(std::move(files));
    mLoader.CreateAndAddAllParamActions(slot, instrumentName);
}

ParamNameToId ControllerParamActions::GetFunParamNameToId(uint32_t slot)
{
    const uint32_t instrument = mController.GetInstrumentIdOfSlot(slot);
    return [slot, instrument](const std::string& name)
    {
        const std::optional<uint32_t> id = InstrumentParamDescArray::GetParamIdFromName(instrument, name);
        return id ? slot * ParamIds::kSlotStride + *id : kNoParam;
    };
}

SlotData* ControllerParamActions::GetSlotData(uint32_t slot)
{
    return slot < BaseController::kSlotCount ? &mController.GetSlotRecord(slot) : nullptr;
}

} // namespace Halvorn::WrapperLib
