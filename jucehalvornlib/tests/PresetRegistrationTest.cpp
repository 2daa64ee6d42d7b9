// Registering imported presets: unique bank and preset names, the bank image, one saved file and
// database row per preset, one refresh at the end.
#include "JuceMessageThread.h"
#include "LogRecorder.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetFiles.h"
#include "Preset/PresetSaving.h"
#include "PresetManagerFakes.h"
#include "PresetTestSupport.h"
#include "Resources.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib;
using namespace Halvorn::Testing;

namespace
{

class RegisteringManager : public IPresetManager
{
public:
    RegisteringManager() : IPresetManager(std::make_unique<FakeLoader>()) {}
    bool IsSoundDesignMode() override { return false; }
};

PresetData Imported(const std::string& name, const std::string& bank, bool factory = false)
{
    PresetData preset;
    preset.id.name = name;
    preset.id.packName = bank;
    preset.id.instrumentId = 25;
    preset.id.isFactory = factory;
    preset.id.instrumentVersion = "0.9.0";
    preset.parameters["Cutoff"] = 0.5f;
    return preset;
}

std::vector<std::string> Names(const std::vector<PresetData>& presets)
{
    std::vector<std::string> names;
    for (const PresetData& preset : presets)
        names.push_back(preset.id.packName + "/" + preset.id.name);
    return names;
}

class PresetRegistrationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mRoot = MakeTempFolder("registration");
        mManager = std::make_unique<RegisteringManager>();
        auto browser = std::make_unique<FakeDatabaseBrowser>(mRoot + "/presets.db");
        mBrowser = browser.get();
        mManager->SetPresetBrowserController(std::move(browser));
        mManager->SetPresetParamWrapper(std::make_unique<FakeWrapper>());
        mManager->SetBaseFolder(mRoot);
    }

    void TearDown() override
    {
        mMessages.Flush();
        mManager.reset();
    }

    bool Saved(const std::string& bank, const std::string& name) const
    {
        return std::filesystem::exists(mRoot + "/Fenmar V/User/" + bank + "/" + name);
    }

    FreshLogger mFreshLogger;
    JuceMessageThread mMessages;
    std::string mRoot;
    std::unique_ptr<RegisteringManager> mManager;
    FakeDatabaseBrowser* mBrowser = nullptr;
};

/** The pack-image folder below the test's private data folder, created; empty when the shared folder lies elsewhere. */
std::string PrivatePackImagesFolder()
{
    const std::string shared = Resources::GetInstance()->GetProgramDataPath() + "/Halvorn/Shared";
    std::filesystem::create_directories(shared + "/images/qr8_images/packs");
    const std::string folder = Resources::GetInstance()->GetPacksImagesFolder();
    return folder.rfind(Resources::GetInstance()->GetProgramDataPath(), 0) == 0 ? folder : std::string();
}
} // namespace

TEST_F(PresetRegistrationTest, ACollidingBankGetsTheFirstFreeNumberedName)
{
    const std::string bank24 = "ABCDEFGHIJKLMNOPQRSTUVWX";
    const std::string euros = "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
                              "\xE2\x82\xAC"; // eight 3-byte characters, 24 bytes
    struct Case
    {
        std::string label;
        std::string bank;
        std::vector<std::string> existingPacks; // besides the bank holding "Warm"
        std::string expected;
    };
    std::vector<Case> cases = {
        { "new bank", "Pads", {}, "Pads" },
        { "first free", "Pads", {}, "Pads_1" },
        { "second free", "Pads", { "Pads_1" }, "Pads_2" },
        { "numbered import", "Pads_1", { "Pads" }, "Pads_2" },
        { "cut to 22", bank24, {}, "ABCDEFGHIJKLMNOPQRSTUV_1" },
        { "cut to 21", bank24, {}, "ABCDEFGHIJKLMNOPQRSTU_10" },
        { "multi-byte", euros, {}, euros.substr(0, 21) + "_1" },
    };
    for (int n = 1; n <= 9; ++n)
        cases[5].existingPacks.push_back(bank24.substr(0, 22) + "_" + std::to_string(n));

    for (const Case& c : cases)
    {
        mBrowser->mRows.clear();
        mBrowser->mPacks = { c.existingPacks.begin(), c.existingPacks.end() };
        if (c.label != "new bank")
            mBrowser->AddRow("Warm", c.bank);
        std::vector<PresetData> presets = { Imported("Warm", c.bank), Imported("Cold", c.bank) };

        EXPECT_FALSE(mManager->AddPresetsToDataBase(presets, true));
        EXPECT_EQ(Names(presets), (std::vector<std::string> { c.expected + "/Warm", c.expected + "/Cold" })) << c.label;
        EXPECT_TRUE(Saved(c.expected, "Warm") && Saved(c.expected, "Cold")) << c.label;
        EXPECT_LE(c.expected.size(), kMaxRenamedBankLength);
    }
}

