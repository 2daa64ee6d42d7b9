#include "xml_tools/XmlTools.h"
#include "CException.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Halvorn;
using Testing::MakeTempFolder;
using Testing::ReadTextFile;
using Testing::WriteTextFile;

namespace
{
/** what() without the "(file:line)" tail. */
std::string Message(const std::exception& e)
{
    const std::string what = e.what();
    const size_t open = what.rfind('(');
    return open == std::string::npos ? what : what.substr(0, open);
}

std::string ParseStringError(const std::string& text)
{
    try
    {
        xml_tools::ParseString(text, false);
    }
    catch (const CException& e)
    {
        return Message(e);
    }
    return "no exception";
}

std::vector<std::string> Names(const XMLUtils::ChildNodeRange& range)
{
    std::vector<std::string> names;
    for (const XmlNode* node : range)
        names.emplace_back(node->name(), node->name_size());
    return names;
}
} // namespace

TEST(XmlTools, ParseErrorLocationGoldens)
{
    const std::string prefix = "Failed to parse file: <string>\nwith message: \"";
    const struct
    {
        std::string text;
        std::string parserMessage;
        std::string location;
    } cases[] = {
        // Up to and including the next '>'.
        { "<a><b c=1 d='2'></b></a>", "expected ' or \"", "1 d='2'>" },
        // Stops before a line feed.
        { "<a b=1\n c='x'>", "expected ' or \"", "1" },
        // Last line without '>': the rest of the text.
        { "<rootnode>\n<a b=1 c=\"2\"", "expected ' or \"", "1 c=\"2\"" },
        // At most 100 characters.
        { "<a b=" + std::string(150, '7') + "/>", "expected ' or \"", std::string(100, '7') },
        // Text that is no construct.
        { "hello", "expected <", "hello" },
        { "<a/>junk", "expected <", "junk" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ParseStringError(c.text), prefix + c.parserMessage + "\"\nat location: " + c.location) << c.text;
    }
}

TEST(XmlTools, ParseFileNamesTheFileAndSkipsEmptyFiles)
{
    const std::string folder = MakeTempFolder("xml");
    XmlDocument document;
    std::string buffer;

    const std::string broken = folder + "/broken.xml";
    WriteTextFile(broken, "<rootnode>\n  <x a=\"1\" b></x>\n</rootnode>\n");
    try
    {
        xml_tools::ParseFile(broken, document, buffer, false);
        FAIL() << "no exception";
    }
    catch (const CException& e)
    {
        EXPECT_EQ(Message(e), "Failed to parse file: " + broken + "\nwith message: \"expected =\"\nat location: >");
    }

    // An empty file is not parsed; a missing one looks the same.
    WriteTextFile(folder + "/empty.xml", "");
    EXPECT_FALSE(xml_tools::ParseFile(folder + "/empty.xml", document, buffer, false));
    EXPECT_FALSE(xml_tools::ParseFile(folder + "/missing.xml", document, buffer, false));
    EXPECT_FALSE(xml_tools::ParseFile(folder, document, buffer, false)) << "a folder reads as empty";
    EXPECT_EQ(ReadFileContent(folder), "");

    // White space only parses to an empty document.
    WriteTextFile(folder + "/blank.xml", " \n\t\n");
    EXPECT_TRUE(xml_tools::ParseFile(folder + "/blank.xml", document, buffer, false));
    EXPECT_EQ(document.first_node(), nullptr);
    EXPECT_EQ(xml_tools::LoadRootNode(folder + "/blank.xml", document, buffer, false), nullptr);

    // A byte-order mark is skipped; the root must be named exactly "rootnode".
    WriteTextFile(folder + "/bom.xml", "\xEF\xBB\xBF<other/><rootnode id=\"1\"/><rootnode id=\"2\"/>");
    const XmlNode* root = xml_tools::LoadRootNode(folder + "/bom.xml", document, buffer, false);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(xml_tools::GetRequiredAttributeValue(root, "id"), "1");
    WriteTextFile(folder + "/case.xml", "<RootNode/>");
    EXPECT_EQ(xml_tools::LoadRootNode(folder + "/case.xml", document, buffer, false), nullptr);
}

