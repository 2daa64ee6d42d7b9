// Saving presets: the checks of a save request, the save of the live state, the common worker
// with its playlist target, batch flag and name refusals, the slot summary, the version stamp,
// the validation name checks and the temporary preset files.
#include "Preset/PresetSaving.h"
#include "CException.h"
#include "InstrumentCatalogue.h"
#include "JuceMessageThread.h"
#include "LogRecorder.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetFiles.h"
#include "Preset/PresetValidationReport.h"
#include "PresetManagerFakes.h"
#include "PresetTestSupport.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib;
using namespace Halvorn::Testing;

namespace
{

/** A wrapper whose parameters hold live values: id -> (stored key, value). Part of an id: id / 1,000,000. */
class LiveWrapper : public FakeWrapper
{
public:
    std::vector<uint32_t> GetParamIds(uint32_t slot, int) override
    {
        std::vector<uint32_t> ids;
        for (const auto& [id, entry] : mLive)
            if (id / 1000000u == slot)
                ids.push_back(id);
        return ids;
    }
    void StoreParamInPreset(PresetData& preset, uint32_t id, int) override
    {
        const auto& [key, value] = mLive.at(id);
        preset.parameters[key] = value;
    }
    void RemoveFilteredParams(PresetData& preset, uint32_t, int) override { preset.parameters.erase("Filtered"); }

    std::map<uint32_t, std::pair<std::string, float>> mLive;
};

class SavingManager : public IPresetManager
{
public:
    SavingManager() : IPresetManager(std::make_unique<FakeLoader>()) {}
    bool IsSoundDesignMode() override { return mSoundDesign; }
    void SnapshotPartPreset(int part) override { mCalls.push_back("snapshot " + std::to_string(part)); }
    void RecordPresetLoadUndo() override { mCalls.push_back("undo at " + mCurrentPreset.id.name); }

    bool mSoundDesign = false;
    std::vector<std::string> mCalls;
};

PresetData Single(const std::string& name, const std::string& bank)
{
    PresetData preset;
    preset.id.name = name;
    preset.id.packName = bank;
    preset.id.instrumentId = 25;
    preset.id.soundDesigner = "Ann";
    preset.id.type = "Keys";
    preset.id.artist = "Bo";
    return preset;
}

PresetData ReadBack(const std::string& file)
{
    PresetData preset;
    EXPECT_TRUE(ReadPresetFile(file, preset, 0)) << file;
    return preset;
}

class PresetSavingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mRoot = MakeTempFolder("saving");
        mManager = std::make_unique<SavingManager>();
        auto browser = std::make_unique<FakeDatabaseBrowser>(mRoot + "/presets.db");
        mBrowser = browser.get();
        mManager->SetPresetBrowserController(std::move(browser));
        auto wrapper = std::make_unique<LiveWrapper>();
        mWrapper = wrapper.get();
        mWrapper->mLive = { { 1, { "Cutoff", 0.25f } }, { 2, { "Resonance", 0.75f } } };
        mManager->SetPresetParamWrapper(std::move(wrapper));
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

    FreshLogger mFreshLogger;
    JuceMessageThread mMessages;
    std::string mRoot;
    std::unique_ptr<SavingManager> mManager;
    FakeDatabaseBrowser* mBrowser = nullptr;
    LiveWrapper* mWrapper = nullptr;
};
} // namespace

TEST_F(PresetSavingTest, SaveRequestChecksRunInOrderAndTheFirstRefusalAnswers)
{
    struct Case
    {
        std::string name, author, bank, type;
        bool soundDesign;
        std::string title, message;
    };
    const std::vector<Case> cases = {
        { "", "", "Pads", "Keys", false, "Missing information", "Preset's name is mandatory" },
        { "Lead", "", "Pads", "Keys", false, "Missing information", "Author's name is mandatory" },
        { "Lead", "Ann", "", "Keys", false, "Missing information", "Bank's name is mandatory" },
        { "Lead", "Ann", "Pads", "", false, "Missing information", "Type's name is mandatory" },
        { "Lead", "Ann", "Factory", "Keys", false, "Reserved bank name", "Factory is a reserved bank name" },
        { "Lead", "Ann", "FACTORY", "Keys", false, "Reserved bank name", "FACTORY is a reserved bank name" },
        { "Lead", "Ann", "factory", "Keys", true, "", "" },
        // The bank is refused before the (also invalid) preset name is looked at.
        { " Lead", "Ann", " Pads", "Keys", false, "Action canceled",
          "This bank name cannot start or end with a space." },
        { "Lead.", "Ann", "Pads", "Keys", false, "Action canceled",
          "This preset name cannot start or end with a dot." },
        { "Lead", "Ann", "Pads", "Keys", false, "", "" },
    };
    for (const Case& c : cases)
    {
        mManager->mSoundDesign = c.soundDesign;
        PresetDataId id;
        id.name = c.name;
        id.soundDesigner = c.author;
        id.packName = c.bank;
        id.type = c.type;
        const IPresetManager::SaveCheckResult result = mManager->CheckSaveFields(id);
        EXPECT_EQ(result.ok, c.title.empty()) << c.message;
        EXPECT_EQ(result.title, c.title) << c.message;
        EXPECT_EQ(result.message, c.message);
    }
}

