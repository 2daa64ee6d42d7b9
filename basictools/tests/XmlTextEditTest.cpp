#include "StringUtils.h"
#include "TestFolders.h"
#include "xml_tools/XmlTools.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Halvorn;
using namespace Halvorn::xml_tools;
using Testing::MakeTempFolder;
using Testing::ReadTextFile;
using Testing::WriteTextFile;

namespace
{
const std::string kStyles = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                            "<rootnode>\n"
                            "\t<predefined-style title=\"Small\" size=\"1\"/>\n"
                            "\t<predefined-style title=\"Big\" size=\"2\">\n"
                            "\t\t<part title=\"Big.a\" v=\"1\"/>\n"
                            "\t\t<part title=\"Big.b\" v=\"2\"/>\n"
                            "\t</predefined-style>\n"
                            "\t<knob predefined-style=\"Big\" title=\"Knob\"/>\n"
                            "</rootnode>\n";

size_t FolderEntryCount(const std::string& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

/** Makes every write past `bytes` fail (EFBIG) while it lives; works for root too. */
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &mOld);
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = mOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }

private:
    rlimit mOld {};
    void (*mOldHandler)(int) = nullptr;
};
} // namespace

TEST(XmlTextEdit, FindAttributeInText)
{
    const struct
    {
        const char* text;
        const char* name;
        size_t index;
    } cases[] = {
        { "<a name=\"x\"/>", "name", 3 },
        { "<a display_name=\"x\" name=\"y\"/>", "name", 11 }, // not word-bounded
        { "<a name = \"x\"/>", "name", 3 },
        { "<a name =\"x\"/>", "name", 3 },
        { "<a name= \"x\"/>", "name", 3 },
        { "<a x= \"1\" x=\"2\"/>", "x", 10 }, // the first ending that occurs anywhere decides
        { "<a name=x/>", "name", kNotFound },
        { "", "name", kNotFound },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindAttributeInText(c.text, c.name), c.index) << c.text;
}

TEST(XmlTextEdit, QuotedValuesRemovalAndColonSplit)
{
    EXPECT_EQ(GetQuotedValueInText("<a style=\"font:12\"/>", "style", false), "font:12");
    EXPECT_EQ(GetQuotedValueInText("<a style=\"font:12\"/>", "style", true), "font");
    EXPECT_EQ(GetQuotedValueInText("<a v=\"abc", "v", false), "abc") << "up to the end without a closing quote";
    EXPECT_EQ(GetQuotedValueInText("<a v=\"\"/>", "v", true), "");
    EXPECT_EQ(GetQuotedValueInText("", "v", false), "");
    EXPECT_EQ(GetQuotedValueInText("<a v=\"1\"/>", "", false), "");
    EXPECT_EQ(GetQuotedValueInText("<a v=\"1\"/>", "w", false), "");

    std::string text = "<e x=\"1\" y=\"2\"/>";
    RemoveAttributeInText(text, "x");
    EXPECT_EQ(text, "<e  y=\"2\"/>");
    RemoveAttributeInText(text, "z");
    EXPECT_EQ(text, "<e  y=\"2\"/>");
    text = "<e x=\"1";
    RemoveAttributeInText(text, "x");
    EXPECT_EQ(text, "<e ");

    std::string before = "old", after = "old";
    SplitAtColon("a:b:c", before, after);
    EXPECT_EQ(before, "a");
    EXPECT_EQ(after, "b:c");
    SplitAtColon("abc", before, after);
    EXPECT_EQ(before, "");
    EXPECT_EQ(after, "");
    SplitAtColon(":x", before, after);
    EXPECT_EQ(before, "");
    EXPECT_EQ(after, "x");
}

