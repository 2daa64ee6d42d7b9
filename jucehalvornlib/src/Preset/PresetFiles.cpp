#include "Preset/PresetFiles.h"
#include "Preset/PresetInstruments.h"

#include "LogMacros.h"
#include "Preset/PresetArchive.h"
#include "Preset/PresetDataEdits.h"
#include "Preset/PresetFilesAtomicWrite.h"
#include "Preset/PresetFilesFactoryEdit.h"
#include "Preset/PresetHeader.h"
#include "Preset/PresetLogMessages.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace Halvorn::JuceHalvornLib
{

namespace
{
constexpr const char* kCategory = "preset";
constexpr double kValueTolerance = 0.00001;

std::mutex gReadStepsMutex;
std::shared_ptr<const PresetReadSteps> gReadSteps = std::make_shared<PresetReadSteps>();

std::shared_ptr<const PresetReadSteps> GetReadSteps()
{
    std::lock_guard lock(gReadStepsMutex);
    return gReadSteps;
}

bool ArePartsDescribed(const PresetDataId& id)
{
    const bool part1 = id.instrumentPart1 != 0 && !id.instVersionPart1.empty();
    const bool part2 = id.instrumentPart2 != 0 && !id.instVersionPart2.empty();
    return part1 || part2;
}

bool SameIdentities(const std::vector<PresetDataId>& a, const std::vector<PresetDataId>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!IsSame(a[i], b[i]))
            return false;
    return true;
}

/** Reads the archive in `temporary` back and compares it with the record that was written. */
bool VerifyWrittenFile(const std::filesystem::path& temporary, const PresetData& written,
                       const std::filesystem::path& file)
{
    try
    {
        std::ifstream in(temporary, std::ios::binary);
        if (!in.is_open())
            HLOG_ERROR(kCategory, "could not reopen preset after save for error checking: " + file.string());
        PresetData reread;
        LoadPresetDataFromStream(reread, in);
        if (ComparePresetData(reread, written))
            return true;
        HLOG_ERROR(kCategory, "error while writing preset " + PresetLogText(written.id));
    }
    catch (const std::exception& error)
    {
        HLOG_ERROR(kCategory, PresetLogMessages::FailedToCheckFile(file, error.what()));
    }
    catch (...)
    {
        HLOG_ERROR(kCategory, PresetLogMessages::FailedToCheckFile(file, nullptr));
    }
    return false;
}

/**
 * Serialises `preset`, writes it beside `file`, verifies it and renames it over `file`. The parent
 * folder must exist. Logs every failure; `file` is untouched unless this returns true.
 */
bool WriteVerifiedPresetFile(const std::filesystem::path& file, const PresetData& preset)
{
    // The writer normalises the record it writes (non-finite values, mirrored metadata): the
    // re-read record is compared with that normalised copy.
    PresetData written = preset;
    std::string bytes;
    try
    {
        std::ostringstream out;
        SavePresetDataToStream(out, written);
        bytes = std::move(out).str();
    }
    catch (const std::exception& error)
    {
        HLOG_ERROR(kCategory, PresetLogMessages::FailedToWriteData(file, error.what()));
        return false;
    }
    catch (...)
    {
        HLOG_ERROR(kCategory, PresetLogMessages::FailedToWriteData(file, nullptr));
        return false;
    }

    PresetFilesAtomicWrite writer;
    const bool replaced = writer.Write(file, bytes,
                                       [&](const std::filesystem::path& temporary)
                                       { return VerifyWrittenFile(temporary, written, file); });
    if (replaced)
    {
        HLOG_NOTICE(kCategory, "save preset to file : " + file.string());
        return true;
    }
    switch (writer.GetFailure())
    {
    case PresetFilesAtomicWrite::Failure::kOpen:
        HLOG_ERROR(kCategory, PresetLogMessages::CouldNotReopenForSave(file));
        HLOG_ERROR(kCategory, PresetLogMessages::FailedToWriteData(file, writer.GetError().c_str()));
        break;
    case PresetFilesAtomicWrite::Failure::kVerify:
        break; // logged by the verification
    default:
        HLOG_ERROR(kCategory, PresetLogMessages::FailedToWriteData(file, writer.GetError().c_str()));
        break;
    }
    return false;
}

/**
 * Corrects `id` against the file's place and, when it changed, rewrites the file with the
 * corrected header, best effort. `stored` is the whole record as read from the file, or null to
 * read it here.
 */
void CorrectAgainstFileSystem(const std::filesystem::path& file, PresetDataId& id, const PresetData* stored)
{
    const std::string fileName = file.filename().string();
    const std::string bankName = file.parent_path().filename().string();
    if (id.name == fileName && (id.playlistPreset != 0 || id.packName == bankName))
        return;

    id.name = fileName;
    if (id.playlistPreset == 0)
        id.packName = bankName;

    // The record in memory is right from here on; the file is corrected when it may be written.
    if (::access(file.c_str(), W_OK) != 0)
    {
        HLOG_INFO(kCategory, "Preset file not writable, name and bank corrected in memory only: " + QuotePath(file));
        return;
    }
    try
    {
        PresetData corrected;
        if (stored != nullptr)
        {
            corrected = *stored;
        }
        else
        {
            std::ifstream in(file, std::ios::binary);
            LoadPresetDataFromStream(corrected, in);
        }
        corrected.id.name = id.name;
        corrected.id.packName = id.packName;
        if (!WriteVerifiedPresetFile(file, corrected))
            HLOG_WARNING(kCategory, "Could not correct name and bank in preset file " + QuotePath(file));
    }
    catch (const std::exception& error)
    {
        HLOG_WARNING(kCategory, "Could not correct name and bank in preset file " + QuotePath(file) +
                                    " with error : " + error.what());
    }
}
} // namespace

