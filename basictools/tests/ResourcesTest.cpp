#include "Resources.h"
#include "LogRecorder.h"
#include "LogTestSupport.h"
#include "PathUtils.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

using namespace Halvorn;
using Testing::LogRecorder;

namespace
{
/** A locator that believes its code lives in `imagePath`. */
class TestResources : public Resources
{
public:
    explicit TestResources(const std::string& imagePath) : Resources(imagePath) {}
};

std::string DataHome()
{
    return GetXdgDataHome();
}

void MakeFolder(const std::string& path)
{
    std::filesystem::create_directories(path);
}

class ResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override { unsetenv(Resources::kCurrentFolderLookupVariable); }
    void TearDown() override { unsetenv(Resources::kCurrentFolderLookupVariable); }
    Testing::FreshLogger mFreshLogger;
};
} // namespace

TEST_F(ResourcesTest, SearchListFollowsTheBundleAndIsLogged)
{
    const std::string root = Testing::MakeTempFolder("res");
    const std::string bundle = root + "/Plug-Ins/VST3/Fenmar V.vst3";
    const std::string image = bundle + "/Contents/x86_64-linux/Fenmar V.so";
    const std::string product = DataHome() + "/Halvorn/Fenmar V/";

    LogRecorder record("description");
    TestResources resources(image);
    EXPECT_EQ(resources.GetProductName(), "Fenmar V");
    EXPECT_EQ(resources.GetProgramDataPath(), DataHome());
    EXPECT_EQ(resources.GetProductDataFolder(), product);

    const std::vector<std::string> expected = {
        bundle + "/Contents/x86_64-linux/",
        bundle + "/Contents/x86_64-linux/resources/",
        root + "/Plug-Ins/VST3/",
        root + "/Plug-Ins/VST3/resources/",
        bundle + "/Contents/Resources/",
        bundle + "/Contents/Resources/resources/",
        root + "/data/resources/",
        // no current-folder entry: this executable is not a test binary by name
        bundle + "/data/resources/",
        product,
        product + "resources/",
    };
    EXPECT_EQ(resources.GetSearchFolders(), expected);

    EXPECT_EQ(record.At("info"), std::vector<std::string> { "[CONF] ProgramData Path : " + DataHome() + "/" });
    const std::vector<std::string> notices = {
        "[CONF] GetDyLibFullPath filename:" + image,
        "[CONF] productname:Fenmar V",
        "[CONF] Get Current Binary Folder absolute path:" + expected[0],
        "[CONF] Get Current Bundle absolute path:" + expected[2],
        "[CONF] Get Current Bundle Resources path:" + expected[4],
        "[CONF] Get Working copy resources folder:" + expected[6],
        "[CONF] Get Working copy resources folder:" + expected[7],
        "[CONF] Get Program Data Product Absolute path:" + product,
    };
    EXPECT_EQ(record.At("notice"), notices);

    // The list is built once.
    record.Clear();
    resources.GetSearchFolders();
    EXPECT_EQ(record.Count(), 0u);
}

TEST_F(ResourcesTest, DeveloperSettingAddsTheCurrentFolderEntry)
{
    const std::string image = "/opt/x/Fenmar V.vst3/Contents/x86_64-linux/Fenmar V.so";
    for (const char* value : { "0", "yes", "1" })
    {
        setenv(Resources::kCurrentFolderLookupVariable, value, 1);
        TestResources resources(image);
        const auto folders = resources.GetSearchFolders();
        const bool on = std::string(value) == "1";
        EXPECT_EQ(Resources::IsCurrentFolderLookupAllowed(), on) << value;
        ASSERT_EQ(folders.size(), on ? 11u : 10u) << value;
        EXPECT_EQ(folders[7].empty(), on) << "the empty entry sits between the two working-copy entries";
    }
}

TEST_F(ResourcesTest, ProductNameFromTheImage)
{
    {
        LogRecorder record("description");
        TestResources resources("/opt/x/Corrib 3.vst3/Contents/x86_64-linux/Corrib 3.so");
        EXPECT_EQ(resources.GetProductName(), "Corrib 4");
        EXPECT_EQ(resources.GetProductDataFolder(), DataHome() + "/Halvorn/Corrib 4/");
        EXPECT_EQ(resources.GetSearchFolders()[8], DataHome() + "/Halvorn/Corrib 4/");
        EXPECT_EQ(record.At("notice")[1], "[CONF] productname:Corrib 4");
    }
    {
        LogRecorder record("description");
        TestResources resources("");
        EXPECT_EQ(resources.GetProductName(), "");
        const auto notices = record.At("notice");
        ASSERT_EQ(notices.size(), 2u);
        EXPECT_EQ(notices[1], "[CONF] DyLibFullPath not found - Path : ");
    }
}

