// Built into two executables: "basictoolstests", which may not search the current folder, and
// "libwrapperlibtests", whose name marks a test binary, which may.
#include "Resources.h"
#include "SharedLibraryFolder.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#ifndef FENMAR_EXPECT_CURRENT_FOLDER_LOOKUP
#error "FENMAR_EXPECT_CURRENT_FOLDER_LOOKUP must say whether this executable may search the current folder"
#endif

using namespace Halvorn;

namespace
{
constexpr bool kMaySearchCurrentFolder = FENMAR_EXPECT_CURRENT_FOLDER_LOOKUP != 0;

/** Makes `folder` the current folder while it lives. */
class InFolder
{
public:
    explicit InFolder(const std::string& folder) : mPrevious(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(mPrevious); }

private:
    std::filesystem::path mPrevious;
};

class ResourcesCurrentFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv(Resources::kCurrentFolderLookupVariable);
        Resources::GetInstance()->SetResourcesFolder("");
    }
};
} // namespace

TEST_F(ResourcesCurrentFolder, TheImageIsThisExecutable)
{
    const std::string image = GetDyLibFullPath();
    EXPECT_EQ(image, std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(GetHostFullPath(), image);
    EXPECT_EQ(Resources::GetInstance()->GetProductName(),
              kMaySearchCurrentFolder ? "libwrapperlibtests" : "basictoolstests");
    EXPECT_EQ(Resources::IsTestBinary(), kMaySearchCurrentFolder);
    EXPECT_FALSE(Resources::IsUILibTestBinary());
}

TEST_F(ResourcesCurrentFolder, FilesInTheCurrentFolder)
{
    EXPECT_EQ(Resources::IsCurrentFolderLookupAllowed(), kMaySearchCurrentFolder);
    const auto folders = Resources::GetInstance()->GetSearchFolders();
    EXPECT_EQ(std::count(folders.begin(), folders.end(), std::string()), kMaySearchCurrentFolder ? 1 : 0);

    const std::string folder = Testing::MakeTempFolder("cwd");
    Testing::WriteTextFile(folder + "/log.conf", "LogInRelease 1\n");
    InFolder inside(folder);
    std::string path;
    EXPECT_EQ(Resources::GetInstance()->FindResource("log.conf", path, false, true), kMaySearchCurrentFolder);
    if (kMaySearchCurrentFolder)
    {
        EXPECT_EQ(path, "log.conf") << "found through the empty entry: the relative name itself";
    }
}

TEST_F(ResourcesCurrentFolder, SharedLibrariesInTheCurrentFolder)
{
    const std::string folder = Testing::MakeTempFolder("cwdlib");
    Testing::WriteTextFile(folder + "/libcwdonly.so", "");
    InFolder inside(folder);
    if (kMaySearchCurrentFolder)
    {
        EXPECT_EQ(GetSharedLibraryFolder("libcwdonly"), "./");
        EXPECT_EQ(MakeDyLibPath("libcwdonly"), ".//libcwdonly.so");
    }
    else
    {
        try
        {
            GetSharedLibraryFolder("libcwdonly");
            ADD_FAILURE() << "a library in the current folder must not be found";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "ERROR : unable to find libcwdonly folder");
        }
        std::string path = "untouched";
        EXPECT_FALSE(TryMakeDyLibPath("libcwdonly", path));
        EXPECT_EQ(path, "untouched");
    }
}
