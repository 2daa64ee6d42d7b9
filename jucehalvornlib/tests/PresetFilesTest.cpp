// Writing, reading and verifying preset files, the name and bank correction, and the favourite
// side files of factory presets, all in a temporary presets tree.
#include "Preset/PresetFiles.h"
#include "LogRecorder.h"
#include "Preset/PresetFilesFactoryEdit.h"
#include "PresetTestSupport.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib;
using namespace Halvorn::Testing;

namespace
{

/** The names in `folder`, hidden ones included. */
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

PresetData UserPreset(const std::string& name, const std::string& bank)
{
    PresetData preset = MakeRichPreset();
    preset.id.name = name;
    preset.id.packName = bank;
    preset.id.isFactory = false;
    preset.id.playlistPreset = 0;
    return preset;
}

class PresetFilesTest : public testing::Test
{
protected:
    void SetUp() override { mRoot = MakeTempFolder("presetfiles"); }

    FreshLogger mFreshLogger;
    std::string mRoot;
};
} // namespace

TEST_F(PresetFilesTest, ReReadRecordIsComparedWithinTheTolerance)
{
    const std::string file = mRoot + "/Fenmar V/User/Keys/Bells";
    const PresetData preset = UserPreset("Bells", "Keys");
    ASSERT_TRUE(WritePresetFile(file, preset));
    PresetData reread;
    ASSERT_TRUE(ReadPresetFile(file, reread, 0));
    PresetData written = ReadArchive(ReadTextFile(file));
    ASSERT_TRUE(ComparePresetData(reread, written));

    struct Case
    {
        float delta;
        bool same;
    };
    for (const Case c : { Case { 0.000005f, true }, Case { -0.000005f, true }, Case { 0.00002f, false } })
    {
        LogRecorder log("preset");
        PresetData changed = written;
        changed.parameters["Gain"] += c.delta;
        EXPECT_EQ(ComparePresetData(reread, changed), c.same) << c.delta;
        EXPECT_EQ(ContainsLine(log.At("info"), "Preset are different Gain : 0.5 =/= Gain : "), !c.same) << c.delta;
    }
}

TEST_F(PresetFilesTest, ReReadRecordWithMissingOrExtraParametersIsDifferent)
{
    const PresetData written = UserPreset("Bells", "Keys");
    PresetData fewer = written;
    fewer.parameters.erase(std::prev(fewer.parameters.end()));
    PresetData more = written;
    more.parameters["Zzz"] = 0.0f;
    EXPECT_FALSE(ComparePresetData(fewer, written));
    EXPECT_FALSE(ComparePresetData(more, written));

    PresetData otherData = written;
    otherData.dataParameters["Name"] = "Other";
    PresetData otherPart = written;
    otherPart.children[1].name = "Renamed";
    PresetData otherProducts = written;
    otherProducts.id.productIds.push_back(9);
    EXPECT_FALSE(ComparePresetData(otherData, written));
    EXPECT_FALSE(ComparePresetData(otherPart, written));
    EXPECT_TRUE(ComparePresetData(otherProducts, written)) << "product ids are not part of the identity";
}

TEST_F(PresetFilesTest, WritingCreatesFoldersAndReplacesAnExistingFileWithoutLeftovers)
{
    const std::string folder = mRoot + "/Fenmar V/User/New Bank";
    const std::string file = folder + "/Pad";
    ASSERT_TRUE(WritePresetFile(file, UserPreset("Pad", "New Bank")));
    ASSERT_TRUE(std::filesystem::is_regular_file(file));

    LogRecorder log("preset");
    PresetData second = UserPreset("Pad", "New Bank");
    second.parameters["Gain"] = 0.75f;
    ASSERT_TRUE(WritePresetFile(file, second));
    EXPECT_TRUE(ContainsLine(log.At("info"), "Writing preset to a file that already exists.\"" + file + "\""));
    EXPECT_TRUE(ContainsLine(log.At("notice"), "save preset to file : " + file));
    EXPECT_EQ(ReadArchive(ReadTextFile(file)).parameters.at("Gain"), 0.75f);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string> { "Pad" });

    LogRecorder empty("preset");
    EXPECT_FALSE(WritePresetFile("", second));
    EXPECT_TRUE(ContainsLine(empty.At("error"), "Couldn't write preset file, empty path"));
}

