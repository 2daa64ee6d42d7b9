// Importing preset archives: presets, their additional files and the bank image, and archives
// crafted to write outside the import folders or to confuse the reader.
#include "Preset/PresetImport.h"
#include "LogRecorder.h"
#include "LogTestSupport.h"
#include "Preset/PresetArchive.h"
#include "PresetTestSupport.h"
#include "TestFolders.h"
#include "ZipFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib;
using namespace Halvorn::Testing;
namespace fs = std::filesystem;

namespace
{

PresetData MakePreset(const std::string& name, const std::string& bank, float cutoff = 0.5f)
{
    PresetData preset;
    preset.id.name = name;
    preset.id.packName = bank;
    preset.id.instrumentId = 25;
    preset.parameters["Cutoff"] = cutoff;
    preset.dataParameters["Blob"] = std::string("\0\x01\xff", 3);
    return preset;
}

/** A preset entry: the preset's archive, then the archive of its files when there are any. */
std::string PresetEntry(PresetData preset, const std::vector<FileToImport>& files = {})
{
    std::ostringstream out;
    SavePresetDataToStream(out, preset);
    if (!files.empty())
        SaveFilesToImport(out, files);
    return out.str();
}

std::string FileListEntry(const std::vector<FileToImport>& files)
{
    std::ostringstream out;
    SaveFilesToImport(out, files);
    return out.str();
}

std::string ZipBytes(const std::map<std::string, std::string>& entries)
{
    ZipFile zip;
    for (const auto& [name, content] : entries)
    {
        std::istringstream data(content);
        EXPECT_TRUE(zip.AddFile(name, data));
    }
    std::ostringstream out;
    zip.Write(out);
    return out.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::vector<std::string> Names(const std::vector<PresetData>& presets)
{
    std::vector<std::string> names;
    for (const PresetData& preset : presets)
        names.push_back(preset.id.packName + "/" + preset.id.name);
    return names;
}

/** Every file below `folder`, as paths relative to it. */
std::vector<std::string> FilesBelow(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            files.push_back(fs::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

class PresetImportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mBase = MakeTempFolder("import");
        mRoot = mBase / "Presets";
        mSamples = mBase / "Samples";
        mImages = mBase / "Images";
        mOutside = mBase / "Outside";
        for (const fs::path& folder : { mRoot, mSamples, mImages, mOutside })
            fs::create_directories(folder);
        mDestinations.presetsRoot = mRoot;
        mDestinations.samplesFolder = mSamples;
        mDestinations.packImagesFolder = mImages;
        mArchive = mBase / "bank.zip";
    }

    bool ImportArchive(const std::map<std::string, std::string>& entries, const ImportPresetCallback& onPreset = {})
    {
        WriteBytes(mArchive, ZipBytes(entries));
        return ImportFile(mArchive, onPreset);
    }

    bool ImportFile(const fs::path& file, const ImportPresetCallback& onPreset = {})
    {
        return Import(file, mPresets, mRefused, onPreset, mDestinations);
    }

    FreshLogger mFreshLogger;
    fs::path mBase, mRoot, mSamples, mImages, mOutside, mArchive;
    ImportDestinations mDestinations;
    std::vector<PresetData> mPresets;
    std::vector<PresetDataId> mRefused;
};

} // namespace

TEST_F(PresetImportTest, PresetsAndTheirFilesArriveBehindTheCallersPresets)
{
    mPresets = { MakePreset("Old1", "Mine"), MakePreset("Old2", "Mine") };
    const std::vector<FileToImport> files = { { "Kit/kick.wav", std::string("RIFF\0\x01", 6) },
                                              { "Kit/deep/snare.wav", "SN" } };
    PresetData withFiles = MakePreset("Drums", "Pack", 0.25f);
    withFiles.id.playlistPreset = 3;
    std::vector<std::string> toldAbout;
    const bool ok = ImportArchive({ { "Fenmar/User/Pack/Drums", PresetEntry(withFiles, files) },
                                    { "Fenmar/User/Pack/Lead", PresetEntry(MakePreset("Lead", "Pack")) } },
                                  [&](PresetData& preset, std::vector<FileToImport>& list)
                                  { toldAbout.push_back(preset.id.name + ":" + std::to_string(list.size())); });

    EXPECT_TRUE(ok);
    EXPECT_EQ(Names(mPresets), (std::vector<std::string> { "Mine/Old1", "Mine/Old2", "Pack/Drums", "Pack/Lead" }));
    EXPECT_EQ(toldAbout, (std::vector<std::string> { "Drums:2", "Lead:0" }));
    EXPECT_EQ(mPresets[2].id.playlistPreset, 0);
    EXPECT_EQ(mPresets[2].parameters, withFiles.parameters);
    EXPECT_EQ(mPresets[2].dataParameters, withFiles.dataParameters);
    EXPECT_EQ(ReadTextFile((mRoot / "Kit/kick.wav").string()), files[0].content);
    EXPECT_EQ(ReadTextFile((mRoot / "Kit/deep/snare.wav").string()), "SN");
    EXPECT_TRUE(mRefused.empty());
}

TEST_F(PresetImportTest, NamesAreTrimmedCutOrSkipped)
{
    struct Case
    {
        std::string bank;
        std::string name;
        std::string expected; // bank/name, empty: skipped
    };
    const std::string bank30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    const std::vector<Case> cases = {
        { bank30, "P", bank30.substr(0, 24) + "/P" },
        { bank30.substr(0, 24), "P", bank30.substr(0, 24) + "/P" },
        { "  " + bank30.substr(0, 24) + " \t", " P\n", bank30.substr(0, 24) + "/P" },
        { "Pack", "   ", "" },
        { " \t", "P", "" },
    };
    for (const Case& c : cases)
    {
        mPresets.clear();
        LogRecorder log("preset");
        EXPECT_TRUE(ImportArchive({ { "entry", PresetEntry(MakePreset(c.name, c.bank)) } })) << c.bank;
        EXPECT_EQ(Names(mPresets), c.expected.empty() ? std::vector<std::string>() : std::vector { c.expected })
            << c.bank;
        EXPECT_TRUE(log.At("error").empty()) << c.bank;
    }
}

TEST_F(PresetImportTest, OneTrailingByteIsNoFileListButTwoAreRead)
{
    // The archive's own final line end is the one byte that follows the record.
    const std::string preset = PresetEntry(MakePreset("P", "B"));
    ASSERT_TRUE(preset.ends_with("\n"));
    std::vector<size_t> listSizes;
    const auto count = [&](PresetData&, std::vector<FileToImport>& files) { listSizes.push_back(files.size()); };

    EXPECT_TRUE(ImportArchive({ { "a", preset } }, count));
    EXPECT_EQ(listSizes, std::vector<size_t> { 0 });

    // One byte more starts a file list; this one does not make one.
    LogRecorder log("preset");
    EXPECT_FALSE(ImportArchive({ { "a", preset + "\n" } }, count));
    EXPECT_EQ(listSizes, (std::vector<size_t> { 0, 0 }));
    EXPECT_TRUE(ContainsLine(log.At("error"), "Failed to read bank image in imported archive. With error : "));
    EXPECT_EQ(mPresets.size(), 2u); // the preset goes on with what was read
}

TEST_F(PresetImportTest, TheLastBankImageByNameIsKeptAndAPngPresetIsAPreset)
{
    const bool ok = ImportArchive({
        { "A.png", FileListEntry({ { "A.png", "first" } }) },
        { "B.png", FileListEntry({ { "ignored", "old" }, { "B.png", "second" } }) },
        // A preset whose name happens to end in ".png" is still a preset.
        { "Fenmar/User/Pack/Cover.png", PresetEntry(MakePreset("Cover.png", "Pack")) },
    });

    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadTextFile((mImages / "__Bank_Image").string()), "second");
    EXPECT_EQ(Names(mPresets), std::vector<std::string> { "Pack/Cover.png" });
    EXPECT_EQ(FilesBelow(mImages), std::vector<std::string> { "__Bank_Image" });
}

