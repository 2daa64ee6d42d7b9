#include "Utils/XMLConstants.h"
#include "CException.h"
#include "xml_tools/XmlTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

using namespace Halvorn;

namespace
{
/** Test double of the GUI builder's context: its own expansion adds a form the base does not know. */
class SShared : public BasicShared
{
public:
    JuceHalvornLib::DeclarativeUI::Signals* FindConnectorSource(const std::string&) override { return nullptr; }
    JuceHalvornLib::DeclarativeUI::Slots* FindConnectorDestination(const std::string&) override { return nullptr; }
    std::string ExpandConstants(const std::string& text) override
    {
        std::string expanded = BasicShared::ExpandConstants(text);
        ReplaceAll(expanded, "item_list()", "3");
        return expanded;
    }
};

/** Test double of the SysEx UI builder's context: unknown connector names fail. */
class SysexShared : public BasicShared
{
public:
    JuceHalvornLib::DeclarativeUI::Signals* FindConnectorSource(const std::string& name) override { Fail(name); }
    JuceHalvornLib::DeclarativeUI::Slots* FindConnectorDestination(const std::string& name) override { Fail(name); }

private:
    [[noreturn]] static void Fail(const std::string& name)
    {
        HALVORN_THROW("[SYXML] '" + name + "' not found in components and actions.");
    }
};

/** The message of the CException thrown by `call`, without its "(file:line)" tail. */
std::string ErrorOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const CException& e)
    {
        const std::string what = e.what();
        return what.substr(0, what.rfind('('));
    }
    return "no exception";
}

std::string Attribute(const XmlNode* node, const char* name)
{
    return xml_tools::GetRequiredAttributeValue(node, name);
}

/** What a builder does with a constants section: strings, doubles and colours, in document order. */
void DefineConstantsSection(BasicShared& context, const XmlNode* section)
{
    for (const XmlNode* item : XMLUtils::GetChildNodes(section, {}))
    {
        const std::string kind(item->name(), item->name_size());
        if (kind == "string")
            XMLUtils::AddStringConstant(context, Attribute(item, "name"), Attribute(item, "value"), false);
        else if (kind == "double")
            XMLUtils::AddDoubleConstant(context, Attribute(item, "name"), false, std::stod(Attribute(item, "value")));
        else if (kind == "color")
            XMLUtils::AddColorConstant(context, Attribute(item, "name"),
                                       static_cast<ColourArgb>(std::stoul(Attribute(item, "value"), nullptr, 16)),
                                       false);
    }
}

/** The <with> record as the GUI builder fills it from the element. */
WithConstants ReadWith(const XmlNode* with)
{
    WithConstants constants;
    for (const XmlNode* item : XMLUtils::GetChildNodes(with, {}))
    {
        const std::string kind(item->name(), item->name_size());
        if (kind == "string")
            constants.mStrings.emplace_back(Attribute(item, "name"), Attribute(item, "value"));
        else if (kind == "double")
            constants.mDoubles.emplace_back(Attribute(item, "name"), std::stod(Attribute(item, "value")));
        else if (kind == "color")
            constants.mColours.emplace_back(Attribute(item, "name"),
                                            static_cast<ColourArgb>(std::stoul(Attribute(item, "value"), nullptr, 16)));
    }
    return constants;
}

/** Reads a GUI file's constants the way the builder does and returns its "item" element. */
const XmlNode* BuildFixture(SShared& context, const ParsedXmlDocument& document)
{
    const XmlNode* root = document.mRoot;
    const XmlAttribute* syntax = XMLUtils::FindAttribute(root, "syntax_version");
    context.mBracketSyntax = syntax != nullptr && std::atoi(syntax->value()) > 1;
    DefineConstantsSection(context, xml_tools::GetRequiredNode(root, __FILE__, __LINE__, "constants"));
    return xml_tools::GetRequiredNode(root, __FILE__, __LINE__, "item");
}
} // namespace

