// The SysEx bank import of the plug-in's preset manager, over a converter fake: preset names and
// number prefixes, the bank and its fallback, the values of each voice, the saved and registered
// records, and a file that gives no voice.
#include "presetmanager/PresetManager.h"

#include "FakePresetManagerController.h"
#include "JuceMessageThread.h"
#include "LogTestSupport.h"
#include "Preset/ISysexConvertor.h"
#include "Preset/PresetFiles.h"
#include "PresetManagerFakes.h"
#include "PresetParamWrapperFakes.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Halvorn::WrapperLib
{
namespace
{

using JuceHalvornLib::PresetData;

/** A converter whose voices are the given names; voice i has the values Algorithm = i / 256 and one data value. */
class FakeSysexConvertor final : public JuceHalvornLib::ISysexConvertor
{
public:
    bool Load(const std::string& path) override
    {
        mLoadedPaths.push_back(path);
        return !mNames.empty();
    }
    uint32_t GetNbPresets() override { return static_cast<uint32_t>(mNames.size()); }
    const std::string& GetPresetName(uint32_t index) override { return mNames.at(index); }
    const ParamList& Convert(uint32_t index) override
    {
        mParamList = { { "Algorithm", static_cast<float>(index) / 256.0f }, { "Op1_Level", 0.25f } };
        return mParamList;
    }
    const DataList& ConvertData(uint32_t index) override
    {
        mDataList = { { "Op1_Curve", std::string("\0\x01", 2) + static_cast<char>(index) } };
        return mDataList;
    }

    std::vector<std::string> mNames;
    std::vector<std::string> mLoadedPaths;
};

class SysexController : public Testing::FakePresetManagerController
{
public:
    JuceHalvornLib::ISysexConvertor* GetSysexConvertor() override { return mConvertor; }
    JuceHalvornLib::ISysexConvertor* mConvertor = nullptr;
};

class SysexBankImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mRoot = Halvorn::Testing::MakeTempFolder("sysex-import");
        mController.mConvertor = &mConvertor;
        mManager = std::make_unique<PresetManager>(&mController, &mHost);
        auto browser = std::make_unique<Halvorn::Testing::FakeDatabaseBrowser>(mRoot + "/db.db3");
        mBrowser = browser.get();
        mManager->SetPresetBrowserController(std::move(browser));
        mManager->SetBaseFolder(mRoot);
    }
    void TearDown() override
    {
        mMessages.Flush();
        mManager.reset();
    }

    std::string UserFile(const std::string& bank, const std::string& name) const
    {
        return mRoot + "/Fenmar V/User/" + bank + "/" + name;
    }

    /** The "add" calls the database received. */
    size_t Registered() const
    {
        size_t count = 0;
        for (const std::string& call : mBrowser->mCalls)
            count += call.rfind("add ", 0) == 0 ? 1 : 0;
        return count;
    }

    Halvorn::Testing::FreshLogger mFreshLogger;
    Halvorn::Testing::JuceMessageThread mMessages;
    std::string mRoot;
    FakeSysexConvertor mConvertor;
    Testing::FakeParamHost mHost;
    SysexController mController;
    std::unique_ptr<PresetManager> mManager;
    Halvorn::Testing::FakeDatabaseBrowser* mBrowser = nullptr;
};
} // namespace

TEST_F(SysexBankImportTest, ABankBecomesNumberedPresetsOfThisInstrumentInTheSysexBank)
{
    for (int i = 1; i <= 32; ++i)
        mConvertor.mNames.push_back("VOICE " + std::to_string(i));
    std::vector<PresetData> presets(1);
    presets[0].id.name = "Earlier";
    presets[0].id.packName = "Elsewhere";

    mManager->ImportSysexFile(mRoot + "/rom1a.syx", presets, "Bank");

    EXPECT_EQ(mConvertor.mLoadedPaths, (std::vector<std::string> { mRoot + "/rom1a.syx" }));
    ASSERT_EQ(presets.size(), 33u);
    EXPECT_EQ(presets[0].id.name, "Earlier"); // kept first, and not registered again
    EXPECT_EQ(presets[0].id.packName, "Elsewhere");
    EXPECT_EQ(Registered(), 32u);
    for (size_t i = 1; i <= 32; ++i)
    {
        const PresetData& preset = presets[i];
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        EXPECT_EQ(preset.id.name, number + " VOICE " + std::to_string(i));
        EXPECT_EQ(preset.id.packName, "Bank_Sysex");
        EXPECT_EQ(preset.id.instrumentId, 25);
        EXPECT_EQ(preset.id.type, "Keys");
        EXPECT_EQ(preset.id.soundDesigner, "SysEx");
        EXPECT_EQ(preset.id.mode, 0);
        EXPECT_FALSE(preset.id.isFactory);
        EXPECT_EQ(preset.parameters.at("Algorithm"), static_cast<float>(i - 1) / 256.0f);
        EXPECT_EQ(preset.dataParameters.at("Op1_Curve"), std::string("\0\x01", 2) + static_cast<char>(i - 1));

        PresetData read;
        ASSERT_TRUE(JuceHalvornLib::ReadPresetFile(UserFile("Bank_Sysex", preset.id.name), read, 0)) << preset.id.name;
        EXPECT_EQ(read.parameters, preset.parameters);
        EXPECT_EQ(read.dataParameters, preset.dataParameters);
        EXPECT_EQ(read.id.soundDesigner, "SysEx");
    }
    EXPECT_FALSE(std::filesystem::exists(UserFile("Elsewhere", "Earlier")));
}

