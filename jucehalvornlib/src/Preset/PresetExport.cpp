#include "Preset/PresetExport.h"

#include "InstrumentCatalogue.h"
#include "Log.h"
#include "LogMacros.h"
#include "Preset/FileToImport.h"
#include "Preset/IPresetManager.h"
#include "Preset/MultiPartPresets.h"
#include "Preset/PresetArchive.h"
#include "Preset/PresetFilesAtomicWrite.h"
#include "Preset/PresetInstruments.h"
#include "Preset/PresetLogMessages.h"
#include "Preset/PresetsRoot.h"
#include "Resources.h"
#include "ZipFile.h"

#include <exception>
#include <fstream>
#include <sstream>

namespace Halvorn::JuceHalvornLib
{

namespace
{
constexpr const char* kCategory = "preset";
constexpr std::streamsize kReadChunk = 8192;

ExportResult Failed(const std::string& message)
{
    return { false, message };
}

/** The whole content of `source`; false (logged) when it cannot be read entirely. */
bool ReadSourceFile(const std::filesystem::path& source, std::string& bytes)
{
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || !in)
    {
        HLOG_ERROR(kCategory, "Failed to read file for export: " + source.string());
        return false;
    }
    bytes.assign(static_cast<size_t>(size), '\0');
    std::streamoff done = 0;
    while (done < size)
    {
        const std::streamsize wanted = static_cast<std::streamsize>(std::min<std::streamoff>(kReadChunk, size - done));
        in.read(bytes.data() + done, wanted);
        if (in.gcount() != wanted)
        {
            HLOG_ERROR(kCategory, "Failed to read file for export: " + source.string());
            return false;
        }
        done += wanted;
    }
    return true;
}

/** The entry of a preset: instrument / "User" / bank / name. */
std::string EntryName(const PresetDataId& id)
{
    return GetPresetFilePath(id, InstrumentCatalogue::GetStem(static_cast<uint32_t>(id.instrumentId)), false);
}

/** Adds the bank image of `bank` when the pack-image folder has one; failures leave it out. */
void AddBankImage(ZipFile& zip, const std::string& bank, const std::filesystem::path& packImagesFolder)
{
    const std::string entry = bank + ".png";
    // The bank comes from a preset record: it must not lead the lookup out of the images folder.
    if (!IsPlainPresetName(bank))
    {
        HLOG_ERROR(kCategory, "Bank image " + entry + " could not be exported in the zip: not a plain bank name");
        return;
    }
    try
    {
        const std::filesystem::path folder =
            packImagesFolder.empty() ? std::filesystem::path(Resources::GetInstance()->GetPacksImagesFolder())
                                     : packImagesFolder;
        const std::filesystem::path image = folder / entry;
        if (!std::filesystem::exists(image))
            return;
        std::stringstream stream;
        if (!AddFilesToStream(stream, { FileToExport { image, entry, {} } }) || !zip.AddFile(entry, stream))
            HLOG_ERROR(kCategory, "Bank image " + entry + " could not be exported in the zip");
    }
    catch (const std::exception& error)
    {
        HLOG_DEBUG(kCategory, PresetLogMessages::NoBankImageFound(entry, error.what()));
    }
}

/** Whether the written file reads back as an archive of exactly `expected` entries. */
bool ReadsBackAs(const std::filesystem::path& written, size_t expected)
{
    std::ifstream in(written, std::ios::binary);
    if (!in)
        return false;
    ZipFile check;
    check.Parse(in);
    return check.mFiles.size() == expected;
}

} // namespace

bool AddFilesToStream(std::ostream& stream, const std::vector<FileToExport>& files)
{
    std::vector<FileToImport> read;
    for (const FileToExport& file : files)
    {
        std::error_code error;
        if (!std::filesystem::exists(file.sourcePath, error))
            HLOG_ERROR(kCategory, "Couldn't find file to export: " + file.sourcePath.string());
        std::string bytes;
        if (!ReadSourceFile(file.sourcePath, bytes))
            continue;
        read.push_back(FileToImport { file.archivePath, std::move(bytes) });
    }
    if (!read.empty())
        SaveFilesToImport(stream, read);
    return !stream.fail();
}

