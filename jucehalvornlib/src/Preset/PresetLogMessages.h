#pragma once

#include <filesystem>
#include <string>

namespace Halvorn::JuceHalvornLib
{

/**
 * The texts that the file operations around preset archives log when an archive cannot be read
 * or written (category "preset"; the callers add the source location). Where a path is quoted, it
 * appears between double quotes with '"' and '&' inside preceded by '&' (QuotePath), and the
 * message adds a second pair of quotes around that. `error` is the exception's text; null for an
 * exception that is not a std::exception, which leaves the error part out. Pure functions.
 */
namespace PresetLogMessages
{

/** "Invalid preset : could not read data "<quoted path>" with error : <error>" (reading a preset or its header). */
std::string CouldNotReadData(const std::filesystem::path& path, const char* error);

/** "Failed to write data to <quoted path> with error : <error>". */
std::string FailedToWriteData(const std::filesystem::path& path, const char* error);

/** "Failed to check for errors in file <quoted path> with error : <error>" (the re-read after a write). */
std::string FailedToCheckFile(const std::filesystem::path& path, const char* error);

/** "could not reopen preset for save for error checking permissions: <path>" (plain path). */
std::string CouldNotReopenForSave(const std::filesystem::path& path);

/** "Couldn't import file: <file name> With error : <error>" (plain file name). */
std::string CouldNotImportFile(const std::string& fileName, const char* error);

/** "No bank image found in path : <path>. error : <error>" (plain path; logged at debug). */
std::string NoBankImageFound(const std::filesystem::path& path, const std::string& error);

} // namespace PresetLogMessages

} // namespace Halvorn::JuceHalvornLib
