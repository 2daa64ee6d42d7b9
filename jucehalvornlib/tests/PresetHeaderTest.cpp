// Reading a preset file's header alone, and the leading numbers of version texts.
#include "Preset/PresetHeader.h"
#include "LogRecorder.h"
#include "Preset/IPresetFileServices.h"
#include "Preset/PresetLogMessages.h"
#include "PresetTestSupport.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib;
using namespace Halvorn::Testing;

namespace
{
/** Records the calls that header reading makes, and changes the header so that the order shows. */
class RecordingServices : public IPresetFileServices
{
public:
    void CheckPresetDataAgainstFileSystem(const std::filesystem::path& file, PresetDataId& id) override
    {
        mCalls.push_back("check " + file.filename().string());
        id.name += "+checked";
    }
    void ReadFactoryEditFile(const std::filesystem::path&, PresetDataId& id) override
    {
        mCalls.push_back("favourite");
        id.isFavorite = true;
    }
    void CompletePresetCategories(PresetDataId& id) override
    {
        mCalls.push_back("categories");
        id.type = "Completed";
    }
    std::string GetPresetsRootPath() override { return "/root"; }

    std::vector<std::string> mCalls;
};

class ServicesGuard
{
public:
    explicit ServicesGuard(IPresetFileServices* services) { InstallPresetFileServices(services); }
    ~ServicesGuard() { InstallPresetFileServices(nullptr); }
};

class PresetHeaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = MakeTempFolder("presetheader");
        mPreset = MakeRichPreset();
        mPreset.id.isFactory = false;
        mPresetPath = mFolder + "/Bells";
        WriteTextFile(mPresetPath, WriteArchive(mPreset));
    }

    FreshLogger mFreshLogger;
    std::string mFolder;
    std::string mPresetPath;
    PresetData mPreset;
};
} // namespace

TEST_F(PresetHeaderTest, HeaderOfAFileIsRead)
{
    PresetDataId id;
    EXPECT_TRUE(ReadPresetId(mPresetPath, id, 3));
    EXPECT_EQ(id, mPreset.id);
}

TEST_F(PresetHeaderTest, OptionsAskTheInstalledServicesInOrder)
{
    RecordingServices services;
    ServicesGuard guard(&services);
    struct Case
    {
        int options;
        bool factory;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        { 0, false, {} },
        { 1, false, { "check Bells" } },
        { 2, false, { "categories" } },
        { 3, true, { "check Bells", "favourite", "categories" } },
        { 0, true, { "favourite" } },
    };
    for (const Case& c : cases)
    {
        mPreset.id.isFactory = c.factory;
        WriteTextFile(mPresetPath, WriteArchive(mPreset));
        services.mCalls.clear();
        PresetDataId id;
        EXPECT_TRUE(ReadPresetId(mPresetPath, id, c.options));
        EXPECT_EQ(services.mCalls, c.calls) << c.options;
        EXPECT_EQ(id.name == mPreset.id.name + "+checked", (c.options & 1) != 0);
    }
}

TEST_F(PresetHeaderTest, AFileThatIsNotAPresetLeavesTheHeaderAndLogsWhy)
{
    LogRecorder log("preset");
    const std::string path = mFolder + "/Say \"hi\" & go";
    WriteTextFile(path, "22 serialization::archive 11 0 7");
    PresetDataId id;
    id.name = "untouched";
    EXPECT_FALSE(ReadPresetId(path, id, 3));
    EXPECT_EQ(id.name, "untouched");
    const auto errors = log.At("error");
    ASSERT_EQ(errors.size(), 1u);
    const std::string expected = "Invalid preset : could not read data \"\"" + mFolder +
                                 "/Say &\"hi&\" && go\"\" with error : unsupported version";
    EXPECT_NE(errors[0].find(expected), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find("PresetHeader:"), 0u) << errors[0];
}

TEST_F(PresetHeaderTest, MissingFileAndBadMetadataFailToo)
{
    LogRecorder log("preset");
    PresetDataId id;
    EXPECT_FALSE(ReadPresetId(mFolder + "/missing", id, 0));

    PresetData preset;
    preset.id.hardwareVersion = 4;
    std::string bytes = WriteArchive(preset);
    bytes.replace(bytes.find("15 HardwareVersion 1 4"), 22, "15 HardwareVersion 1 x");
    WriteTextFile(mFolder + "/bad", bytes);
    EXPECT_FALSE(ReadPresetId(mFolder + "/bad", id, 0));
    const auto errors = log.At("error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("missing\"\" with error : input stream error"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("bad\"\" with error : stoi"), std::string::npos) << errors[1];
}

TEST(ParseMajorMinor, LeadingNumbersOfAVersionText)
{
    FreshLogger fresh;
    LogRecorder log("preset");
    const struct
    {
        std::string text;
        std::pair<int, int> result;
        bool warned;
    } cases[] = {
        { "2.7.1", { 2, 7 }, false },
        { "1.10", { 1, 10 }, false },
        { "0.3", { 0, 3 }, false },
        { "-1.2x", { -1, 2 }, false },
        { "3.", { 3, 0 }, false },
        { "0.0", { 0, 0 }, true },
        { "a.b", { 0, 0 }, true },
        { ".", { 0, 0 }, true },
        { "2", { 0, 0 }, false },
        { "", { 0, 0 }, false },
        { "99999999999.5", { 0, 5 }, false },
    };
    for (const auto& c : cases)
    {
        log.Clear();
        EXPECT_EQ(ParseMajorMinor(c.text.data(), c.text.size()), c.result) << c.text;
        const auto warnings = log.At("warning");
        ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u) << c.text;
        if (c.warned)
        {
            EXPECT_NE(warnings[0].find("] Invalid version string : " + c.text), std::string::npos) << warnings[0];
        }
    }
}

TEST(PresetLogMessages, FileOperationTexts)
{
    const std::filesystem::path path = "/p/A \"b\" & c";
    const struct
    {
        std::string text;
        std::string expected;
    } cases[] = {
        { PresetLogMessages::CouldNotReadData(path, "boom"),
          "Invalid preset : could not read data \"\"/p/A &\"b&\" && c\"\" with error : boom" },
        { PresetLogMessages::CouldNotReadData(path, nullptr),
          "Invalid preset : could not read data \"\"/p/A &\"b&\" && c\"\"" },
        { PresetLogMessages::FailedToWriteData(path, "disk"),
          "Failed to write data to \"/p/A &\"b&\" && c\" with error : disk" },
        { PresetLogMessages::FailedToWriteData(path, nullptr), "Failed to write data to \"/p/A &\"b&\" && c\"" },
        { PresetLogMessages::FailedToCheckFile(path, "x"),
          "Failed to check for errors in file \"/p/A &\"b&\" && c\" with error : x" },
        { PresetLogMessages::CouldNotReopenForSave(path),
          "could not reopen preset for save for error checking permissions: /p/A \"b\" & c" },
        { PresetLogMessages::CouldNotImportFile("f.zip", "bad"), "Couldn't import file: f.zip With error : bad" },
        { PresetLogMessages::CouldNotImportFile("f.zip", nullptr), "Couldn't import file: f.zip" },
        { PresetLogMessages::NoBankImageFound("/img", "none"), "No bank image found in path : /img. error : none" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
}
