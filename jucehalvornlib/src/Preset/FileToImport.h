#pragma once

#include <filesystem>
#include <string>

namespace Halvorn::JuceHalvornLib
{

/**
 * One file that travels with an exported preset: where it belongs and its bytes. Lists of them
 * are stored in an archive of their own (SaveFilesToImport). A plain value type.
 */
struct FileToImport
{
    /** Stored as its text. */
    std::filesystem::path path;
    /** The file's bytes. */
    std::string content;

    bool operator==(const FileToImport&) const = default;
};

} // namespace Halvorn::JuceHalvornLib
