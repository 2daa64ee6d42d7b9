#include "SharedLibraryFolder.h"

#include "PathUtils.h"
#include "Resources.h"

#include <stdexcept>
#include <sys/stat.h>

namespace Halvorn
{

namespace
{
bool Exists(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0;
}

SharedLibrarySearch SearchOfResources()
{
    Resources* resources = Resources::GetInstance();
    SharedLibrarySearch search;
    search.mResourcesFolder = resources->GetResourcesFolder();
    search.mWorkingCopyRoot = resources->GetWorkingCopyRoot();
    search.mProgramDataPath = resources->GetProgramDataPath();
    search.mCurrentFolderAllowed = Resources::IsCurrentFolderLookupAllowed();
    return search;
}
} // namespace

std::string FindSharedLibraryFolder(const std::string& baseName, const SharedLibrarySearch& search)
{
    const std::string file = baseName + kDyLibExtension;
    const std::string& resources = search.mResourcesFolder;
    const std::string& workingCopy = search.mWorkingCopyRoot;

    const std::string first =
        resources.empty() ? workingCopy + "/data/Shared/" + file : resources + "../Shared/" + file;
    if (Exists(first))
        return GetParentFolder(first);

    // A library in the host's working directory is not ours: loading it would run planted code.
    if (search.mCurrentFolderAllowed && Exists("./" + file))
        return "./";

    for (const std::string& candidate : { workingCopy + "/Shared/" + file, workingCopy + "/../../Shared/" + file })
        if (Exists(candidate))
            return GetParentFolder(candidate);

    // Without a resources folder this candidate would be relative to the current folder.
    if (!resources.empty() || search.mCurrentFolderAllowed)
    {
        const std::string candidate = resources + "../../Shared/" + file;
        if (Exists(candidate))
            return GetParentFolder(candidate);
    }

    const std::string installed = search.mProgramDataPath + "/Halvorn/Shared/" + file;
    if (Exists(installed))
        return GetParentFolder(installed);
    return {};
}

std::string GetSharedLibraryFolder(const std::string& baseName)
{
    std::string folder = FindSharedLibraryFolder(baseName, SearchOfResources());
    if (folder.empty())
        throw std::runtime_error("ERROR : unable to find " + baseName + " folder");
    return folder;
}

std::string MakeDyLibPath(const std::string& baseName)
{
    return GetSharedLibraryFolder(baseName) + "/" + baseName + kDyLibExtension;
}

bool TryMakeDyLibPath(const std::string& baseName, std::string& outPath)
{
    const std::string folder = FindSharedLibraryFolder(baseName, SearchOfResources());
    if (folder.empty())
        return false;
    outPath = folder + "/" + baseName + kDyLibExtension;
    return true;
}

} // namespace Halvorn
