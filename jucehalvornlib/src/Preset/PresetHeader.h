#pragma once

#include "Preset/PresetDataId.h"

#include <cstddef>
#include <filesystem>
#include <utility>

namespace Halvorn::JuceHalvornLib
{

/** Option bits of ReadPresetId. */
enum PresetIdReadOption : int
{
    /** Make the stored name and bank agree with the file's place. */
    kPresetIdCheckAgainstFileSystem = 1,
    /** Bring the categories into the current taxonomy. */
    kPresetIdCompleteCategories = 2,
};

/**
 * Reads the header of a preset file alone (the rest of the file is not read) into `out`. Then,
 * through the installed IPresetFileServices: with option bit 0 the header is checked against the
 * file's place; a factory header takes its favourite flag from its side file; with option bit 1
 * its categories are completed.
 *
 * Returns false, leaving `out` untouched, when the file cannot be read as a preset; the failure
 * is logged in "preset" at error: "Invalid preset : could not read data " + the quoted path
 * between double quotes + " with error : " + the error. Any thread.
 */
bool ReadPresetId(const std::filesystem::path& file, PresetDataId& out, int options);

/**
 * The two leading numbers of a version text ("2.7.1" -> (2, 7)). A text without '.' gives (0, 0)
 * silently; a text whose two numbers are both 0 (or unreadable) gives (0, 0) and logs the warning
 * "Invalid version string : " + text in "preset". Any thread.
 */
std::pair<int, int> ParseMajorMinor(const char* text, size_t length);

/** A path between double quotes, with '"' and '&' inside preceded by '&' (as paths appear in log lines). */
std::string QuotePath(const std::filesystem::path& path);

} // namespace Halvorn::JuceHalvornLib