TEST_F(PresetSavingTest, SavedPresetIsAUserPresetWithoutArtistOutsideSoundDesignMode)
{
    struct Case
    {
        bool soundDesign;
        const char* branch;
        bool factory;
        const char* artist;
    };
    for (const Case c : { Case { false, "User", false, "" }, Case { true, "Factory", true, "Bo" } })
    {
        mManager->mSoundDesign = c.soundDesign;
        mBrowser->mCalls.clear();
        PresetData request = Single("Lead", "Pads");
        request.id.isFactory = !c.factory;
        request.id.instrumentVariation = 5;
        mManager->GetCurrentPreset().parameters["Filtered"] = 0.5f;

        ASSERT_TRUE(mManager->SavePreset(request, 0, true));
        const std::string file = mRoot + "/Fenmar V/" + c.branch + "/Pads/Lead";
        const PresetData saved = ReadBack(file);
        EXPECT_EQ(saved.id.isFactory, c.factory);
        EXPECT_EQ(saved.id.artist, c.artist);
        EXPECT_EQ(saved.id.instrumentVariation, 0); // this instrument has no variations
        EXPECT_EQ(saved.id.instrumentVersion, "1.10.0");
        EXPECT_EQ(saved.parameters, (std::map<std::string, float> { { "Cutoff", 0.25f }, { "Resonance", 0.75f } }));
        EXPECT_EQ(mWrapper->mMode, "preset save");
        EXPECT_EQ(mBrowser->mCalls,
                  (std::vector<std::string> { "add Pads/Lead " + file + " 0 own", "smart keep", "filter 11" }));
        EXPECT_EQ(mManager->GetCurrentPresetPath(), file);
        EXPECT_EQ(mManager->GetCurrentPreset().id.name, "Lead");
    }
}

TEST_F(PresetSavingTest, SavingAnotherPresetSnapshotsFirstAndRecordsTheUndoLast)
{
    mManager->GetCurrentPreset().id = Single("Old", "Pads").id;
    ASSERT_TRUE(mManager->SavePreset(Single("New", "Pads"), 0, true));
    EXPECT_EQ(mManager->mCalls, (std::vector<std::string> { "snapshot 0", "undo at New" }));

    // Saving the current preset again is no new preset: nothing to undo.
    mManager->mCalls.clear();
    ASSERT_TRUE(mManager->SavePreset(Single("New", "Pads"), 0, true));
    EXPECT_TRUE(mManager->mCalls.empty());

    // Without updateCurrent the current preset stays, and the browser is told not to notify.
    mBrowser->mCalls.clear();
    ASSERT_TRUE(mManager->SavePreset(Single("Copy", "Pads"), 0, false));
    EXPECT_EQ(mManager->GetCurrentPreset().id.name, "New");
    EXPECT_EQ(mBrowser->mCalls.back(), "filter 10");
}

TEST_F(PresetSavingTest, PartTwoOfAMultiPartPresetIsSavedAsASinglePreset)
{
    PresetData& current = mManager->GetCurrentPreset();
    current.id.name = "Split";
    current.id.packName = "Host";
    current.id.instrumentId = 60;
    current.id.mode = 1;
    current.id.instrumentPart1 = 25;
    current.id.instrumentPart2 = 25;
    current.children = { Single("Bass", "Host").id, Single("Lead", "Host").id };
    current.grandChildren.resize(2);
    current.parameters = { { "_Slot1_Cutoff", 0.1f }, { "_Slot2_Cutoff", 0.2f }, { "Volume", 0.3f } };
    mWrapper->mLive = { { 2000001, { "_Slot2_Cutoff", 0.9f } } };

    PresetData request = current;
    request.children[1] = Single("Solo", "Mine").id;
    ASSERT_TRUE(mManager->SavePreset(request, 2, false));

    const PresetData saved = ReadBack(UserFile("Mine", "Solo"));
    EXPECT_EQ(saved.id.instrumentId, 25);
    EXPECT_EQ(saved.id.mode, 0);
    EXPECT_TRUE(saved.children.empty());
    EXPECT_EQ(saved.parameters, (std::map<std::string, float> { { "Cutoff", 0.9f } }));
}

