#include "Utils/XMLAttributes.h"
#include "Utils/XMLConnectors.h"
#include "Utils/XMLConstants.h"
#include "UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

using namespace Halvorn;
using namespace Halvorn::Testing;

namespace
{
/** A document whose top-level children are the nodes of a test, looked up by tag. */
class Nodes
{
public:
    explicit Nodes(const std::string& children) : mDocument(ParseXml("<rootnode>" + children + "</rootnode>")) {}

    const XmlNode* operator[](const char* tag) const { return mDocument->mRoot->first_node(tag); }

private:
    std::unique_ptr<ParsedXmlDocument> mDocument;
};

std::string ValueOrNull(const XmlAttribute* attribute)
{
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : "null";
}
} // namespace

TEST(XMLAttributes, LookupFallbackRules)
{
    const Nodes nodes(R"(<node a="1" b="2" hover-a="h"/><style b="3" c="4" hover-c="hc"/><bare/><empty/>)");
    const XmlNode* node = nodes["node"];
    const XmlNode* style = nodes["style"];
    const XmlNode* bare = nodes["bare"];
    const XmlNode* empty = nodes["empty"];

    struct Case
    {
        const char* name;
        const char* prefix;
        const XmlNode* node;
        const XmlNode* fallback;
        const char* expected;
    };
    const Case cases[] = {
        { "", "", node, style, "1" },         // first attribute of the node
        { "", "", bare, style, "3" },         // node without attributes: the fallback's first
        { "", "", bare, empty, "null" },      //
        { "", "", bare, nullptr, "null" },    //
        { "", "hover-", node, style, "1" },   // an empty name ignores the prefix
        { "b", "", node, style, "2" },        // the node wins
        { "c", "", node, style, "4" },        // missing on the node: the fallback's
        { "c", "", node, nullptr, "null" },   //
        { "d", "", node, style, "null" },     //
        { "B", "", node, style, "null" },     // exact case
        { "a", "hover-", node, style, "h" },  //
        { "c", "hover-", node, style, "hc" }, // prefixed name from the fallback
        { "b", "hover-", node, style, "null" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.prefix) + c.name);
        EXPECT_EQ(ValueOrNull(XMLUtils::GetPrefixedAttribute(c.name, c.prefix, c.node, c.fallback)), c.expected);
        if (*c.prefix == '\0')
        {
            EXPECT_EQ(ValueOrNull(XMLUtils::GetAttribute(c.name, c.node, c.fallback)), c.expected);
        }
    }

    EXPECT_EQ(ErrorOf([&] { XMLUtils::GetAttribute("width", nullptr, style); }),
              "Node null when accessing to attribute width");
    EXPECT_EQ(ErrorOf([&] { XMLUtils::GetPrefixedAttribute("width", "hover-", nullptr, style); }),
              "Node null when accessing to attribute hover-width");
}

TEST(XMLAttributes, HasAttributeWithPrefix)
{
    const Nodes nodes(R"(<on hover-x="1"/><off hove="1" x-hover-="1"/><exact hover-="1"/>)");
    const XmlNode* on = nodes["on"];
    const XmlNode* off = nodes["off"];
    EXPECT_TRUE(XMLUtils::HasAttributeWithPrefix("hover-", on, nullptr));
    EXPECT_TRUE(XMLUtils::HasAttributeWithPrefix("hover-", on, off));
    EXPECT_TRUE(XMLUtils::HasAttributeWithPrefix("hover-", off, on)) << "node has none: the fallback answers";
    EXPECT_TRUE(XMLUtils::HasAttributeWithPrefix("hover-", nullptr, on)) << "a null node is no error";
    EXPECT_TRUE(XMLUtils::HasAttributeWithPrefix("hover-", nodes["exact"], nullptr));
    EXPECT_FALSE(XMLUtils::HasAttributeWithPrefix("hover-", off, nullptr));
    EXPECT_FALSE(XMLUtils::HasAttributeWithPrefix("hover-", off, off));
    EXPECT_FALSE(XMLUtils::HasAttributeWithPrefix("hover-", nullptr, nullptr));
}