TEST_F(PresetImportTest, AnUnreadableBankImageIsLoggedAndTheRestImported)
{
    LogRecorder log("preset");
    EXPECT_TRUE(ImportArchive({ { "A.png", "\x89PNG raw bytes" }, { "p", PresetEntry(MakePreset("P", "B")) } }));
    EXPECT_TRUE(ContainsLine(log.At("error"), "Failed to read bank image in imported archive. With error : "));
    EXPECT_EQ(mPresets.size(), 1u);
    EXPECT_FALSE(fs::exists(mImages / "__Bank_Image"));
}

TEST_F(PresetImportTest, DestinationsThatLeaveTheImportFoldersRefuseThePreset)
{
    fs::create_symlink(mOutside, mRoot / "Escape");
    fs::create_directories(mRoot / "Kit");
    WriteTextFile((mOutside / "victim.wav").string(), "keep me");
    fs::create_symlink(mOutside / "victim.wav", mRoot / "Kit/victim.wav");

    struct Case
    {
        std::string label;
        std::string archivePath;
        std::string rewrittenTo; // by the callback; empty: kept
        bool calledBack;
    };
    const std::vector<Case> cases = {
        { "absolute", (mOutside / "a.wav").string(), "", false },
        { "parent element", "Kit/../../Outside/a.wav", "", false },
        { "symlinked folder", "Escape/a.wav", "", true },
        { "symlinked file", "Kit/victim.wav", "", true },
        { "rewritten outside", "Kit/a.wav", (mOutside / "a.wav").string(), true },
        { "rewritten with ..", "Kit/a.wav", (mSamples / "../Outside/a.wav").string(), true },
        { "rewritten relative ..", "Kit/a.wav", "Kit/../../Outside/a.wav", true },
        { "rewritten to a sibling", "Kit/a.wav", mBase.string() + "/SamplesX/a.wav", true },
    };
    for (const Case& c : cases)
    {
        mPresets.clear();
        mRefused.clear();
        bool called = false;
        LogRecorder log("preset");
        const std::vector<FileToImport> files = { { "Kit/fine.wav", "ok" }, { c.archivePath, "evil" } };
        const bool ok = ImportArchive(
            { { "p", PresetEntry(MakePreset("P", "B"), files) }, { "q", PresetEntry(MakePreset("Q", "B")) } },
            [&](PresetData&, std::vector<FileToImport>& list)
            {
                called |= !list.empty();
                if (!c.rewrittenTo.empty() && list.size() == 2)
                    list[1].path = c.rewrittenTo;
            });

        EXPECT_TRUE(ok) << c.label;
        EXPECT_EQ(Names(mPresets), std::vector<std::string> { "B/Q" }) << c.label;
        ASSERT_EQ(mRefused.size(), 1u) << c.label;
        EXPECT_EQ(mRefused[0].name, "P") << c.label;
        EXPECT_EQ(called, c.calledBack) << c.label;
        EXPECT_TRUE(ContainsLine(log.At("error"), "Couldn't import additional file: ")) << c.label;
        // Nothing of the refused preset was written, its harmless file neither.
        EXPECT_FALSE(fs::exists(mRoot / "Kit/fine.wav")) << c.label;
        EXPECT_EQ(FilesBelow(mOutside), std::vector<std::string> { "victim.wav" }) << c.label;
        EXPECT_EQ(ReadTextFile((mOutside / "victim.wav").string()), "keep me") << c.label;
        EXPECT_TRUE(fs::is_symlink(mRoot / "Kit/victim.wav")) << c.label;
    }
}

