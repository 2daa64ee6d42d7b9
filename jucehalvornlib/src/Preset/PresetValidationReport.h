#pragma once

#include "Preset/PresetData.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Halvorn::JuceHalvornLib
{

/**
 * One finding of the preset validator: what to show, which preset it concerns and its kind
 * (`code`; the numbers and their message texts belong to the sound-designer validator).
 * A plain value type.
 */
struct PresetValidationIssue
{
    /** Text shown for the finding: the preset's file path, or a message built by the check. */
    std::string displayPath;
    /** The preset's file path; findings of one preset share it. */
    std::string matchPath;
    /** The file or text the check was given. */
    std::filesystem::path filePath;
    /** The preset concerned; a default record when the finding carries none. */
    PresetData preset;
    int32_t code = 0;
};

/**
 * The findings of a validation run over preset folders, grouped by code (in code order; the
 * issues of one code in the order they were added), so that a sound designer can fix a preset and
 * see its entries go. Owns its issues by value. One thread at a time (the validator's tool).
 */
class PresetValidationReport
{
public:
    using IssueMap = std::map<int32_t, std::vector<PresetValidationIssue>>;

    /** A report that looks for preset files below `rootFolder`. */
    explicit PresetValidationReport(std::string rootFolder = {});

    /**
     * Appends an issue of `code` for `file` with no preset. The reference is valid until the next
     * change of the report.
     */
    PresetValidationIssue& AddIssue(int32_t code, const std::filesystem::path& file);

    /**
     * Appends an issue of `code` for `file` about `preset`: both texts become the preset's file
     * path below the root folder and the instrument's folder, and the issue keeps a copy of the
     * preset. The reference is valid until the next change of the report.
     */
    PresetValidationIssue& AddIssueWithPreset(int32_t code, const std::filesystem::path& file,
                                              const PresetData& preset);

    /**
     * Removes the first issue of fixed's code that concerns the same preset (dropping the code when
     * it was its last issue), then makes the preset's findings of other codes carry the fixed
     * preset and its current path (fixed's `displayPath`). `fixed` may be an issue of this report.
     */
    void ResolveIssue(const PresetValidationIssue& fixed);

    const IssueMap& GetIssues() const { return mIssues; }
    const std::string& GetRootFolder() const { return mRootFolder; }
    void SetRootFolder(std::string rootFolder) { mRootFolder = std::move(rootFolder); }

private:
    IssueMap mIssues;
    std::string mRootFolder;
};

/**
 * The stored PresetData class version of a preset file (the digit after the archive header):
 * adds an issue of code 34 when the file cannot be opened and one of code 38 (path + " : " + the
 * line read) when the first line does not begin with the expected archive header.
 * @throws std::out_of_range or std::invalid_argument when the first line is too short or the
 *         character is not a digit, after the issues were added.
 */
int ReadStoredPresetVersion(PresetValidationReport& report, const std::filesystem::path& file);

/**
 * Adds an issue of code 12 about `preset` when its parameter `parameterName` holds a value outside
 * [0, 1] by more than 0.00001; the issue's file text is name + " " + value + " in " + presetText.
 * A missing parameter or a NaN adds nothing.
 */
void CheckParameterRange(PresetValidationReport& report, const PresetData& preset, const std::string& parameterName,
                         const std::string& presetText);

} // namespace Halvorn::JuceHalvornLib