TEST(XMLAttributes, TextReadersExpandValuesButNeverDefaults)
{
    const Nodes nodes(R"(<node label="${name} knob" raw="${name}"/><style hover-label="hover ${name}"/>)");
    TestShared context;
    context.mBracketSyntax = true;
    XMLUtils::AddStringConstant(context, "name", "Cutoff", false);

    EXPECT_EQ(XMLUtils::GetAttributeString("raw", nodes["node"], nullptr, "d"), "${name}");
    EXPECT_EQ(XMLUtils::GetAttributeString("none", nodes["node"], nullptr, "d"), "d");
    EXPECT_EQ(XMLUtils::ReadStringAttribute(context, "label", nodes["node"], nullptr, ""), "Cutoff knob");
    EXPECT_EQ(XMLUtils::GetPrefixedAttributeString(context, "label", "", nodes["node"], nullptr, ""), "Cutoff knob");
    EXPECT_EQ(XMLUtils::GetPrefixedAttributeString(context, "label", "hover-", nodes["node"], nodes["style"], ""),
              "hover Cutoff");
    // "${missing}" would fail if it were expanded.
    EXPECT_EQ(XMLUtils::ReadStringAttribute(context, "none", nodes["node"], nullptr, "${missing}"), "${missing}");
    EXPECT_EQ(XMLUtils::GetPrefixedAttributeString(context, "none", "", nodes["node"], nullptr, "${missing}"),
              "${missing}");

    context.mBracketSyntax = false;
    EXPECT_EQ(XMLUtils::ReadStringAttribute(context, "raw", nodes["node"], nullptr, ""), "${Cutoff}")
        << "the plain syntax replaces bare names";
}

TEST(XMLAttributes, BooleanReaders)
{
    const Nodes nodes(R"(<b one="1" word="true" off="0" ref="${d}" str="${flag}" bad="yes" plainref="FLAG"/>)");
    const XmlNode* node = nodes["b"];
    TestShared context;
    XMLUtils::AddStringConstant(context, "1", "0", false); // "1" must not be expanded
    XMLUtils::AddStringConstant(context, "FLAG", "false", false);
    XMLUtils::AddDoubleConstant(context, "d", false, 0.6);
    const auto read = [&](const char* name)
    {
        return xml_tools::ReadBoolWithConstants(XMLUtils::FindAttribute(node, name), "button", context.mDoubleConstants,
                                                context.mStringConstants, context.mBracketSyntax);
    };
    EXPECT_TRUE(read("one"));
    EXPECT_TRUE(read("word"));
    EXPECT_FALSE(read("off"));
    EXPECT_TRUE(read("ref")) << "plain syntax leaves ${d}; 0.6 rounds to 1";
    EXPECT_FALSE(read("plainref"));
    EXPECT_EQ(ErrorOf([&] { read("bad"); }),
              "Invalid argument for attribute bad in node button: required one of 0, false, 1, true instead of : yes");
    EXPECT_EQ(ErrorOf([&] { read("missing"); }), "Attribute empty for node button");

    context.mBracketSyntax = true;
    XMLUtils::AddStringConstant(context, "flag", "true", false);
    EXPECT_TRUE(read("str"));
    EXPECT_EQ(ErrorOf([&] { read("ref"); }), "In string \"${d}\", constant not found: d")
        << "in the bracket syntax the text is expanded before the doubles are consulted";

    // GetBoolAttribute: raw value, the attribute naming both attribute and element.
    EXPECT_TRUE(XMLUtils::GetBoolAttribute("ref", node, nullptr, false, context.mDoubleConstants));
    EXPECT_TRUE(XMLUtils::GetBoolAttribute("missing", node, nullptr, true, context.mDoubleConstants));
    EXPECT_EQ(ErrorOf([&] { XMLUtils::GetBoolAttribute("str", node, nullptr, true, context.mDoubleConstants); }),
              "Invalid argument for attribute str in node str: required one of 0, false, 1, true instead of : ${flag}");
}

TEST(XMLAttributes, ParseBoolWithConstantsRoundsHalfAwayFromZero)
{
    const struct
    {
        double value;
        const char* result; // "true", "false" or the text the parse refuses
    } cases[] = {
        { 0.6, "true" }, { 0.4, "false" }, { 0.5, "true" }, { 1.49, "true" }, { -0.4, "false" },
        { -0.5, "-1" },  { -0.6, "-1" },   { 2.0, "2" },    { 1.5, "2" },     { 1e20, "100000000000000000000" },
    };
    for (const auto& c : cases)
    {
        DoubleConstantTable doubles;
        doubles["d"] = c.value;
        SCOPED_TRACE(c.value);
        const std::string outcome = [&]
        {
            try
            {
                return std::string(ParseBoolWithConstants("${d}", "knob", "visible", doubles) ? "true" : "false");
            }
            catch (const CException& e)
            {
                const std::string what = e.what();
                const std::string head = "instead of : ";
                const size_t at = what.find(head) + head.size();
                return what.substr(at, what.rfind('(') - at);
            }
        }();
        EXPECT_EQ(outcome, c.result);
    }
    DoubleConstantTable doubles;
    EXPECT_EQ(
        ErrorOf([&] { ParseBoolWithConstants("${d}", "knob", "visible", doubles); }),
        "Invalid argument for attribute visible in node knob: required one of 0, false, 1, true instead of : ${d}")
        << "an unknown name is parsed as the text itself";
}

