#include "xml_tools/XMLReader.h"
#include "CException.h"
#include "CaptureStdout.h"
#include "LogTestSupport.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace Halvorn;
using Testing::MakeTempFolder;
using Testing::WriteTextFile;

namespace
{
struct RecordedLines : CLog::Output
{
    std::vector<std::string> lines;
    void WriteLine(const std::string& line) override { lines.push_back(line); }
};

class XMLReaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Testing::SwitchConsoleLogOn();
        CLog::GetInstance()->SetOutput(&mLines);
    }
    void TearDown() override { CLog::GetInstance()->SetOutput(nullptr); }

    /** The one logged line, which must be a "gui" error from the reader with `text` + path. */
    void ExpectOneReaderError(const std::string& text, const std::string& path)
    {
        ASSERT_EQ(mLines.lines.size(), 1u);
        const std::regex shape(R"(\| gui +\| error +\| XMLReader:\d+ \[XMLReader\] )" + text + " : " + path + "\n$");
        EXPECT_TRUE(std::regex_search(mLines.lines[0], shape)) << mLines.lines[0];
    }

    Testing::FreshLogger mFresh;
    Testing::CaptureStdout mQuiet;
    RecordedLines mLines;
    std::string mFolder = MakeTempFolder("reader");
};
} // namespace

TEST_F(XMLReaderTest, LoadsTheFirstTopLevelRootnode)
{
    const std::string path = mFolder + "/gui.xml";
    WriteTextFile(path, "<?xml version=\"1.0\"?>\n<!-- c --><rootnode id=\"1\"><x/></rootnode><rootnode id=\"2\"/>");
    const XMLReader reader(path);
    ASSERT_TRUE(reader.mIsLoaded);
    ASSERT_NE(reader.mRootNode, nullptr);
    EXPECT_EQ(xml_tools::GetRequiredAttributeValue(reader.mRootNode, "id"), "1");
    EXPECT_STREQ(reader.mRootNode->first_node()->name(), "x");
    EXPECT_TRUE(mLines.lines.empty());
}

TEST_F(XMLReaderTest, MissingFileIsLoggedAndLeavesTheReaderEmpty)
{
    const std::string path = mFolder + "/missing.xml";
    const XMLReader reader(path);
    EXPECT_FALSE(reader.mIsLoaded);
    EXPECT_EQ(reader.mDocument, nullptr);
    EXPECT_EQ(reader.mRootNode, nullptr);
    ExpectOneReaderError(" File not found", path);
}

TEST_F(XMLReaderTest, FilesWithoutATopLevelRootnodeAreLoggedNotThrown)
{
    for (const char* content : { "", "<RootNode/>", "<outer><rootnode/></outer>", "  \n" })
    {
        mLines.lines.clear();
        const std::string path = mFolder + "/no-root.xml";
        WriteTextFile(path, content);
        const XMLReader reader(path);
        EXPECT_FALSE(reader.mIsLoaded) << content;
        EXPECT_EQ(reader.mRootNode, nullptr);
        EXPECT_NE(reader.mDocument, nullptr) << "the document is kept";
        ExpectOneReaderError(" Error on opening XML file", path);
    }
}

TEST_F(XMLReaderTest, SyntaxErrorsPropagate)
{
    const std::string path = mFolder + "/broken.xml";
    WriteTextFile(path, "<rootnode><a b=1/></rootnode>");
    try
    {
        XMLReader reader(path);
        FAIL() << "no exception";
    }
    catch (const CException& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind("Failed to parse file: " + path + "\n", 0), 0u);
    }
}