TEST_F(PresetSavingTest, PlaylistPresetIsWrittenOnlyOverTheSamePresetAtTheSelectedEntry)
{
    const std::string target = mRoot + "/playlists/Set/Lead";
    PresetData other = Single("Other", "Set");
    ASSERT_TRUE(WritePresetFile(mRoot + "/playlists/Set/Other", other));
    PresetData same = Single("Lead", "Set");
    same.parameters["Cutoff"] = 0.0f;

    struct Case
    {
        const char* label;
        bool withBrowser;
        std::optional<std::string> selected;
        bool ok;
        const char* logged;
    };
    const std::vector<Case> cases = {
        { "nothing selected", true, std::nullopt, false, "can not save a preset with an empty path" },
        { "no browser", false, std::nullopt, false, "can not save a preset with an empty path" },
        { "another preset selected", true, mRoot + "/playlists/Set/Other", false, "which holds another preset" },
        { "no file yet", true, target, true, nullptr },
        { "the same preset", true, target, true, nullptr },
    };
    for (const Case& c : cases)
    {
        LogRecorder log("preset");
        if (!c.withBrowser)
            mManager->SetPresetBrowserController(nullptr);
        else if (!mManager->HasPresetBrowserController())
            mManager->SetPresetBrowserController(std::make_unique<FakeDatabaseBrowser>(mRoot + "/presets.db"));
        auto* browser = dynamic_cast<FakeDatabaseBrowser*>(
            mManager->HasPresetBrowserController() ? &mManager->GetPresetBrowserController() : nullptr);
        if (browser != nullptr)
            browser->mCurrentResult = c.selected;
        const std::string otherBefore = ReadTextFile(mRoot + "/playlists/Set/Other");

        PresetData request = Single("Lead", "Set");
        request.id.playlistPreset = 1;
        const IPresetManager::SaveFileResult result =
            mManager->SavePresetFileAndUpdatePresetList(request, 0, true, false);

        EXPECT_EQ(result.ok, c.ok) << c.label;
        if (c.ok)
        {
            EXPECT_EQ(result.path, target) << c.label;
            EXPECT_EQ(ReadBack(target).id.name, "Lead") << c.label;
            EXPECT_EQ(browser->mCalls.front(), "add Set/Lead " + target + " 0 own") << c.label;
        }
        else
        {
            EXPECT_TRUE(result.path.empty()) << c.label;
            EXPECT_TRUE(ContainsLine(log.At("error"), c.logged)) << c.label;
            EXPECT_TRUE(ContainsLine(log.At("error"), "could not save to file ")) << c.label;
        }
        EXPECT_EQ(ReadTextFile(mRoot + "/playlists/Set/Other"), otherBefore) << c.label;
    }
}

TEST_F(PresetSavingTest, BatchSavesSkipTheRefreshAndTheFirstSaveAfterwardsRefreshes)
{
    mManager->SetSaveBatchActive(true);
    ASSERT_TRUE(mManager->SavePresetFileAndUpdatePresetList(Single("One", "Pads"), 0, false, true).ok);
    EXPECT_FALSE(mManager->IsSaveBatchActive());
    EXPECT_EQ(mBrowser->mCalls.size(), 1u); // the database row only

    mBrowser->mCalls.clear();
    ASSERT_TRUE(mManager->SavePresetFileAndUpdatePresetList(Single("Two", "Pads"), 0, false, true).ok);
    EXPECT_EQ(mBrowser->mCalls, (std::vector<std::string> { "add Pads/Two " + UserFile("Pads", "Two") + " 0 own",
                                                            "smart keep", "filter 11" }));

    // A failed save leaves the batch flag as it was.
    mManager->SetSaveBatchActive(true);
    EXPECT_FALSE(mManager->SavePresetFileAndUpdatePresetList(Single("", "Pads"), 0, false, true).ok);
    EXPECT_TRUE(mManager->IsSaveBatchActive());
}

