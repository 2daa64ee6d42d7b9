#include "Params/Preferences.h"
#include "LogRecorder.h"
#include "LogTestSupport.h"
#include "Params/Base64.h"
#include "PathUtils.h"
#include "Resources.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::ReadTextFile;
using Testing::WriteTextFile;

const std::string kDataFolder = FENMAR_WRAPPERLIB_TEST_DATA;

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

/** A resources folder in the user's data folder, so that the file lands in "tmp" beside it. */
class PreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mResources = GetXdgDataHome() + "/Halvorn/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                     "/resources/";
        mPrefs.SetFolder(mResources);
        mPath = GetParentFolder(mResources) + "/tmp/plugin.pref.xml";
    }

    Testing::FreshLogger mFreshLogger;
    std::string mResources;
    std::string mPath;
    Preferences mPrefs;
};

TEST(Base64, KnownTextsAndEveryByteRoundTrip)
{
    const std::pair<const char*, const char*> known[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" },
        { "foobar", "Zm9vYmFy" },
        { "\xff\xfe\x7f", "//5/" },
    };
    for (const auto& [plain, encoded] : known)
    {
        const std::vector<uint8_t> bytes = Bytes(plain);
        EXPECT_EQ(Base64::Encode(bytes.data(), bytes.size()), encoded);
        std::vector<uint8_t> decoded { 9 };
        EXPECT_TRUE(Base64::Decode(encoded, decoded)) << encoded;
        EXPECT_EQ(decoded, bytes);
    }
    std::vector<uint8_t> all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<uint8_t>(i));
    for (size_t length : { size_t(254), size_t(255), size_t(256) })
    {
        std::vector<uint8_t> decoded;
        ASSERT_TRUE(Base64::Decode(Base64::Encode(all.data(), length), decoded));
        EXPECT_EQ(decoded, std::vector<uint8_t>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length)));
    }
    for (const char* bad : { "Zg=", "Z!==", "Zg==Zm8=", "Z===", "====", "Zm9v\n", "Zm 9" })
    {
        std::vector<uint8_t> decoded { 1 };
        EXPECT_FALSE(Base64::Decode(bad, decoded)) << bad;
        EXPECT_TRUE(decoded.empty());
    }
}

TEST_F(PreferencesTest, SavesTheGoldenLayoutAndReadsItBack)
{
    mPrefs.SetParam("Volume", 0.5f);
    mPrefs.SetParam("Tiny", 0.0000001f);
    mPrefs.SetParam("Volume", 0.75f); // replaces the first entry
    mPrefs.mGuiValues["Zoom"] = 1.25f;
    mPrefs.mGuiValues["Alpha"] = -2.0f;
    mPrefs.mGuiStrings["Skin"] = "Dark & \"Wide\" <Süß>";
    const std::vector<uint8_t> table = { 0, 1, 2, 250, 255 };
    mPrefs.SetDataParam("Table", table.data(), table.size());
    mPrefs.SetDataParam("Empty", nullptr, 0);
    ASSERT_TRUE(mPrefs.Save());
    EXPECT_EQ(mPrefs.GetFilePath(), mPath);
    EXPECT_EQ(ReadTextFile(mPath), ReadTextFile(kDataFolder + "/prefs/plugin.pref.golden.xml"));

    Preferences loaded;
    loaded.SetFolder(mResources);
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.mParamValues,
              (std::vector<std::pair<std::string, float>> { { "Volume", 0.75f }, { "Tiny", 0.0f } }));
    EXPECT_EQ(loaded.mDataValues,
              (std::vector<std::pair<std::string, std::vector<uint8_t>>> { { "Table", table }, { "Empty", {} } }));
    float value = 0.0f;
    EXPECT_TRUE(loaded.GetGuiValue("Zoom", value));
    EXPECT_EQ(value, 1.25f);
    std::string skin;
    EXPECT_TRUE(loaded.GetGuiString("Skin", skin));
    EXPECT_EQ(skin, "Dark & \"Wide\" <Süß>");
    EXPECT_FALSE(loaded.GetGuiValue("Skin", value));
    EXPECT_FALSE(loaded.GetGuiString("Zoom", skin));
    EXPECT_EQ(value, 1.25f);
}

TEST_F(PreferencesTest, LoadRulesForDuplicatesMixedAndForeignElements)
{
    CreateFolders(GetParentFolder(mPath));
    WriteTextFile(mPath, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                         "<param name=\"A\" value=\"0.25\"/>\n"
                         "<param name=\"A\" value=\"0.5\"/>\n"
                         "<gui name=\"G\" value=\"1\"/>\n"
                         "<gui name=\"G\" value=\"2\"/>\n"
                         "<param name=\"Both\" value=\"0.5\" data=\"Zm9v\"/>\n"
                         "<other name=\"X\" value=\"3\"/>\n"
                         "<other name=\"D\" data=\"Zg==\"/>\n"
                         "</rootnode>\n");
    ASSERT_TRUE(mPrefs.Load());
    EXPECT_EQ(mPrefs.mParamValues, (std::vector<std::pair<std::string, float>> { { "A", 0.25f }, { "A", 0.5f } }));
    EXPECT_EQ(mPrefs.mGuiValues.at("G"), 2.0f);
    EXPECT_EQ(mPrefs.mDataValues, (std::vector<std::pair<std::string, std::vector<uint8_t>>> { { "Both", Bytes("foo") },
                                                                                               { "D", Bytes("f") } }));
    mPrefs.SetParam("A", 0.125f);
    ASSERT_TRUE(mPrefs.Save());
    Preferences again;
    again.SetFolder(mResources);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.mParamValues, (std::vector<std::pair<std::string, float>> { { "A", 0.125f }, { "A", 0.5f } }));
}

