#include "Preset/PresetSaveAsHelper.h"

#include "LogMacros.h"
#include "Preset/IPresetManager.h"

#include <chrono>

namespace Halvorn::JuceHalvornLib
{

PresetDataId PresetSaveAsHelper::MakePresetDataId()
{
    PresetDataId id = mSourcePresetId;
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    id.timeLastSave =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count()) / 1000000u;

    if (mPresetManager != nullptr && mPresetManager->IsSoundDesignMode())
    {
        HLOG_NOTICE("preset", "Sound Design Mode : save into Factory");
        id.isFactory = true;
        return id;
    }
    id.isFactory = false;
    if (mSourcePresetId.isFactory)
    {
        id.originalFactory = true;
        id.originalPackName = mSourcePresetId.packName;
        id.originalPresetName = mSourcePresetId.name;
    }
    return id;
}

std::optional<PresetDataId> PresetSaveAsHelper::GetPresetDataIdToSave()
{
    PresetDataId id = MakePresetDataId();
    if (CheckPresetRules(id) || CheckCaseConflict(id) || ConfirmFactoryOverwrite(id) || ConfirmOverwrite(id))
        return std::nullopt;
    return id;
}

} // namespace Halvorn::JuceHalvornLib
