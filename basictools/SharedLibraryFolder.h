#pragma once

#include <string>

namespace Halvorn
{

/**
 * Where the libraries that the maker's products share are installed, searched by base name
 * (without extension, e.g. "libvarnelout"). Any thread; they only read the resource folders.
 */

/** The file extension of a shared library on this platform. */
inline constexpr const char* kDyLibExtension = ".so";

/** The places searched, as GetSharedLibraryFolder takes them from Resources. */
struct SharedLibrarySearch
{
    std::string mResourcesFolder;       ///< "" when not set, else ending with '/'
    std::string mWorkingCopyRoot;       ///< no trailing '/'
    std::string mProgramDataPath;       ///< no trailing '/'
    bool mCurrentFolderAllowed = false; ///< whether paths relative to the current folder may be tried
};

/**
 * The folder that holds baseName + ".so", trying in order: the "Shared" folder beside the resources
 * folder (the working copy's "data/Shared" while none is set), the current folder ("./"), the
 * working copy's "Shared" and "../../Shared", "../../Shared" beside the resources folder, and the
 * maker's "Halvorn/Shared" program-data folder. Candidates relative to the current folder are tried
 * only when `search.mCurrentFolderAllowed`. No trailing '/'; ".." segments stay in place.
 * @return the folder, or "" when no candidate exists
 */
std::string FindSharedLibraryFolder(const std::string& baseName, const SharedLibrarySearch& search);

/**
 * FindSharedLibraryFolder with the folders of Resources.
 * Throws std::runtime_error "ERROR : unable to find " + baseName + " folder" when none holds it.
 */
std::string GetSharedLibraryFolder(const std::string& baseName);

/** GetSharedLibraryFolder(baseName) + "/" + baseName + ".so"; throws like it. */
std::string MakeDyLibPath(const std::string& baseName);

/**
 * MakeDyLibPath for optional libraries (the MIDI-output helper is not installed on Linux):
 * false, without throwing, when none is installed.
 */
bool TryMakeDyLibPath(const std::string& baseName, std::string& outPath);

} // namespace Halvorn