TEST(XMLConstants, PlainSyntaxFixture)
{
    const auto document = xml_tools::ParseString(R"(<rootnode>
  <constants>
    <string name="PREFIX" value="knob"/>
    <string name="SIZE" value="W * 2"/>
    <double name="W" value="12"/>
    <color name="ACCENT" value="FF112233"/>
  </constants>
  <item name="PREFIX_1" width="SIZE + 1" label="no constant here"/>
</rootnode>)",
                                                 false);
    SShared context;
    const XmlNode* item = BuildFixture(context, *document);
    EXPECT_FALSE(context.mBracketSyntax);
    EXPECT_EQ(context.BasicShared::ExpandConstants(Attribute(item, "name")), "knob_1");
    EXPECT_EQ(XMLUtils::EvaluateNumber(context, Attribute(item, "width")), 25.0);
    EXPECT_EQ(context.ExpandConstants(Attribute(item, "label")), "no constant here");
    EXPECT_EQ(context.mColourConstants.at("ACCENT"), 0xFF112233u);
    EXPECT_EQ(GetConstStringAlias(context, "SIZE"), "W * 2") << "stored unexpanded";

    // Plain names are replaced inside words, so names may not contain one another.
    EXPECT_EQ(ErrorOf([&] { XMLUtils::AddStringConstant(context, "PREFIXES", "x", false); }),
              "Conflict in constant names (one is a substring of the other): PREFIXES vs PREFIX ");
    EXPECT_EQ(ErrorOf([&] { XMLUtils::AddStringConstant(context, "IZ", "x", false); }),
              "Conflict in constant names (one is a substring of the other): IZ vs SIZE ");
    EXPECT_EQ(ErrorOf([&] { XMLUtils::AddStringConstant(context, "", "x", false); }),
              "Conflict in constant names (one is a substring of the other):  vs PREFIX ");
    EXPECT_EQ(ErrorOf([&] { XMLUtils::AddStringConstant(context, "SIZE", "x", false); }),
              "String constant SIZE already exists !");
    EXPECT_NO_THROW(XMLUtils::AddStringConstant(context, "SIZE", "x", true));
    EXPECT_EQ(context.mStringConstants.at("SIZE"), "W * 2");
    EXPECT_EQ(context.mStringConstants.size(), 2u);
}

TEST(XMLConstants, BracketSyntaxFixture)
{
    const auto document = xml_tools::ParseString(R"(<rootnode syntax_version="2">
  <constants>
    <string name="prefix" value="knob"/>
    <string name="pre" value="p"/>
    <string name="size" value="w * 2"/>
    <double name="w" value="12"/>
  </constants>
  <item name="${prefix}_${pre}" width="${size} + 1" label="prefix stays" bad="${missing}" open="${pre"/>
</rootnode>)",
                                                 false);
    SShared context;
    const XmlNode* item = BuildFixture(context, *document);
    EXPECT_TRUE(context.mBracketSyntax);
    EXPECT_EQ(context.ExpandConstants(Attribute(item, "name")), "knob_p") << "overlapping names are fine here";
    EXPECT_EQ(XMLUtils::EvaluateNumber(context, Attribute(item, "width")), 25.0);
    EXPECT_EQ(context.ExpandConstants(Attribute(item, "label")), "prefix stays");
    EXPECT_EQ(ErrorOf([&] { context.ExpandConstants(Attribute(item, "bad")); }),
              "In string \"${missing}\", constant not found: missing");
    EXPECT_EQ(ErrorOf([&] { context.ExpandConstants(Attribute(item, "open")); }), "Brackets mismatch in string: ${pre");
}

TEST(XMLConstants, PlainSyntaxChainRule)
{
    SShared context;
    XMLUtils::AddStringConstant(context, "A", "B", false);
    XMLUtils::AddStringConstant(context, "B", "x", false);
    EXPECT_EQ(context.ExpandConstants("A"), "B") << "whole-name match, no further step";
    EXPECT_EQ(context.ExpandConstants("A+"), "x+") << "A first, then B in the result";
}

TEST(XMLConstants, WithBlockFixture)
{
    const auto document = xml_tools::ParseString(R"(<rootnode syntax_version="2">
  <constants><double name="w" value="10"/></constants>
  <item/>
  <with>
    <string name="label" value="L ${w}"/>
    <double name="ratio" value="2.5"/>
    <double name="neg" value="-2.7"/>
    <color name="accent" value="80FF0000"/>
  </with>
  <with><double name="w" value="1"/><string name="first" value="kept"/></with>
</rootnode>)",
                                                 false);
    SShared context;
    BuildFixture(context, *document);
    const XmlNode* with = document.get()->mRoot->first_node("with");
    const WithConstants block = ReadWith(with);

    XMLUtils::DefineWithConstants(block, context);
    EXPECT_EQ(XMLUtils::EvaluateNumber(context, "ratio * 2"), 5.0);
    EXPECT_EQ(context.ExpandConstants("${ratio}/${neg}"), "2/-2") << "doubles truncated toward zero as texts";
    EXPECT_EQ(GetConstStringAlias(context, "label"), "L ${w}");
    EXPECT_EQ(context.mColourConstants.at("accent"), 0x80FF0000u);

    XMLUtils::UndefineWithConstants(block, context);
    EXPECT_EQ(context.mStringConstants.count("label") + context.mStringConstants.count("ratio") +
                  context.mDoubleConstants.count("ratio") + context.mColourConstants.count("accent"),
              0u);
    EXPECT_EQ(ErrorOf([&] { XMLUtils::EvaluateNumber(context, "ratio"); }).rfind("Unknown constant: ratio", 0), 0u);
    EXPECT_EQ(XMLUtils::EvaluateNumber(context, "w"), 10.0) << "constants outside the block stay";
    XMLUtils::UndefineWithConstants(block, context); // absent names are skipped

    // A name already in use makes the block fail; what came before the failing name stays.
    const WithConstants clash = ReadWith(with->next_sibling("with"));
    EXPECT_EQ(ErrorOf([&] { XMLUtils::DefineWithConstants(clash, context); }), "Double constant w already exists !");
    EXPECT_EQ(GetConstStringAlias(context, "first"), "kept");
}

