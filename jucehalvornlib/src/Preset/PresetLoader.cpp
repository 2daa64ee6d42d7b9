#include "Preset/PresetLoader.h"

#include "LogMacros.h"
#include "Preset/IPresetParamWrapper.h"

namespace Halvorn::JuceHalvornLib
{

bool PresetLoader::LoadPreset(PresetData& preset, int slot, IPresetParamWrapper& wrapper, bool restoring, bool async)
{
    if (restoring)
        wrapper.SetStateLoadMode();
    else
        wrapper.SetPresetLoadMode();
    if (preset.id.name.empty() || preset.id.packName.empty())
    {
        HLOG_ERROR("preset", "can not load a preset that has no bank nor preset name : " + PresetLogText(preset.id));
        return false;
    }
    return wrapper.ApplyPreset(preset, static_cast<uint32_t>(slot), async ? 1 : 0);
}

} // namespace Halvorn::JuceHalvornLib
