#include "xml_tools/MultiThreadLoader.h"

#include "Log.h"

#include <exception>
#include <map>
#include <mutex>

namespace Halvorn
{

namespace
{
struct LoadEntry
{
    std::mutex mMutex;
    int mState = MultiThreadLoader::kNotLoaded;
};

/** One per process. Entries are never removed, so pointers to them stay valid. */
struct LoadRegistry
{
    std::mutex mMutex; // the map's structure only; never held while loading or waiting for a load
    std::map<std::string, LoadEntry> mEntries;
};

/**
 * The entry of `path` (created when `create` is set), found under the registry mutex, which is
 * released before the caller waits for the entry: a caller waiting for a running load never
 * blocks other paths, and a load may itself load another path without a lock-order deadlock.
 */
LoadEntry* FindEntry(const std::string& path, bool create)
{
    static LoadRegistry registry;
    std::lock_guard registryLock(registry.mMutex);
    if (create)
        return &registry.mEntries[path];
    const auto found = registry.mEntries.find(path);
    return found == registry.mEntries.end() ? nullptr : &found->second;
}
} // namespace

int MultiThreadLoader::LoadOnce(const std::string& path, const std::string& argument)
{
    LoadEntry& entry = *FindEntry(path, true);
    std::lock_guard entryLock(entry.mMutex);
    if (entry.mState != kNotLoaded)
        return entry.mState;

    mFilePath = path;
    try
    {
        entry.mState = DoLoad(argument);
    }
    catch (const std::exception& e)
    {
        CLog::GetInstance()->LogIfEnabled("description", CLog::kError, "[XML] Error on parse file ", path, " : ",
                                          e.what());
        entry.mState = kFailed;
    }
    catch (...)
    {
        CLog::GetInstance()->LogIfEnabled("description", CLog::kError, "[XML] Error on parse file ", path);
        entry.mState = kFailed;
    }
    return entry.mState;
}

int MultiThreadLoader::GetLoadState(const std::string& path)
{
    LoadEntry* entry = FindEntry(path, false);
    if (entry == nullptr)
        return kNotLoaded;
    std::lock_guard entryLock(entry->mMutex);
    return entry->mState;
}

} // namespace Halvorn