TEST_F(PresetImportTest, TheCallbackMayMoveFilesIntoTheSamplesFolder)
{
    const bool ok = ImportArchive({ { "p", PresetEntry(MakePreset("P", "B"), { { "Kit/a.wav", "A" } }) } },
                                  [&](PresetData& preset, std::vector<FileToImport>& list)
                                  {
                                      list[0].path = mSamples / "Imported/a.wav";
                                      preset.dataParameters["Sample"] = list[0].path.string();
                                  });

    EXPECT_TRUE(ok);
    ASSERT_EQ(mPresets.size(), 1u);
    EXPECT_EQ(mPresets[0].dataParameters["Sample"], (mSamples / "Imported/a.wav").string());
    EXPECT_EQ(ReadTextFile((mSamples / "Imported/a.wav").string()), "A");
    EXPECT_FALSE(fs::exists(mRoot / "Kit"));
}

TEST_F(PresetImportTest, AFileThatCannotBeWrittenRefusesOnlyItsPreset)
{
    fs::create_directories(mRoot / "Kit/taken.wav"); // a folder where the file should go
    LogRecorder log("preset");
    const bool ok = ImportArchive({
        { "p", PresetEntry(MakePreset("P", "B"), { { "Kit/taken.wav", "x" }, { "Kit/other.wav", "y" } }) },
        { "q", PresetEntry(MakePreset("Q", "B"), { { "noparent.wav", "z" } }) },
    });

    EXPECT_TRUE(ok);
    EXPECT_EQ(Names(mPresets), std::vector<std::string> { "B/Q" });
    ASSERT_EQ(mRefused.size(), 1u);
    EXPECT_EQ(mRefused[0].name, "P");
    EXPECT_TRUE(ContainsLine(log.At("error"), "Couldn't import additional file: Kit/taken.wav"));
    EXPECT_TRUE(ContainsLine(log.At("error"), "Additional file: noparent.wav has an empty parent directory"));
    EXPECT_EQ(ReadTextFile((mRoot / "Kit/other.wav").string()), "y");
    EXPECT_FALSE(fs::exists(mRoot / "noparent.wav"));
}

