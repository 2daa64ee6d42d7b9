#include "Utils/XMLForLoop.h"
#include "Utils/XMLAttributes.h"
#include "Utils/XMLConstants.h"
#include "UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace Halvorn;
using namespace Halvorn::Testing;

namespace
{
using Lines = std::vector<std::string>;

/** "N=1" per source, with "(d)" and the double constant's value when one is set. */
std::string DescribePass(const std::vector<ForSource>& sources, const BasicShared& context)
{
    std::ostringstream line;
    for (const ForSource& source : sources)
    {
        if (line.tellp() > 0)
            line << " ";
        line << source.mName << "=" << context.mStringConstants.at(source.mName);
        const auto number = context.mDoubleConstants.find(source.mName);
        if (number != context.mDoubleConstants.end())
            line << "(" << number->second << ")";
    }
    return line.str();
}

/** Runs the first element of `xml` as a loop and describes each pass. */
Lines RunLoop(const std::string& xml, BasicShared& context, bool setDoubles)
{
    const auto document = ParseXml(xml);
    std::vector<ForSource> sources = XMLUtils::ExpandForLoops(document->mRoot, context);
    Lines passes;
    XMLUtils::RunForLoop(sources, context, setDoubles,
                         [&]
                         {
                             passes.push_back(DescribePass(sources, context));
                             return true;
                         });
    return passes;
}

Lines RunLoop(const std::string& xml, bool setDoubles = false)
{
    TestShared context;
    context.mDoubleConstants["n"] = 2;
    Lines passes = RunLoop(xml, context, setDoubles);
    EXPECT_EQ(context.mStringConstants.size(), 0u) << "loop constants outlive the loop";
    EXPECT_EQ(context.mDoubleConstants.size(), 1u) << "loop doubles outlive the loop";
    return passes;
}

/** Values of a source stepped by hand, until it reports false. */
Lines AdvanceAll(ForSource source, BasicShared& context)
{
    Lines values;
    while (source.Advance(context, false))
        values.push_back(context.mStringConstants.at(source.mName));
    EXPECT_EQ(context.mStringConstants.count(source.mName), 0u);
    return values;
}

/** Builds tolerate the item_list() form of the GUI builder's own expansion. */
class ListShared : public TestShared
{
public:
    std::string ExpandConstants(const std::string& text) override
    {
        std::string expanded = BasicShared::ExpandConstants(text);
        ReplaceAll(expanded, "item_list()", "p,q");
        return expanded;
    }
};
} // namespace

