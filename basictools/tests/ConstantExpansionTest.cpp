#include "xml_tools/ConstantExpansion.h"
#include "CException.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace Halvorn;

namespace
{
std::string ExpandError(const std::string& text, const StringConstantMap& constants)
{
    try
    {
        ExpandVariables(text, constants);
    }
    catch (const CException& e)
    {
        const std::string what = e.what();
        return what.substr(0, what.rfind('('));
    }
    return "no exception";
}
} // namespace

TEST(ExpandVariables, ReplacesReferencesLeftToRight)
{
    const StringConstantMap constants = {
        { "a", "A" },       { "b", "B" },       { "i", "1" },    { "x1", "first" },
        { "loop", "${a}" }, { "ab", "joined" }, { "", "empty" },
    };
    const struct
    {
        const char* text;
        const char* expanded;
    } cases[] = {
        { "no reference {here}", "no reference {here}" },
        { "${a}${b}", "AB" },
        { "[${a}] and [${b}]", "[A] and [B]" },
        { "${x${i}}", "first" }, // inner reference first, then the combined name
        { "${loop}", "${a}" },   // replacement text is not scanned again
        { "${}", "empty" },
        { "$a}", "$a}" },
        { "end $", "end $" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandVariables(c.text, constants), c.expanded) << c.text;
    // The combined inner name "AB" is looked up as such.
    EXPECT_EQ(ExpandError("${${a}${b}}", constants), "In string \"${${a}${b}}\", constant not found: AB");
}

TEST(ExpandVariables, ErrorsQuoteTheWholeText)
{
    const StringConstantMap constants = { { "a", "A" } };
    EXPECT_EQ(ExpandError("left ${a} ${zz} right", constants),
              "In string \"left ${a} ${zz} right\", constant not found: zz");
    EXPECT_EQ(ExpandError("pre ${a", constants), "Brackets mismatch in string: pre ${a");
    EXPECT_EQ(ExpandError("${x${a}", constants), "Brackets mismatch in string: ${x${a}");
    // Deep nesting is no recursion: just a mismatch.
    const std::string deep(300000, '$');
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "${";
    EXPECT_EQ(ExpandError(nested, constants).rfind("Brackets mismatch in string: ", 0), 0u);
    EXPECT_EQ(ExpandVariables(deep, constants), deep);
}

TEST(ExpandVariables, WorksWithAPlainStdMap)
{
    const std::map<std::string, std::string> constants = { { "name", "value" } };
    EXPECT_EQ(ExpandVariables("<${name}>", constants), "<value>");
}

TEST(ReplaceConstants, PlainSyntax)
{
    const StringConstantMap chain = { { "A", "B" }, { "B", "x" } };
    EXPECT_EQ(ReplaceConstants("A", chain), "B") << "a whole-name match takes no further step";
    EXPECT_EQ(ReplaceConstants("A+", chain), "x+") << "A first, then B inside the result";
    EXPECT_EQ(ReplaceConstants("other words", chain), "other words");

    // After the replacements the whole text is a name: that constant's text.
    const StringConstantMap final = { { "Z", "end" }, { "fix", "" }, { "pre", "Z" } };
    EXPECT_EQ(ReplaceConstants("prefix", final), "end");
    // ... but not when nothing was replaced on the way.
    const StringConstantMap none = { { "Q", "q" } };
    EXPECT_EQ(ReplaceConstants("text", none), "text");

    // Names are replaced inside words, in ascending byte order.
    const StringConstantMap inside = { { "W", "width" }, { "_x", "W" } };
    EXPECT_EQ(ReplaceConstants("_x*2", inside), "W*2") << "W was replaced before _x produced it";

    const std::map<std::string, std::string> plain = { { "k", "v" } };
    EXPECT_EQ(ReplaceConstants("kk", plain), "vv");
}