TEST_F(ResourcesTest, FindFileSearchOrderAndMessages)
{
    const std::string root = Testing::MakeTempFolder("find");
    const std::string res = root + "/res/";
    const std::string a = root + "/a/";
    const std::string b = root + "/b/";
    for (const auto& folder : { res, a, b + "entry/" })
        MakeFolder(folder);
    for (const auto& file : { res + "both.xml", a + "both.xml", a + "twice.xml", b + "twice.xml", b + "only_b.xml" })
        Testing::WriteTextFile(file, "x");
    const std::vector<std::string> folders = { a, b };

    struct Case
    {
        std::string name;
        std::string folder;
    };
    const Case found[] = {
        { "both.xml", res },                 // the resources folder goes first
        { "twice.xml", a },                  // then the first list entry that has it
        { "only_b.xml", b }, { "entry", b }, // a folder exists too
        { "entry/", b },
    };
    for (const auto& c : found)
    {
        LogRecorder record("description");
        std::string outFolder = "untouched";
        EXPECT_TRUE(Resources::FindFile(c.name, outFolder, true, res, folders, false)) << c.name;
        EXPECT_EQ(outFolder, c.folder) << c.name;
        EXPECT_EQ(record.At("info"), std::vector<std::string> { "[CONF] File found on " + c.folder + c.name });
    }

    // Missing: the tried list entries (not the resources folder), at warning or info.
    for (const bool warn : { true, false })
    {
        LogRecorder record("description");
        std::string outFolder = "untouched";
        EXPECT_FALSE(Resources::FindFile("missing.xml", outFolder, warn, res, folders, false));
        EXPECT_EQ(outFolder, "untouched");
        const std::string message = "[CONF] File not found on " + a + "missing.xml\n" + b + "missing.xml\n";
        EXPECT_EQ(record.At(warn ? "warning" : "info"), std::vector<std::string> { message });
        EXPECT_EQ(record.Count(), 1u);
    }

    // Quiet: nothing logged, found or not.
    {
        LogRecorder record("description");
        std::string outFolder;
        EXPECT_TRUE(Resources::FindFile("twice.xml", outFolder, true, res, folders, true));
        EXPECT_FALSE(Resources::FindFile("missing.xml", outFolder, true, res, folders, true));
        EXPECT_FALSE(Resources::FindFile("/no/such/file", outFolder, true, res, folders, true));
        EXPECT_EQ(record.Count(), 0u);
    }
}

TEST_F(ResourcesTest, AbsoluteNamesAreTakenAsWritten)
{
    const std::string root = Testing::MakeTempFolder("abs");
    const std::string res = root + "/res/";
    MakeFolder(res + "tmp");
    Testing::WriteTextFile(root + "/file.txt", "x");
    Testing::WriteTextFile(Testing::IsolatedHome() + "/tilde.txt", "x"); // what "~/tilde.txt" would expand to
    const std::vector<std::string> folders = { res };

    struct Case
    {
        std::string name;
        bool exists;
        std::string warning;
    };
    const Case cases[] = {
        { root + "/file.txt", true, "" },
        { root, true, "" },   // a folder
        { "/tmp", true, "" }, // never searched as res/tmp: a leading '/' is absolute
        { root + "/none.txt", false, "[CONF] File not found: " + root + "/none.txt" },
        { "~/tilde.txt", false, "[CONF] File not found: ~/tilde.txt" }, // no '~' expansion
    };
    for (const auto& c : cases)
    {
        LogRecorder record("description");
        std::string outFolder = "untouched";
        EXPECT_EQ(Resources::FindFile(c.name, outFolder, true, res, folders, false), c.exists) << c.name;
        EXPECT_EQ(outFolder, "") << c.name;
        const std::vector<std::string> expected =
            c.exists ? std::vector<std::string> {} : std::vector<std::string> { c.warning };
        EXPECT_EQ(record.At("warning"), expected) << c.name;
        EXPECT_EQ(record.Count(), expected.size()) << c.name;
    }

    // FindResource then returns the name itself.
    TestResources resources(root + "/bin/Fenmar V.so");
    std::string path;
    ASSERT_TRUE(resources.FindResource(root + "/file.txt", path, false, true));
    EXPECT_EQ(path, root + "/file.txt");
}

TEST_F(ResourcesTest, ResourcesFolderAndAddedPaths)
{
    const std::string root = Testing::MakeTempFolder("add");
    TestResources resources(root + "/Fenmar V.vst3/Contents/x86_64-linux/Fenmar V.so");

    {
        LogRecorder record("description");
        EXPECT_EQ(resources.GetResourcesFolder(), "");
        EXPECT_EQ(record.At("error"), std::vector<std::string> { "Resources Folder not yet defined" });
    }

    resources.SetResourcesFolder(root + "/set");
    EXPECT_EQ(resources.GetResourcesFolder(), root + "/set/");
    const std::vector<std::string> initial = resources.GetSearchFolders();
    EXPECT_EQ(std::count(initial.begin(), initial.end(), root + "/set/"), 0) << "the list is not touched";

    // An entry already in the list moves to the front.
    const std::string bundleResources = initial[4];
    resources.AddNewResourcesPath(bundleResources.substr(0, bundleResources.size() - 1));
    std::vector<std::string> folders = resources.GetSearchFolders();
    ASSERT_EQ(folders.size(), initial.size());
    EXPECT_EQ(folders[0], bundleResources);
    EXPECT_EQ(std::count(folders.begin(), folders.end(), bundleResources), 1);
    EXPECT_EQ(resources.GetResourcesFolder(), bundleResources);

    // A new one is added in front; the empty name changes nothing.
    resources.AddNewResourcesPath(root + "/gui/");
    resources.AddNewResourcesPath("");
    folders = resources.GetSearchFolders();
    ASSERT_EQ(folders.size(), initial.size() + 1);
    EXPECT_EQ(folders[0], root + "/gui/");
    EXPECT_EQ(folders[1], bundleResources);
    EXPECT_EQ(resources.GetResourcesFolder(), root + "/gui/");

    // Lookups use both.
    MakeFolder(root + "/Fenmar V.vst3/Contents/Resources/fonts");
    Testing::WriteTextFile(root + "/Fenmar V.vst3/Contents/Resources/fonts/a.ttf", "x");
    std::string path;
    ASSERT_TRUE(resources.FindResource("fonts/a.ttf", path, true, true));
    EXPECT_EQ(path, bundleResources + "fonts/a.ttf");
}