TEST_F(PresetSavingTest, NamesThatAreNotPlainAreRefusedAtWriting)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "a/b", "Pads" }, { "Lead", "../Escape" }, { "..", "Pads" }, { "Lead", "a\\b" }, { "Lead", "" },
    };
    for (const auto& [name, bank] : cases)
    {
        LogRecorder log("preset");
        const IPresetManager::SaveFileResult result =
            mManager->SavePresetFileAndUpdatePresetList(Single(name, bank), 0, false, false);
        EXPECT_FALSE(result.ok) << name << " in " << bank;
        EXPECT_TRUE(result.path.empty());
        EXPECT_TRUE(ContainsLine(log.At("error"), "can not save a preset that has no pack nor preset name : "))
            << name << " in " << bank;
    }
    EXPECT_FALSE(std::filesystem::exists(mRoot + "/Fenmar V/User/Escape"));
    EXPECT_FALSE(std::filesystem::exists(mRoot + "/Fenmar V/Escape"));
    EXPECT_TRUE(mBrowser->mCalls.empty());
}

TEST_F(PresetSavingTest, WithoutAParameterWrapperSavingThrows)
{
    mManager->SetPresetParamWrapper(nullptr);
    EXPECT_THROW(mManager->SavePreset(Single("Lead", "Pads"), 0, true), CException);
    // Imported presets keep their versions and need no wrapper.
    EXPECT_TRUE(mManager->SavePresetFileAndUpdatePresetList(Single("Lead", "Pads"), 0, true, false).ok);
}

TEST_F(PresetSavingTest, TemporaryFilesHoldTheLiveStateOrAPartOfAStoredFile)
{
    mManager->GetCurrentPreset() = Single("Live", "Pads");
    std::string path;
    ASSERT_TRUE(mManager->WriteCurrentPresetFile(path));
    EXPECT_EQ(path, mRoot + "/tmp/Live");
    EXPECT_EQ(ReadBack(path).parameters.at("Cutoff"), 0.25f);
    EXPECT_EQ(mWrapper->mMode, "none"); // not switched into its save mode

    PresetData multi = Single("Split", "Host");
    multi.id.instrumentId = 60;
    multi.id.mode = 1;
    multi.children = { Single("Bass", "Host").id, Single("Lead", "Keys").id };
    multi.grandChildren.resize(2);
    multi.parameters = { { "_Slot1_Cutoff", 0.1f }, { "_Slot2_Cutoff", 0.2f } };
    ASSERT_TRUE(WritePresetFile(mRoot + "/stored/Host/Split", multi));

    std::string partPath = "unchanged";
    EXPECT_FALSE(mManager->WritePartOfPresetFile(partPath, 2, mRoot + "/stored/Host/Missing", 0));
    EXPECT_EQ(partPath, "unchanged");
    ASSERT_TRUE(mManager->WritePartOfPresetFile(partPath, 2, mRoot + "/stored/Host/Split", 0));
    EXPECT_EQ(partPath, mRoot + "/tmp/Keys/Lead");
    EXPECT_EQ(ReadBack(partPath).parameters, (std::map<std::string, float> { { "Cutoff", 0.2f } }));

    mManager->GetCurrentPreset() = multi;
    mWrapper->mLive = { { 1000001, { "_Slot1_Cutoff", 0.6f } } };
    ASSERT_TRUE(mManager->WriteCurrentPartPresetFile(path, 1));
    EXPECT_EQ(path, mRoot + "/tmp/Bass");
    EXPECT_EQ(ReadBack(path).parameters, (std::map<std::string, float> { { "Cutoff", 0.6f } }));
}

