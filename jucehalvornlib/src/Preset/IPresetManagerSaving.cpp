// Placeholder bodies; the saving worker replaces them.
#include "Preset/IPresetManager.h"

namespace Halvorn::JuceHalvornLib
{
IPresetManager::SaveCheckResult IPresetManager::CheckSaveFields(const PresetDataId&) { return {}; }
bool IPresetManager::SavePreset(const PresetData&, int, bool) { return false; }
IPresetManager::SaveFileResult IPresetManager::SavePresetFileAndUpdatePresetList(const PresetData&, int, bool, bool)
{
    return {};
}
PresetData IPresetManager::GetPartPresetData(int) { return mCurrentPreset; }
bool IPresetManager::WriteCurrentPresetFile(std::string&) { return false; }
bool IPresetManager::WriteCurrentPartPresetFile(std::string&, int) { return false; }
bool IPresetManager::WritePartOfPresetFile(std::string&, int, const std::string&, int) { return false; }
bool IPresetManager::AddPresetsToDataBase(std::vector<PresetData>&, bool) { return false; }
} // namespace Halvorn::JuceHalvornLib