TEST_F(ResourcesTest, AddingAPathBuildsTheListFirst)
{
    TestResources resources("/opt/x/Fenmar V.vst3/Contents/x86_64-linux/Fenmar V.so");
    resources.AddNewResourcesPath("");
    EXPECT_EQ(resources.GetSearchFolders().size(), 10u);
}

TEST_F(ResourcesTest, RootFolderOfFile)
{
    struct Case
    {
        std::string file;
        std::string folder;
        bool isData;
    };
    const Case cases[] = {
        { "/wc/data/gui/main.xml", "/wc/data/gui", false },
        { "/wc/data/main.xml", "/wc", true },
        { "/wc/database/main.xml", "/wc/database", false },
        { "main.xml", "", false },
    };
    for (const auto& c : cases)
    {
        std::string folder = "untouched";
        EXPECT_EQ(Resources::GetRootFolderOfFile(c.file, folder), c.isData) << c.file;
        EXPECT_EQ(folder, c.folder) << c.file;
    }
}

TEST_F(ResourcesTest, WorkingCopyRoot)
{
    struct Case
    {
        std::string image;
        std::string root;
    };
    const Case cases[] = {
        { "/wc/build/VST3/Fenmar V.vst3/Contents/x86_64-linux/Fenmar V.so", "/wc" }, // bundle in a build folder
        { "/wc/data/Fenmar V.vst3/Contents/x86_64-linux/Fenmar V.so", "/wc" },       // bundle in the data folder
        { "/wc/build/basictools/tests/basictoolstests", "/wc/build" },               // a test executable
        { "/wc/data/tool", "/wc" },
        { "/wc/Contents/MacOS/Fenmar V", "/wc" }, // no Linux bundle: two parents up
    };
    for (const auto& c : cases)
        EXPECT_EQ(TestResources(c.image).GetWorkingCopyRoot(), c.root) << c.image;
}

TEST_F(ResourcesTest, SharedFolderPrefersTheWorkingCopy)
{
    const std::string root = Testing::MakeTempFolder("shared");
    TestResources resources(root + "/wc/build/VST3/Fenmar V.vst3/Contents/x86_64-linux/Fenmar V.so");
    ASSERT_EQ(resources.GetWorkingCopyRoot(), root + "/wc");
    const std::string installed = DataHome() + "/Halvorn/Shared/";
    const std::string workingCopy = root + "/wc/data/Shared/";

    try
    {
        resources.GetSharedFolder();
        ADD_FAILURE() << "no shared folder exists yet";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "ERROR : unable to find Shared folder");
    }

    MakeFolder(installed);
    EXPECT_EQ(resources.GetSharedFolder(), installed);
    MakeFolder(workingCopy);
    EXPECT_EQ(resources.GetSharedFolder(), workingCopy);
    EXPECT_EQ(resources.GetPacksImagesFolder(), workingCopy + "/images/qr8_images/packs");
    std::filesystem::remove_all(installed);
}

TEST_F(ResourcesTest, LookupsWhileFoldersChange)
{
    // Meaningful under ThreadSanitizer: folders change while other threads look files up.
    const std::string root = Testing::MakeTempFolder("threads");
    MakeFolder(root + "/one");
    MakeFolder(root + "/two");
    Testing::WriteTextFile(root + "/one/f.xml", "x");
    Testing::WriteTextFile(root + "/two/f.xml", "x");
    TestResources resources(root + "/bin/tool");
    resources.SetResourcesFolder(root + "/one");

    std::atomic<bool> stop { false };
    std::atomic<int> misses { 0 };
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back(
            [&]
            {
                while (!stop.load())
                {
                    std::string path;
                    if (!resources.FindResource("f.xml", path, false, true))
                        misses.fetch_add(1);
                }
            });
    for (int i = 0; i < 200; ++i)
    {
        resources.SetResourcesFolder(root + (i % 2 == 0 ? "/one" : "/two"));
        resources.AddNewResourcesPath(root + (i % 2 == 0 ? "/two" : "/one"));
    }
    stop.store(true);
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(misses.load(), 0) << "the resources folder always holds the file";
    EXPECT_EQ(resources.GetSearchFolders().size(), 12u);
}
