#include "PathUtils.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>

using namespace Halvorn;

TEST(PathUtils, PathFunctionTable)
{
    struct Case
    {
        std::string (*fn)(const std::string&);
        const char* fnName;
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {GetParentFolder, "GetParentFolder", "/a/b/c/", "/a/b"},
        {GetParentFolder, "GetParentFolder", "/a/b\\", "/a"},
        {GetParentFolder, "GetParentFolder", "/a/b//\\/", "/a"},
        {GetParentFolder, "GetParentFolder", "/a", ""},
        {GetParentFolder, "GetParentFolder", "file.txt", ""},
        {GetParentFolder, "GetParentFolder", "a\\b\\c", ""},
        {GetParentFolder, "GetParentFolder", "///", ""},
        {GetParentFolder, "GetParentFolder", "", ""},
        {GetLastPathComponent, "GetLastPathComponent", "/a/b/", ""},
        {GetLastPathComponent, "GetLastPathComponent", "/a/b", "b"},
        {GetLastPathComponent, "GetLastPathComponent", "name", "name"},
        {GetLastPathComponent, "GetLastPathComponent", "a\\b", "a\\b"},
        {RemoveExtension, "RemoveExtension", "/a.b/c", "/a.b/c"},
        {RemoveExtension, "RemoveExtension", "/a/c.d.e", "/a/c.d"},
        {RemoveExtension, "RemoveExtension", ".cfg", ""},
        {RemoveExtension, "RemoveExtension", "noext", "noext"},
        {GetExtension, "GetExtension", "/a.b/c", ""},
        {GetExtension, "GetExtension", "/a/c.d.e", ".e"},
        {GetExtension, "GetExtension", "strip.hstr", ".hstr"},
        {GetExtension, "GetExtension", "noext", ""},
        {RemoveLibPrefix, "RemoveLibPrefix", "library", "rary"},
        {RemoveLibPrefix, "RemoveLibPrefix", "libfenmarProcessor", "fenmarProcessor"},
        {RemoveLibPrefix, "RemoveLibPrefix", "mylib", "mylib"},
        {RemoveLibPrefix, "RemoveLibPrefix", "li", "li"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fn(c.input), c.expected) << c.fnName << "(" << c.input << ")";

    // Derived names: RemoveExtension + suffix + GetExtension.
    EXPECT_EQ(RemoveExtension("knob.hstr") + "@2x" + GetExtension("knob.hstr"), "knob@2x.hstr");
    EXPECT_EQ(RemoveExtension("knob") + "@2x" + GetExtension("knob"), "knob@2x");
}

TEST(PathUtils, StandardFoldersFollowXdgDataHome)
{
    const std::string home = Testing::IsolatedHome();
    const std::string data = home + "/.local/share";

    struct Case
    {
        int index;
        std::string expected;
    };
    const Case cases[] = {
        {0, data + "/"},
        {1, ""},
        {2, ""},
        {3, data + "/Halvorn/logs/"},
        {4, home + "/Downloads/"},
        {5, home + "/"},
        {6, "/"},
        {7, data + "/"},
    };
    for (const auto& c : cases)
    {
        std::string out = "untouched";
        EXPECT_TRUE(GetStandardFolderPath(c.index, out)) << c.index;
        EXPECT_EQ(out, c.expected) << c.index;
    }

    struct stat info {};
    EXPECT_EQ(stat((data + "/Halvorn/logs").c_str(), &info), 0) << "log folder is created on first use";

    for (int bad : {-1, 8, 100})
    {
        std::string out = "untouched";
        EXPECT_FALSE(GetStandardFolderPath(bad, out));
        EXPECT_EQ(out, "untouched");
    }
}

TEST(PathUtils, RelativeXdgDataHomeIsIgnored)
{
    const std::string saved = std::getenv("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(GetXdgDataHome(), Testing::IsolatedHome() + "/.local/share");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(GetXdgDataHome(), Testing::IsolatedHome() + "/.local/share");
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

TEST(PathUtils, UserTempFolderIsPrivate)
{
    const std::string tmpRoot = Testing::MakeTempFolder("tmproot");
    setenv("TMPDIR", tmpRoot.c_str(), 1);
    const std::string folder = GetUserTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A link planted under the expected name is refused rather than followed.
    const std::string planted = Testing::MakeTempFolder("planted");
    const std::string other = Testing::MakeTempFolder("tmproot2");
    ASSERT_EQ(symlink(planted.c_str(), (other + "/halvorn-" + std::to_string(getuid())).c_str()), 0);
    setenv("TMPDIR", other.c_str(), 1);
    EXPECT_EQ(GetUserTempFolder(), "");
    unsetenv("TMPDIR");
}

TEST(PathUtils, NoteNames)
{
    ASSERT_EQ(NoteNames.size(), 128u);
    const std::pair<int, const char*> cases[] = {{0, "C-2"},  {12, "C-1"}, {24, "C0"},   {60, "C3"},
                                                 {61, "C#3"}, {69, "A3"},  {127, "G8"}, {11, "B-2"}};
    for (const auto& [note, name] : cases)
        EXPECT_EQ(NoteNames[static_cast<size_t>(note)], name) << note;
}

TEST(PathUtils, ThreadNameIsCutWithoutSplittingUtf8)
{
    struct Case
    {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"PerfLogger", "PerfLogger"},
        {"OutputMidiMgr", "OutputMidiMgr"},
        {"ExactlyFifteen!", "ExactlyFifteen!"},
        {"SixteenCharacter", "SixteenCharacte"},
        // 14 ASCII bytes then a two-byte character straddling the limit: the whole character goes.
        {"AAAAAAAAAAAAAA\xC3\xA9xyz", "AAAAAAAAAAAAAA"},
        // Three-byte characters: 5 fit exactly in 15 bytes.
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC",
         "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
    };
    for (const auto& c : cases)
    {
        std::string seen;
        std::thread worker([&] {
            SetCurrentThreadName(c.name.data(), c.name.size());
            char buffer[32] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
            seen = buffer;
        });
        worker.join();
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}