TEST_F(PresetRegistrationTest, PresetNamesCollideOnlyWithTheSamePresetInTheSettledBank)
{
    // "Lead" lives in another bank and, as a user preset, in the bank the import settles on.
    mBrowser->AddRow("Warm", "Elsewhere");
    mBrowser->AddRow("Lead", "Pads");
    mBrowser->AddRow("Lead_1", "Other");
    std::vector<PresetData> presets = { Imported("Warm", "Pads"), Imported("Lead", "Keys"),
                                        Imported("Lead", "Keys", true) };
    mManager->AddPresetsToDataBase(presets, true);

    // Warm exists only elsewhere; the user Lead collides and skips the taken Lead_1; the factory
    // Lead does not collide with a user row (its flag is only cleared afterwards).
    EXPECT_EQ(Names(presets), (std::vector<std::string> { "Pads/Warm", "Pads/Lead_2", "Pads/Lead" }));
    for (const PresetData& preset : presets)
        EXPECT_FALSE(preset.id.isFactory);
}

TEST_F(PresetRegistrationTest, EachPresetIsSavedAndRegisteredAndTheBrowserRefreshedOnce)
{
    LogRecorder log("preset");
    std::vector<PresetData> presets = { Imported("One", "Pads"), Imported("a/b", "Pads"), Imported("Two", "Pads") };
    mManager->AddPresetsToDataBase(presets, false);

    EXPECT_TRUE(Saved("Pads", "One") && Saved("Pads", "Two"));
    EXPECT_TRUE(ContainsLine(log.At("error"), "Import : could not save to file "));
    EXPECT_EQ(mBrowser->mCalls,
              (std::vector<std::string> { "add Pads/One " + mRoot + "/Fenmar V/User/Pads/One 0 own",
                                          "add Pads/Two " + mRoot + "/Fenmar V/User/Pads/Two 0 own", "smart reload" }));
    EXPECT_FALSE(mManager->IsSaveBatchActive());

    // keepVersions false stamps the running version; true keeps the archive's.
    PresetData read;
    ASSERT_TRUE(ReadPresetFile(mRoot + "/Fenmar V/User/Pads/One", read, 0));
    EXPECT_EQ(read.id.instrumentVersion, "1.10.0");
    std::vector<PresetData> kept = { Imported("Three", "Pads") };
    mManager->AddPresetsToDataBase(kept, true);
    ASSERT_TRUE(ReadPresetFile(mRoot + "/Fenmar V/User/Pads/Three", read, 0));
    EXPECT_EQ(read.id.instrumentVersion, "0.9.0");
}

TEST_F(PresetRegistrationTest, WithoutBrowserOrPresetsNothingIsCheckedOrRefreshed)
{
    std::vector<PresetData> none;
    mManager->AddPresetsToDataBase(none, true);
    EXPECT_TRUE(mBrowser->mCalls.empty());

    mManager->SetPresetBrowserController(nullptr);
    std::vector<PresetData> presets = { Imported("Warm", "Pads") };
    mManager->AddPresetsToDataBase(presets, true);
    EXPECT_TRUE(Saved("Pads", "Warm"));
}

TEST_F(PresetRegistrationTest, TheImportedBankImageTakesTheFinalBankName)
{
    const std::string folder = PrivatePackImagesFolder();
    if (folder.empty())
        GTEST_SKIP() << "the shared folder is not the test's own";
    const std::string image = folder + "/" + mManager->GetBankImageKey();

    // Missing image: nothing changes in the folder.
    std::vector<PresetData> presets = { Imported("Warm", "Pads") };
    mManager->AddPresetsToDataBase(presets, true);
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    // Present: renamed to the bank the import settled on, replacing an older image.
    WriteTextFile(image, "png");
    WriteTextFile(folder + "/Pads_1.png", "old");
    presets = { Imported("Warm", "Pads") };
    mManager->AddPresetsToDataBase(presets, true);
    EXPECT_FALSE(std::filesystem::exists(image));
    EXPECT_EQ(ReadTextFile(folder + "/Pads_1.png"), "png");

    // A bank that is not a plain name never moves the image out of the folder.
    LogRecorder log("preset");
    WriteTextFile(image, "png");
    presets = { Imported("Warm", "..") };
    mManager->AddPresetsToDataBase(presets, true);
    EXPECT_TRUE(std::filesystem::exists(image));
    EXPECT_TRUE(ContainsLine(log.At("error"), "could not rename bank png file to ...png"));
    std::filesystem::remove(image);
}

TEST_F(PresetRegistrationTest, AMissingSharedFolderIsLoggedAndTheImportGoesOn)
{
    const std::string shared = Resources::GetInstance()->GetProgramDataPath() + "/Halvorn/Shared";
    if (!PrivatePackImagesFolder().empty())
        std::filesystem::remove_all(shared);
    LogRecorder log("preset");
    std::vector<PresetData> presets = { Imported("Warm", "Pads") };
    EXPECT_NO_THROW(mManager->AddPresetsToDataBase(presets, true));
    EXPECT_TRUE(Saved("Pads", "Warm"));
    if (!std::filesystem::exists(shared))
    {
        EXPECT_TRUE(ContainsLine(log.At("warning"), "unable to find Shared folder"));
    }
}

TEST(PresetRegistrationNames, StripNumericSuffixRemovesOnlyAnUnderscoreAndDigits)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "Bass_12", "Bass" }, { "Bass_1a", "Bass_1a" }, { "Bass_", "Bass_" }, { "Bass", "Bass" },
        { "_7", "" },          { "A_1_2", "A_1" },       { "", "" },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(StripNumericSuffix(name), expected) << name;
}