TEST(XMLForLoop, SingleSourcePasses)
{
    const struct
    {
        const char* attributes;
        Lines passes;
    } cases[] = {
        { R"(src="N" from="1" to="4")", { "N=1", "N=2", "N=3", "N=4" } },
        { R"(src="N" from="1" to="4" inclusive="false")", { "N=1", "N=2", "N=3" } },
        { R"(src="N" from="1" to="1")", { "N=1" } },
        { R"(src="N" from="1" to="1" inclusive="0")", {} },
        { R"(src="N" from="5" to="1" inc="2")", { "N=5", "N=3", "N=1" } },
        { R"(src="N" from="a" to="e" inc="2")", { "N=a", "N=c", "N=e" } },
        { R"(src="N" from="c" to="A")", { "N=c", "N=b", "N=a" } },
        { R"(src="N" from="A" to="c")", { "N=A", "N=B", "N=C" } },
        { R"(src="N" from="n * 2" to="n * 3")", { "N=4", "N=5", "N=6" } },
        { R"(src="N" from="0" to="3" inc="n - 0.5")", { "N=0", "N=1", "N=2", "N=3" } },
        { R"(src="N" in="x,,y ,z")", { "N=x", "N=y ", "N=z" } },
        { R"(src="N" in="solo")", { "N=solo" } },
        // A step that misses the last value ends once it would pass it.
        { R"(src="N" from="1" to="10" inc="4")", { "N=1", "N=5", "N=9" } },
        { R"(src="N" from="10" to="1" inc="4" inclusive="false")", { "N=10", "N=6", "N=2" } },
        { R"(src="N" from="a" to="f" inc="2")", { "N=a", "N=c", "N=e" } },
        { R"(src="N" from="a" to="z" inc="200")", { "N=a" } },
        { R"(src="N" from="2147483600" to="2147483647" inc="100")", { "N=2147483600" } },
        // An empty list makes no pass.
        { R"(src="N" in="")", {} },
        { R"(src="N" in=",,,")", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        EXPECT_EQ(RunLoop(std::string("<for ") + c.attributes + "/>"), c.passes);
    }
}

TEST(XMLForLoop, DoubleConstants)
{
    EXPECT_EQ(RunLoop(R"(<for src="N" from="3" to="1"/>)", true), (Lines { "N=3(3)", "N=2(2)", "N=1(1)" }));
    EXPECT_EQ(RunLoop(R"(<for src="N" from="a" to="b"/>)", true), (Lines { "N=a", "N=b" })) << "letters are no numbers";
    // Every list item is read as a decimal number, the first one as the later ones.
    EXPECT_EQ(RunLoop(R"(<for src="N" in="1.5,2.5,-3"/>)", true), (Lines { "N=1.5(1.5)", "N=2.5(2.5)", "N=-3(-3)" }));
    EXPECT_EQ(RunLoop(R"(<for src="N" in="1,2x"/>)", true), (Lines { "N=1", "N=2x" })) << "one non-number: a text list";
    EXPECT_EQ(RunLoop(R"(<for src="N" in="-,1"/>)", false), (Lines { "N=-", "N=1" }));
    EXPECT_EQ(ErrorOf([] { RunLoop(R"(<for src="N" in="1,-"/>)", true); }), "<for>: value '-' of N is not a number.");

    // A double constant of the name already in use: the source leaves nothing behind.
    TestShared context;
    context.mDoubleConstants["N"] = 7;
    EXPECT_EQ(ErrorOf([&] { RunLoop(R"(<for src="N" from="1" to="2"/>)", context, true); }),
              "Double constant N already exists !");
    EXPECT_EQ(context.mStringConstants.count("N"), 0u);
    EXPECT_EQ(context.mDoubleConstants.at("N"), 7.0);
}

TEST(XMLForLoop, SeveralSourcesAndIndex)
{
    EXPECT_EQ(
        RunLoop(R"(<for src="I" from="1" to="3" src2="L" in2="a,b,c" src3="C" from3="z" to3="x" index="K"/>)", true),
        (Lines { "I=1(1) L=a C=z K=1(1)", "I=2(2) L=b C=y K=2(2)", "I=3(3) L=c C=x K=3(3)" }));
    // Sources end at the first missing suffix.
    EXPECT_EQ(RunLoop(R"(<for src="I" from="1" to="2" src3="J" from3="1" to3="5"/>)"), (Lines { "I=1", "I=2" }));

    // The count ignores `inclusive`; the loop ends with its shortest source.
    EXPECT_EQ(RunLoop(R"(<for src="I" from="1" to="3" inclusive="false" src2="L" in2="a,b,c" index="K"/>)"),
              (Lines { "I=1 L=a K=1", "I=2 L=b K=2" }));

    ListShared context;
    context.mBracketSyntax = true;
    XMLUtils::AddStringConstant(context, "kname", "K", false);
    XMLUtils::AddStringConstant(context, "pair", "x,y", false);
    EXPECT_EQ(RunLoop(R"x(<for src="A" in="${pair}" src2="B" in2="item_list()" index="${kname}"/>)x", context, false),
              (Lines { "A=x B=p K=1", "A=y B=q K=2" }));
}

TEST(XMLForLoop, MessageTable)
{
    const struct
    {
        const char* element;
        const char* message;
    } cases[] = {
        { R"(<for from="1" to="2"/>)", "<for>: requires at least one src." },
        { R"(<for index="K"/>)", "<for>: requires at least one src." },
        { R"(<for src="N" from="1"/>)", "<for>: src needs 'from' and 'to', or 'in'." },
        { R"(<for src="N" from="1" to="2" src2="M" to2="1"/>)", "<for>: src2 needs 'from2' and 'to2', or 'in2'." },
        { R"(<for src="N" in="a" to="2"/>)", "<for>: src can't have both 'in' and 'from'/'to' for the same src." },
        { R"(<for src="N" from="1" to="3" src2="L" in2="a,b"/>)",
          "<for>: All src must have the same number of values (2 values for L conflicts with 3 for previous srcs." },
        { R"(<for src="N" from="1" to="9" inc="3000000000"/>)", "attribute inc too big: 3000000000 (max 2147483647)" },
        { R"(<for src="N" from="1" to="9" inc="0"/>)", "<for>: src needs 'inc' of at least 1 (it is 0)." },
        { R"(<for src="N" from="1" to="9" src2="M" from2="9" to2="1" inc2="-1"/>)",
          "<for>: src2 needs 'inc2' of at least 1 (it is -1)." },
        { R"(<for src="N" from="1" to="9" inc="0/0"/>)", "attribute inc is not a 32-bit integer: " },
        { R"(<for src="N" from="10000000000" to="1"/>)", "<for>: from is not a 32-bit integer: 10000000000" },
        { R"(<for src="N" from="1" to="-10000000000"/>)", "<for>: to is not a 32-bit integer: -10000000000" },
        { R"(<for src="N" from="1" to="2" inclusive="maybe"/>)",
          "Invalid argument for attribute inclusive in node inclusive: required one of 0, false, 1, true instead of : "
          "maybe" },
        { R"(<for src="N" from="1 +" to="2"/>)", "Unexpected end in expression:\n1 +\n   ^\n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.element);
        const std::string message = ErrorOf([&] { RunLoop(c.element); });
        EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message);
    }
    // An empty list before a range escapes the count rule; the loop still makes no pass.
    EXPECT_EQ(RunLoop(R"(<for src="N" in="" src2="M" from2="1" to2="3"/>)"), Lines {});
}

TEST(XMLForLoop, InclusiveTakesDoubleConstants)
{
    TestShared context;
    context.mDoubleConstants["last"] = 0.4;
    EXPECT_EQ(RunLoop(R"(<for src="N" from="1" to="3" inclusive="${last}"/>)", context, false),
              (Lines { "N=1", "N=2" }));
}

TEST(XMLForLoop, NestedLoops)
{
    const auto document = ParseXml(R"(<rootnode>
        <for src="I" from="1" to="2"><for src="J" from="a" to="b"/></for>
        <for src="I" from="1" to="2"><for src="I" from="1" to="2"/></for>
    </rootnode>)");
    const XmlNode* outer = document->mRoot->first_node("for");
    const XmlNode* clash = outer->next_sibling("for");
    TestShared context;
    context.mBracketSyntax = true;

    const auto runNested = [&](const XmlNode* element, Lines& passes)
    {
        std::vector<ForSource> outerSources = XMLUtils::ExpandForLoops(element, context);
        XMLUtils::RunForLoop(outerSources, context, true,
                             [&]
                             {
                                 std::vector<ForSource> inner =
                                     XMLUtils::ExpandForLoops(element->first_node("for"), context);
                                 XMLUtils::RunForLoop(inner, context, true,
                                                      [&]
                                                      {
                                                          passes.push_back(context.ExpandConstants(
                                                              "${I}${" + inner.front().mName + "}"));
                                                          return true;
                                                      });
                                 return true;
                             });
    };
    Lines passes;
    runNested(outer, passes);
    EXPECT_EQ(passes, (Lines { "1a", "1b", "2a", "2b" }));

    passes.clear();
    EXPECT_EQ(ErrorOf([&] { runNested(clash, passes); }), "String constant I already exists !");
    EXPECT_TRUE(context.mStringConstants.empty()) << "the outer loop's constant is removed on the way out";
    EXPECT_TRUE(context.mDoubleConstants.empty());
}

TEST(XMLForLoop, AdvanceProtocol)
{
    TestShared context;
    EXPECT_EQ(AdvanceAll(ForSource("N", "1", "10", false, true, 4), context), (Lines { "1", "5", "9" }));
    EXPECT_EQ(AdvanceAll(ForSource("N", "e", "a", true, false, 1), context), (Lines { "e", "d", "c", "b" }));
    EXPECT_EQ(AdvanceAll(ForSource::MakeList("N", {}), context), Lines {});
    ForSource stuck("N", "1", "3", false, true, 0);
    EXPECT_EQ(ErrorOf([&] { stuck.Advance(context, false); }), "<for>: the step of N must be at least 1 (it is 0).");
    EXPECT_EQ(context.mStringConstants.count("N"), 0u);

    // A finished source stays finished and leaves other constants of its name alone.
    ForSource source("N", "1", "1", false, true, 1);
    EXPECT_TRUE(source.Advance(context, true));
    EXPECT_EQ(context.mDoubleConstants.at("N"), 1.0);
    EXPECT_FALSE(source.Advance(context, true));
    EXPECT_EQ(context.mStringConstants.count("N") + context.mDoubleConstants.count("N"), 0u);
    XMLUtils::AddStringConstant(context, "N", "outer", false);
    EXPECT_FALSE(source.Advance(context, true));
    source.Finish(context);
    EXPECT_EQ(context.mStringConstants.at("N"), "outer");

    // A source that never starts because its name is taken removes nothing when it is finished.
    ForSource taken = ForSource::MakeList("N", { "a" });
    EXPECT_EQ(ErrorOf([&] { taken.Advance(context, false); }), "String constant N already exists !");
    taken.Finish(context);
    EXPECT_EQ(context.mStringConstants.at("N"), "outer");

    // The plain syntax refuses a loop name that overlaps another constant's.
    TestShared plain;
    XMLUtils::AddStringConstant(plain, "NAME", "x", false);
    ForSource overlapping("N", "1", "2", false, true, 1);
    EXPECT_EQ(ErrorOf([&] { overlapping.Advance(plain, false); }),
              "Conflict in constant names (one is a substring of the other): N vs NAME ");
}

TEST(XMLForLoop, SourceLeftOverByTheProtocolIsFinished)
{
    // By Advance alone a list that outlasts a non-inclusive range keeps its constant ...
    TestShared context;
    ForSource range("I", "1", "2", false, false, 1);
    ForSource list = ForSource::MakeList("L", { "a", "b" });
    EXPECT_TRUE(range.Advance(context, false));
    EXPECT_TRUE(list.Advance(context, false));
    EXPECT_FALSE(range.Advance(context, false));
    EXPECT_TRUE(list.Advance(context, false));
    EXPECT_EQ(context.mStringConstants.count("L"), 1u);
    list.Finish(context);

    // ... which RunForLoop removes, so the same loop can run again.
    const char* loop = R"(<for src="I" from="1" to="2" inclusive="false" src2="L" in2="a,b"/>)";
    EXPECT_EQ(RunLoop(loop, context, false), (Lines { "I=1 L=a" }));
    EXPECT_EQ(RunLoop(loop, context, false), (Lines { "I=1 L=a" }));
    EXPECT_TRUE(context.mStringConstants.empty());

    // Stopping early finishes every source too.
    const auto document = ParseXml(R"(<for src="I" from="1" to="5" index="K"/>)");
    std::vector<ForSource> sources = XMLUtils::ExpandForLoops(document->mRoot, context);
    int passes = 0;
    EXPECT_TRUE(XMLUtils::RunForLoop(sources, context, true, [&] { return ++passes < 2; }));
    EXPECT_EQ(passes, 2);
    EXPECT_TRUE(context.mStringConstants.empty());
    EXPECT_TRUE(context.mDoubleConstants.empty());
}