TEST_F(PreferencesTest, LoadFailuresAreLoggedWithTheirTexts)
{
    Testing::LogRecorder gui("gui");
    struct Case
    {
        const char* mContent; // null: no file
        const char* mLevel;
        std::string mMessage;
        size_t mParamsKept;
    };
    const Case cases[] = {
        { nullptr, "notice", " xml pref file not found : " + mPath, 0 },
        { "", "error", " Error on opening preferences XML file : " + mPath, 0 },
        { "<rootnode><param name=", "error", " Error on opening preferences XML file : " + mPath, 0 },
        { "<other/>", "error", " Error on opening preferences XML file : " + mPath, 0 },
        { "<rootnode><param name=\"A\" value=\"1\"/><other name=\"B\"/><param name=\"C\" value=\"1\"/></rootnode>",
          "error", "[XML] Error on parse preferences file " + mPath + " : Attribute (value) required not defined", 1 },
        { "<rootnode><param value=\"1\"/></rootnode>", "error",
          "[XML] Error on parse preferences file " + mPath + " : Attribute (name) required not defined", 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mMessage);
        std::remove(mPath.c_str());
        if (c.mContent != nullptr)
        {
            CreateFolders(GetParentFolder(mPath));
            WriteTextFile(mPath, c.mContent);
        }
        mPrefs.mGuiValues["stale"] = 1.0f;
        gui.Clear();
        EXPECT_FALSE(mPrefs.Load());
        ASSERT_EQ(gui.At(c.mLevel).size(), 1u);
        EXPECT_EQ(gui.At(c.mLevel)[0].rfind(c.mMessage, 0), 0u) << gui.At(c.mLevel)[0];
        EXPECT_EQ(mPrefs.mParamValues.size(), c.mParamsKept);
        float value = 0.0f;
        EXPECT_FALSE(mPrefs.GetGuiValue("stale", value));
    }
}

TEST_F(PreferencesTest, InvalidBase64IsLoggedAndTheEntrySkipped)
{
    Testing::LogRecorder prefs("Preferences ");
    CreateFolders(GetParentFolder(mPath));
    WriteTextFile(mPath, "<rootnode><param name=\"Bad\" data=\"Zm9vYm!y\"/><param name=\"Good\" data=\"Zm9v\"/>"
                         "<param name=\"After\" value=\"2\"/></rootnode>");
    ASSERT_TRUE(mPrefs.Load());
    EXPECT_EQ(prefs.At("error"),
              (std::vector<std::string> { " Error while reading preference (bad data for data pref Bad)" }));
    EXPECT_EQ(mPrefs.mDataValues,
              (std::vector<std::pair<std::string, std::vector<uint8_t>>> { { "Good", Bytes("foo") } }));
    EXPECT_EQ(mPrefs.mParamValues.size(), 1u);
}

TEST(Preferences, AFolderWithoutSlashGivesNoFileInsteadOfAFixedTmpPath)
{
    Testing::FreshLogger fresh;
    Testing::LogRecorder gui("gui");
    Preferences prefs;
    prefs.SetFolder("resources");
    EXPECT_EQ(prefs.GetFilePath(), "");
    prefs.SetParam("A", 1.0f);
    EXPECT_FALSE(prefs.Save());
    EXPECT_FALSE(prefs.Load());
    EXPECT_EQ(gui.At("error"), (std::vector<std::string> { " Failed to save preferences on file " }));
    EXPECT_EQ(gui.At("notice"), (std::vector<std::string> { " xml pref file not found : " }));
}

TEST(Preferences, ABundleFolderMapsToTheProductDataFolder)
{
    const std::string expected = Resources::GetInstance()->GetProductDataFolder() + "tmp/plugin.pref.xml";
    Preferences prefs;
    prefs.SetFolder("/opt/Fenmar V.vst3/Contents/Resources/");
    EXPECT_EQ(prefs.GetFilePath(), expected);
    prefs.SetParam("A", 1.0f);
    ASSERT_TRUE(prefs.Save()); // creates the "tmp" folder
    EXPECT_NE(ReadTextFile(expected).find("<param name=\"A\" value=\"1.000000\"/>"), std::string::npos);
    std::remove(expected.c_str());
}

TEST_F(PreferencesTest, SaveReplacesTheFileInsteadOfRewritingItInPlace)
{
    mPrefs.SetParam("Old", 1.0f);
    ASSERT_TRUE(mPrefs.Save());
    const std::string before = ReadTextFile(mPath);

    // A reader holding the old file keeps seeing the whole old file: the new one is renamed over it.
    std::ifstream reader(mPath, std::ios::binary);
    ASSERT_TRUE(reader.is_open());
    mPrefs.mParamValues.clear();
    mPrefs.SetParam("New", 2.0f);
    ASSERT_TRUE(mPrefs.Save());
    const std::string seen((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seen, before);
    EXPECT_NE(ReadTextFile(mPath).find("New"), std::string::npos);

    // Nothing but the file is left in the folder.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(GetParentFolder(mPath)))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string> { "plugin.pref.xml" }));
}

} // namespace
} // namespace Halvorn::WrapperLib
