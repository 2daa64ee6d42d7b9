#include "Utils/XMLArrays.h"
#include "LogRecorder.h"
#include "Utils/XMLAttributes.h"
#include "Utils/XMLConstants.h"
#include "UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Halvorn;
using namespace Halvorn::Testing;

namespace
{
/** "owner: A=1 B=x" per copy. */
std::vector<std::string> Describe(const std::vector<ArrayItem>& copies)
{
    std::vector<std::string> lines;
    for (const ArrayItem& copy : copies)
    {
        std::string line(copy.mOwner->name(), copy.mOwner->name_size());
        line += ":";
        for (const auto& [name, value] : copy.mAliases)
            line += " " + name + "=" + value;
        lines.push_back(line);
    }
    return lines;
}

/** The copies of the first element of `xml`. */
std::vector<std::string> CopiesOf(const std::string& xml, BasicShared& context)
{
    const auto document = ParseXml(xml);
    return Describe(ReplaceNodeGetListOfAliasMap(document->mRoot, context));
}

std::vector<std::string> CopiesOf(const std::string& xml)
{
    TestShared context;
    return CopiesOf(xml, context);
}

using Lines = std::vector<std::string>;
} // namespace

TEST(XMLArrays, MainRanges)
{
    const struct
    {
        const char* replace;
        Lines expected;
    } cases[] = {
        { R"(src="IDX" from="1" to="3")", { "a: IDX=1", "a: IDX=2", "a: IDX=3" } },
        { R"(src="IDX" from="3" to="1")", { "a: IDX=3", "a: IDX=2", "a: IDX=1" } },
        { R"(src="IDX" from="n - 1" to="n")", { "a: IDX=1", "a: IDX=2" } },
        { R"(src="IDX" from="-1.9" to="0.9")", { "a: IDX=-1", "a: IDX=0" } },
        { R"(src="L" from="a" to="d")", { "a: L=a", "a: L=b", "a: L=c", "a: L=d" } },
        { R"(src="L" from="B" to="d")", { "a: L=B", "a: L=C", "a: L=D" } },
        { R"(src="L" from="c" to="A")", { "a: L=c", "a: L=b", "a: L=a" } },
        { R"(src="IDX")", { "a: IDX=0" } },
        { R"(from="1" to="2")", { "a:", "a:" } },
        // Secondary aliases keep their distance to the main alias.
        { R"(src="I" from="1" to="3" src2="J")", { "a: I=1 J=0", "a: I=2 J=1", "a: I=3 J=2" } },
        { R"(src="I" from="1" to="3" src2="J" from2="w")", { "a: I=1 J=w", "a: I=2 J=x", "a: I=3 J=y" } },
        { R"(src="I" from="a" to="b" src2="J" from2="10" src3="K" from3="Q")",
          { "a: I=a J=10 K=Q", "a: I=b J=11 K=R" } },
        { R"(src="I" from="1" to="2" src2="J" from2="5" src3="J" from3="7")", { "a: I=1 J=7", "a: I=2 J=8" } },
        // Descending: a secondary alias starts with the main alias's first value and moves with it.
        { R"(src="I" from="3" to="1" src2="J" from2="10")", { "a: I=3 J=10", "a: I=2 J=9", "a: I=1 J=8" } },
        { R"(src="I" from="3" to="1" src2="J" from2="c")", { "a: I=3 J=c", "a: I=2 J=b", "a: I=1 J=a" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.replace);
        TestShared context;
        context.mDoubleConstants["n"] = 2;
        EXPECT_EQ(CopiesOf(std::string("<a><replace ") + c.replace + "/><knob/></a>", context), c.expected);
    }
}

TEST(XMLArrays, LettersMayNotLeaveTheAlphabet)
{
    EXPECT_EQ(ErrorOf([] { CopiesOf(R"(<a><replace src="I" from="1" to="4" src2="J" from2="x"/></a>)"); }),
              "Can't use letters in array node because it would go after Z.");
    EXPECT_EQ(CopiesOf(R"(<a><replace src="I" from="1" to="4" src2="J" from2="w"/></a>)").back(), "a: I=4 J=z");
    EXPECT_EQ(ErrorOf([] { CopiesOf(R"(<a><replace src="I" from="3" to="1" src2="J" from2="b"/></a>)"); }),
              "Can't use letters in array node because it would go before A.");
}

TEST(XMLArrays, ItemsAreExpandedAgainstTheCopy)
{
    const char* xml = R"(<a><replace src="I" from="1" to="2">
        <item src="NAME" dest="knob${I}" src2="X" dest2="${NAME}_x"/>
        <item src="OTHER" dest="o${I}"/>
    </replace><knob/></a>)";
    TestShared bracket;
    bracket.mBracketSyntax = true;
    EXPECT_EQ(CopiesOf(xml, bracket),
              (Lines { "a: I=1 NAME=knob1 X=knob1_x", "a: I=1 NAME=knob1 OTHER=o1 X=knob1_x",
                       "a: I=2 NAME=knob2 X=knob2_x", "a: I=2 NAME=knob2 OTHER=o2 X=knob2_x" }));

    EXPECT_EQ(CopiesOf(R"(<a><replace><item src="A" dest="1"/><item src="B" dest="2"/><item src="C" dest="3"/>
                          </replace></a>)"),
              (Lines { "a: A=1", "a: A=1 B=2", "a: A=1 B=2 C=3" }));

    // Only the copy's aliases take part, not the context's constants.
    const char* foreign = R"(<a><replace src="I" from="1" to="1"><item src="N" dest="${G}I"/></replace></a>)";
    XMLUtils::AddStringConstant(bracket, "G", "global", false);
    EXPECT_EQ(ErrorOf([&] { CopiesOf(foreign, bracket); }), "In string \"${G}I\", constant not found: G");
    TestShared plain;
    XMLUtils::AddStringConstant(plain, "G", "global", false);
    EXPECT_EQ(CopiesOf(foreign, plain), (Lines { "a: I=1 N=${G}1" }));

    EXPECT_EQ(ErrorOf([] { CopiesOf(R"(<a><replace><item src="A"/></replace></a>)"); }),
              "Attribute (dest) required not defined");
    EXPECT_EQ(ErrorOf([] { CopiesOf(R"(<a><replace><item dest="A"/></replace></a>)"); }),
              "Attribute (src) required not defined");
    EXPECT_EQ(ErrorOf([] { CopiesOf(R"(<a><replace><item src="A" dest="1" src2="B"/></replace></a>)"); }),
              "Attribute (dest2) required not defined");
}

