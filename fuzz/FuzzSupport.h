#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace Halvorn::Fuzzing
{

/**
 * The private folder of this fuzzing process: created once, removed when the process exits
 * normally. HOME, XDG_DATA_HOME and TMPDIR point into it, so whatever a reader writes (side files,
 * rewritten presets, preferences, logs) stays out of the user's folders. Call it first thing in
 * LLVMFuzzerInitialize, before any of our singletons read the environment.
 */
inline const std::filesystem::path& ProcessFolder()
{
    static const std::filesystem::path folder = []
    {
        const char* base = std::getenv("FENMAR_FUZZ_TMP");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fenmar-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        const std::filesystem::path made(pattern);
        for (const char* sub : { "home", "data", "tmp", "work" })
            std::filesystem::create_directories(made / sub);
        setenv("HOME", (made / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (made / "data").c_str(), 1);
        setenv("TMPDIR", (made / "tmp").c_str(), 1);
        std::atexit([] { std::error_code ignored; std::filesystem::remove_all(ProcessFolder(), ignored); });
        return made;
    }();
    return folder;
}

/** The folder where inputs are written for readers that only take paths. */
inline std::filesystem::path WorkFolder()
{
    return ProcessFolder() / "work";
}

/** Writes the fuzz input to `path` (creating its folder), replacing what was there. */
inline void WriteInput(const std::filesystem::path& path, const uint8_t* data, size_t size)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        std::abort(); // a full disk would otherwise pass for uninteresting inputs
}

/** Empties `folder` (keeps the folder itself). */
inline void EmptyFolder(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
}

} // namespace Halvorn::Fuzzing
