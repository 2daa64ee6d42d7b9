// The controller's part tables, MPE cache, default preset and parameter actions: the services that
// initialize and the preset side call on the controller.
#include "BaseController.h"

#include "ControllerParamActions.h"
#include "DefaultPresetLocator.h"
#include "LogMacros.h"
#include "Preset/PresetCategoryList.h"
#include "Preset/PresetFiles.h"
#include "Preset/PresetFilesServices.h"
#include "Preset/PresetSaving.h"
#include "Preset/PresetUpgrade.h"
#include "Preset/PresetVariationChecks.h"
#include "Preset/PresetsRoot.h"
#include "Resources.h"

#include <exception>
#include <mutex>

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
    try
    {
        return JuceHalvornLib::GetPresetsRootPath();
    }
    catch (const std::exception& error)
    {
        // An empty root makes the default-preset search find nothing rather than look elsewhere.
        HLOG_ERROR("init", std::string("The presets root could not be created: ") + error.what());
        return std::string();
    }
}

void BaseController::InstallPresetFileServicesOnce()
{
    // These live as long as the module (header readers may take the pointer on any thread until
    // then) and go with it: heap objects would be lost at every unload of the plug-in.
    // Every preset header read is brought into the current type, subtype and characteristics; the
    // piano subtypes follow the names of the instrument's variations.
    static const JuceHalvornLib::PresetCategoryList categories(
        [](int32_t instrumentId) -> const std::vector<std::string>*
        {
            const auto* row = JuceHalvornLib::InstrumentVariationTable::GetDefault().Find(instrumentId);
            return row != nullptr ? &row->mVariationNames : nullptr;
        });
    static JuceHalvornLib::PresetFilesServices services([](JuceHalvornLib::PresetDataId& id)
                                                        { categories.UpgradeCategories(id); });
    if (JuceHalvornLib::GetPresetFileServices() == nullptr)
        JuceHalvornLib::InstallPresetFileServices(&services);

    // A preset read without a stored variation gets the one its own parameters select, a
    // multi-part preset without a slot summary gets one, and a preset saved by an older release is
    // upgraded when the reader asks for it. The three are installed together: installing replaces
    // all of them.
    static const JuceHalvornLib::PresetUpgrade upgrade([](JuceHalvornLib::PresetDataId& id)
                                                       { categories.UpgradeCategories(id); });
    static std::once_flag readSteps;
    std::call_once(readSteps,
                   []
                   {
                       JuceHalvornLib::PresetReadSteps steps;
                       steps.mCompleteVariation = [](JuceHalvornLib::PresetData& preset)
                       { JuceHalvornLib::ApplyInstrumentVariationRule(preset); };
                       steps.mUpdateSlotSummary = [](JuceHalvornLib::PresetData& preset)
                       { JuceHalvornLib::UpdateSlotSummary(preset); };
                       steps.mUpgradeAfterLoad = [](JuceHalvornLib::PresetData& preset)
                       { upgrade.UpgradeAfterLoad(preset); };
                       JuceHalvornLib::InstallPresetReadSteps(std::move(steps));
                   });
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
