#pragma once

#include <string>

namespace Halvorn
{

/**
 * Base of loaders whose work runs at most once per file path in the whole process, even when
 * several plug-in instances load the same file at once on different threads. A process-wide
 * registry keeps the outcome of each path for the life of the process:
 * 0 not loaded yet (retried on the next call), 1 loaded, 2 failed (both final).
 *
 * Threads: LoadOnce and GetLoadState may be called from any thread. Callers for one path are
 * serialised (the second waits for the first and gets its outcome); different paths load in
 * parallel. One loader object serves one call at a time (mFilePath belongs to it).
 */
class MultiThreadLoader
{
public:
    enum LoadState : int
    {
        kNotLoaded = 0,
        kLoaded = 1,
        kFailed = 2,
    };

    virtual ~MultiThreadLoader() = default;

    /**
     * Makes sure one load of `path` was attempted and returns its state. Runs DoLoad(argument),
     * with mFilePath set to `path`, only while the state is 0. An exception from DoLoad is logged
     * (category "description", error) and stored as 2; it does not leave this call.
     */
    int LoadOnce(const std::string& path, const std::string& argument);

    /** The same as LoadOnce. */
    int Load(const std::string& path, const std::string& argument) { return LoadOnce(path, argument); }

    /** The stored state of `path` (paths compared bytewise); 0 for a path never loaded. */
    static int GetLoadState(const std::string& path);

    /** The path of the current load. */
    const std::string& GetFilePath() const { return mFilePath; }

protected:
    /** The loading work for mFilePath: returns 1 on success, 2 on failure (0 to be retried); may throw. */
    virtual int DoLoad(const std::string& argument) = 0;

    std::string mFilePath;
};

} // namespace Halvorn
