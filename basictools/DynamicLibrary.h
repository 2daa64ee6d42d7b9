#pragma once

#include <string>

namespace Halvorn
{

/**
 * Owner of one shared library opened at run time by path (the sound engine, SQLite, libsndfile,
 * the MIDI-output helper): opens it, looks functions up by name, keeps the loader's last error
 * text for the caller's messages, and closes it again (also when destroyed).
 *
 * Libraries opened as bundles are a macOS form; on Linux LoadLib refuses them.
 *
 * Threads: load, bind and unload on one thread; the function pointers obtained may then be used
 * from any thread while the library stays loaded.
 */
class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();

    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

    /**
     * Opens the library at `path` (resolved lazily). A library still held is closed first.
     * @return whether a handle was obtained; on failure GetLastError() holds the loader's text.
     */
    bool LoadLib(const char* path, bool isBundle);

    /**
     * The address of the function `name`, or null (GetLastError() then says why).
     * `callBundleEntry` concerns bundles only, which this platform does not open.
     */
    void* GetFunction(const char* name, bool callBundleEntry);

    /** Closes the library when one is held; nothing otherwise. */
    void Unload();

    /** Whether a library is held. */
    bool IsLoaded() const { return mHandle != nullptr; }

    /** The loader's text of the last failure; kept until the next failure, successes do not clear it. */
    const std::string& GetLastError() const { return mLastError; }

private:
    void* mHandle = nullptr;
    bool mIsBundle = false;
    std::string mLastError;
};

} // namespace Halvorn
