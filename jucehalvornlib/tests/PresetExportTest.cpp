// Exporting presets into one archive: entries, additional files, bank image, what the system's
// unzip makes of the file, the round trip through the import, and an existing file that survives
// a failed export.
#include "Preset/PresetExport.h"
#include "JuceMessageThread.h"
#include "LogRecorder.h"
#include "LogTestSupport.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetArchive.h"
#include "Preset/PresetImport.h"
#include "PresetManagerFakes.h"
#include "PresetTestSupport.h"
#include "TestFolders.h"
#include "ZipFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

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
    preset.id.soundDesigner = "Someone";
    preset.parameters["Cutoff"] = cutoff;
    preset.parameters["Resonance"] = 0.125f;
    preset.dataParameters["Blob"] = std::string("\0\x01\xff\n", 4);
    return preset;
}

ZipFile ReadZip(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    ZipFile zip;
    zip.Parse(in);
    return zip;
}

std::vector<std::string> EntryNames(const ZipFile& zip)
{
    std::vector<std::string> names;
    for (const auto& entry : zip.mFiles)
        names.push_back(entry.first);
    return names;
}

std::string FileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/** The folder's entries by name. */
std::vector<std::string> Listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/** Lowers the file-size limit of this process until destroyed: writes beyond it fail with EFBIG. */
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &mSaved);
        mSavedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = mSaved;
        lowered.rlim_cur = bytes;
        mActive = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &mSaved);
        std::signal(SIGXFSZ, mSavedHandler);
    }
    bool IsActive() const { return mActive; }

private:
    rlimit mSaved {};
    void (*mSavedHandler)(int) = nullptr;
    bool mActive = false;
};

class PresetExportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mBase = MakeTempFolder("export");
        mImages = mBase / "Images";
        mSources = mBase / "Sources";
        mOut = mBase / "Out";
        for (const fs::path& folder : { mImages, mSources, mOut })
            fs::create_directories(folder);
        mFile = mOut / "bank.zip";
    }

    ExportResult ExportPresets(std::vector<PresetData>& presets, const ExportCollectCallback& collect = {})
    {
        return Export(mFile, presets, collect, mImages);
    }

    FreshLogger mFreshLogger;
    fs::path mBase, mImages, mSources, mOut, mFile;
};

} // namespace

TEST_F(PresetExportTest, ExportedArchivePassesUnzipAndImportsBackWithFilesAndImage)
{
    WriteTextFile((mImages / "Pack.png").string(), std::string("\x89PNG\r\n\x1a\n", 8) + "image");
    WriteTextFile((mSources / "kick.wav").string(), std::string(20000, '\x7f') + "end"); // several read chunks
    WriteTextFile((mSources / "snare.wav").string(), "snare");
    PresetData factory = MakePreset("Drums", "Pack", 0.25f);
    factory.id.isFactory = true;
    std::vector<PresetData> presets = { factory, MakePreset("Lead", "Pack"), MakePreset("Bass", "Other") };

    const ExportResult result = ExportPresets(presets,
                                              [&](PresetData& preset, std::vector<FileToExport>& files)
                                              {
                                                  if (preset.id.name != "Drums")
                                                      return;
                                                  files.push_back({ mSources / "kick.wav", "Kit/kick.wav", {} });
                                                  files.push_back({ mSources / "snare.wav", "Kit/x/snare.wav", {} });
                                              });
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(result.message.empty());
    EXPECT_EQ(Listing(mOut), std::vector<std::string> { "bank.zip" }); // no temporary file left

    EXPECT_EQ(EntryNames(ReadZip(mFile)),
              (std::vector<std::string> { "Fenmar/User/Other/Bass", "Fenmar/User/Pack/Drums", "Fenmar/User/Pack/Lead",
                                          "Pack.png" }));
    // The factory preset left as a user preset that remembers where it came from.
    EXPECT_FALSE(presets[0].id.isFactory);
    EXPECT_TRUE(presets[0].id.originalFactory);
    EXPECT_EQ(presets[0].id.originalPackName, "Pack");
    EXPECT_EQ(presets[0].id.originalPresetName, "Drums");

    if (std::system("command -v unzip > /dev/null 2>&1") != 0)
        std::cout << "[  NOTE    ] unzip is not installed: the archive check by the system's unzip is left out\n";
    else
    {
        const std::string command = "unzip -t -qq '" + mFile.string() + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }

    const fs::path root = mBase / "ImportRoot";
    const fs::path importedImages = mBase / "ImportedImages";
    fs::create_directories(importedImages);
    ImportDestinations destinations;
    destinations.presetsRoot = root;
    destinations.packImagesFolder = importedImages;
    std::vector<PresetData> imported;
    std::vector<PresetDataId> refused;
    ASSERT_TRUE(Import(mFile, imported, refused, {}, destinations));

    EXPECT_TRUE(refused.empty());
    ASSERT_EQ(imported.size(), 3u);
    // Entries come back in name order.
    EXPECT_EQ(imported[0], presets[2]);
    EXPECT_EQ(imported[1], presets[0]);
    EXPECT_EQ(imported[2], presets[1]);
    EXPECT_EQ(FileBytes(root / "Kit/kick.wav"), FileBytes(mSources / "kick.wav"));
    EXPECT_EQ(FileBytes(root / "Kit/x/snare.wav"), "snare");
    EXPECT_EQ(FileBytes(importedImages / "__Bank_Image"), FileBytes(mImages / "Pack.png"));
}

