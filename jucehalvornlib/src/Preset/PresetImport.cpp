#include "Preset/PresetImport.h"

#include "LogMacros.h"
#include "Preset/IPresetFileServices.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetArchive.h"
#include "Preset/PresetArchiveClass.h"
#include "Preset/PresetFilesAtomicWrite.h"
#include "Preset/PresetLogMessages.h"
#include "Resources.h"
#include "ZipFile.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <locale>
#include <set>
#include <sstream>
#include <string_view>

namespace Halvorn::JuceHalvornLib
{

namespace
{
constexpr const char* kCategory = "preset";
constexpr size_t kMaxPackNameLength = 24;
constexpr std::string_view kPngSuffix = ".png";

std::string Trim(const std::string& text)
{
    const std::locale locale;
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(text[begin], locale))
        ++begin;
    while (end > begin && std::isspace(text[end - 1], locale))
        --end;
    return text.substr(begin, end - begin);
}

bool HasParentElement(const std::filesystem::path& path)
{
    for (const std::filesystem::path& element : path)
        if (element == "..")
            return true;
    return false;
}

/** Whether `path` lies strictly below `folder`, element by element (both canonical). */
bool IsBelow(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
    {
        // A trailing separator of the folder shows as an empty last element.
        if (f->empty() && std::next(f) == folder.end())
            break;
        if (p == path.end() || *p != *f)
            return false;
    }
    return p != path.end() && !p->empty();
}

bool IsInsideFolder(const std::filesystem::path& candidate, const std::filesystem::path& folder)
{
    if (folder.empty())
        return false;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, error);
    return !error && IsBelow(candidate, base);
}

