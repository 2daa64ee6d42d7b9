// The controller's part tables, MPE cache, default preset and parameter actions: the services that
// initialize and the preset side call on the controller.
#include "BaseController.h"

#include "ControllerParamActions.h"
#include "DefaultPresetLocator.h"
#include "Resources.h"

namespace Halvorn::WrapperLib
{

void BaseController::SwapPartParamTables(int part, bool swap)
{
    ReservedParamIdTables::SwapPartParamTables(mReservedIds[0], mReservedIds[1], part, swap);
}

bool BaseController::IsIdInPartPairGroups(uint32_t id)
{
    return mReservedIds[GetReservedTableMode() == 1 ? 1 : 0].IsIdInPartPairGroups(id);
}

void BaseController::UpdateMpeSettings(uint32_t id)
{
    const ReservedParamIdTables& ids = mReservedIds[0];
    const auto idOf = [&ids](uint32_t index)
    {
        const std::optional<uint32_t> found = ids.GetFirst(index, 0);
        return found ? static_cast<int32_t>(*found) : -1;
    };
    MpeParamIds mpe;
    mpe.mEnabled = idOf(ReservedParamIdTables::kMpeEnabled);
    mpe.mGlobalChannel = idOf(ReservedParamIdTables::kMpeGlobalChannel);
    mpe.mSlideController = idOf(ReservedParamIdTables::kMpeSlideCC);
    mpe.mNoteChannelCount = idOf(ReservedParamIdTables::kMpeNoteChannelsNb);
    const BaseParameter* parameter = FindParam(id);
    WrapperLib::UpdateMpeSettings(mMpeSettings, mpe, id, parameter != nullptr ? &parameter->GetValue() : nullptr);
}

std::string BaseController::GetPresetsRootPath() const
{
    return Resources::GetInstance()->GetProgramDataPath() + "/Halvorn/Presets";
}

bool BaseController::InitDefaultPreset()
{
    DefaultPresetLocator::Folders folders;
    folders.mPresetsRoot = GetPresetsRootPath();
    folders.mDataFolder = Resources::GetInstance()->GetProductDataFolder();
    return DefaultPresetLocator(std::move(folders)).InitDefaultPreset(std::string(), mDefaultPresetData);
}

void BaseController::CreateAndAddAllParamActions(ControllerSlotRecord& slot, const std::string& instrumentName)
{
    mParamActions->CreateAndAddAllParamActions(slot, instrumentName, mParamActionsXML);
}

} // namespace Halvorn::WrapperLib