TEST(XMLAttributes, ResolveIntConstantAlsoTakesBareNames)
{
    DoubleConstantTable doubles;
    doubles["on"] = 0.6;
    doubles["off"] = -0.4;
    doubles["two"] = 2.0;
    doubles["1"] = 0.0; // a constant may even shadow a literal when asked directly
    const struct
    {
        const char* text;
        const char* result; // "true", "false" or the text the parse refuses
    } cases[] = {
        { "on", "true" },
        { "${on}", "true" },
        { "off", "false" },
        { "${off}", "false" },
        { "true", "true" },
        { "0", "false" },
        { "1", "false" },
        { "two", "2" },
        { "${two}", "2" },
        { "${}", "${}" },
        { "${", "${" },
        { "missing", "missing" },
        { "${missing}", "${missing}" },
        { "On", "On" }, // names are case-sensitive
        { "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string outcome = [&]
        {
            try
            {
                return std::string(ResolveIntConstant(c.text, "refpos", "change-comp-pos", doubles) ? "true" : "false");
            }
            catch (const CException& e)
            {
                const std::string what = e.what();
                const std::string head = "instead of : ";
                const size_t at = what.find(head) + head.size();
                return what.substr(at, what.rfind('(') - at);
            }
        }();
        EXPECT_EQ(outcome, c.result);
    }
    EXPECT_EQ(ErrorOf([&] { ResolveIntConstant("maybe", "refpos", "change-comp-pos", doubles); }),
              "Invalid argument for attribute change-comp-pos in node refpos: required one of 0, false, 1, true "
              "instead of : maybe");
    EXPECT_TRUE(ParseBoolWithConstants("${on}", "k", "v", doubles)) << "the landed reader still rounds";
    EXPECT_EQ(ErrorOf([&] { ParseBoolWithConstants("on", "k", "v", doubles); }),
              "Invalid argument for attribute v in node k: required one of 0, false, 1, true instead of : on")
        << "and still takes no bare names";
}

TEST(XMLAttributes, GetBoolValueExpandsThenResolvesBareNames)
{
    const Nodes nodes(R"(<p one="1" word="false" bare="d" ref="${d}" str="${flag}" plain="FLAG" bad="yes"
                          ref-to-bare="${name}"/>)");
    const XmlNode* node = nodes["p"];
    TestShared context;
    XMLUtils::AddStringConstant(context, "1", "0", false); // the four words are never expanded
    XMLUtils::AddStringConstant(context, "FLAG", "true", false);
    XMLUtils::AddDoubleConstant(context, "d", false, 0.6);
    const auto read = [&](const char* name)
    {
        return xml_tools::GetBoolValue(XMLUtils::FindAttribute(node, name), "refpos", context.mDoubleConstants,
                                       context.mStringConstants, context.mBracketSyntax);
    };
    EXPECT_TRUE(read("one"));
    EXPECT_FALSE(read("word"));
    EXPECT_TRUE(read("bare")) << "a bare double constant; 0.6 rounds to 1";
    EXPECT_TRUE(read("ref")) << "the plain syntax leaves ${d}, which names the double";
    EXPECT_TRUE(read("plain")) << "the plain syntax replaces string constants first";
    EXPECT_EQ(ErrorOf([&] { read("bad"); }),
              "Invalid argument for attribute bad in node refpos: required one of 0, false, 1, true instead of : yes");
    EXPECT_EQ(ErrorOf([&] { read("missing"); }), "Attribute empty for node refpos");

    context.mBracketSyntax = true;
    XMLUtils::AddStringConstant(context, "flag", "0", false);
    XMLUtils::AddStringConstant(context, "name", "d", false);
    EXPECT_FALSE(read("str"));
    EXPECT_TRUE(read("bare")) << "nothing to expand; the bare name still resolves";
    EXPECT_TRUE(read("ref-to-bare")) << "expanded to the name of a double constant";
    EXPECT_EQ(ErrorOf([&] { read("ref"); }), "In string \"${d}\", constant not found: d")
        << "in the bracket syntax the text is expanded before the doubles are consulted";
    EXPECT_EQ(ErrorOf(
                  [&]
                  {
                      xml_tools::ReadBoolWithConstants(XMLUtils::FindAttribute(node, "bare"), "refpos",
                                                       context.mDoubleConstants, context.mStringConstants,
                                                       context.mBracketSyntax);
                  }),
              "Invalid argument for attribute bare in node refpos: required one of 0, false, 1, true instead of : d")
        << "the landed reader keeps its rule";
}

TEST(XMLAttributes, NumberReadersAndBoundMessages)
{
    const Nodes nodes(R"(<n w="2*6" neg="-7.9" pos="7.9" nan="0/0" huge="3000000000" low="-3000000000"
                           vast="10000000000 * 10000000000 * 10000000000 * 10000000000" var="k + 1"/><style f="0.25"/>)");
    const XmlNode* node = nodes["n"];
    DoubleConstantTable variables;
    variables["k"] = 4;

    EXPECT_EQ(XMLUtils::GetAttributeNumber("w", node, nullptr), std::make_pair(true, 12.0));
    EXPECT_EQ(XMLUtils::GetAttributeNumber("none", node, nullptr), std::make_pair(false, 0.0));
    EXPECT_EQ(XMLUtils::GetAttributeNumber("f", node, nodes["style"]), std::make_pair(true, 0.25));
    EXPECT_EQ(ErrorOf([&] { XMLUtils::GetAttributeNumber("var", node, nullptr); }).rfind("Unknown constant: k", 0), 0u)
        << "no variables";

    EXPECT_EQ(ErrorOf([&] { XMLUtils::ReadBoundedAttribute<double>("w", node, nullptr, variables, 0.0, 10.0); }),
              "attribute w too big: 12.000000 (max 10.000000)");
    EXPECT_EQ(ErrorOf([&] { XMLUtils::ReadBoundedAttribute<float>("w", node, nullptr, variables, 0.f, 10.f); }),
              "attribute w too big: 12.000000 (max 10.000000)");
    EXPECT_EQ(ErrorOf([&] { XMLUtils::ReadIntAttribute("w", node, nullptr, variables, 0, 10); }),
              "attribute w too big: 12 (max 10)");
    EXPECT_EQ(XMLUtils::ReadIntAttribute("w", node, nullptr, variables, 0, 12), 12);
    EXPECT_EQ(XMLUtils::ReadIntAttribute("var", node, nullptr, variables, 0), 5);
    EXPECT_EQ(XMLUtils::ReadIntAttribute("none", node, nullptr, variables, 50, 10), 50) << "defaults are not checked";
    EXPECT_EQ(XMLUtils::ReadFloatAttribute("f", node, nodes["style"], variables, 0.f), 0.25f);
    EXPECT_EQ(XMLUtils::ReadIntAttribute("neg", node, nullptr, variables, 0), -7) << "truncated toward zero";
    EXPECT_EQ(XMLUtils::ReadIntAttribute("pos", node, nullptr, variables, 0), 7);
    EXPECT_EQ(XMLUtils::ReadBoundedAttribute<double>("neg", node, nullptr, variables, 0.0, 0.0), -7.9)
        << "no lower bound";
    EXPECT_TRUE(std::isnan(XMLUtils::ReadBoundedAttribute<double>("nan", node, nullptr, variables, 0.0, 1.0)));
    EXPECT_TRUE(std::isnan(XMLUtils::ReadFloatAttribute("nan", node, nullptr, variables, 0.f, 1.f)));
    EXPECT_EQ(ErrorOf([&] { XMLUtils::ReadFloatAttribute("vast", node, nullptr, variables, 0.f); }),
              "attribute vast too big: inf (max 340282346638528859811704183484516925440.000000)")
        << "narrowed to float before the check";
}

TEST(XMLAttributes, IntegerFormRefusesValuesWithoutAnInteger)
{
    // Converting these to a 32-bit integer is undefined; they get a message instead.
    const Nodes nodes(R"(<n nan="0/0" huge="3000000000" low="-3000000000" edge="-2147483648.9" top="2147483647.9"/>)");
    const XmlNode* node = nodes["n"];
    const DoubleConstantTable none;
    EXPECT_EQ(ErrorOf([&] { XMLUtils::ReadIntAttribute("huge", node, nullptr, none, 0); }),
              "attribute huge too big: 3000000000 (max 2147483647)");
    EXPECT_EQ(ErrorOf([&] { XMLUtils::ReadIntAttribute("low", node, nullptr, none, 0); }),
              "attribute low is not a 32-bit integer: -3000000000");
    EXPECT_EQ(ErrorOf([&] { XMLUtils::ReadIntAttribute("nan", node, nullptr, none, 0); })
                  .find("attribute nan is not a 32-bit integer: "),
              0u);
    EXPECT_EQ(XMLUtils::ReadIntAttribute("edge", node, nullptr, none, 0), INT32_MIN);
    EXPECT_EQ(XMLUtils::ReadIntAttribute("top", node, nullptr, none, 0), INT32_MAX);
}

TEST(XMLAttributes, RequiredNumberMessages)
{
    const Nodes nodes(R"(<n w="2*6"/>)");
    const XmlNode* node = nodes["n"];
    const DoubleConstantTable none;
    EXPECT_EQ(XMLUtils::ReadRequiredNumberAttribute("w", node, nullptr, none, 12.0, "Knob"), 12.0);
    EXPECT_EQ(ErrorOf([&] { XMLUtils::ReadRequiredNumberAttribute("x", node, nullptr, none, 10.0, "Knob"); }),
              "Knob: Attribute (x) required not defined");
    EXPECT_EQ(ErrorOf([&] { XMLUtils::ReadRequiredNumberAttribute("x", node, nullptr, none, 10.0, ""); }),
              "Attribute (x) required not defined");
    EXPECT_EQ(ErrorOf([&] { XMLUtils::ReadRequiredNumberAttribute("w", node, nullptr, none, 10.0, "Knob"); }),
              "Knob: attribute w too big: 12.000000 (max 10.000000)");
    EXPECT_EQ(ErrorOf([&] { XMLUtils::ReadRequiredNumberAttribute("w", node, nullptr, none, 10.0, ""); }),
              ": attribute w too big: 12.000000 (max 10.000000)");
}

TEST(XMLConnectors, MessageTable)
{
    const Nodes nodes(R"(
        <both signal="clicked" src="${target}"/>
        <unknown signal="clicked" src="nope"/>
        <signalonly signal="clicked"/>
        <srconly src="btn"/>
        <none/>
        <slotboth dest="${target}" slot="open"/>
        <destunknown dest="nope" slot="open"/>
        <destonly dest="btn"/>
        <slotonly slot="open"/>
        <emptyvalues signal="" src="" dest="" slot=""/>)");
    TestShared context;
    context.mBracketSyntax = true;
    XMLUtils::AddStringConstant(context, "target", "btn", false);
    int signalsOfButton = 0;
    int slotsOfButton = 0;
    context.mSignals["btn"] = reinterpret_cast<JuceHalvornLib::DeclarativeUI::Signals*>(&signalsOfButton);
    context.mSlots["btn"] = reinterpret_cast<JuceHalvornLib::DeclarativeUI::Slots*>(&slotsOfButton);

    std::string member;
    std::string object;
    EXPECT_EQ(XMLUtils::ReadConnectorSource(context, nodes["both"], member, object),
              reinterpret_cast<JuceHalvornLib::DeclarativeUI::Signals*>(&signalsOfButton));
    EXPECT_EQ(member, "clicked");
    EXPECT_EQ(object, "btn") << "constants expanded";
    EXPECT_EQ(XMLUtils::ReadConnectorDestination(context, nodes["slotboth"], member, object),
              reinterpret_cast<JuceHalvornLib::DeclarativeUI::Slots*>(&slotsOfButton));
    EXPECT_EQ(member, "open");
    EXPECT_EQ(object, "btn");
    EXPECT_EQ(XMLUtils::ReadConnectorSource(context, nodes["none"], member, object), nullptr);
    EXPECT_EQ(XMLUtils::ReadConnectorDestination(context, nodes["none"], member, object), nullptr);
    EXPECT_EQ(XMLUtils::ReadConnectorSource(context, nodes["emptyvalues"], member, object), nullptr);
    EXPECT_EQ(XMLUtils::ReadConnectorDestination(context, nodes["emptyvalues"], member, object), nullptr);

    const struct
    {
        const char* tag;
        bool source;
        const char* message;
    } failures[] = {
        { "unknown", true, "unknown: Connector src (nope) not found on component or listener" },
        { "signalonly", true, "signalonly: can't have attribute signal without attribute src." },
        { "srconly", true, "srconly: can't have attribute src without attribute signal." },
        { "destunknown", false, "destunknown: Connector dest (nope) not found on component or listener" },
        { "destonly", false, "destonly: can't have attribute dest without attribute slot." },
        { "slotonly", false, "slotonly: can't have attribute slot without attribute dest." },
    };
    for (const auto& f : failures)
    {
        EXPECT_EQ(ErrorOf(
                      [&]
                      {
                          if (f.source)
                              XMLUtils::ReadConnectorSource(context, nodes[f.tag], member, object);
                          else
                              XMLUtils::ReadConnectorDestination(context, nodes[f.tag], member, object);
                      }),
                  f.message);
    }
}
