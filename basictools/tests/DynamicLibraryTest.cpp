#include "DynamicLibrary.h"
#include "Resources.h"
#include "SharedLibraryFolder.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <stdexcept>
#include <utility>

using namespace Halvorn;

namespace
{
const char* const kTestLibrary = FENMAR_TEST_DYLIB_PATH;
using AnswerFunction = int (*)();

/** Whether the test library is mapped into the process (without loading it). */
bool TestLibraryIsMapped()
{
    void* handle = dlopen(kTestLibrary, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}
} // namespace

TEST(DynamicLibrary, LoadsBindsAndUnloads)
{
    ASSERT_FALSE(TestLibraryIsMapped());
    {
        DynamicLibrary library;
        library.Unload(); // nothing held: nothing happens
        ASSERT_TRUE(library.LoadLib(kTestLibrary, false)) << library.GetLastError();
        EXPECT_TRUE(library.IsLoaded());
        auto answer = reinterpret_cast<AnswerFunction>(library.GetFunction("FenmarTestDylibAnswer", true));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), 42);
        EXPECT_TRUE(TestLibraryIsMapped());

        // A moved-to owner holds it now.
        DynamicLibrary other = std::move(library);
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_TRUE(other.IsLoaded());
        other.Unload();
        EXPECT_FALSE(TestLibraryIsMapped());
        other.Unload();

        ASSERT_TRUE(library.LoadLib(kTestLibrary, false));
        ASSERT_TRUE(library.LoadLib(kTestLibrary, false)) << "a second load releases the first handle";
    }
    EXPECT_FALSE(TestLibraryIsMapped()) << "destroying the owner closes the library";
}

TEST(DynamicLibrary, FailuresKeepTheLoaderText)
{
    DynamicLibrary library;
    const std::string missing = Testing::MakeTempFolder("dl") + "/libabsent.so";
    EXPECT_FALSE(library.LoadLib(missing.c_str(), false));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_NE(library.GetLastError().find(missing), std::string::npos) << library.GetLastError();

    // A successful load does not clear it.
    const std::string loadError = library.GetLastError();
    ASSERT_TRUE(library.LoadLib(kTestLibrary, false));
    EXPECT_EQ(library.GetLastError(), loadError);

    EXPECT_EQ(library.GetFunction("NoSuchFunction", true), nullptr);
    EXPECT_NE(library.GetLastError().find("NoSuchFunction"), std::string::npos) << library.GetLastError();
    EXPECT_NE(library.GetFunction("FenmarTestDylibAnswer", true), nullptr);
    EXPECT_NE(library.GetLastError().find("NoSuchFunction"), std::string::npos);

    // Nothing loaded: no lookup in the process's global scope.
    library.Unload();
    EXPECT_EQ(library.GetFunction("FenmarTestDylibAnswer", true), nullptr);
    EXPECT_EQ(library.GetFunction("dlopen", true), nullptr);

    // Bundles are a macOS form.
    EXPECT_FALSE(library.LoadLib(kTestLibrary, true));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_NE(library.GetLastError().find("not supported"), std::string::npos);
}

TEST(SharedLibraryFolder, CandidateOrder)
{
    const std::string root = Testing::MakeTempFolder("shlib");
    const std::string resources = root + "/r1/r2/app/Resources/";
    const std::string workingCopy = root + "/w1/w2/wc";
    const std::string programData = root + "/pd";
    const std::string current = root + "/c1/c2";
    const std::string file = "/libshared.so";

    struct Candidate
    {
        std::string folder;   // as returned
        std::string location; // where the file is put
    };
    const Candidate candidates[] = {
        { resources + "../Shared", resources + "../Shared" },
        { "./", current },
        { workingCopy + "/Shared", workingCopy + "/Shared" },
        { workingCopy + "/../../Shared", root + "/w1/Shared" },
        { resources + "../../Shared", resources + "../../Shared" },
        { programData + "/Halvorn/Shared", programData + "/Halvorn/Shared" },
    };
    for (const auto& c : candidates)
    {
        std::filesystem::create_directories(c.location);
        Testing::WriteTextFile(c.location + file, "");
    }

    // Each candidate wins while it exists; then the next one.
    SharedLibrarySearch search { resources, workingCopy, programData, true };
    struct InFolder
    {
        std::filesystem::path previous = std::filesystem::current_path();
        ~InFolder() { std::filesystem::current_path(previous); }
    } restore;
    std::filesystem::current_path(current);
    for (const auto& c : candidates)
    {
        EXPECT_EQ(FindSharedLibraryFolder("libshared", search), c.folder);
        std::filesystem::remove(c.location + file);
    }
    EXPECT_EQ(FindSharedLibraryFolder("libshared", search), "");

    // Not a test: the current folder is not searched.
    Testing::WriteTextFile(current + file, "");
    Testing::WriteTextFile(programData + "/Halvorn/Shared" + file, "");
    search.mCurrentFolderAllowed = false;
    EXPECT_EQ(FindSharedLibraryFolder("libshared", search), programData + "/Halvorn/Shared");

    // Without a resources folder the working copy's data/Shared comes first, and "../../Shared"
    // would be relative to the current folder: searched only where the current folder may be.
    search.mResourcesFolder.clear();
    std::filesystem::create_directories(root + "/Shared");
    Testing::WriteTextFile(root + "/Shared" + file, ""); // current + "/../../Shared"
    EXPECT_EQ(FindSharedLibraryFolder("libshared", search), programData + "/Halvorn/Shared");
    std::filesystem::remove(current + file);
    search.mCurrentFolderAllowed = true;
    EXPECT_EQ(FindSharedLibraryFolder("libshared", search), "../../Shared");
    std::filesystem::create_directories(workingCopy + "/data/Shared");
    Testing::WriteTextFile(workingCopy + "/data/Shared" + file, "");
    EXPECT_EQ(FindSharedLibraryFolder("libshared", search), workingCopy + "/data/Shared");
}

TEST(SharedLibraryFolder, ThroughTheResourceFolders)
{
    const std::string root = Testing::MakeTempFolder("shres");
    const std::string resources = root + "/app/Resources/";
    std::filesystem::create_directories(resources);
    std::filesystem::create_directories(root + "/app/Shared");
    Testing::WriteTextFile(root + "/app/Shared/libhelper.so", "");

    Resources::GetInstance()->SetResourcesFolder(resources);
    EXPECT_EQ(GetSharedLibraryFolder("libhelper"), resources + "../Shared");
    EXPECT_EQ(MakeDyLibPath("libhelper"), resources + "../Shared/libhelper.so");
    std::string path;
    EXPECT_TRUE(TryMakeDyLibPath("libhelper", path));
    EXPECT_EQ(path, resources + "../Shared/libhelper.so");

    try
    {
        MakeDyLibPath("libnowhere");
        ADD_FAILURE() << "nothing holds libnowhere";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "ERROR : unable to find libnowhere folder");
    }
    path = "untouched";
    EXPECT_FALSE(TryMakeDyLibPath("libnowhere", path)) << "an optional library's absence is no error";
    EXPECT_EQ(path, "untouched");
    Resources::GetInstance()->SetResourcesFolder("");
}
