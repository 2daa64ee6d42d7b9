#include "Preset/PresetValidationReport.h"

#include "PresetTestSupport.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Halvorn::Testing
{
namespace
{

using JuceHalvornLib::PresetData;
using JuceHalvornLib::PresetValidationIssue;
using JuceHalvornLib::PresetValidationReport;

PresetData MakePreset(const std::string& name, const std::string& bank)
{
    PresetData preset;
    preset.id.name = name;
    preset.id.packName = bank;
    preset.id.instrumentId = 25;
    preset.parameters = { { "Level", 0.5f } };
    preset.dataParameters = { { "Blob", "abc" } };
    return preset;
}

std::vector<std::string> MatchPaths(const PresetValidationReport& report, int32_t code)
{
    std::vector<std::string> paths;
    for (const PresetValidationIssue& issue : report.GetIssues().at(code))
        paths.push_back(issue.matchPath);
    return paths;
}

TEST(PresetValidationReport, IssuesAreGroupedByCodeInInsertionOrder)
{
    PresetValidationReport report("/presets");
    const PresetValidationIssue& plain = report.AddIssue(7, "/somewhere/file");
    EXPECT_EQ(plain.code, 7);
    EXPECT_EQ(plain.filePath, "/somewhere/file");
    EXPECT_TRUE(plain.displayPath.empty());
    EXPECT_EQ(plain.preset, PresetData());

    report.AddIssueWithPreset(5, "b", MakePreset("Bells", "Keys"));
    PresetData factory = MakePreset("Arp", "Seq");
    factory.id.isFactory = true;
    const PresetValidationIssue& second = report.AddIssueWithPreset(5, "a", factory);
    EXPECT_EQ(second.displayPath, JuceHalvornLib::GetPresetFilePath(factory.id, "/presets/Fenmar V", true));
    EXPECT_EQ(second.matchPath, second.displayPath);
    EXPECT_EQ(second.preset, factory);

    ASSERT_EQ(report.GetIssues().size(), 2u);
    EXPECT_EQ(report.GetIssues().begin()->first, 5);
    EXPECT_EQ(MatchPaths(report, 5),
              (std::vector<std::string> { "/presets/Fenmar V/User/Keys/Bells", "/presets/Fenmar V/Factory/Seq/Arp" }));
}

TEST(PresetValidationReport, ResolvingMovesTheOtherFindingsToTheFixedPreset)
{
    PresetValidationReport report("/presets");
    const PresetData broken = MakePreset("Pad", "Old Bank");
    report.AddIssueWithPreset(5, "x", MakePreset("Lead", "Keys"));
    report.AddIssueWithPreset(5, "x", broken);
    report.AddIssueWithPreset(5, "x", MakePreset("Bass", "Keys"));
    report.AddIssueWithPreset(7, "x", broken);
    report.AddIssueWithPreset(9, "x", broken);
    report.AddIssueWithPreset(9, "x", MakePreset("Bass", "Keys"));

    PresetValidationIssue fixed = report.GetIssues().at(5)[1];
    fixed.preset.parameters["Level"] = 0.25f;
    fixed.displayPath = "/presets/Fenmar V/User/New Bank/Pad";
    report.ResolveIssue(fixed);

    EXPECT_EQ(MatchPaths(report, 5),
              (std::vector<std::string> { "/presets/Fenmar V/User/Keys/Lead", "/presets/Fenmar V/User/Keys/Bass" }));
    for (int32_t code : { 7, 9 })
    {
        const PresetValidationIssue& moved = report.GetIssues().at(code)[0];
        EXPECT_EQ(moved.displayPath, fixed.displayPath);
        EXPECT_EQ(moved.matchPath, fixed.displayPath);
        EXPECT_EQ(moved.preset, fixed.preset);
    }
    EXPECT_EQ(report.GetIssues().at(9)[1].matchPath, "/presets/Fenmar V/User/Keys/Bass");
}

TEST(PresetValidationReport, ResolvingTheLastIssueOfACodeRemovesTheCode)
{
    PresetValidationReport report("/presets");
    report.AddIssueWithPreset(7, "x", MakePreset("Pad", "Keys"));
    report.AddIssueWithPreset(5, "x", MakePreset("Pad", "Keys"));
    // The issue passed in belongs to the report itself and is erased by the call.
    report.ResolveIssue(report.GetIssues().at(5)[0]);
    EXPECT_EQ(report.GetIssues().count(5), 0u);
    ASSERT_EQ(report.GetIssues().count(7), 1u);
    EXPECT_EQ(report.GetIssues().at(7)[0].matchPath, "/presets/Fenmar V/User/Keys/Pad");

    // Resolving a code the report does not hold changes nothing.
    PresetValidationIssue unknown;
    unknown.code = 40;
    report.ResolveIssue(unknown);
    EXPECT_EQ(report.GetIssues().size(), 1u);
}

class StoredVersionTest : public ::testing::Test
{
protected:
    std::string mFolder = MakeTempFolder("validation");
    PresetValidationReport mReport;
};

TEST_F(StoredVersionTest, ArchiveWrittenByThePresetWriterGivesItsVersion)
{
    PresetData preset = MakeRichPreset();
    const std::string file = mFolder + "/preset";
    WriteTextFile(file, WriteArchive(preset));
    EXPECT_EQ(JuceHalvornLib::ReadStoredPresetVersion(mReport, file), 7);
    EXPECT_TRUE(mReport.GetIssues().empty());
}

TEST_F(StoredVersionTest, UnexpectedHeaderIsReportedAndStillRead)
{
    const std::string file = mFolder + "/other";
    WriteTextFile(file, "22 serialization::archive 19 0 4 0 3 8 Bells\n");
    EXPECT_EQ(JuceHalvornLib::ReadStoredPresetVersion(mReport, file), 4);
    ASSERT_EQ(mReport.GetIssues().count(38), 1u);
    EXPECT_EQ(mReport.GetIssues().at(38)[0].filePath.string(), file + " : 22 serialization::archive 19 0 4");
}

TEST_F(StoredVersionTest, UnreadableOrShortFilesAreReportedThenFail)
{
    const std::string missing = mFolder + "/missing";
    EXPECT_THROW(JuceHalvornLib::ReadStoredPresetVersion(mReport, missing), std::out_of_range);
    ASSERT_EQ(mReport.GetIssues().count(34), 1u);
    EXPECT_EQ(mReport.GetIssues().at(34)[0].filePath.string(), missing);
    EXPECT_EQ(mReport.GetIssues().at(38)[0].filePath.string(), missing + " : ");

    // Exactly the header and nothing after it: no version character.
    const std::string bare = mFolder + "/bare";
    WriteTextFile(bare, "22 serialization::archive 10 0 \n7");
    EXPECT_THROW(JuceHalvornLib::ReadStoredPresetVersion(mReport, bare), std::invalid_argument);
    EXPECT_EQ(mReport.GetIssues().at(38).size(), 1u);
}

TEST(PresetValidationReport, ParameterRangeCheck)
{
    PresetData preset = MakePreset("Pad", "Keys");
    preset.parameters = { { "Edge", 1.000005f },
                          { "Low", -0.000005f },
                          { "High", 1.5f },
                          { "Negative", -0.2f },
                          { "Inside", 0.5f },
                          { "One", 1.0f },
                          { "Nan", std::numeric_limits<float>::quiet_NaN() } };
    PresetValidationReport report("/presets");
    for (const char* name : { "Edge", "Low", "High", "Negative", "Inside", "One", "Nan", "Missing" })
        JuceHalvornLib::CheckParameterRange(report, preset, name, "Pad in Keys");

    ASSERT_EQ(report.GetIssues().count(12), 1u);
    const auto& issues = report.GetIssues().at(12);
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].filePath.string(), "High 1.500000 in Pad in Keys");
    EXPECT_EQ(issues[1].filePath.string(), "Negative -0.200000 in Pad in Keys");
    EXPECT_EQ(issues[0].matchPath, "/presets/Fenmar V/User/Keys/Pad");
    EXPECT_EQ(issues[0].preset.id, preset.id);
    EXPECT_EQ(issues[0].preset.parameters.size(), preset.parameters.size());
}

} // namespace
} // namespace Halvorn::Testing
