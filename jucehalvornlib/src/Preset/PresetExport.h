#pragma once

#include "Preset/PresetData.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Halvorn::JuceHalvornLib
{

/** One file that travels with an exported preset. A plain value. */
struct FileToExport
{
    /** The file on this system. */
    std::filesystem::path sourcePath;
    /** The path it is to have on the importing system (the `path` of its FileToImport). */
    std::string archivePath;
    /** Carried along for the collectors; the export does not use it. */
    std::string note;
};

/** The outcome of an export: `message` tells the user why it failed (empty on success). */
struct ExportResult
{
    bool ok = false;
    std::string message;
};

/** Fills the files of one preset; may change the preset. */
using ExportCollectCallback = std::function<void(PresetData&, std::vector<FileToExport>&)>;

/**
 * Writes `presets` into one zip archive at `file`: one entry per preset (instrument / "User" /
 * bank / name, its archive followed by its additional files) and the bank image of the first
 * preset's bank when `packImagesFolder` (empty: the shared pack-image folder) holds one. Factory
 * presets leave as user presets that remember their origin, single presets of the two-part host as
 * presets of their own; `presets` is changed in place accordingly, also on failure.
 *
 * The archive is built in memory, written to a temporary file beside `file`, read back and only
 * then renamed over `file`: a failed export leaves an existing `file` exactly as it was. Fails
 * (logged in "preset") for an empty list, a destination that is a folder, a preset the archive
 * refuses, or any write failure. The calling thread; no lock.
 */
ExportResult Export(const std::filesystem::path& file, std::vector<PresetData>& presets,
                    const ExportCollectCallback& collect, const std::filesystem::path& packImagesFolder = {});

/**
 * Reads the files (a missing or short file is logged and left out) and appends their archive to
 * `stream` when at least one was read. False when writing to `stream` failed. Any thread.
 */
bool AddFilesToStream(std::ostream& stream, const std::vector<FileToExport>& files);

} // namespace Halvorn::JuceHalvornLib