TEST_F(PresetExportTest, SameEntryTwiceKeepsTheFirstAndWarns)
{
    std::vector<PresetData> presets = { MakePreset("P", "B", 0.1f), MakePreset("P", "B", 0.9f) };
    LogRecorder log("common");
    ASSERT_TRUE(ExportPresets(presets).ok);

    const ZipFile zip = ReadZip(mFile);
    EXPECT_EQ(EntryNames(zip), std::vector<std::string> { "Fenmar/User/B/P" });
    EXPECT_EQ(ReadArchive(zip.mFiles.at("Fenmar/User/B/P")).parameters.at("Cutoff"), 0.1f);
    EXPECT_TRUE(ContainsLine(log.At("warning"), "This file Fenmar/User/B/P is already in the ZipFile"));
}

TEST_F(PresetExportTest, MissingFilesAndImagesAreLeftOut)
{
    // A preset without files holds exactly one archive; a missing file is logged and left out.
    std::vector<PresetData> presets = { MakePreset("P", "NoImage"), MakePreset("Q", "NoImage") };
    LogRecorder log("preset");
    ASSERT_TRUE(ExportPresets(presets,
                              [&](PresetData& preset, std::vector<FileToExport>& files)
                              {
                                  if (preset.id.name == "Q")
                                      files.push_back({ mSources / "gone.wav", "Kit/gone.wav", {} });
                              })
                    .ok);
    EXPECT_TRUE(ContainsLine(log.At("error"), "Couldn't find file to export: " + (mSources / "gone.wav").string()));

    const ZipFile zip = ReadZip(mFile);
    EXPECT_EQ(EntryNames(zip), (std::vector<std::string> { "Fenmar/User/NoImage/P", "Fenmar/User/NoImage/Q" }));
    for (const auto& [name, content] : zip.mFiles)
    {
        PresetData alone = ReadArchive(content);
        EXPECT_EQ(content, WriteArchive(alone)) << name; // nothing after the preset's archive
    }
}

TEST_F(PresetExportTest, BankNamesThatAreNotPlainNamesBringNoImage)
{
    fs::create_directories(mImages / "sub");
    WriteTextFile((mImages / "sub/x.png").string(), "image outside the bank images");
    WriteTextFile((mBase / "secret.png").string(), "secret");
    for (const std::string bank : { "sub/x", "../secret" })
    {
        std::vector<PresetData> presets = { MakePreset("P", bank) };
        LogRecorder log("preset");
        ASSERT_TRUE(ExportPresets(presets).ok) << bank;
        for (const std::string& name : EntryNames(ReadZip(mFile)))
            EXPECT_FALSE(name.ends_with(".png")) << bank;
        EXPECT_TRUE(ContainsLine(log.At("error"), "not a plain bank name")) << bank;
    }
}

