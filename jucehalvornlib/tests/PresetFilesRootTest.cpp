// The presets root, the temporary preset files of the preset manager and its file lookups.
#include "CException.h"
#include "InstrumentCatalogue.h"
#include "JuceMessageThread.h"
#include "LogRecorder.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetFiles.h"
#include "Preset/PresetsRoot.h"
#include "PresetManagerFakes.h"
#include "PresetTestSupport.h"
#include "Resources.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib;
using namespace Halvorn::Testing;

namespace
{
bool Exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

/** Points the resources folder at `folder` for the test's duration. */
class ResourcesFolderGuard
{
public:
    explicit ResourcesFolderGuard(const std::string& folder)
    {
        CaptureStdout quiet; // "not yet defined" when no test set it before
        mPrevious = Resources::GetInstance()->GetResourcesFolder();
        Resources::GetInstance()->SetResourcesFolder(folder);
    }
    ~ResourcesFolderGuard() { Resources::GetInstance()->SetResourcesFolder(mPrevious); }

private:
    std::string mPrevious;
};

/** A bundle whose resources folder has no "preset" folder beside it. */
class PresetsRootTest : public testing::Test
{
protected:
    FreshLogger mFreshLogger;
    std::string mBundle = MakeTempFolder("bundle");
    ResourcesFolderGuard mResources { mBundle + "/Contents/Resources" };
    std::string mProgramDataRoot = Resources::GetInstance()->GetProgramDataPath() + "/Halvorn/Presets";
};

class PresetManagerFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mRoot = MakeTempFolder("managerfiles");
        mParent = mRoot;
        mRoot += "/Presets";
        std::filesystem::create_directories(mRoot);
        auto browser = std::make_unique<RowBrowserController>(mRoot + "/db.db3");
        mBrowser = browser.get();
        mManager = std::make_unique<IPresetManager>(std::make_unique<FakeLoader>());
        mManager->SetPresetBrowserController(std::move(browser));
    }

    void TearDown() override
    {
        mMessages.Flush();
        mManager.reset();
    }

    /** A browser controller whose database has one row. */
    struct RowBrowserController : FakeBrowserController
    {
        using FakeBrowserController::FakeBrowserController;
        std::string GetPresetFilePathFromDatabase(const PresetDataId& id, bool) override
        {
            return id.name == mRowName ? mRowPath : std::string();
        }
        std::string mRowName;
        std::string mRowPath;
    };

    FreshLogger mFreshLogger;
    JuceMessageThread mMessages;
    std::string mRoot;
    std::string mParent;
    RowBrowserController* mBrowser = nullptr;
    std::unique_ptr<IPresetManager> mManager;
};

PresetData Named(const std::string& name, const std::string& bank)
{
    PresetData preset = MakeRichPreset();
    preset.id.name = name;
    preset.id.packName = bank;
    preset.id.isFactory = false;
    preset.id.playlistPreset = 0;
    return preset;
}
} // namespace

TEST_F(PresetsRootTest, ProgramDataFolderIsCreatedAndNothingBesideTheBundle)
{
    std::filesystem::remove_all(mProgramDataRoot);
    LogRecorder log("description");
    EXPECT_EQ(GetPresetsRootPath(), mProgramDataRoot);
    EXPECT_TRUE(std::filesystem::is_directory(mProgramDataRoot));
    EXPECT_FALSE(Exists(mBundle + "/Contents/preset"));
    EXPECT_EQ(log.At("info"), std::vector<std::string> { "[CONF] Presets located on " + mProgramDataRoot });
}

TEST_F(PresetsRootTest, AnExistingPresetFolderBesideTheResourcesIsHonoured)
{
    std::filesystem::create_directories(mBundle + "/Contents/preset");
    EXPECT_EQ(GetPresetsRootPath(), mBundle + "/Contents/preset");
}

TEST_F(PresetsRootTest, TemporaryFolderIsRemovedWithItsContent)
{
    std::filesystem::create_directories(mProgramDataRoot + "/tmp/Bank");
    WriteTextFile(mProgramDataRoot + "/tmp/Bank/Preset", "x");
    WriteTextFile(mProgramDataRoot + "/Keep", "y");
    EXPECT_TRUE(RemoveTemporaryPresetFolder());
    EXPECT_FALSE(Exists(mProgramDataRoot + "/tmp"));
    EXPECT_TRUE(Exists(mProgramDataRoot + "/Keep"));
    EXPECT_FALSE(RemoveTemporaryPresetFolder());
}

