#include "Utils/XMLComponentLookup.h"
#include "LogRecorder.h"
#include "TestFolders.h"
#include "Utils/XMLConstants.h"
#include "UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Halvorn;
using namespace Halvorn::Testing;

namespace
{
/** A GUI file whose components section holds `components`. */
std::string GuiFile(const std::string& components, const std::string& rootAttributes = "")
{
    return "<?xml version=\"1.0\"?>\n<rootnode" + rootAttributes + ">\n<components>\n" + components +
           "\n</components>\n</rootnode>\n";
}

std::string Include(const std::string& file)
{
    return "<xmlfile_component filename=\"" + file + "\"/>";
}

std::string TitleOf(const XmlNode* node)
{
    const XmlAttribute* title = node != nullptr ? XMLUtils::FindAttribute(node, "title") : nullptr;
    return title != nullptr ? std::string(title->value(), title->value_size()) : "null";
}

/**
 * A.xml includes B and C (and a missing file and an include without a name); B includes D and,
 * closing a cycle, A; C includes E.
 */
class ComponentLookup : public testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = MakeTempFolder("lookup");
        WriteTextFile(mFolder + "/A.xml",
                      GuiFile(R"(<knob title="direct"/><panel><knob title="cut:off"/></panel>
                                 <for src="N" from="1" to="6"><knob title="KnobN"/></for>
                                 <knob title="Knob2"/>)" +
                              Include("B.xml") + Include("C.xml") + Include("missing.xml") + "<xmlfile_component/>"));
        WriteTextFile(mFolder + "/B.xml",
                      GuiFile(R"(<label title="inB"/><label title="Knob4"/>)" + Include("D.xml") + Include("A.xml")));
        WriteTextFile(mFolder + "/C.xml", GuiFile(R"(<label title="inC"/><label title="twice"/>)" + Include("E.xml")));
        WriteTextFile(mFolder + "/D.xml", GuiFile(R"(<label title="deep"/><label title="twice"/>)"));
        WriteTextFile(mFolder + "/E.xml", GuiFile(R"(<label title="deepC"/>)"));
    }

    ComponentLookupResult Find(const std::string& title, const std::string& file = "A.xml")
    {
        return XMLUtils::FindComponentByTitle(mFolder, file, title, "components", mHolder, mContext, false, true);
    }

    std::string mFolder;
    XmlDocumentHolder mHolder;
    TestShared mContext;
};
} // namespace

TEST_F(ComponentLookup, SearchOrder)
{
    const struct
    {
        const char* title;
        const char* file;
    } cases[] = {
        { "direct", "A.xml" }, { "cut", "A.xml" },   { "inB", "B.xml" },   { "inC", "C.xml" },
        { "deep", "D.xml" },   { "deepC", "E.xml" }, { "twice", "C.xml" }, // C's level comes before D's
        { "Knob2", "A.xml" },  { "Knob4", "A.xml" },                       // a loop pass of A before any included file
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        const ComponentLookupResult result = Find(c.title);
        EXPECT_EQ(result.mFile, c.file);
        ASSERT_NE(result.mNode, nullptr);
        EXPECT_EQ(result.mNode->document(), &mHolder->mDocument) << "the holder keeps the file of the hit";
    }
    EXPECT_EQ(TitleOf(Find("cut").mNode), "cut:off");
    EXPECT_EQ(Find("cut:off").mNode, nullptr) << "only the part before the colon counts";
}

TEST_F(ComponentLookup, LoopInstances)
{
    const ComponentLookupResult found = Find("Knob3");
    EXPECT_EQ(found.mFile, "A.xml");
    EXPECT_EQ(TitleOf(found.mNode), "KnobN");
    EXPECT_EQ(found.mLoopValues, (StringConstantMap { { "N", "3" } }));
    EXPECT_EQ(mContext.mStringConstants.count("N") + mContext.mDoubleConstants.count("N"), 0u);

    const ComponentLookupResult direct = Find("Knob2");
    EXPECT_EQ(TitleOf(direct.mNode), "Knob2") << "an element of the file wins over the loop";
    EXPECT_TRUE(direct.mLoopValues.empty());
}