TEST(XmlTextEdit, ElementSpans)
{
    const auto parsed = ParseString(kStyles, false);
    const XmlNode* small = parsed->mRoot->first_node();
    const XmlNode* big = small->next_sibling();
    size_t begin = 0, end = 0;

    ASSERT_TRUE(FindElementSpanInText(kStyles, small, 0, begin, end));
    EXPECT_EQ(kStyles.substr(begin, end - begin), "<predefined-style title=\"Small\" size=\"1\"/>");
    ASSERT_TRUE(FindElementSpanInText(kStyles, big, 0, begin, end));
    EXPECT_EQ(kStyles.substr(begin, end - begin), "<predefined-style title=\"Big\" size=\"2\">\n"
                                                  "\t\t<part title=\"Big.a\" v=\"1\"/>\n"
                                                  "\t\t<part title=\"Big.b\" v=\"2\"/>\n"
                                                  "\t</predefined-style>");
    // Searching past an element does not find it again.
    begin = end = 12345;
    EXPECT_FALSE(FindElementSpanInText(kStyles, small, kStyles.find("Big"), begin, end));
    EXPECT_FALSE(FindElementSpanInText(kStyles, parsed->mRoot, 0, begin, end)) << "no title";
    EXPECT_EQ(begin, 12345u);
    EXPECT_EQ(end, 12345u);
}

TEST(XmlTextEdit, UpdateElementInFileReplacesOnlyTheElement)
{
    const std::string path = MakeTempFolder("styles") + "/styles.xml";
    WriteTextFile(path, kStyles);

    auto edited = ParseString("<predefined-style title=\"Small\" size=\"9\"/>", false);
    ASSERT_TRUE(UpdateElementInFile(path, edited->mRoot));
    std::string expected = kStyles;
    ReplaceAll(expected, "title=\"Small\" size=\"1\"", "title=\"Small\" size=\"9\"");
    EXPECT_EQ(ReadTextFile(path), expected);

    edited = ParseString("<predefined-style title=\"Big\" size=\"3\"><part title=\"Big.a\" v=\"5\"/>"
                         "<part title=\"Big.b\" v=\"2\"/></predefined-style>",
                         false);
    ASSERT_TRUE(UpdateElementInFile(path, edited->mRoot));
    EXPECT_EQ(ReadTextFile(path), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                  "<rootnode>\n"
                                  "\t<predefined-style title=\"Small\" size=\"9\"/>\n"
                                  "\t<predefined-style title=\"Big\" size=\"3\">\n"
                                  "\t<part title=\"Big.a\" v=\"5\"/>\n"
                                  "\t<part title=\"Big.b\" v=\"2\"/>\n"
                                  "</predefined-style>\n"
                                  "\t<knob predefined-style=\"Big\" title=\"Knob\"/>\n"
                                  "</rootnode>\n");
}

TEST(XmlTextEdit, UpdateElementInFileLeavesTheFileAloneWhenTheSpanIsNotExact)
{
    const std::string folder = MakeTempFolder("styles");
    const struct
    {
        const char* file;
        const char* node;
    } cases[] = {
        { "<r>\n<a title=\"X\"></a>\n</r>\n", "<a title=\"X\" k=\"1\"/>" },         // leaf not self-closed
        { "<r>\n<a title=\"Y\"/>\n</r>\n", "<a title=\"X\" k=\"1\"/>" },            // title not in the file
        { "<r>\n<a k=\"1\"/>\n</r>\n", "<a k=\"2\"/>" },                            // no title
        { "<r>\n<a title=\"X\"><b/></a>\n</r>\n", "<a title=\"X\"><b/></a>" },      // child without title
        { "<r>\n<b title=\"X\"/>\n</r>\n", "<a title=\"X\"/>" },                    // another element's title
        { "<r>\n<a title=\"X\"/>\n</r>\n", "<a title=\"X\"><c title=\"C\"/></a>" }, // children the file lacks
        { "<r>\n<a title=\"X\"><c title=\"C\"/><!-- x --></a>\n</r>\n", "<a title=\"X\"><c title=\"C\"/></a>" },
    };
    for (const auto& c : cases)
    {
        const std::string path = folder + "/f.xml";
        WriteTextFile(path, c.file);
        const auto node = ParseString(c.node, false);
        EXPECT_FALSE(UpdateElementInFile(path, node->mRoot)) << c.file;
        EXPECT_EQ(ReadTextFile(path), c.file);
    }
    const auto node = ParseString("<a title=\"X\"/>", false);
    EXPECT_FALSE(UpdateElementInFile(folder + "/missing.xml", node->mRoot));
    EXPECT_FALSE(std::filesystem::exists(folder + "/missing.xml"));
    EXPECT_FALSE(UpdateElementInFile(folder + "/f.xml", nullptr));
}