TEST(XMLArrays, GroupsAndOwners)
{
    EXPECT_EQ(CopiesOf(R"(<a><replace src="I" from="1" to="2"/><knob/>
                          <group><replace src="J" from="a" to="b"/><label/></group>
                          <group><slider/></group></a>)"),
              (Lines { "a: I=1", "a: I=2", "group: J=a", "group: J=b", "group:" }));

    const auto groupOnly = CopiesOf(R"(<a><group><replace src="J" from="1" to="1"/></group></a>)");
    EXPECT_EQ(groupOnly, (Lines { "a:", "group: J=1" })) << "an owner without replace is built once";

    const std::string failing = R"(<arr><group/><knob/></arr>)";
    try
    {
        CopiesOf(failing);
        FAIL();
    }
    catch (const CException& e)
    {
        const std::string what = e.what();
        EXPECT_EQ(what.substr(0, what.rfind('(')),
                  "Group failed in arr: as soon as there is a group, we cant have different children - move it to a "
                  "group wihtout replace");
        EXPECT_NE(what.find("(ReplaceNodeGetListOfAliasMap:"), std::string::npos) << what;
    }
}

TEST(XMLArrays, CopiesAreCappedAndBoundsMustBeIntegers)
{
    EXPECT_EQ(CopiesOf(R"(<a><replace from="1" to="100000"/></a>)").size(), 100000u);
    EXPECT_EQ(ErrorOf([] { CopiesOf(R"(<a><replace from="0" to="100000"/></a>)"); }),
              "Array a would make 100001 copies, more than 100000.");
    EXPECT_EQ(ErrorOf(
                  []
                  {
                      CopiesOf(R"(<a><replace from="1" to="40000"><item src="A" dest="1"/><item src="B" dest="2"/>
                                       <item src="C" dest="3"/></replace></a>)");
                  }),
              "Array a would make 120000 copies, more than 100000.");
    EXPECT_EQ(ErrorOf([] { CopiesOf(R"(<a><replace from="-2147483648" to="2147483647"/></a>)"); }),
              "Array a would make 4294967296 copies, more than 100000.");
    EXPECT_EQ(ErrorOf([] { CopiesOf(R"(<a><replace from="1" to="10000000000"/></a>)"); }),
              "Array a: replace attribute to is not a 32-bit integer: 10000000000");
    EXPECT_EQ(ErrorOf([] { CopiesOf(R"(<a><replace from="0/0" to="1"/></a>)"); })
                  .rfind("Array a: replace attribute from is not a 32-bit integer: ", 0),
              0u);
    EXPECT_EQ(ErrorOf([] { CopiesOf(R"(<a><replace from="1" to="2" src2="J" from2="-1000000000000"/></a>)"); }),
              "Array a: replace attribute from2 is not a 32-bit integer: -1000000000000");
}