TEST(XMLConstants, WithDoublesOutsideTheIntegerRangeAreClamped)
{
    SShared context;
    WithConstants block;
    block.mDoubles = { { "big", 1e20 }, { "small", -1e20 }, { "nan", std::numeric_limits<double>::quiet_NaN() } };
    XMLUtils::DefineWithConstants(block, context);
    EXPECT_EQ(context.mStringConstants.at("big"), "2147483647");
    EXPECT_EQ(context.mStringConstants.at("small"), "-2147483648");
    EXPECT_EQ(context.mStringConstants.at("nan"), "0");
}

TEST(XMLConstants, IgnoreFlagAndExistingNames)
{
    SysexShared context;
    XMLUtils::AddColorConstant(context, "c", 1, false);
    XMLUtils::AddDoubleConstant(context, "d", false, 1.5);
    XMLUtils::AddStringConstant(context, "s", "one", false);
    EXPECT_NO_THROW(XMLUtils::AddColorConstant(context, "c", 2, true));
    EXPECT_NO_THROW(XMLUtils::AddDoubleConstant(context, "d", true, 2.5));
    EXPECT_NO_THROW(XMLUtils::AddStringConstant(context, "s", "two", true));
    EXPECT_EQ(context.mColourConstants.at("c"), 1u);
    EXPECT_EQ(context.mDoubleConstants.at("d"), 1.5);
    EXPECT_EQ(context.mStringConstants.at("s"), "one");
    EXPECT_EQ(ErrorOf([&] { XMLUtils::AddColorConstant(context, "c", 2, false); }),
              "Color constant c already exists !");
    EXPECT_EQ(ErrorOf([&] { XMLUtils::AddDoubleConstant(context, "d", false, 2); }),
              "Double constant d already exists !");
    EXPECT_EQ(ErrorOf([&] { XMLUtils::AddStringConstant(context, "s", "two", false); }),
              "String constant s already exists !");
    // Colours and doubles have no overlap rule.
    EXPECT_NO_THROW(XMLUtils::AddColorConstant(context, "cc", 3, false));
    EXPECT_NO_THROW(XMLUtils::AddDoubleConstant(context, "dd", false, 3));

    EXPECT_EQ(ErrorOf([&] { context.FindConnectorSource("osc"); }),
              "[SYXML] 'osc' not found in components and actions.");
}

TEST(XMLConstants, SetExistingStringConstants)
{
    SShared context;
    context.mBracketSyntax = true;
    for (const char* name : { "a", "b", "d" })
        XMLUtils::AddStringConstant(context, name, "old", false);

    // Ascending order; each value expanded against the constants as they stand at that moment.
    const std::map<std::string, std::string> values = {
        { "b", "${a}+${b}" }, { "a", "new" }, { "c", "x" }, { "d", "y" }
    };
    EXPECT_EQ(ErrorOf([&] { XMLUtils::SetExistingStringConstants(values, context.mStringConstants, true); }),
              "Constant c has not been defined in string constants");
    EXPECT_EQ(context.mStringConstants.at("a"), "new");
    EXPECT_EQ(context.mStringConstants.at("b"), "new+old");
    EXPECT_EQ(context.mStringConstants.at("d"), "old") << "names after the failing one are untouched";

    XMLUtils::SetExistingStringConstant("d", "d${a}", context.mStringConstants, true);
    EXPECT_EQ(context.mStringConstants.at("d"), "dnew");
    XMLUtils::SetExistingStringConstant("d", "a_", context.mStringConstants, false);
    EXPECT_EQ(context.mStringConstants.at("d"), "new_") << "plain syntax replaces names inside the text";
    EXPECT_EQ(ErrorOf([&] { XMLUtils::SetExistingStringConstant("zz", "1", context.mStringConstants, true); }),
              "Constant zz has not been defined in string constants");
}

TEST(XMLConstants, EvaluateNumberUsesTheBaseExpansionOnly)
{
    SShared context;
    XMLUtils::AddDoubleConstant(context, "w", false, 4);
    EXPECT_EQ(context.ExpandConstants("item_list()"), "3");
    EXPECT_EQ(
        ErrorOf([&] { XMLUtils::EvaluateNumber(context, "item_list()"); }).rfind("Unknown constant: item_list", 0), 0u);
    EXPECT_EQ(ErrorOf([&] { XMLUtils::EvaluateNumber(context, "w +"); }), "Unexpected end in expression:\nw +\n   ^\n");
}

TEST(XMLConstants, GetConstStringAliasNamesItself)
{
    SShared context;
    XMLUtils::AddStringConstant(context, "alias", "text", false);
    EXPECT_EQ(GetConstStringAlias(context, "alias"), "text");
    try
    {
        GetConstStringAlias(context, "nope");
        FAIL();
    }
    catch (const CException& e)
    {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind("String constant is missing : nope(GetConstStringAlias:", 0), 0u) << what;
    }
}