/** The archive of a preset, optionally followed by its file list, in an entry's bytes. */
bool LooksLikePresetArchive(const std::string& content)
{
    const std::string signature = std::to_string(std::string_view(kArchiveSignature).size()) + " " + kArchiveSignature;
    if (content.compare(0, signature.size(), signature) != 0)
        return false;
    // A bank image is an archive too (of its file list): only a whole preset record counts.
    try
    {
        std::istringstream stream(content);
        PresetData preset;
        LoadPresetDataFromStream(preset, stream);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

/** One import run: the working list and the result, entry by entry. */
class ArchiveImport
{
public:
    ArchiveImport(std::vector<PresetData>& working, std::vector<PresetDataId>& refused,
                  const ImportPresetCallback& onPreset, const ImportDestinations& destinations)
        : mWorking(working), mRefused(refused), mOnPreset(onPreset), mDestinations(destinations)
    {
    }

    void ImportEntry(const std::string& name, const std::string& content)
    {
        if (name.size() >= kPngSuffix.size() && name.ends_with(kPngSuffix) && !LooksLikePresetArchive(content))
            ImportBankImage(content);
        else
            ImportPreset(content);
    }

    bool mResult = true;

private:
    void ImportBankImage(const std::string& content)
    {
        std::vector<FileToImport> files;
        try
        {
            std::istringstream stream(content);
            LoadFilesToImport(stream, files);
        }
        catch (const std::exception& error)
        {
            HLOG_ERROR(kCategory,
                       std::string("Failed to read bank image in imported archive. With error : ") + error.what());
            return;
        }
        if (files.empty())
            return;

        std::filesystem::path folder = mDestinations.packImagesFolder;
        if (folder.empty())
            folder = Resources::GetInstance()->GetPacksImagesFolder();
        const std::filesystem::path target = folder / mDestinations.bankImageName;
        PresetFilesAtomicWrite writer;
        if (!writer.Write(target, files.back().content))
            HLOG_ERROR(kCategory,
                       "Couldn't write the imported bank image " + target.string() + " : " + writer.GetError());
    }

    void ImportPreset(const std::string& content)
    {
        std::istringstream stream(content);
        PresetData preset;
        LoadPresetDataFromStream(preset, stream);
        preset.id.playlistPreset = 0;
        preset.id.packName = Trim(preset.id.packName);
        preset.id.name = Trim(preset.id.name);
        if (preset.id.packName.size() > kMaxPackNameLength)
            preset.id.packName.resize(kMaxPackNameLength);
        if (preset.id.packName.empty() || preset.id.name.empty())
            return;

        std::vector<FileToImport> files;
        ReadFileList(stream, content, files);

        // What the archive asks for is checked before anyone acts on it...
        if (RefuseClimbingFiles(files))
        {
            mRefused.push_back(preset.id);
            return;
        }
        if (mOnPreset)
            mOnPreset(preset, files);
        // ...and what the callback made of it, before anything is written.
        std::vector<std::filesystem::path> targets;
        if (!ResolveTargets(files, targets))
        {
            mRefused.push_back(preset.id);
            return;
        }

        bool failed = false;
        for (size_t i = 0; i < files.size(); ++i)
            if (!WriteAdditionalFile(files[i], targets[i]))
                failed = true;
        if (failed)
        {
            mRefused.push_back(preset.id);
            return;
        }
        if (IPresetFileServices* services = GetPresetFileServices())
            services->CompletePresetCategories(preset.id);
        mWorking.push_back(std::move(preset));
    }

    void ReadFileList(std::istringstream& stream, const std::string& content, std::vector<FileToImport>& files)
    {
        if (!stream.good())
            return;
        const std::streamoff position = stream.tellg();
        if (position < 0 || content.size() - static_cast<size_t>(position) < 2)
            return;
        try
        {
            LoadFilesToImport(stream, files);
        }
        catch (const std::exception& error)
        {
            HLOG_ERROR(kCategory,
                       std::string("Failed to read bank image in imported archive. With error : ") + error.what());
            mResult = false;
        }
    }

    static bool RefuseClimbingFiles(const std::vector<FileToImport>& files)
    {
        bool refuse = false;
        for (const FileToImport& file : files)
            if (file.path.is_absolute() || HasParentElement(file.path))
            {
                HLOG_ERROR(kCategory, "Couldn't import additional file: " + file.path.string());
                refuse = true;
            }
        return refuse;
    }

    /** The place of each file; an empty place for a file without parent folder (skipped when written). */
    bool ResolveTargets(const std::vector<FileToImport>& files, std::vector<std::filesystem::path>& targets) const
    {
        bool ok = true;
        for (const FileToImport& file : files)
        {
            std::filesystem::path& target = targets.emplace_back();
            if (file.path.parent_path().empty())
                continue;
            if (!ResolveImportDestination(file.path, mDestinations, target))
            {
                HLOG_ERROR(kCategory, "Couldn't import additional file: " + file.path.string() +
                                          " : it does not lie inside the presets or samples folder");
                ok = false;
            }
        }
        return ok;
    }

    /** False when the file could not be written (the preset is refused then). */
    static bool WriteAdditionalFile(const FileToImport& file, const std::filesystem::path& target)
    {
        if (target.empty())
        {
            HLOG_ERROR(kCategory, "Additional file: " + file.path.string() + " has an empty parent directory");
            return true;
        }
        const std::filesystem::path folder = target.parent_path();
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(folder, error);
        if (status.type() == std::filesystem::file_type::not_found || status.type() == std::filesystem::file_type::none)
        {
            // A failure with an error throws and ends the entry.
            if (!std::filesystem::create_directories(folder))
            {
                HLOG_ERROR(kCategory, "Additional file: could not creat folder for : " + file.path.string());
                return true;
            }
        }
        PresetFilesAtomicWrite writer;
        if (!writer.Write(target, file.content))
        {
            HLOG_ERROR(kCategory, "Couldn't import additional file: " + file.path.string() + " : " + writer.GetError());
            return false;
        }
        return true;
    }

    std::vector<PresetData>& mWorking;
    std::vector<PresetDataId>& mRefused;
    const ImportPresetCallback& mOnPreset;
    const ImportDestinations& mDestinations;
};

/** The first name that occurs twice in the archive's directory, or empty. */
std::string FindDuplicateName(const ZipFile& zip)
{
    std::set<std::string_view> seen;
    for (const ZipFile::DirectoryEntry& entry : zip.mEntries)
        if (!seen.insert(entry.mFileName).second)
            return entry.mFileName;
    return {};
}

} // namespace

bool ResolveImportDestination(const std::filesystem::path& destination, const ImportDestinations& destinations,
                              std::filesystem::path& resolved)
{
    resolved.clear();
    if (destination.empty() || HasParentElement(destination) || destination.parent_path().empty() ||
        !destination.has_filename())
        return false;
    std::filesystem::path wanted = destination;
    if (destination.is_relative())
    {
        if (destinations.presetsRoot.empty())
            return false;
        wanted = destinations.presetsRoot / destination;
    }
    std::error_code error;
    const std::filesystem::path candidate = std::filesystem::weakly_canonical(wanted, error);
    if (error || candidate.empty())
        return false;
    if (!IsInsideFolder(candidate, destinations.presetsRoot) && !IsInsideFolder(candidate, destinations.samplesFolder))
        return false;
    resolved = candidate;
    return true;
}

bool Import(const std::filesystem::path& file, std::vector<PresetData>& presets, std::vector<PresetDataId>& refused,
            const ImportPresetCallback& onPreset, const ImportDestinations& destinations)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
    {
        HLOG_ERROR(kCategory, "can only import regular files : " + file.string());
        return false;
    }

    ZipFile zip;
    try
    {
        std::ifstream stream(file, std::ios::binary);
        if (!stream)
        {
            HLOG_ERROR(kCategory, "Couldn't open the archive to import : " + file.string());
            return false;
        }
        zip.Parse(stream);
    }
    catch (const std::exception& failure)
    {
        HLOG_ERROR(kCategory, "Couldn't import the archive " + file.string() + " : it is not a valid preset archive (" +
                                  failure.what() + ")");
        return false;
    }
    // Which of two entries of one name is meant cannot be told: the whole archive is refused.
    const std::string duplicate = FindDuplicateName(zip);
    if (!duplicate.empty())
    {
        HLOG_ERROR(kCategory,
                   "Couldn't import the archive " + file.string() + " : it holds the entry " + duplicate + " twice");
        return false;
    }

    std::vector<PresetData> working = presets;
    ArchiveImport import(working, refused, onPreset, destinations);
    for (const auto& [name, content] : zip.mFiles)
    {
        try
        {
            import.ImportEntry(name, content);
        }
        catch (const std::exception& failure)
        {
            HLOG_ERROR(kCategory, PresetLogMessages::CouldNotImportFile(name, failure.what()));
            import.mResult = false;
        }
        catch (...)
        {
            HLOG_ERROR(kCategory, PresetLogMessages::CouldNotImportFile(name, nullptr));
            import.mResult = false;
        }
    }
    presets = std::move(working);
    return import.mResult;
}

bool IPresetManager::Import(const std::filesystem::path& file, std::vector<PresetData>& presets,
                            std::vector<PresetDataId>& refused)
{
    ImportDestinations destinations;
    destinations.presetsRoot = GetPresetsRootFolder();
    destinations.samplesFolder = GetSamplesFolder();
    destinations.bankImageName = mBankImageKey;
    return JuceHalvornLib::Import(
        file, presets, refused,
        [this](PresetData& preset, std::vector<FileToImport>& files) { ResolveAdditionalFiles(preset, files, false); },
        destinations);
}

} // namespace Halvorn::JuceHalvornLib