void UpgradePresetAfterLoad(PresetData& preset)
{
    const std::shared_ptr<const PresetReadSteps> steps = GetReadSteps();
    if (steps && steps->mUpgradeAfterLoad)
        steps->mUpgradeAfterLoad(preset);
}

void InstallPresetReadSteps(PresetReadSteps steps)
{
    auto installed = std::make_shared<const PresetReadSteps>(std::move(steps));
    std::lock_guard lock(gReadStepsMutex);
    gReadSteps = std::move(installed);
}

bool WritePresetFile(const std::filesystem::path& file, const PresetData& preset)
{
    if (file.empty())
    {
        HLOG_ERROR(kCategory, "Couldn't write preset file, empty path");
        return false;
    }

    std::error_code error;
    if (std::filesystem::symlink_status(file, error).type() != std::filesystem::file_type::not_found && !error)
        HLOG_INFO(kCategory, "Writing preset to a file that already exists." + QuotePath(file));

    const std::filesystem::path folder = file.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        std::filesystem::create_directories(folder);

    return WriteVerifiedPresetFile(file, preset);
}

bool ReadPresetFile(const std::filesystem::path& file, PresetData& preset, int options)
{
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open())
    {
        HLOG_ERROR(kCategory, "Could not read preset. File not found: " + QuotePath(file));
        return false;
    }
    try
    {
        LoadPresetDataFromStream(preset, in);
        in.close();

        if ((options & kPresetReadCheckAgainstFileSystem) != 0)
            CorrectAgainstFileSystem(file, preset.id, &preset);
        if (preset.id.isFactory)
            ReadFactoryEditFile(file, preset.id);

        const std::shared_ptr<const PresetReadSteps> steps = GetReadSteps();
        if (preset.id.instrumentVariation == -1 && steps->mCompleteVariation)
            steps->mCompleteVariation(preset);
        if (IsCorrib(preset.id.instrumentId) && !ArePartsDescribed(preset.id) && steps->mUpdateSlotSummary)
            steps->mUpdateSlotSummary(preset);
        if ((options & kPresetReadUpgrade) != 0 && steps->mUpgradeAfterLoad)
            steps->mUpgradeAfterLoad(preset);

        HLOG_INFO(kCategory,
                  "+ preset " + preset.id.name + " in bank " + preset.id.packName + " from file " + QuotePath(file));
        return true;
    }
    catch (const std::exception& error)
    {
        HLOG_ERROR(kCategory, PresetLogMessages::CouldNotReadData(file, error.what()));
    }
    catch (...)
    {
        HLOG_ERROR(kCategory, PresetLogMessages::CouldNotReadData(file, nullptr));
    }
    return false;
}

bool ComparePresetData(const PresetData& reread, const PresetData& written)
{
    if (!IsSame(reread.id, written.id))
        return false;

    // A write that lost parameters must not pass as verified: the counts have to agree too.
    if (reread.parameters.size() != written.parameters.size())
    {
        CLog::GetInstance()->LogIfEnabled(kCategory, CLog::kInfo, "Preset are different : ", reread.parameters.size(),
                                          " parameters =/= ", written.parameters.size());
        return false;
    }
    auto other = written.parameters.begin();
    for (const auto& [name, value] : reread.parameters)
    {
        const auto& [writtenName, writtenValue] = *other;
        const double difference = static_cast<double>(std::fabs(value - writtenValue));
        if (name != writtenName || !(difference < kValueTolerance))
        {
            CLog::GetInstance()->LogIfEnabled(kCategory, CLog::kInfo, "Preset are different ", name, " : ", value,
                                              " =/= ", writtenName, " : ", writtenValue);
            return false;
        }
        ++other;
    }

    if (reread.dataParameters != written.dataParameters)
        return false;
    if (!SameIdentities(reread.children, written.children))
        return false;
    if (reread.grandChildren.size() != written.grandChildren.size())
        return false;
    for (size_t i = 0; i < reread.grandChildren.size(); ++i)
        if (!SameIdentities(reread.grandChildren[i], written.grandChildren[i]))
            return false;
    return true;
}

void CheckPresetDataAgainstFileSystem(const std::filesystem::path& file, PresetDataId& id)
{
    CorrectAgainstFileSystem(file, id, nullptr);
}

std::string DescribePresetData(const PresetData& preset)
{
    std::string text = PresetLogText(preset.id);
    for (const PresetDataId& child : preset.children)
        text.append("\n Single - ").append(PresetLogText(child));
    return text;
}

} // namespace Halvorn::JuceHalvornLib
