#include "Resources.h"

#include "Log.h"
#include "PathUtils.h"
#include "StringUtils.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <iostream>
#include <link.h>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace Halvorn
{

namespace
{
constexpr std::string_view kCategory = "description";

// The folder of the Linux bundle that holds the plug-in binary, as the VST3 layout names it.
constexpr std::string_view kBundleBinaryFolder = "Contents/x86_64-linux";

constexpr std::array<std::string_view, 2> kTestBinaryNames = { "wrapperlibtests", "libwrapperlibtests" };
constexpr std::array<std::string_view, 2> kUILibTestBinaryNames = { "jucehalvornlibtests", "libjucehalvornlibtests" };

template <typename... Args>
void LogDescription(CLog::Level level, const Args&... args)
{
    CLog::GetInstance()->LogIfEnabled(kCategory, level, args...);
}

bool Exists(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0;
}

std::string ParentTimes(const std::string& path, int times)
{
    std::string result = path;
    for (int i = 0; i < times; ++i)
        result = GetParentFolder(result);
    return result;
}

std::string LastComponentIgnoringSeparators(const std::string& path)
{
    size_t end = path.size();
    while (end > 0 && (path[end - 1] == '/' || path[end - 1] == '\\'))
        --end;
    return GetLastPathComponent(path.substr(0, end));
}

std::string ProductNameOf(const std::string& imagePath)
{
    return RemoveExtension(GetLastPathComponent(imagePath));
}

template <size_t N>
bool IsOneOf(const std::string& name, const std::array<std::string_view, N>& names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

const std::string& OwnProductName()
{
    // The image never changes while it is loaded.
    static const std::string name = ProductNameOf(GetDyLibFullPath());
    return name;
}
} // namespace

Resources::Resources() : Resources(GetDyLibFullPath()) {}

Resources::Resources(const std::string& imagePath) : mImagePath(imagePath)
{
    std::string programData;
    GetStandardFolderPath(kProgramDataFolder, programData);
    LogDescription(CLog::kInfo, "[CONF] ProgramData Path : ", programData);
    while (!programData.empty() && (programData.back() == '/' || programData.back() == '\\'))
        programData.pop_back();
    mProgramDataPath = programData;

    LogDescription(CLog::kNotice, "[CONF] GetDyLibFullPath filename:", mImagePath);
    if (!mImagePath.empty())
    {
        mProductName = ProductNameOf(mImagePath);
        // The predecessor's image name keeps the current product's data folder.
        if (mProductName == "Corrib 3")
            mProductName = "Corrib 4";
        LogDescription(CLog::kNotice, "[CONF] productname:", mProductName);
    }
    else
    {
        LogDescription(CLog::kNotice, "[CONF] DyLibFullPath not found - Path : ", mImagePath);
    }
}

std::string Resources::GetProductDataFolder() const
{
    return mProgramDataPath + "/Halvorn/" + mProductName + "/";
}

std::vector<std::string> Resources::BuildSearchFolders() const
{
    const std::string& image = mImagePath;
    std::vector<std::string> folders;
    folders.reserve(11);

    folders.push_back(ParentTimes(image, 1) + "/");
    LogDescription(CLog::kNotice, "[CONF] Get Current Binary Folder absolute path:", folders.back());
    folders.push_back(ParentTimes(image, 1) + "/resources/");

    folders.push_back(ParentTimes(image, 4) + "/");
    LogDescription(CLog::kNotice, "[CONF] Get Current Bundle absolute path:", folders.back());
    folders.push_back(ParentTimes(image, 4) + "/resources/");

    const std::string bundleResources = ParentTimes(image, 2) + "/Resources/";
    folders.push_back(bundleResources);
    LogDescription(CLog::kNotice, "[CONF] Get Current Bundle Resources path:", bundleResources);
    folders.push_back(bundleResources + "resources/");

    folders.push_back(ParentTimes(image, 6) + "/data/resources/");
    LogDescription(CLog::kNotice, "[CONF] Get Working copy resources folder:", folders.back());

    if (IsCurrentFolderLookupAllowed())
        folders.emplace_back(); // relative to the current folder

    folders.push_back(ParentTimes(image, 3) + "/data/resources/");
    LogDescription(CLog::kNotice, "[CONF] Get Working copy resources folder:", folders.back());

    const std::string productData = GetProductDataFolder();
    folders.push_back(productData);
    LogDescription(CLog::kNotice, "[CONF] Get Program Data Product Absolute path:", productData);
    folders.push_back(productData + "resources/");
    return folders;
}

bool Resources::InitPaths()
{
    // Built and logged outside the lock: a log receiver may itself be waiting for a lookup.
    std::vector<std::string> folders = BuildSearchFolders();
    std::lock_guard lock(mMutex);
    mSearchFolders = std::move(folders);
    mInitialised.store(true, std::memory_order_release);
    return true;
}

void Resources::EnsureInitialised()
{
    if (mInitialised.load(std::memory_order_acquire))
        return;
    // Two threads may both build the list here; the first to finish installs it, so a folder
    // added meanwhile is never overwritten.
    std::vector<std::string> folders = BuildSearchFolders();
    std::lock_guard lock(mMutex);
    if (mInitialised.load(std::memory_order_relaxed))
        return;
    mSearchFolders = std::move(folders);
    mInitialised.store(true, std::memory_order_release);
}

bool Resources::FindFile(const std::string& relativePath, std::string& outFolder, bool warnIfMissing,
                         const std::string& resourcesFolder, const std::vector<std::string>& searchFolders, bool quiet)
{
    const CLog::Level missingLevel = warnIfMissing ? CLog::kWarning : CLog::kInfo;

    if (!relativePath.empty() && (relativePath[0] == '~' || relativePath[0] == '/'))
    {
        outFolder.clear();
        const bool exists = Exists(relativePath);
        if (!exists && !quiet)
            LogDescription(missingLevel, "[CONF] File not found: ", relativePath);
        return exists;
    }

    // An empty folder means the current folder, which only a test or a developer may search.
    const bool currentFolderAllowed = IsCurrentFolderLookupAllowed();

    if (!resourcesFolder.empty() || currentFolderAllowed)
    {
        const std::string path = resourcesFolder + relativePath;
        if (Exists(path))
        {
            outFolder = resourcesFolder;
            if (!quiet)
                LogDescription(CLog::kInfo, "[CONF] File found on ", path);
            return true;
        }
    }

    std::string tried;
    for (const std::string& folder : searchFolders)
    {
        if (folder.empty() && !currentFolderAllowed)
            continue;
        const std::string path = folder + relativePath;
        if (Exists(path))
        {
            outFolder = folder;
            if (!quiet)
                LogDescription(CLog::kInfo, "[CONF] File found on ", path);
            return true;
        }
        tried += path;
        tried += '\n';
    }

    if (!quiet)
        LogDescription(missingLevel, "[CONF] File not found on ", tried);
    return false;
}

bool Resources::FindResource(const std::string& relativePath, std::string& outPath, bool warnIfMissing, bool quiet)
{
    EnsureInitialised();
    std::string resourcesFolder;
    std::vector<std::string> folders;
    {
        std::lock_guard lock(mMutex);
        resourcesFolder = mResourcesFolder;
        folders = mSearchFolders;
    }
    if (!FindFile(relativePath, outPath, warnIfMissing, resourcesFolder, folders, quiet))
        return false;
    outPath += relativePath;
    return true;
}

void Resources::AddNewResourcesPath(const std::string& folder)
{
    LogDescription(CLog::kInfo, "AddNewResourcesPath : ", folder);
    EnsureInitialised();
    if (folder.empty())
        return;
    std::string entry = folder;
    if (entry.back() != '/')
        entry += '/';

    std::lock_guard lock(mMutex);
    std::erase(mSearchFolders, entry);
    mSearchFolders.insert(mSearchFolders.begin(), entry);
    mResourcesFolder = entry;
}

void Resources::SetResourcesFolder(const std::string& folder)
{
    std::string entry = folder;
    if (!entry.empty() && entry.back() != '/')
        entry += '/';
    std::lock_guard lock(mMutex);
    mResourcesFolder = std::move(entry);
}

std::string Resources::GetResourcesFolder() const
{
    std::string folder;
    {
        std::lock_guard lock(mMutex);
        folder = mResourcesFolder;
    }
    if (folder.empty())
        LogDescription(CLog::kError, "Resources Folder not yet defined");
    return folder;
}

std::vector<std::string> Resources::GetSearchFolders()
{
    EnsureInitialised();
    std::lock_guard lock(mMutex);
    return mSearchFolders;
}

std::string Resources::GetWorkingCopyRoot() const
{
    std::string folder = GetParentFolder(mImagePath);
    if (folder.size() > kBundleBinaryFolder.size() && folder.ends_with(kBundleBinaryFolder))
        folder = ParentTimes(folder, 3); // the folder that holds the bundle
    if (LastComponentIgnoringSeparators(folder) == "data")
        return GetParentFolder(folder);
    return ParentTimes(folder, 2);
}

std::string Resources::GetSharedFolder() const
{
    const std::string workingCopy = GetWorkingCopyRoot() + "/data/Shared/";
    if (Exists(workingCopy))
        return workingCopy;
    const std::string installed = mProgramDataPath + "/Halvorn/Shared/";
    if (Exists(installed))
        return installed;
    throw std::runtime_error("ERROR : unable to find Shared folder");
}

std::string Resources::GetPacksImagesFolder() const
{
    return GetSharedFolder() + "/images/qr8_images/packs";
}

bool Resources::GetRootFolderOfFile(const std::string& filePath, std::string& outFolder)
{
    const std::string folder = GetParentFolder(filePath);
    if (LastComponentIgnoringSeparators(folder) == "data")
    {
        outFolder = GetParentFolder(folder);
        return true;
    }
    outFolder = folder;
    return false;
}

bool Resources::IsTestBinary()
{
    return IsOneOf(OwnProductName(), kTestBinaryNames);
}

bool Resources::IsUILibTestBinary()
{
    return IsOneOf(OwnProductName(), kUILibTestBinaryNames);
}

bool Resources::IsCurrentFolderLookupAllowed()
{
    if (IsTestBinary() || IsUILibTestBinary())
        return true;
    const char* setting = std::getenv(kCurrentFolderLookupVariable);
    return setting != nullptr && std::strcmp(setting, "1") == 0;
}

std::string GetDyLibFullPath()
{
    Dl_info info {};
    link_map* map = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&GetDyLibFullPath), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) ==
            0 ||
        info.dli_fname == nullptr)
    {
        std::cerr << "dladdr failed\n";
        return {};
    }

    std::string path;
    // For the main program the loader reports argv[0], which may be relative or a bare command
    // name; the kernel knows the real file.
    if (map != nullptr && map->l_name != nullptr && map->l_name[0] == '\0')
        path = GetHostFullPath();
    if (path.empty())
        path = info.dli_fname;

    if (!path.empty() && path[0] != '/')
    {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) != nullptr)
            path = resolved;
    }
    ReplaceAll(path, "/./", "/");
    return path;
}

std::string GetHostFullPath()
{
    constexpr size_t kBufferSize = 8192;
    char buffer[kBufferSize];
    const ssize_t length = readlink("/proc/self/exe", buffer, kBufferSize);
    if (length <= 0 || static_cast<size_t>(length) >= kBufferSize)
    {
        std::cerr << "GetHostFullPath failed\n";
        return {};
    }
    return std::string(buffer, static_cast<size_t>(length));
}

} // namespace Halvorn