TEST(XMLArrays, ForEachArrayItemBuildsEachCopy)
{
    const auto document = ParseXml(R"(<a>
        <replace src="I" from="2" to="3"><item src="T" dest="t${I}"/><item src="T" dest="${I}a"/></replace>
        <knob title="k${I}_${T}"/><label title="l${I}"/>
    </a>)");
    TestShared context;
    context.mBracketSyntax = true;
    for (const char* name : { "I", "T" })
        XMLUtils::AddStringConstant(context, name, "unset", false);

    std::vector<std::string> built;
    std::vector<std::string> doubles;
    const auto build = [&](XmlNode* child)
    {
        built.push_back(XMLUtils::ReadStringAttribute(context, "title", child, nullptr, ""));
        doubles.push_back(context.mDoubleConstants.count("T") != 0 ? std::to_string(int(context.mDoubleConstants["T"]))
                                                                   : "-");
    };
    XMLUtils::ForEachArrayItem(document->mRoot, context, "", build, true);
    EXPECT_EQ(built, (Lines { "k2_t2", "l2", "k2_2a", "l2", "k3_t3", "l3", "k3_3a", "l3" }));
    EXPECT_EQ(doubles, (Lines { "-", "-", "-", "-", "-", "-", "-", "-" })) << "t2, 2a and 3a are no numbers";
    EXPECT_EQ(context.mDoubleConstants.at("I"), 3.0);
    EXPECT_EQ(context.mStringConstants.at("I"), "3") << "the last copy's values stay";
    EXPECT_EQ(context.mStringConstants.at("T"), "3a");

    built.clear();
    XMLUtils::ForEachArrayItem(document->mRoot, context, "label", build, false);
    EXPECT_EQ(built, (Lines { "l2", "l2", "l3", "l3" }));

    TestShared undefined;
    EXPECT_EQ(ErrorOf([&] { XMLUtils::ForEachArrayItem(document->mRoot, undefined, "", build, false); }),
              "Constant I has not been defined in string constants");
}

TEST(XMLArrays, DoubleFlagTakesWholeNumbersOnly)
{
    const auto document = ParseXml(R"(<a><replace><item src="A" dest="3" src2="B" dest2="3a" src3="C" dest3="b"
                                           src4="D" dest4=" 1e2" src5="E" dest5=""/></replace><knob/></a>)");
    TestShared context;
    for (const char* name : { "A", "B", "C", "D", "E" })
        XMLUtils::AddStringConstant(context, name, "", false);
    context.mDoubleConstants["B"] = -1;
    XMLUtils::ForEachArrayItem(
        document->mRoot, context, "", [](XmlNode*) {}, true);
    EXPECT_EQ(context.mDoubleConstants.at("A"), 3.0);
    EXPECT_EQ(context.mDoubleConstants.at("B"), -1.0) << "3a is skipped silently";
    EXPECT_EQ(context.mDoubleConstants.count("C"), 0u);
    EXPECT_EQ(context.mDoubleConstants.at("D"), 100.0) << "as strtod reads it";
    EXPECT_EQ(context.mDoubleConstants.count("E"), 0u);
}

TEST(XMLArrays, LogsEachCopy)
{
    FreshLogger fresh;
    LogRecorder recorder("gui");
    CopiesOf(R"(<a><replace src="I" from="4" to="5"/><group><replace src="J"><item src="K" dest="${J}"/></replace>
                </group></a>)");
    EXPECT_EQ(recorder.At("notice"),
              (Lines { "[XML] Array - Duplicate node - No item - Add one duplicate. Src = I Dest = 4",
                       "[XML] Array - Duplicate node - No item - Add one duplicate. Src = I Dest = 5",
                       "[XML] Array - Duplicate node - Item - Add one duplicate. Src = K Dest = ${J}",
                       "[XML] Array - Duplicate node 3 times." }));
}