TEST_F(PresetImportTest, BadArchivesAreRefusedWithoutWritingAnything)
{
    const std::string good = ZipBytes({ { "A1", PresetEntry(MakePreset("P", "B"), { { "Kit/a.wav", "A" } }) },
                                        { "A2", PresetEntry(MakePreset("Q", "B"), { { "Kit/b.wav", "B" } }) } });
    std::string duplicate = good;
    for (size_t at = duplicate.find("A2"); at != std::string::npos; at = duplicate.find("A2", at))
        duplicate.replace(at, 2, "A1");
    ASSERT_NE(duplicate, good);
    std::string wrongCrc = good;
    wrongCrc[wrongCrc.find("Cutoff")] = 'X';

    struct Case
    {
        std::string label;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        { "duplicate names", duplicate },
        { "truncated directory", good.substr(0, good.size() - 30) },
        { "no end record", good.substr(0, good.size() - 22) },
        { "cut in the data", good.substr(0, 60) },
        { "corrupt data", wrongCrc },
        { "local header only", std::string("PK\x03\x04", 4) + std::string(10, '\xff') },
    };
    for (const Case& c : cases)
    {
        mPresets = { MakePreset("Old", "Mine") };
        LogRecorder log("preset");
        WriteBytes(mArchive, c.bytes);
        EXPECT_FALSE(ImportFile(mArchive)) << c.label;
        EXPECT_EQ(Names(mPresets), std::vector<std::string> { "Mine/Old" }) << c.label;
        EXPECT_TRUE(mRefused.empty()) << c.label;
        EXPECT_FALSE(log.At("error").empty()) << c.label;
        EXPECT_TRUE(FilesBelow(mRoot).empty()) << c.label;
    }
}

TEST_F(PresetImportTest, OnlyRegularZipFilesBringPresets)
{
    mPresets = { MakePreset("Old", "Mine") };
    {
        LogRecorder log("preset");
        EXPECT_FALSE(ImportFile(mBase / "missing.zip"));
        EXPECT_FALSE(ImportFile(mRoot));
        EXPECT_TRUE(ContainsLine(log.At("error"), "can only import regular files : "));
    }
    WriteBytes(mArchive, "not a zip at all");
    EXPECT_TRUE(ImportFile(mArchive));
    EXPECT_TRUE(ImportArchive({}));
    EXPECT_EQ(Names(mPresets), std::vector<std::string> { "Mine/Old" });
}

TEST_F(PresetImportTest, AnEntryThatIsNoPresetIsLoggedAndTheOthersImported)
{
    LogRecorder log("preset");
    EXPECT_FALSE(
        ImportArchive({ { "a", "22 serialization::archive 10 garbage" }, { "b", PresetEntry(MakePreset("P", "B")) } }));
    EXPECT_TRUE(ContainsLine(log.At("error"), "Couldn't import file: a With error : "));
    EXPECT_EQ(Names(mPresets), std::vector<std::string> { "B/P" });
}

TEST(PresetImportDestination, OnlyPlacesBelowTheImportFoldersAreAccepted)
{
    ImportDestinations destinations;
    destinations.presetsRoot = "/data/Presets/";
    destinations.samplesFolder = "/data/Samples";
    struct Case
    {
        std::string path;
        std::string expected; // empty: refused
    };
    const std::vector<Case> cases = {
        { "Kit/a.wav", "/data/Presets/Kit/a.wav" },
        { "./Kit/./a.wav", "/data/Presets/Kit/a.wav" },
        { "/data/Samples/x/a.wav", "/data/Samples/x/a.wav" },
        { "/data/Presets/a.wav", "/data/Presets/a.wav" },
        { "/data/Presets", "" },
        { "/data/PresetsX/a.wav", "" },
        { "/data/a.wav", "" },
        { "Kit/../a.wav", "" },
        { "Kit/", "" },
        { "a.wav", "" },
        { "", "" },
    };
    for (const Case& c : cases)
    {
        fs::path resolved;
        EXPECT_EQ(ResolveImportDestination(c.path, destinations, resolved), !c.expected.empty()) << c.path;
        EXPECT_EQ(resolved.string(), c.expected) << c.path;
    }
}