TEST(XmlTextEdit, UpdateElementInFileKeepsWhatFollowsTheElement)
{
    const std::string path = MakeTempFolder("styles") + "/f.xml";
    const auto node = ParseString("<a title=\"X\" k=\"1\"/>", false);
    const struct
    {
        const char* before;
        const char* after;
    } cases[] = {
        { "<r>\n<a subtitle=\"X\" k=\"0\"/>\n<a title=\"X\"/>\n</r>\n",
          "<r>\n<a subtitle=\"X\" k=\"0\"/>\n<a title=\"X\" k=\"1\"/>\n</r>\n" },
        { "<a title=\"X\"/>", "<a title=\"X\" k=\"1\"/>" },
        { "<a title=\"X\"/>\r\n<b/>", "<a title=\"X\" k=\"1\"/>\r\n<b/>" },
        { "<a title=\"X\"/><b/>", "<a title=\"X\" k=\"1\"/><b/>" },
        { "<a note=\"a>b\" title=\"X\" />\n", "<a title=\"X\" k=\"1\"/>\n" },
    };
    for (const auto& c : cases)
    {
        WriteTextFile(path, c.before);
        EXPECT_TRUE(UpdateElementInFile(path, node->mRoot)) << c.before;
        EXPECT_EQ(ReadTextFile(path), c.after);
    }
}

TEST(XmlTextEdit, AtomicWriteKeepsModeAndWritesThroughLinks)
{
    const std::string folder = MakeTempFolder("atomic");
    const std::string path = folder + "/prefs.xml";
    WriteTextFile(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(path, "new content"));
    EXPECT_EQ(ReadTextFile(path), "new content");
    struct stat info
    {
    };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // A link is followed: the target gets the content, the link stays a link.
    const std::string link = folder + "/link.xml";
    ASSERT_EQ(symlink("prefs.xml", link.c_str()), 0);
    ASSERT_TRUE(WriteFileAtomically(link, "through the link"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadTextFile(path), "through the link");

    EXPECT_TRUE(WriteFileAtomically(folder + "/fresh.xml", "x"));
    EXPECT_EQ(ReadTextFile(folder + "/fresh.xml"), "x");
    EXPECT_FALSE(WriteFileAtomically(folder + "/no/such/folder.xml", "x"));
    EXPECT_FALSE(WriteFileAtomically(folder, "x")) << "a folder is not replaced";
    EXPECT_FALSE(WriteFileAtomically("", "x"));
    EXPECT_EQ(FolderEntryCount(folder), 3u) << "no temporary file left behind";
}

TEST(XmlTextEdit, FailedWriteLeavesTheOriginalByteIdentical)
{
    const std::string folder = MakeTempFolder("atomic");
    const std::string path = folder + "/styles.xml";
    WriteTextFile(path, kStyles);

    auto document = std::make_unique<XmlDocument>();
    XmlNode* root = CreateDocument(document);
    for (int i = 0; i < 50; ++i)
        AppendNode(*document, "item", root);
    const auto edited =
        ParseString("<predefined-style title=\"Small\" size=\"" + std::string(400, '9') + "\"/>", false);

    bool written = true;
    bool updated = true;
    {
        // Larger than the original, smaller than the new content.
        FileSizeLimit limit(kStyles.size() + 16);
        written = WriteFile(path, document);
        updated = UpdateElementInFile(path, edited->mRoot);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(updated);
    EXPECT_EQ(ReadTextFile(path), kStyles);
    EXPECT_EQ(FolderEntryCount(folder), 1u) << "no temporary file left behind";

    EXPECT_TRUE(WriteFile(path, document));
    EXPECT_EQ(ReadTextFile(path), PrintToString(*document));
}
