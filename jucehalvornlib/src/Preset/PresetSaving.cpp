#include "Preset/PresetSaving.h"

#include "InstrumentCatalogue.h"
#include "LogMacros.h"
#include "Preset/IPresetDatabase.h"
#include "Preset/PresetFiles.h"
#include "Preset/PresetHeader.h"
#include "Preset/PresetInstruments.h"
#include "Preset/PresetValidationReport.h"
#include "Preset/PresetsRoot.h"

#include <utf8.h>

#include <exception>
#include <filesystem>
#include <string_view>

#ifndef FENMAR_BUILD_VERSION
#define FENMAR_BUILD_VERSION "0.0.0.0"
#endif

namespace Halvorn::JuceHalvornLib
{

namespace
{
constexpr const char* kCategory = "preset";
constexpr int32_t kShortNameInstrument = 66;
constexpr size_t kShortNameLimit = 13;
constexpr size_t kNameLimit = 32;
constexpr std::string_view kAllowedNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";

bool HasOnlyAllowedCharacters(const std::string& text)
{
    return text.find_first_not_of(kAllowedNameCharacters) == std::string::npos;
}

/** Characters of `text`: code points when it is valid UTF-8, bytes otherwise. */
size_t CountCharacters(const std::string& text)
{
    if (utf8::is_valid(text.begin(), text.end()))
        return static_cast<size_t>(utf8::distance(text.begin(), text.end()));
    return text.size();
}

void LogNoName(const PresetDataId& id)
{
    HLOG_ERROR(kCategory, "can not save a preset that has no pack nor preset name : " + PresetInfo::ToString(id));
}

/** Writes, turning a file-system error (a folder that cannot be created) into a logged failure. */
bool WriteCaught(const std::filesystem::path& file, const PresetData& preset)
{
    try
    {
        return WritePresetFile(file, preset);
    }
    catch (const std::exception& error)
    {
        HLOG_ERROR(kCategory, "could not write preset file " + QuotePath(file) + " : " + error.what());
    }
    return false;
}

/**
 * Whether `path` may be overwritten with `preset`: a missing or unreadable file may; a readable
 * one only when it holds the same preset (stored name and bank).
 */
bool HoldsSamePresetOrNothing(const std::string& path, const PresetData& preset)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return true;
    PresetDataId stored;
    if (!ReadPresetId(path, stored, 0))
        return true;
    if (stored.name == preset.id.name && stored.packName == preset.id.packName)
        return true;
    HLOG_ERROR(kCategory, "Refusing to save " + PresetInfo::ToString(preset.id) + " over " + QuotePath(path) +
                              ", which holds another preset : " + PresetInfo::ToString(stored));
    return false;
}

void LogMissingSlot(size_t slot, size_t count)
{
    CLog::GetInstance()->LogIfEnabled(kCategory, CLog::kInfo, "Cannot get instrument on slot ", slot, " - only ", count,
                                      " slots availables");
}
} // namespace

bool SaveToFile(const PresetData& preset, const std::string& folder)
{
    const PresetDataId& id = preset.id;
    if (!IsPlainPresetName(id.name) || !IsPlainPresetName(id.packName))
    {
        LogNoName(id);
        return false;
    }
    return WriteCaught(GetPresetFilePath(id, folder, id.isFactory), preset);
}

bool SaveToFileFromFullPath(const PresetData& preset, const std::string& path)
{
    if (preset.id.name.empty() || preset.id.packName.empty())
    {
        LogNoName(preset.id);
        return false;
    }
    if (path.empty())
    {
        HLOG_ERROR(kCategory, "can not save a preset with an empty path");
        return false;
    }
    // The target comes from the browser's selection, which may have moved on to another preset
    // since this one was loaded: never replace a different preset with this one.
    if (!HoldsSamePresetOrNothing(path, preset))
        return false;
    return WriteCaught(path, preset);
}

void UpdateSlotSummary(PresetData& preset)
{
    PresetDataId& id = preset.id;
    if (!IsCorrib(id.instrumentId))
        return;
    const size_t count = preset.children.size();
    const auto summarise = [&](size_t slot, int32_t& instrument, int32_t& variation, std::string& version)
    {
        if (count < slot)
        {
            LogMissingSlot(slot, count);
            instrument = 0;
            variation = -1;
            version.clear();
            return;
        }
        const PresetDataId& child = preset.children[slot - 1];
        instrument = child.instrumentId;
        variation = child.instrumentVariation < 0 ? 0 : child.instrumentVariation;
        version = child.instrumentVersion;
    };
    summarise(1, id.instrumentPart1, id.instrumentPart1VariationIdx, id.instVersionPart1);
    summarise(2, id.instrumentPart2, id.instrumentPart2VariationIdx, id.instVersionPart2);
}

std::string GetProgramBuildVersion()
{
    return FENMAR_BUILD_VERSION;
}

void StampInstrumentVersion(int instrumentId, PresetDataId& id, bool stampLast)
{
    if (instrumentId != kCorribInstrument)
        return;
    if (id.isFactory && id.crVersionFirst.empty())
        id.crVersionFirst = GetProgramBuildVersion();
    if (stampLast)
        id.crVersionLast = GetProgramBuildVersion();
}

void CheckNameLengthForInstrument(const PresetData& preset, PresetValidationReport& report, const std::string& fileName,
                                  bool checkLength)
{
    const PresetDataId& id = preset.id;
    if (checkLength)
    {
        const size_t limit = id.instrumentId == kShortNameInstrument ? kShortNameLimit : kNameLimit;
        if (CountCharacters(id.name) > limit)
            report.AddIssue(kIssueNameLength,
                            id.name + " (" + std::to_string(limit) + " characters max for instrument " +
                                InstrumentCatalogue::GetName(static_cast<uint32_t>(id.instrumentId), true) + ")");
    }
    const int validity = PresetInfo::CheckUserNameValidity(id.name);
    if (validity != PresetInfo::kNameValid)
        report.AddIssue(kIssueNameValidity, PresetInfo::GetNameValidityMessage("", validity));
    if (!HasOnlyAllowedCharacters(id.name))
        report.AddIssue(kIssueNameCharacters, id.name + " - [PDATA]");
    if (!HasOnlyAllowedCharacters(fileName))
        report.AddIssue(kIssueNameCharacters, fileName + " - [DISK]");
}

std::string StripNumericSuffix(const std::string& name)
{
    const size_t underscore = name.rfind('_');
    if (underscore == std::string::npos || underscore + 1 == name.size())
        return name;
    for (size_t i = underscore + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return name;
    return name.substr(0, underscore);
}

std::string CutAtCodePointBoundary(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t end = 0;
    auto it = text.begin();
    while (it != text.end())
    {
        auto next = it;
        try
        {
            utf8::next(next, text.end());
        }
        catch (const utf8::exception&)
        {
            // A stray byte stands for itself.
            next = it + 1;
        }
        const size_t after = static_cast<size_t>(next - text.begin());
        if (after > maxBytes)
            break;
        end = after;
        it = next;
    }
    return text.substr(0, end);
}

std::string MakeRenamedBankName(const std::string& base, int n)
{
    // Built by insertion: GCC 12 warns (-Wrestrict, wrongly) about "_" + std::to_string(n) in Release.
    std::string suffix = std::to_string(n);
    suffix.insert(suffix.begin(), '_');
    const size_t room = suffix.size() < kMaxRenamedBankLength ? kMaxRenamedBankLength - suffix.size() : 0;
    return CutAtCodePointBoundary(base, room) + suffix;
}

} // namespace Halvorn::JuceHalvornLib
