#include "Preset/PresetsRoot.h"

#include "InstrumentCatalogue.h"
#include "Log.h"
#include "PathUtils.h"
#include "Resources.h"

#include <filesystem>
#include <system_error>

namespace Halvorn::JuceHalvornLib
{

namespace
{
constexpr uint32_t kThisInstrument = 25;
constexpr int32_t kEffectKind = 9;

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

bool ExistsAsAnything(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error;
}
} // namespace

std::string GetPresetsRootPath()
{
    Resources* resources = Resources::GetInstance();
    std::string root;

    const std::string resourcesFolder = resources->GetResourcesFolder();
    const std::string besideResources = GetParentFolder(resourcesFolder);
    if (!besideResources.empty() && ExistsAsAnything(besideResources + "/preset"))
        root = besideResources + "/preset";

    if (root.empty())
    {
        root = WithoutTrailingSlashes(resources->GetProgramDataPath()) + "/Halvorn/Presets";
        if (!ExistsAsAnything(root))
            std::filesystem::create_directories(root);
    }

    CLog::GetInstance()->LogIfEnabled("description", CLog::kInfo, "[CONF] Presets located on ", root);
    return root;
}

std::string GetDefaultPresetPath(const std::string& suffix)
{
    const InstrumentCatalogue::Row* row = InstrumentCatalogue::GetRow(kThisInstrument);
    const bool effect = row != nullptr && row->mKind == kEffectKind;
    const std::string folder = WithoutTrailingSlashes(Resources::GetInstance()->GetProductDataFolder());
    return folder + "/tmp/defaultpreset" + (effect ? suffix : std::string()) + ".pref";
}

bool RemoveTemporaryPresetFolder()
{
    const std::filesystem::path folder = GetPresetsRootPath() + "/tmp";
    if (!ExistsAsAnything(folder))
        return false;
    return std::filesystem::remove_all(folder) > 0;
}

bool IsPlainPresetName(const std::string& name)
{
    if (name.empty() || name == "." || name.find("..") != std::string::npos)
        return false;
    for (const char c : name)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

} // namespace Halvorn::JuceHalvornLib
