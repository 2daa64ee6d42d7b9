#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Halvorn::JuceHalvornLib
{

/**
 * Replaces a file through a temporary file in the same folder, so that readers see the old or
 * the new content, never a partial one, and a failed write leaves the old file as it was.
 *
 * The content is written to a new temporary file beside `target`, flushed to disk, handed to
 * `verify` (when given) by its path, and only then renamed over `target`. An existing target
 * keeps its mode; a symbolic link is followed and its target replaced. On any failure the
 * temporary file is removed, `target` is untouched and `error` tells why.
 *
 * The parent folder must exist. Any thread; two writers of one target are not guarded against.
 */
class PresetFilesAtomicWrite
{
public:
    /** Checks the written temporary file; false stops the replacement (its own message is logged by it). */
    using Verifier = std::function<bool(const std::filesystem::path& temporary)>;

    /** Why the last Write failed. */
    enum class Failure
    {
        kNone,
        /** The temporary file could not be created. */
        kOpen,
        /** Writing, flushing or closing it failed. */
        kWrite,
        /** The verifier refused it. */
        kVerify,
        /** It could not be renamed over the target. */
        kRename,
    };

    /** Whether `content` now is the target's content. An exception of `verify` is passed on, the temporary file
     * removed. */
    bool Write(const std::filesystem::path& target, std::string_view content, const Verifier& verify = {});

    Failure GetFailure() const { return mFailure; }
    /** The system's text for the failure (empty for kVerify). */
    const std::string& GetError() const { return mError; }

private:
    bool Fail(Failure failure, int errorNumber);

    Failure mFailure = Failure::kNone;
    std::string mError;
};

} // namespace Halvorn::JuceHalvornLib