TEST_F(PresetFilesTest, AFailingWriteLeavesTheOldFileByteIdentical)
{
    const std::string folder = mRoot + "/Fenmar V/User/Keys";
    const std::string file = folder + "/Bells";
    ASSERT_TRUE(WritePresetFile(file, UserPreset("Bells", "Keys")));
    const std::string before = ReadTextFile(file);

    // A new version far larger than the file-size limit: the write fails part way (EFBIG).
    PresetData larger = UserPreset("Bells", "Keys");
    for (int i = 0; i < 2000; ++i)
        larger.parameters["Param " + std::to_string(i)] = 0.25f;

    LogRecorder log("preset");
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = before.size() + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = WritePresetFile(file, larger);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadTextFile(file), before);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string> { "Bells" });
    EXPECT_TRUE(ContainsLine(log.At("error"), "Failed to write data to \"" + file + "\" with error : "));
}

TEST_F(PresetFilesTest, ReadingCorrectsNameAndBankInTheRecordAndTheFile)
{
    struct Case
    {
        int32_t playlist;
        std::string expectedBank;
    };
    for (const Case& c : { Case { 0, "My Bank" }, Case { 4, "Other" } })
    {
        const std::string file = mRoot + "/Fenmar V/User/My Bank/Lead 1";
        PresetData stored = UserPreset("Lead", "Other");
        stored.id.playlistPreset = c.playlist;
        std::filesystem::create_directories(mRoot + "/Fenmar V/User/My Bank");
        WriteTextFile(file, WriteArchive(stored));

        PresetData preset;
        ASSERT_TRUE(ReadPresetFile(file, preset, kPresetReadCheckAgainstFileSystem));
        EXPECT_EQ(preset.id.name, "Lead 1");
        EXPECT_EQ(preset.id.packName, c.expectedBank);
        const PresetData rewritten = ReadArchive(ReadTextFile(file));
        EXPECT_EQ(rewritten.id.name, "Lead 1");
        EXPECT_EQ(rewritten.id.packName, c.expectedBank);
        EXPECT_EQ(rewritten.parameters, preset.parameters);

        // Without option 1 nothing is corrected.
        WriteTextFile(file, WriteArchive(stored));
        ASSERT_TRUE(ReadPresetFile(file, preset, 0));
        EXPECT_EQ(preset.id.name, "Lead");
    }
}

TEST_F(PresetFilesTest, CorrectionOfAFileThatCannotBeRewrittenStillCorrectsTheHeader)
{
    // The header reads, the rest of the archive is cut off: the file stays as it is.
    const std::string file = mRoot + "/Fenmar V/User/My Bank/Lead 1";
    std::filesystem::create_directories(mRoot + "/Fenmar V/User/My Bank");
    const std::string whole = WriteArchiveOfCopy(UserPreset("Lead", "Other"));
    const std::string truncated = whole.substr(0, whole.size() / 2);
    WriteTextFile(file, truncated);

    LogRecorder log("preset");
    PresetDataId id = UserPreset("Lead", "Other").id;
    EXPECT_NO_THROW(CheckPresetDataAgainstFileSystem(file, id));
    EXPECT_EQ(id.name, "Lead 1");
    EXPECT_EQ(id.packName, "My Bank");
    EXPECT_EQ(ReadTextFile(file), truncated);
    EXPECT_TRUE(ContainsLine(log.At("warning"), "Could not correct name and bank in preset file"));
}