TEST(XmlTools, WrittenDocumentReadsBackInBothModes)
{
    const std::string path = MakeTempFolder("xml") + "/out.xml";
    auto document = std::make_unique<XmlDocument>();
    XmlNode* root = xml_tools::CreateDocument(document);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(xml_tools::CreateDocument(nullptr), nullptr);
    {
        std::string name = "child";
        std::string value = "v&1";
        XmlNode* child = xml_tools::AppendNode(*document, name, root);
        xml_tools::AppendAttribute(*document, child, "title", value);
        name = "XXXXX"; // copied into the document
        value = "YYY";
    }
    EXPECT_EQ(xml_tools::PrintToString(*document),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n\t<child title=\"v&amp;1\"/>\n</rootnode>\n\n");
    ASSERT_TRUE(xml_tools::WriteFile(path, document));
    EXPECT_EQ(ReadTextFile(path), xml_tools::PrintToString(*document));
    EXPECT_FALSE(xml_tools::WriteFile(path, std::unique_ptr<XmlDocument>()));

    auto keepAll = xml_tools::ParseString(ReadTextFile(path), true);
    const XmlNode* first = keepAll->mDocument.first_node();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->type(), rapidxml::node_declaration);
    EXPECT_EQ(keepAll->mRoot, first->next_sibling());
    EXPECT_STREQ(keepAll->mRoot->name(), "rootnode");

    auto plain = xml_tools::ParseString(ReadTextFile(path), false);
    EXPECT_EQ(plain->mDocument.first_node(), plain->mRoot);
    EXPECT_STREQ(plain->mRoot->name(), "rootnode");
    EXPECT_EQ(plain->mRoot->next_sibling(), nullptr);
    EXPECT_EQ(xml_tools::GetRequiredAttributeValue(plain->mRoot->first_node(), "title"), "v&1")
        << "entities translated";

    EXPECT_EQ(xml_tools::ParseString("", false)->mRoot, nullptr);
    EXPECT_EQ(xml_tools::ParseString("<!-- c --><a/>", true)->mRoot->type(), rapidxml::node_comment);
    EXPECT_STREQ(xml_tools::ParseString("<!-- c --><a/>", false)->mRoot->name(), "a");
    EXPECT_NO_THROW(xml_tools::ParseString("<a><b></c></a>", false)) << "closing tags are not compared";
}