TEST(PresetsRootNames, PlainNamesAndDefaultPresetPath)
{
    struct Case
    {
        std::string name;
        bool plain;
    };
    const Case cases[] = {
        { "Lead 1", true },     { "Keys & Co \"Live\"", true },
        { ".hidden", true },    { "", false },
        { ".", false },         { "..", false },
        { "../evil", false },   { "a/b", false },
        { "a\\b", false },      { "a..b", false },
        { "tab\there", false }, { std::string("nul\0x", 5), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlainPresetName(c.name), c.plain) << c.name;

    CaptureStdout quiet;
    const std::string path = GetDefaultPresetPath("x");
    EXPECT_TRUE(path.ends_with("/tmp/defaultpreset.pref")) << path;
}

TEST_F(PresetManagerFilesTest, TemporaryPresetFileLandsInTmpAndHostileNamesStayOut)
{
    std::string path = "unchanged";
    ASSERT_TRUE(mManager->WritePresetDataFile(path, Named("Pad", "Bank")));
    EXPECT_EQ(path, mRoot + "/tmp/Bank/Pad");
    PresetData read;
    ASSERT_TRUE(ReadPresetFile(path, read, 0));
    EXPECT_EQ(read.id.name, "Pad");

    LogRecorder log("preset");
    for (const auto& [name, bank] : std::vector<std::pair<std::string, std::string>> {
             { "../../../evil", "Bank" }, { "evil", "../.." }, { "evil", ".." }, { "a/../../evil", "Bank" } })
    {
        path = "unchanged";
        EXPECT_FALSE(mManager->WritePresetDataFile(path, Named(name, bank))) << bank << "/" << name;
        EXPECT_EQ(path, "unchanged");
    }
    EXPECT_FALSE(Exists(mParent + "/evil"));
    EXPECT_FALSE(Exists(mRoot + "/evil"));
    EXPECT_EQ(log.At("error").size(), 4u);
}

TEST_F(PresetManagerFilesTest, PresetFileExistsLooksBelowTheInstrumentFolder)
{
    PresetDataId id = Named("Bells", "Keys").id;
    id.instrumentId = 25;
    EXPECT_FALSE(mManager->PresetFileExists(id));
    const std::string folder = mRoot + "/" + InstrumentCatalogue::GetName(25, true) + "/User/Keys";
    std::filesystem::create_directories(folder);
    WriteTextFile(folder + "/Bells", "");
    EXPECT_TRUE(mManager->PresetFileExists(id));
    id.isFactory = true;
    EXPECT_FALSE(mManager->PresetFileExists(id));
    id.isFactory = false;
    id.packName = "../User/Keys";
    EXPECT_FALSE(mManager->PresetFileExists(id));
}

TEST_F(PresetManagerFilesTest, PresetIsReadFromTheDatabaseRowWhenThereIsOne)
{
    const std::string file = mRoot + "/Fenmar V/User/Keys/Bells";
    ASSERT_TRUE(WritePresetFile(file, Named("Bells", "Keys")));
    mBrowser->mRowName = "Bells";
    mBrowser->mRowPath = file;

    const std::optional<PresetData> found = mManager->ReadPresetFromDatabase(Named("Bells", "Keys").id);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id.packName, "Keys");
    EXPECT_FALSE(mManager->ReadPresetFromDatabase(Named("Other", "Keys").id).has_value());

    CaptureStdout quiet;
    mBrowser->mRowPath = mRoot + "/gone";
    EXPECT_FALSE(mManager->ReadPresetFromDatabase(Named("Bells", "Keys").id).has_value());
    mManager->SetPresetBrowserController(nullptr);
    EXPECT_FALSE(mManager->ReadPresetFromDatabase(Named("Bells", "Keys").id).has_value());
}

TEST_F(PresetManagerFilesTest, LoadAppliesThroughTheWrapperAndMakesTheCurrentPreset)
{
    PresetData preset = Named("Bells", "Keys");
    PresetLoader::PresetToLoadInfo info;
    info.mPath = "/some/Bells";
    EXPECT_THROW(mManager->Load(preset, info), CException);

    auto wrapper = std::make_unique<FakeWrapper>();
    FakeWrapper* fake = wrapper.get();
    mManager->SetPresetParamWrapper(std::move(wrapper));
    mMessages.Run([&] { EXPECT_TRUE(mManager->Load(preset, info)); });
    EXPECT_EQ(fake->mApplied, std::vector<std::string> { "Bells/0/0" });
    EXPECT_EQ(mManager->GetCurrentPreset().id.name, "Bells");
    EXPECT_EQ(mManager->GetCurrentPresetPath(), "/some/Bells");
}