ExportResult Export(const std::filesystem::path& file, std::vector<PresetData>& presets,
                    const ExportCollectCallback& collect, const std::filesystem::path& packImagesFolder)
{
    // Everything that can be known before the archive is built is checked first: a refused export
    // must not cost the user the file already there.
    if (presets.empty())
    {
        HLOG_ERROR(kCategory, "Cannot export an empty preset list" + file.string());
        return Failed("Cannot export an empty preset list");
    }
    std::error_code error;
    if (file.empty() || !file.has_filename() || std::filesystem::is_directory(file, error))
    {
        HLOG_ERROR(kCategory, "Cannot export to " + file.string() + " : not a file name");
        return Failed("Cannot export to " + file.string());
    }

    ZipFile zip;
    for (PresetData& preset : presets)
    {
        if (preset.id.instrumentId == kCorribInstrument && preset.id.mode == 0)
            ConvertCorribSlotToPluginSingle(preset, 1, false);
        if (preset.id.isFactory)
        {
            preset.id.originalFactory = true;
            preset.id.originalPackName = preset.id.packName;
            preset.id.originalPresetName = preset.id.name;
            preset.id.isFactory = false;
        }
        const std::string name = EntryName(preset.id);
        std::vector<FileToExport> files;
        if (collect)
            collect(preset, files);

        std::stringstream stream;
        SavePresetDataToStream(stream, preset);
        const bool written = AddFilesToStream(stream, files);
        const bool duplicate = zip.mFiles.count(name) != 0;
        if (written && zip.AddFile(name, stream))
            continue;
        if (duplicate)
        {
            CLog::GetInstance()->LogIfEnabled("common", CLog::kWarning,
                                              "This file " + name + " is already in the ZipFile");
            continue;
        }
        HLOG_ERROR(kCategory, "Preset " + name + " could not be exported in the zip");
        return Failed("Cannot export preset " + preset.id.name);
    }

    AddBankImage(zip, presets.front().id.packName, packImagesFolder);

    std::ostringstream archive;
    try
    {
        zip.Write(archive);
    }
    catch (const std::exception& failure)
    {
        HLOG_ERROR(kCategory, std::string("The export archive could not be built: ") + failure.what());
        return Failed("Cannot write the export file " + file.string());
    }
    if (!archive)
    {
        HLOG_ERROR(kCategory, "The export archive could not be built in memory");
        return Failed("Cannot write the export file " + file.string());
    }

    if (std::filesystem::exists(file, error))
        HLOG_ERROR(kCategory, "This file is already existing, delete it before exporting: " + file.string());
    PresetFilesAtomicWrite writer;
    const size_t entries = zip.mFiles.size();
    bool replaced = false;
    try
    {
        replaced =
            writer.Write(file, archive.view(),
                         [entries](const std::filesystem::path& temporary) { return ReadsBackAs(temporary, entries); });
    }
    catch (const std::exception& failure)
    {
        HLOG_ERROR(kCategory, "The written export file does not read back: " + file.string() + " " + failure.what());
    }
    if (!replaced)
    {
        HLOG_ERROR(kCategory, "Couldn't write the export file " + file.string() + " : " + writer.GetError());
        return Failed("Cannot write the export file " + file.string());
    }
    return { true, {} };
}

ExportResult IPresetManager::Export(const std::filesystem::path& file, std::vector<PresetData>&& presets)
{
    if (mPresetParamWrapper != nullptr)
    {
        mPresetParamWrapper->SetPresetSaveMode();
        // The preset being edited leaves with its live, possibly unsaved, values.
        for (PresetData& preset : presets)
            if (preset.id.packName == mCurrentPreset.id.packName && preset.id.name == mCurrentPreset.id.name)
            {
                preset = GetCurrentPresetData();
                break;
            }
    }
    return JuceHalvornLib::Export(file, presets,
                                  [this](PresetData& preset, std::vector<FileToExport>& files)
                                  { CollectAdditionalFiles(preset, files, false); });
}

} // namespace Halvorn::JuceHalvornLib