TEST_F(ComponentLookup, IncludeCycleEndsWithoutAnError)
{
    FreshLogger fresh;
    LogRecorder recorder("description");
    const ComponentLookupResult result = Find("nowhere");
    EXPECT_EQ(result.mNode, nullptr);
    EXPECT_EQ(result.mFile, "");
    EXPECT_TRUE(result.mLoopValues.empty());
    const auto warnings = recorder.At("warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings.front(), "[XML] Includes of " + mFolder + "/A.xml already searched (include cycle), skipped");

    // A file that includes itself under another spelling.
    std::filesystem::create_directory(mFolder + "/sub");
    WriteTextFile(mFolder + "/S.xml", GuiFile(Include("./S.xml") + Include("sub/../S.xml") + Include("S.xml")));
    EXPECT_EQ(Find("nowhere", "S.xml").mNode, nullptr);
    EXPECT_EQ(recorder.At("warning").size(), 4u);
}

TEST_F(ComponentLookup, MissingAndBrokenFiles)
{
    EXPECT_EQ(Find("direct", "missing.xml").mNode, nullptr);
    WriteTextFile(mFolder + "/empty.xml", "");
    EXPECT_EQ(Find("direct", "empty.xml").mNode, nullptr);
    WriteTextFile(mFolder + "/noroot.xml", R"(<other><knob title="direct"/></other>)");
    EXPECT_EQ(Find("direct", "noroot.xml").mNode, nullptr);

    // A hit in C is returned before D, which does not parse, is read; without a hit D's error ends the search.
    WriteTextFile(mFolder + "/D.xml", "<rootnode><components><label title=\"deep\"></components></rootnode>");
    EXPECT_EQ(Find("inC").mFile, "C.xml");
    EXPECT_EQ(ErrorOf([&] { Find("nowhere"); }).rfind("Failed to parse file: " + mFolder + "/D.xml", 0), 0u);
}

TEST_F(ComponentLookup, SectionsAndFolders)
{
    WriteTextFile(mFolder + "/W.xml", R"(<rootnode><widgets><knob title="w"/></widgets>
        <components><knob title="outside"/>)" +
                                          Include("B.xml") + "</components></rootnode>");
    // Another section: only it is searched, but the includes still come from components.
    EXPECT_EQ(XMLUtils::FindComponentByTitle(mFolder, "W.xml", "w", "widgets", mHolder, mContext, false, true).mFile,
              "W.xml");
    EXPECT_EQ(
        XMLUtils::FindComponentByTitle(mFolder, "W.xml", "outside", "widgets", mHolder, mContext, false, true).mNode,
        nullptr);
    EXPECT_EQ(
        XMLUtils::FindComponentByTitle(mFolder + "/", "W.xml", "outside", "nosection", mHolder, mContext, false, true)
            .mFile,
        "W.xml")
        << "no such section: the whole root";
    // The flags the search uses for itself.
    EXPECT_EQ(
        XMLUtils::FindComponentByTitle(mFolder, "A.xml", "inB", "components", mHolder, mContext, false, false).mNode,
        nullptr);
    EXPECT_EQ(XMLUtils::FindComponentByTitle(mFolder, "W.xml", "w", "widgets", mHolder, mContext, true, true).mNode,
              nullptr);
}

TEST_F(ComponentLookup, BracketSyntaxTitles)
{
    mContext.mBracketSyntax = true;
    XMLUtils::AddStringConstant(mContext, "kind", "Knob", false);
    WriteTextFile(mFolder + "/G.xml", GuiFile(R"(<knob title="${kind}A"/>
        <for src="N" from="1" to="3"><knob title="${kind}${N}"/></for><knob title="after"/>)",
                                              " syntax_version=\"2\""));
    EXPECT_EQ(TitleOf(Find("KnobA", "G.xml").mNode), "${kind}A");
    // The loop's element is met, outside its loop, before "after" or any loop pass.
    EXPECT_EQ(ErrorOf([&] { Find("Knob2", "G.xml"); }), "In string \"${kind}${N}\", constant not found: N");
    EXPECT_EQ(mContext.mStringConstants.size(), 1u);
}

TEST(XMLComponentLookupTools, LoadXmlDocument)
{
    const std::string folder = MakeTempFolder("load");
    XmlDocumentHolder holder;
    WriteTextFile(folder + "/good.xml", "<?xml version=\"1.0\"?><!-- c --><rootnode a=\"1\"/>");
    ASSERT_TRUE(LoadXmlDocument(folder + "/good.xml", holder, false));
    const ParsedXmlDocument* first = holder.get();
    EXPECT_EQ(std::string(holder->mRoot->name()), "rootnode");

    WriteTextFile(folder + "/empty.xml", "");
    WriteTextFile(folder + "/bad.xml", "<rootnode><open></rootnode>");
    EXPECT_FALSE(LoadXmlDocument(folder + "/empty.xml", holder, false));
    EXPECT_FALSE(LoadXmlDocument(folder + "/none.xml", holder, false));
    EXPECT_EQ(ErrorOf([&] { LoadXmlDocument(folder + "/bad.xml", holder, false); })
                  .rfind("Failed to parse file: " + folder + "/bad.xml\nwith message: ", 0),
              0u);
    EXPECT_EQ(holder.get(), first) << "failures leave the holder as it was";

    ASSERT_TRUE(LoadXmlDocument(folder + "/good.xml", holder, true));
    EXPECT_NE(holder.get(), first);
    EXPECT_EQ(holder->mRoot->type(), rapidxml::node_comment) << "all nodes kept";
}

TEST(XMLComponentLookupTools, FindAndCollectInDocumentOrder)
{
    const auto document = ParseXml(R"(<for n="1"><a><for n="2"><for n="3"/></for></a><for n="4"/>
        <b title="x:1"/><c><d title="x"/></c></for>)");
    std::string order;
    for (const XmlNode* node : XMLUtils::CollectNodesByName(document->mRoot, "for"))
        order += XMLUtils::FindAttribute(node, "n")->value();
    EXPECT_EQ(order, "1234");
    EXPECT_TRUE(XMLUtils::CollectNodesByName(nullptr, "for").empty());

    TestShared context;
    EXPECT_EQ(std::string(XMLUtils::FindNodeByTitle(document->mRoot, "x", context)->name()), "b");
    EXPECT_EQ(XMLUtils::FindNodeByTitle(nullptr, "x", context), nullptr);
    EXPECT_EQ(XMLUtils::FindNodeByTitle(document->mRoot->first_node("a"), "x", context), nullptr)
        << "only the subtree is searched";
}