TEST(PresetSavingRecords, SlotSummaryDescribesThePartsOfMultiPartPresets)
{
    FreshLogger fresh;
    LogRecorder log("preset");
    PresetData multi;
    multi.id.instrumentId = 60;
    PresetDataId first;
    first.instrumentId = 25;
    first.instrumentVariation = -3;
    first.instrumentVersion = "1.10.0";
    multi.children = { first };
    UpdateSlotSummary(multi);
    EXPECT_EQ(multi.id.instrumentPart1, 25);
    EXPECT_EQ(multi.id.instrumentPart1VariationIdx, 0);
    EXPECT_EQ(multi.id.instVersionPart1, "1.10.0");
    EXPECT_EQ(multi.id.instrumentPart2, 0);
    EXPECT_EQ(multi.id.instrumentPart2VariationIdx, -1);
    EXPECT_EQ(multi.id.instVersionPart2, "");
    EXPECT_TRUE(ContainsLine(log.At("info"), "Cannot get instrument on slot 2 - only 1 slots availables"));

    PresetData single;
    single.id.instrumentId = 25;
    single.children = { first };
    const PresetData before = single;
    UpdateSlotSummary(single);
    EXPECT_EQ(single, before);
}

TEST(PresetSavingRecords, HostPresetsGetTheProgramVersionStamped)
{
    const std::string version = GetProgramBuildVersion();
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3);
    struct Case
    {
        int instrument;
        bool factory;
        std::string first;
        bool stampLast;
        std::string expectFirst, expectLast;
    };
    const std::vector<Case> cases = {
        { 60, true, "", true, version, version }, { 60, true, "4.0.0", true, "4.0.0", version },
        { 60, false, "", true, "", version },     { 60, true, "", false, version, "old" },
        { 25, true, "", true, "", "old" },
    };
    for (const Case& c : cases)
    {
        PresetDataId id;
        id.isFactory = c.factory;
        id.crVersionFirst = c.first;
        id.crVersionLast = "old";
        StampInstrumentVersion(c.instrument, id, c.stampLast);
        EXPECT_EQ(id.crVersionFirst, c.expectFirst) << c.instrument << c.factory << c.first << c.stampLast;
        EXPECT_EQ(id.crVersionLast, c.expectLast) << c.instrument << c.factory << c.first << c.stampLast;
    }
}

TEST(PresetSavingRecords, NameChecksOfTheValidatorGiveCodes30To32)
{
    using Issues = std::vector<std::pair<int32_t, std::string>>;
    struct Case
    {
        std::string name;
        int instrument;
        std::string fileName;
        bool checkLength;
        Issues expected;
    };
    const std::string name32(32, 'a');
    const std::string name33(33, 'a');
    const std::vector<Case> cases = {
        { name32, 25, "ok", true, {} },
        { name33, 25, "ok", true, { { 32, name33 + " (32 characters max for instrument Fenmar V)" } } },
        { name33, 25, "ok", false, {} },
        { std::string(13, 'b'), 66, "ok", true, {} },
        { std::string(14, 'b'), 66, "ok", true, {} }, // filled below: the catalogue name of 66
        { "a/b", 25, "ok", true, { { 30, "a/b - [PDATA]" } } },
        { "a:b", 25, "ok", true, { { 30, "a:b - [PDATA]" } } },
        { " Lead", 25, "ok", true, { { 31, "This  name cannot start or end with a space." } } },
        { "Lead", 25, "Le:ad", true, { { 30, "Le:ad - [DISK]" } } },
        { "Pad (Soft) & 'Warm' [1]{2}_x-y.z", 25, "ok", true, {} },
    };
    for (Case c : cases)
    {
        if (c.instrument == 66 && c.name.size() == 14)
            c.expected = { { 32, c.name + " (13 characters max for instrument " +
                                     InstrumentCatalogue::GetName(66, true) + ")" } };
        PresetData preset;
        preset.id.name = c.name;
        preset.id.instrumentId = c.instrument;
        PresetValidationReport report;
        CheckNameLengthForInstrument(preset, report, c.fileName, c.checkLength);
        Issues found;
        for (const auto& [code, issues] : report.GetIssues())
            for (const PresetValidationIssue& issue : issues)
                found.emplace_back(code, issue.filePath.string());
        EXPECT_EQ(found, c.expected) << c.name << " / " << c.fileName;
    }
}

TEST(PresetSavingRecords, TextsAreCutAtCodePointBoundaries)
{
    struct Case
    {
        std::string text;
        size_t max;
        std::string expected;
    };
    const std::vector<Case> cases = {
        { "Pads", 10, "Pads" },
        { "abcdef", 3, "abc" },
        { "\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC" }, // two euro signs: the second does not fit
        { "a\xC3\xA9", 2, "a" },                           // never half an e-acute
        { "a\xFF"
          "bc",
          3,
          "a\xFF"
          "b" }, // a stray byte counts as one
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutAtCodePointBoundary(c.text, c.max), c.expected) << c.text;
}