TEST(XmlTools, RequiredNodeAndAttributeMessages)
{
    const auto parsed = xml_tools::ParseString("<rootnode><item/><!-- item --><x item=\"1\"/></rootnode>", false);
    const XmlNode* root = parsed->mRoot;

    const struct
    {
        std::function<void()> call;
        std::string message;
    } cases[] = {
        { [] { xml_tools::CheckRequiredNode(nullptr, "GuiReader.cpp", 12, "rootnode"); },
          "Node (rootnode) required not defined (GuiReader.cpp:12)" },
        { [] { xml_tools::CheckRequiredNode(nullptr, "Syx.cpp", 7, "syxcomponents", "SysEx UI"); },
          "SysEx UI: Node (syxcomponents) required not defined (Syx.cpp:7)" },
        { [&] { xml_tools::GetRequiredNode(root, "Ctl.cpp", 3, "defaultcontroller"); },
          "Node (defaultcontroller) required not defined (Ctl.cpp:3)" },
        { [] { xml_tools::GetRequiredNode(nullptr, "Ctl.cpp", 4, "x", "ctx"); },
          "ctx: Node (x) required not defined (Ctl.cpp:4)" },
        { [] { XMLUtils::ThrowRequiredAttributeMissing(nullptr, "Attr.cpp", 9, "title", ""); },
          "Attribute (title) required not defined(Attr.cpp:9)" },
        { [] { XMLUtils::ThrowRequiredAttributeMissing(nullptr, "Attr.cpp", 9, "title", "slider"); },
          "slider: Attribute (title) required not defined(Attr.cpp:9)" },
    };
    for (const auto& c : cases)
    {
        try
        {
            c.call();
            ADD_FAILURE() << "no exception for " << c.message;
        }
        catch (const CException& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }

    EXPECT_NO_THROW(xml_tools::CheckRequiredNode(root, "f", 1, "rootnode"));
    EXPECT_NO_THROW(XMLUtils::ThrowRequiredAttributeMissing(root->first_node("x")->first_attribute(), "f", 1, "a", ""));
    EXPECT_EQ(xml_tools::GetRequiredNode(root, "f", 1, "x"), root->first_node("x"));
    try
    {
        xml_tools::GetRequiredAttributeValue(root, "item");
        FAIL();
    }
    catch (const CException& e)
    {
        EXPECT_EQ(Message(e), "Attribute (item) required not defined");
    }
    const auto empty = xml_tools::ParseString("<a v=\"\" w=\"1\"/>", false);
    EXPECT_EQ(xml_tools::GetRequiredAttributeValue(empty->mRoot, "v"), "");
    EXPECT_THROW(xml_tools::GetRequiredAttributeValue(empty->mRoot, "W"), CException) << "exact, case-sensitive";
}

TEST(XmlTools, ParseBoolIsExact)
{
    for (const char* text : { "1", "true" })
        EXPECT_TRUE(xml_tools::ParseBool(text, "node", "attr"));
    for (const char* text : { "0", "false" })
        EXPECT_FALSE(xml_tools::ParseBool(text, "node", "attr"));
    for (const char* text : { "TRUE", " 1", "yes", "", "1 ", "False" })
    {
        try
        {
            xml_tools::ParseBool(text, "slider", "visible");
            ADD_FAILURE() << text;
        }
        catch (const CException& e)
        {
            EXPECT_EQ(Message(e),
                      std::string("Invalid argument for attribute visible in node slider: required one of 0, "
                                  "false, 1, true instead of : ") +
                          text);
        }
    }
    const auto parsed = xml_tools::ParseString("<knob on=\"true\" off=\"yes\"/>", false);
    EXPECT_TRUE(xml_tools::ParseBoolAttribute(parsed->mRoot->first_attribute("on"), "knob"));
    EXPECT_TRUE(xml_tools::GetNonEmptyAttribute(parsed->mRoot->first_attribute("on"), "knob"));
    try
    {
        xml_tools::ParseBoolAttribute(parsed->mRoot->first_attribute("off"), "knob");
        FAIL();
    }
    catch (const CException& e)
    {
        EXPECT_NE(Message(e).find("for attribute off in node knob"), std::string::npos);
    }
    try
    {
        xml_tools::ParseBoolAttribute(nullptr, "knob");
        FAIL();
    }
    catch (const CException& e)
    {
        EXPECT_EQ(Message(e), "Attribute empty for node knob");
    }
}

TEST(XmlTools, VersionAttribute)
{
    const struct
    {
        const char* version;
        int major, minor, patch;
        const char* error;
    } cases[] = {
        { "1.2.3", 1, 2, 3, nullptr },
        { "1.2.3.4", 1, 2, 3, nullptr },
        { "10.20.30-beta", 10, 20, 30, nullptr },
        { "2.0", 0, 0, 0, "Version without 2 . : 2.0" },
        { "2.", 0, 0, 0, "Version without 2 . : 2." },
        { "2", 0, 0, 0, "Version without . : 2" },
    };
    for (const auto& c : cases)
    {
        const auto parsed = xml_tools::ParseString(std::string("<a version=\"") + c.version + "\"/>", false);
        int major = -1, minor = -1, patch = -1;
        if (c.error == nullptr)
        {
            EXPECT_TRUE(xml_tools::GetVersionAttribute(parsed->mRoot, major, minor, patch));
            EXPECT_EQ(major, c.major);
            EXPECT_EQ(minor, c.minor);
            EXPECT_EQ(patch, c.patch);
            continue;
        }
        try
        {
            xml_tools::GetVersionAttribute(parsed->mRoot, major, minor, patch);
            ADD_FAILURE() << c.version;
        }
        catch (const CException& e)
        {
            EXPECT_EQ(Message(e), c.error);
        }
    }
    int major = 0, minor = 0, patch = 0;
    for (const char* text : { "<a version=\"1..2\"/>", "<a version=\"a.b.c\"/>" })
    {
        const auto parsed = xml_tools::ParseString(text, false);
        EXPECT_THROW(xml_tools::GetVersionAttribute(parsed->mRoot, major, minor, patch), std::invalid_argument);
    }
    const auto none = xml_tools::ParseString("<a/>", false);
    EXPECT_THROW(xml_tools::GetVersionAttribute(none->mRoot, major, minor, patch), CException);
}

TEST(XmlTools, PredefinedStyleTitle)
{
    const auto parsed = xml_tools::ParseString(
        "<r><predefined-style title=\"Big\" predefined-style=\"no\"/><knob predefined-style=\"Big\" title=\"no\"/>"
        "<knob/></r>",
        false);
    const XmlNode* style = parsed->mRoot->first_node();
    EXPECT_EQ(xml_tools::GetPredefinedStyleTitle(style), "Big");
    EXPECT_EQ(xml_tools::GetPredefinedStyleTitle(style->next_sibling()), "Big");
    EXPECT_EQ(xml_tools::GetPredefinedStyleTitle(style->next_sibling()->next_sibling()), "");
    EXPECT_EQ(xml_tools::GetPredefinedStyleTitle(nullptr), "");
}

TEST(XmlTools, CopyNodeCopiesNamesAttributesAndStructure)
{
    const auto source = xml_tools::ParseString(
        "<style a=\"1\" b=\"two\"><knob title=\"k\">text<!-- note --><inner x=\"y\"/></knob><empty/></style>", true);
    auto target = std::make_unique<XmlDocument>();
    XmlNode* root = xml_tools::CreateDocument(target);
    const XmlNode* copy = xml_tools::CopyNode(*target, "renamed", root, source->mRoot);
    EXPECT_EQ(copy->parent(), root);
    EXPECT_EQ(xml_tools::PrintToString(*target), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                 "<rootnode>\n"
                                                 "\t<renamed a=\"1\" b=\"two\">\n"
                                                 "\t\t<knob title=\"k\">\n"
                                                 "\t\t\t</>\n"
                                                 "\t\t\t</>\n"
                                                 "\t\t\t<inner x=\"y\"/>\n"
                                                 "\t\t</knob>\n"
                                                 "\t\t<empty/>\n"
                                                 "\t</renamed>\n"
                                                 "</rootnode>\n\n");
}

TEST(XmlTools, ChildAndAttributeRanges)
{
    const auto parsed = xml_tools::ParseString("<r><a i=\"1\"/>text<b/><a i=\"2\"/><ab/><a/></r>", false);
    const XmlNode* root = parsed->mRoot;
    EXPECT_EQ(Names(XMLUtils::GetChildNodes(root, "a")), (std::vector<std::string> { "a", "a", "a" }));
    EXPECT_EQ(Names(XMLUtils::GetChildNodes(root, "")), (std::vector<std::string> { "a", "", "b", "a", "ab", "a" }));
    EXPECT_TRUE(XMLUtils::GetChildNodes(root, "c").empty());
    EXPECT_TRUE(XMLUtils::GetChildNodes(nullptr, "a").empty());
    EXPECT_TRUE(XMLUtils::GetChildNodes(root->first_node("b"), "").empty());

    const auto attributes = xml_tools::ParseString("<e x=\"1\" y=\"2\" x=\"3\" xx=\"4\"/>", false);
    std::string values;
    for (const XmlAttribute* attribute : XMLUtils::GetAttributes(attributes->mRoot, "x"))
        values += attribute->value();
    EXPECT_EQ(values, "13");
    values.clear();
    for (const XmlAttribute* attribute : XMLUtils::GetAttributes(attributes->mRoot, {}))
        values += attribute->value();
    EXPECT_EQ(values, "1234");
    EXPECT_TRUE(XMLUtils::GetAttributes(attributes->mRoot, "X").empty());
}
