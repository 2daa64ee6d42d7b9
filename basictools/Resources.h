#pragma once

#include "Singleton.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace Halvorn
{

/**
 * Knows where the data files of the bundle lie (GUI XML, processor description, controller
 * layouts, images, fonts, the log configuration, the engine library) and where the product may
 * write its own files.
 *
 * The search folders are derived once per process from the location of the image (the shared
 * object or executable) that contains this code, so they follow the bundle wherever the host loads
 * it from: for ".../Fenmar V.vst3/Contents/x86_64-linux/Fenmar V.so" they cover the binary's folder,
 * the folder holding the bundle, the bundle's Contents/Resources, a developer's working copy and the
 * product's data folder. A separately set resources folder is tried before the list.
 *
 * Every lookup logs in the category "description".
 *
 * Threads: any thread. One mutex guards the list and the resources folder, for changes and lookups
 * alike, so folders may change while other threads look files up. The file-system checks and the
 * logging run outside the lock.
 */
class Resources : public CSingleton<Resources>
{
public:
    ~Resources() override = default;

    /**
     * Looks `relativePath` up (resources folder first, then the search list). When found,
     * `outPath` is the full path (found folder + `relativePath`). An absolute name (beginning with
     * '/' or '~', taken as written) is only tested for existence. Any thread.
     * @param warnIfMissing log a missing file at "warning" instead of "info"
     * @param quiet log nothing at all
     */
    bool FindResource(const std::string& relativePath, std::string& outPath, bool warnIfMissing, bool quiet);

    /**
     * The search itself, on the folders given. `outFolder` receives the folder the file was found
     * in (empty for an absolute name). "Exists" means any file-system entry, file or folder. Any thread.
     */
    static bool FindFile(const std::string& relativePath, std::string& outFolder, bool warnIfMissing,
                         const std::string& resourcesFolder, const std::vector<std::string>& searchFolders, bool quiet);

    /** Builds the search list (normally done lazily by the first lookup). Always true. Any thread. */
    bool InitPaths();

    /** Puts `folder` at the front of the search list (moving it if already there) and makes it the resources folder.
     * Any thread. */
    void AddNewResourcesPath(const std::string& folder);

    /** Sets the folder tried before the list ('/' appended when missing); the list is not touched. Any thread. */
    void SetResourcesFolder(const std::string& folder);

    /** The resources folder, ending with '/'; logs "Resources Folder not yet defined" at error and returns "" before it
     * is set. */
    std::string GetResourcesFolder() const;

    /** A copy of the search list (built first when needed). Any thread. */
    std::vector<std::string> GetSearchFolders();

    /** The maker's shared data folder, ending with '/'. Throws std::runtime_error when none exists. Any thread. */
    std::string GetSharedFolder() const;

    /** The shared folder followed by "/images/qr8_images/packs". Throws like GetSharedFolder. */
    std::string GetPacksImagesFolder() const;

    /** The root of a developer's working copy, derived from the image's location; no trailing '/'. */
    std::string GetWorkingCopyRoot() const;

    /**
     * `outFolder` = the folder of `filePath`, or that folder's parent when it is named "data".
     * @return whether the folder was named "data"
     */
    static bool GetRootFolderOfFile(const std::string& filePath, std::string& outFolder);

    /**
     * The folder where this product keeps what it writes for itself: "$XDG_DATA_HOME/Halvorn/" +
     * product name + "/" (e.g. "~/.local/share/Halvorn/Fenmar V/"), ending with '/'.
     *
     * The installed bundle is read-only on Linux, so every file that the product writes inside or
     * beside its bundle elsewhere (temporary files, preferences, the default preset, the
     * accessibility file, session records, logs) goes into this folder under the same relative
     * name. It is also the tenth entry of the search list, so files written there are found again.
     * The folder is not created here; writers create it (CreateFolders) before writing. Any thread.
     */
    std::string GetProductDataFolder() const;

    /** The maker's program-data root ("$XDG_DATA_HOME", no trailing '/'); Shared and Presets live under its "Halvorn/".
     */
    const std::string& GetProgramDataPath() const { return mProgramDataPath; }

    /** The product name: the image's file name without extension ("Corrib 3" reads as "Corrib 4"). */
    const std::string& GetProductName() const { return mProductName; }

    /** Whether the code runs inside the wrapper library's test executable. Any thread. */
    static bool IsTestBinary();

    /** Whether the code runs inside the UI library's test executable. Any thread. */
    static bool IsUILibTestBinary();

    /**
     * Whether relative lookups may resolve against the process's current folder (the empty search
     * entry, the "./" shared-library candidate). A host's working directory is not ours: a file
     * planted there could be read as our configuration or loaded as our code. So this holds only in
     * the project's test executables, or when a developer sets the environment variable
     * HALVORN_DEV_CURRENT_FOLDER_LOOKUP to "1". Any thread.
     */
    static bool IsCurrentFolderLookupAllowed();

    /** Name of the developer switch of IsCurrentFolderLookupAllowed. */
    static constexpr const char* kCurrentFolderLookupVariable = "HALVORN_DEV_CURRENT_FOLDER_LOOKUP";

protected:
    friend class CSingleton<Resources>;

    /** Locates the folders from the image that contains this code. */
    Resources();

    /** Locates the folders as if this code lived in the image at `imagePath` (for tests). */
    explicit Resources(const std::string& imagePath);

private:
    std::vector<std::string> BuildSearchFolders() const;
    void EnsureInitialised();

    std::string mImagePath; // the image that contains this code, found once
    std::string mProgramDataPath;
    std::string mProductName;
    std::vector<std::string> mSearchFolders;
    std::string mResourcesFolder;
    mutable std::mutex mMutex;
    std::atomic<bool> mInitialised { false };
};

/** Path of the loaded image (shared object or executable) that contains this code; "" when the loader cannot tell. */
std::string GetDyLibFullPath();

/** Path of the host process's executable; "" (and a note on standard error) on failure. */
std::string GetHostFullPath();

} // namespace Halvorn