TEST_F(PresetExportTest, AFailedExportLeavesTheExistingFileAsItWas)
{
    const std::string existing = "the user's earlier export";
    WriteTextFile(mFile.string(), existing);

    {
        std::vector<PresetData> none;
        LogRecorder log("preset");
        const ExportResult result = ExportPresets(none);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, "Cannot export an empty preset list");
        EXPECT_TRUE(ContainsLine(log.At("error"), "Cannot export an empty preset list" + mFile.string()));
        EXPECT_EQ(FileBytes(mFile), existing);
    }
    {
        // Every write beyond a few bytes fails: the new archive cannot be written.
        std::vector<PresetData> presets = { MakePreset("P", "B") };
        ExportResult result;
        {
            FileSizeLimit limit(16);
            ASSERT_TRUE(limit.IsActive());
            result = ExportPresets(presets);
        }
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, "Cannot write the export file " + mFile.string());
        EXPECT_EQ(FileBytes(mFile), existing);
        EXPECT_EQ(Listing(mOut), std::vector<std::string> { "bank.zip" });
    }
    {
        std::vector<PresetData> presets = { MakePreset("P", "B") };
        EXPECT_FALSE(Export(mOut, presets, {}, mImages).ok);
        EXPECT_FALSE(Export(mBase / "NoSuchFolder/bank.zip", presets, {}, mImages).ok);
        EXPECT_EQ(FileBytes(mFile), existing);
    }
    // A successful export replaces it.
    std::vector<PresetData> presets = { MakePreset("P", "B") };
    ASSERT_TRUE(ExportPresets(presets).ok);
    EXPECT_EQ(EntryNames(ReadZip(mFile)), std::vector<std::string> { "Fenmar/User/B/P" });
}

namespace
{
class ExportingManager : public IPresetManager
{
public:
    explicit ExportingManager(fs::path samples) : IPresetManager(std::make_unique<FakeLoader>()), mSamples(samples) {}

    void CollectAdditionalFiles(PresetData& preset, std::vector<FileToExport>& files, bool) override
    {
        files.push_back({ mSamples / (preset.id.name + ".wav"), preset.id.name + "/sample.wav", {} });
    }
    void ResolveAdditionalFiles(PresetData& preset, std::vector<FileToImport>& files, bool) override
    {
        // Samples go to the samples folder, except where a broken resolver sends them elsewhere.
        for (FileToImport& file : files)
            file.path = (preset.id.name == "Stray" ? mSamples.parent_path() : mSamples / "In") / file.path;
    }
    std::string GetSamplesFolder() override { return mSamples.string(); }

    fs::path mSamples;
};
} // namespace

TEST_F(PresetExportTest, TheManagerExportsTheEditedPresetLiveAndImportsIntoItsFolders)
{
    JuceMessageThread messages;
    const fs::path samples = mBase / "Samples";
    fs::create_directories(samples);
    WriteTextFile((samples / "Edited.wav").string(), "edited sample");
    WriteTextFile((samples / "Stray.wav").string(), "stray sample");
    ExportingManager manager(samples);
    manager.SetBaseFolder((mBase / "Root").string());
    manager.SetPresetParamWrapper(std::make_unique<FakeWrapper>());
    manager.GetCurrentPreset() = MakePreset("Edited", "B", 0.75f);

    const ExportResult result = manager.Export(mFile, { MakePreset("Edited", "B", 0.1f), MakePreset("Stray", "B") });
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(ReadArchive(ReadZip(mFile).mFiles.at("Fenmar/User/B/Edited")).parameters.at("Cutoff"), 0.75f);

    std::vector<PresetData> imported;
    std::vector<PresetDataId> refused;
    EXPECT_TRUE(manager.Import(mFile, imported, refused));
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0].id.name, "Edited");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].name, "Stray");
    EXPECT_EQ(FileBytes(samples / "In/Edited/sample.wav"), "edited sample");
    EXPECT_FALSE(fs::exists(mBase / "Stray"));
    messages.Flush();
}