TEST_F(SysexBankImportTest, VoiceNamesAreCleanedAndFallBackToTheFileName)
{
    mConvertor.mNames = { "A/B:C", "  *?\"<>|  ", "BRASS...", "\tE.PIANO 1\r",
                          "tab\x01"
                          "bell" };
    std::vector<PresetData> presets;
    mManager->ImportSysexFile(mRoot + "/My Voices.SYX", presets, "Bank");
    ASSERT_EQ(presets.size(), 5u);
    const std::vector<std::string> expected = { "01 ABC", "02 My Voices", "03 BRASS.", "04 E.PIANO 1", "05 tabbell" };
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(presets[i].id.name, expected[i]);
        EXPECT_TRUE(std::filesystem::exists(UserFile("Bank_Sysex", expected[i]))) << expected[i];
    }
    EXPECT_EQ(Registered(), 5u);
}

TEST_F(SysexBankImportTest, PrefixesFollowTheVoiceCount)
{
    struct Case
    {
        size_t voices;
        std::vector<std::pair<size_t, std::string>> names; // index -> expected name
    };
    const Case cases[] = {
        { 1, { { 0, "V" } } },
        { 2, { { 0, "01 V" }, { 1, "02 V" } } },
        { 256, { { 8, "09 V" }, { 9, "10 V" }, { 99, "100 V" }, { 255, "256 V" } } },
    };
    for (const Case& c : cases)
    {
        mConvertor.mNames.assign(c.voices, "V");
        std::vector<PresetData> presets;
        mManager->ImportSysexFile(mRoot + "/file.syx", presets, "Count" + std::to_string(c.voices));
        ASSERT_EQ(presets.size(), c.voices);
        for (const auto& [index, name] : c.names)
            EXPECT_EQ(presets[index].id.name, name) << c.voices << " voices, voice " << index;
    }
}

TEST_F(SysexBankImportTest, TheBankIsAPlainNameFromTheGivenOneOrTheFile)
{
    struct Case
    {
        const char* bankName;
        const char* file;
        const char* bank;
    };
    const Case cases[] = {
        { "", "/Old Banks/rom2b.syx", "rom2b_Sysex" },
        { "../../outside", "/rom.syx", ".outside_Sysex" },
        { " /// ", "/x/Strings.syx", "Strings_Sysex" },
    };
    for (const Case& c : cases)
    {
        mConvertor.mNames = { "ONE" };
        std::vector<PresetData> presets;
        mManager->ImportSysexFile(mRoot + c.file, presets, c.bankName);
        ASSERT_EQ(presets.size(), 1u) << c.bankName;
        EXPECT_EQ(presets[0].id.packName, c.bank) << c.bankName;
        EXPECT_TRUE(std::filesystem::exists(UserFile(c.bank, "ONE"))) << c.bank;
    }
    // Nothing was written beside the presets tree.
    EXPECT_FALSE(std::filesystem::exists(mRoot + "/outside_Sysex"));
    EXPECT_FALSE(std::filesystem::exists(mRoot + "/Fenmar V/outside_Sysex"));
}

TEST_F(SysexBankImportTest, AFileWithoutVoicesOrWithoutConverterRegistersNothing)
{
    std::vector<PresetData> presets(1);
    presets[0].id.name = "Kept";
    mManager->ImportSysexFile(mRoot + "/broken.syx", presets, "Bank");
    EXPECT_EQ(mConvertor.mLoadedPaths.size(), 1u);
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].id.name, "Kept");
    EXPECT_EQ(Registered(), 0u);
    EXPECT_FALSE(std::filesystem::exists(mRoot + "/Fenmar V"));

    mController.mConvertor = nullptr;
    mConvertor.mNames = { "ONE" };
    EXPECT_FALSE(mManager->HasSysexConvertor());
    mManager->ImportSysexFile(mRoot + "/rom.syx", presets, "Bank");
    EXPECT_EQ(mConvertor.mLoadedPaths.size(), 1u);
    EXPECT_EQ(presets.size(), 1u);
    EXPECT_EQ(Registered(), 0u);
}

TEST_F(SysexBankImportTest, AnImportNextToAnExistingBankGetsANewBank)
{
    mBrowser->AddRow("01 ONE", "Bank_Sysex");
    mConvertor.mNames = { "ONE", "TWO" };
    std::vector<PresetData> presets;
    mManager->ImportSysexFile(mRoot + "/rom.syx", presets, "Bank");
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].id.packName, "Bank_Sysex_1");
    EXPECT_EQ(presets[1].id.packName, "Bank_Sysex_1");
    EXPECT_TRUE(std::filesystem::exists(UserFile("Bank_Sysex_1", "02 TWO")));
}

} // namespace Halvorn::WrapperLib
