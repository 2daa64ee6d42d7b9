#include "DefaultPresetLocator.h"

#include "CException.h"
#include "Log.h"
#include "Preset/PresetArchive.h"
#include "StringUtils.h"
#include "xml_tools/XmlTools.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace Halvorn::WrapperLib
{

namespace
{
constexpr const char* kInitCategory = "init";
constexpr const char* kFeaturedListName = "presets.featured.xml";
constexpr const char* kFactoryFolder = "Factory";
constexpr const char* kFactoryBank = "Factory";

std::string WithoutTrailingSlashes(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

/** Hidden entries: a name of two or more characters that begins with a dot. */
bool IsHiddenName(const std::string& name)
{
    return name.size() >= 2 && name.front() == '.';
}
} // namespace

DefaultPresetLocator::DefaultPresetLocator(Folders folders) : mFolders(std::move(folders)) {}

std::string DefaultPresetLocator::GetDefaultPresetPath(const std::string& dataFolder)
{
    // Without a data folder there is no user file; "/tmp/..." would name a folder anyone may write.
    if (dataFolder.empty())
        return std::string();
    return WithoutTrailingSlashes(dataFolder) + "/tmp/defaultpreset.pref";
}

std::string DefaultPresetLocator::ProductFolder() const
{
    return WithoutTrailingSlashes(mFolders.mPresetsRoot) + "/" + mFolders.mProductName;
}

std::string DefaultPresetLocator::GetFeaturedListPath() const
{
    const std::filesystem::path path = ProductFolder() + "/" + kFeaturedListName;
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path.string() : canonical.string();
}

std::string DefaultPresetLocator::GetFactoryBankFolder() const
{
    return ProductFolder() + "/" + kFactoryFolder + "/" + kFactoryBank + "/";
}

std::string DefaultPresetLocator::FindPresetPath() const
{
    const std::string userDefault = GetDefaultPresetPath(mFolders.mDataFolder);
    std::error_code error;
    if (!userDefault.empty() && std::filesystem::exists(userDefault, error))
        return userDefault;

    bool listRead = false;
    const std::string featured = FindFeaturedPreset(listRead);
    if (!featured.empty() || !listRead)
        return featured;
    return FindFirstFactoryBankFile();
}

std::string DefaultPresetLocator::FindFeaturedPreset(bool& listRead) const
{
    listRead = false;
    const std::string listPath = GetFeaturedListPath();
    std::error_code error;
    if (!std::filesystem::exists(listPath, error))
        return std::string();
    XmlDocument document;
    std::string buffer;
    const XmlNode* root = nullptr;
    try
    {
        root = xml_tools::LoadRootNode(listPath, document, buffer, false);
    }
    catch (const std::exception& parseError)
    {
        CLog::GetInstance()->LogIfEnabled(kInitCategory, CLog::kError,
                                          "Read featured presets list failed : ", parseError.what(),
                                          "\n[LOG] ## listPath = ", listPath);
        return std::string();
    }
    if (root == nullptr)
        return std::string();
    listRead = true;
    for (const XmlNode* item : XMLUtils::GetChildNodes(root, "item"))
    {
        const XmlAttribute* attribute = XMLUtils::FindAttribute(item, "path");
        if (attribute == nullptr)
            continue;
        const std::string path(attribute->value(), attribute->value_size());
        const std::vector<std::string> parts = SplitString(path, "/", false);
        if (parts.size() >= 2 && parts.front() == mFolders.mProductName)
            return path;
    }
    return std::string();
}

std::string DefaultPresetLocator::FindFirstFactoryBankFile() const
{
    const std::string folder = GetFactoryBankFolder();
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return std::string();
    for (const std::filesystem::directory_entry& entry : entries)
    {
        const std::string name = entry.path().filename().string();
        std::error_code statusError;
        if (IsHiddenName(name) || !entry.is_regular_file(statusError))
            continue;
        return mFolders.mProductName + "/" + kFactoryFolder + "/" + kFactoryBank + "/" + name;
    }
    return std::string();
}

std::string DefaultPresetLocator::ResolvePresetPath(const std::string& found) const
{
    if (found.empty() || found == GetDefaultPresetPath(mFolders.mDataFolder))
        return found;
    // Featured and factory-bank paths name presets below the root (a leading '/' too: the product
    // name is their first component); the host's working directory is not ours.
    if (mFolders.mPresetsRoot.empty())
        return std::string();
    const size_t start = found.find_first_not_of('/');
    return WithoutTrailingSlashes(mFolders.mPresetsRoot) + "/" +
           (start == std::string::npos ? std::string() : found.substr(start));
}

bool DefaultPresetLocator::InitDefaultPreset(const std::string& variation, JuceHalvornLib::PresetData& preset,
                                             const UpgradeAfterLoad& upgrade) const
{
    CLog* log = CLog::GetInstance();
    const std::string found = FindPresetPath();
    log->LogIfEnabled("state", CLog::kInfo, "[InitDefaultPreset] Bank:", variation, " Preset:", found);
    if (found.empty())
    {
        log->LogIfEnabled(kInitCategory, CLog::kError, "Load default preset failed - init preset path empty");
        return false;
    }
    const std::string path = ResolvePresetPath(found);
    // Without a root a featured path has nowhere to be opened (never the current folder).
    std::ifstream in;
    if (!path.empty())
        in.open(path, std::ios::in | std::ios::binary);
    if (!in.is_open())
    {
        log->LogIfEnabled(kInitCategory, CLog::kError, "Load preset failed [File not found] ",
                          "\n[LOG] ## initPresetPath = ", found, "\n[LOG] ## path = ", path,
                          "\n[LOG] ## presetDBFolder = ", mFolders.mPresetsRoot);
        return false;
    }
    JuceHalvornLib::PresetData read;
    try
    {
        JuceHalvornLib::LoadPresetDataFromStream(read, in);
        if (upgrade)
            upgrade(read);
    }
    catch (const std::exception& error)
    {
        log->LogIfEnabled(kInitCategory, CLog::kError, "Read preset failed : ", error.what(), " ",
                          "\n[LOG] ## initPresetPath = ", found, "\n[LOG] ## path = ", path);
        return false;
    }
    catch (...)
    {
        log->LogIfEnabled(kInitCategory, CLog::kError, "Read preset failed : unknown error ",
                          "\n[LOG] ## initPresetPath = ", found, "\n[LOG] ## path = ", path);
        return false;
    }
    preset = std::move(read);
    return true;
}

} // namespace Halvorn::WrapperLib