TEST_F(PresetFilesTest, UnreadableFilesFailTheReadWithTheirMessage)
{
    LogRecorder log("preset");
    PresetData preset = UserPreset("Untouched", "Keys");
    EXPECT_FALSE(ReadPresetFile(mRoot + "/missing", preset, 3));
    EXPECT_EQ(preset.id.name, "Untouched");
    EXPECT_TRUE(ContainsLine(log.At("error"), "Could not read preset. File not found: \"" + mRoot + "/missing\""));

    WriteTextFile(mRoot + "/garbage", "22 serialization::archive 19 not a preset");
    EXPECT_FALSE(ReadPresetFile(mRoot + "/garbage", preset, 3));
    EXPECT_TRUE(ContainsLine(log.At("error"), "Invalid preset : could not read data \"\"" + mRoot + "/garbage\"\""));
}

TEST_F(PresetFilesTest, FactoryPresetsKeepTheirFavouriteFlagInASideFile)
{
    const std::string factory = mRoot + "/Fenmar V/Factory/Vintage Factory/Brass";
    PresetDataId id;
    id.isFavorite = true;
    ASSERT_TRUE(WriteFactoryEditFile(factory, id));
    const std::string info = mRoot + "/FactoryEdit/Fenmar V/Factory/Factory/Brass.info";
    EXPECT_TRUE(std::filesystem::is_regular_file(info));

    // A factory preset file reads its flag from there; one without a side file keeps its own.
    PresetData preset = UserPreset("Brass", "Vintage Factory");
    preset.id.isFactory = true;
    preset.id.isFavorite = false;
    std::filesystem::create_directories(mRoot + "/Fenmar V/Factory/Vintage Factory");
    WriteTextFile(factory, WriteArchive(preset));
    PresetData read;
    ASSERT_TRUE(ReadPresetFile(factory, read, 0));
    EXPECT_TRUE(read.id.isFavorite);

    std::filesystem::remove(info);
    ASSERT_TRUE(ReadPresetFile(factory, read, 0));
    EXPECT_FALSE(read.id.isFavorite);
}

TEST_F(PresetFilesTest, FavouriteFileThatCannotBeWrittenIsReported)
{
    // A plain file where the side-file tree must begin.
    WriteTextFile(mRoot + "/FactoryEdit", "in the way");
    LogRecorder log("preset");
    PresetDataId id;
    id.isFavorite = true;
    EXPECT_FALSE(WriteFactoryEditFile(mRoot + "/Fenmar V/Factory/Keys/Brass", id));
    EXPECT_TRUE(ContainsLine(log.At("error"), "Could not create the folder of the favourite file"));
}

TEST_F(PresetFilesTest, ReadStepsRunForTheRecordsThatNeedThem)
{
    std::vector<std::string> calls;
    InstallPresetReadSteps({ [&](PresetData& preset) { calls.push_back("variation " + preset.id.name); },
                             [&](PresetData& preset) { calls.push_back("summary " + preset.id.name); },
                             [&](PresetData& preset) { calls.push_back("upgrade " + preset.id.name); } });

    PresetData single = UserPreset("Single", "Keys");
    single.id.instrumentVariation = -1;
    PresetData host = UserPreset("Host", "Keys");
    host.id.instrumentId = 60;
    host.id.instrumentPart1 = 0;
    host.id.instrumentPart2 = 0;
    WriteTextFile(mRoot + "/Single", WriteArchive(single));
    WriteTextFile(mRoot + "/Host", WriteArchive(host));

    PresetData preset;
    EXPECT_TRUE(ReadPresetFile(mRoot + "/Single", preset, kPresetReadUpgrade));
    EXPECT_TRUE(ReadPresetFile(mRoot + "/Host", preset, 0));
    InstallPresetReadSteps({});
    EXPECT_EQ(calls, (std::vector<std::string> { "variation Single", "upgrade Single", "summary Host" }));
}
