#include "Preset/PresetValidationReport.h"

#include "InstrumentCatalogue.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string_view>

namespace Halvorn::JuceHalvornLib
{

namespace
{

constexpr int32_t kCodeParameterOutOfRange = 12;
constexpr int32_t kCodeFileUnreadable = 34;
constexpr int32_t kCodeUnexpectedHeader = 38;

/** The archive header and the top object's tracking flag; the class version follows. */
constexpr std::string_view kExpectedHeader = "22 serialization::archive 10 0 ";
constexpr size_t kVersionPosition = 31;
constexpr size_t kMaxLineLength = 32;

constexpr float kRangeTolerance = 0.00001f;

} // namespace

PresetValidationReport::PresetValidationReport(std::string rootFolder) : mRootFolder(std::move(rootFolder)) {}

PresetValidationIssue& PresetValidationReport::AddIssue(int32_t code, const std::filesystem::path& file)
{
    PresetValidationIssue& issue = mIssues[code].emplace_back();
    issue.filePath = file;
    issue.code = code;
    return issue;
}

PresetValidationIssue& PresetValidationReport::AddIssueWithPreset(int32_t code, const std::filesystem::path& file,
                                                                  const PresetData& preset)
{
    PresetValidationIssue& issue = AddIssue(code, file);
    const std::string folder =
        mRootFolder + "/" + InstrumentCatalogue::GetName(static_cast<uint32_t>(preset.id.instrumentId), true);
    issue.displayPath = GetPresetFilePath(preset.id, folder, preset.id.isFactory);
    issue.matchPath = issue.displayPath;
    issue.preset.parameters = preset.parameters;
    issue.preset.dataParameters = preset.dataParameters;
    issue.preset.id = preset.id;
    issue.preset.children = preset.children;
    issue.preset.grandChildren = preset.grandChildren;
    return issue;
}

void PresetValidationReport::ResolveIssue(const PresetValidationIssue& fixed)
{
    // Callers often pass an issue of this report; the removal below would leave it dangling.
    const PresetValidationIssue resolved = fixed;

    const auto entry = mIssues.find(resolved.code);
    if (entry != mIssues.end())
    {
        auto& issues = entry->second;
        const auto found =
            std::find_if(issues.begin(), issues.end(),
                         [&](const PresetValidationIssue& issue) { return issue.matchPath == resolved.matchPath; });
        if (found != issues.end())
            issues.erase(found);
        if (issues.empty())
            mIssues.erase(entry);
    }

    for (auto& [code, issues] : mIssues)
    {
        if (code == resolved.code)
            continue;
        for (PresetValidationIssue& issue : issues)
        {
            if (issue.matchPath != resolved.matchPath)
                continue;
            issue.preset = resolved.preset;
            issue.displayPath = resolved.displayPath;
            issue.matchPath = resolved.displayPath;
        }
    }
}

int ReadStoredPresetVersion(PresetValidationReport& report, const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open())
        report.AddIssue(kCodeFileUnreadable, file);

    std::string line;
    char c = 0;
    while (line.size() < kMaxLineLength && in.get(c) && c != '\n')
        line.push_back(c);

    if (line.compare(0, kExpectedHeader.size(), kExpectedHeader) != 0)
        report.AddIssue(kCodeUnexpectedHeader, file.string() + " : " + line);

    return std::stoi(line.substr(kVersionPosition, 1));
}

void CheckParameterRange(PresetValidationReport& report, const PresetData& preset, const std::string& parameterName,
                         const std::string& presetText)
{
    const auto found = preset.parameters.find(parameterName);
    if (found == preset.parameters.end())
        return;
    const float value = found->second;
    const bool outside = value < 0.0f || value > 1.0f;
    if (outside && std::fabs(value) > kRangeTolerance && std::fabs(value - 1.0f) > kRangeTolerance)
        report.AddIssueWithPreset(kCodeParameterOutOfRange,
                                  parameterName + " " + std::to_string(value) + " in " + presetText, preset);
}

} // namespace Halvorn::JuceHalvornLib
