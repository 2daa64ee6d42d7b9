// Registering a batch of imported presets: bank and preset names that do not collide with the
// database, the bank image under its final name, one saved file and database row per preset.
#include "Preset/IPresetManager.h"

#include "LogMacros.h"
#include "Preset/IPresetDatabase.h"
#include "Preset/PresetSaving.h"
#include "Preset/PresetsRoot.h"
#include "Resources.h"

#include <exception>
#include <filesystem>

namespace Halvorn::JuceHalvornLib
{

namespace
{
constexpr const char* kCategory = "preset";

/** The folder of the pack images; empty (logged) when the shared folder cannot be found. */
std::string FindPackImagesFolder()
{
    try
    {
        return Resources::GetInstance()->GetPacksImagesFolder();
    }
    catch (const std::exception& error)
    {
        HLOG_WARNING(kCategory, std::string("No pack images folder for the imported bank image : ") + error.what());
    }
    return {};
}

/** Gives the imported bank image (saved as `imageKey`) the name of the final bank. */
void RenameBankImage(const std::string& imageKey, const std::string& bank)
{
    const std::string folder = FindPackImagesFolder();
    if (folder.empty())
        return;
    const std::filesystem::path source = std::filesystem::path(folder) / imageKey;
    std::error_code error;
    if (!std::filesystem::exists(source, error))
        return;
    // The bank comes from the imported archive: it must not lead out of the images folder.
    if (!IsPlainPresetName(bank))
    {
        HLOG_ERROR(kCategory, "could not rename bank png file to " + bank + ".png : not a plain bank name");
        return;
    }
    try
    {
        std::filesystem::rename(source, std::filesystem::path(folder) / (bank + ".png"));
    }
    catch (const std::exception& failure)
    {
        HLOG_ERROR(kCategory, "could not rename bank png file to " + bank + ".png " + failure.what());
    }
}
} // namespace

bool IPresetManager::AddPresetsToDataBase(std::vector<PresetData>& presets, bool keepVersions)
{
    if (presets.empty())
        return false;

    IPresetBrowserController* browser = mPresetBrowserController.get();
    std::string bank = presets.front().id.packName;
    if (browser != nullptr)
    {
        bool collides = false;
        for (const PresetData& preset : presets)
            if (browser->PresetExists(preset.id, false))
            {
                collides = true;
                break;
            }
        if (collides)
        {
            // "Pads_1" imported again becomes "Pads_2", not "Pads_1_1".
            const std::string base = StripNumericSuffix(bank);
            for (int n = 1; browser->BankExists(bank); ++n)
                bank = MakeRenamedBankName(base, n);
        }
    }

    RenameBankImage(mBankImageKey, bank);

    for (PresetData& preset : presets)
    {
        preset.id.packName = bank;
        if (browser != nullptr && browser->PresetExists(preset.id, true))
        {
            const std::string base = StripNumericSuffix(preset.id.name);
            for (int n = 1; browser->PresetNameExists(preset.id.name); ++n)
                preset.id.name = base + "_" + std::to_string(n);
        }
        preset.id.isFactory = false;
        mSaveBatchActive = true;
        if (!SavePresetFileAndUpdatePresetList(preset, 0, keepVersions, false).ok)
            HLOG_ERROR(kCategory, "Import : could not save to file " + PresetInfo::ToString(preset.id));
    }

    mSaveBatchActive = false;
    if (browser != nullptr)
        browser->UpdateSmartFilledControllers(true);
    return false;
}

} // namespace Halvorn::JuceHalvornLib
