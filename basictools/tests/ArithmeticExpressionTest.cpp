#include "math/ArithmeticExpression.h"
#include "CException.h"
#include "math/DoubleConstantTable.h"
#include "math/FileNameFromPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <regex>
#include <string>

using namespace Halvorn;

namespace
{
const DoubleConstantTable& Variables()
{
    static const DoubleConstantTable table = { { "w", 10.0 },   { "x", 1.0 },       { "a", 0.0 },      { "b", 1.0 },
                                               { "a\tb", 7.0 }, { "x.y_z:1", 4.0 }, { "x{1 2}y", 9.0 } };
    return table;
}

/** The message of the evaluation's CException without its "(file:line)" tail, which must name the evaluator. */
std::string ErrorText(const std::string& formula)
{
    try
    {
        ArithmeticExpression(formula).Evaluate(Variables());
    }
    catch (const CException& e)
    {
        const std::string what = e.what();
        const std::regex tail(R"(\(ArithmeticExpression\.cpp:\d+\)$)");
        std::smatch match;
        EXPECT_TRUE(std::regex_search(what, match, tail)) << what;
        return what.substr(0, what.size() - match.length());
    }
    ADD_FAILURE() << "no exception for: " << formula;
    return {};
}
} // namespace

TEST(ArithmeticExpression, EveryExampleValue)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* formula;
        double value;
    } cases[] = {
        { "1 + 2 * 3", 7 },
        { "(1 + 2) * 3", 9 },
        { "2 * 3 ^ 2", 36 }, // one precedence for the whole multiplicative level
        { "2 ^ 3 ^ 2", 64 }, // left-associative
        { "-2 ^ 2", 4 },     // unary minus binds to the primary
        { "2 ^ -1", 0.5 },
        { "7 % 4", 3 },
        { "-7 % 4", -3 },
        { "7 \\ 2", 3 },
        { "-7 \\ 2", -4 },
        { "3 M 5", 5 },
        { "3 m 5", 3 },
        { "1 / 0", inf },
        { "1 < 2 and 2 lt 3", 1 },
        { "1 ge 2 or 0", 0 },
        { "!0", 1 },
        { "!!5", 1 },
        { "--2", 2 },
        { "+-+2", -2 },
        { "1 2", 12 },
        { "1 . 5", 1.5 },
        { ".5", 0.5 },
        { "count(a,b,c)", 3 },
        { "count()", 0 },
        { "count( )", 1 },
        { "count(a) + 1", 2 },
        { "w / 2", 5 },
        { "w/2", 5 },
        { "${w}", 10 },
        { "${w}*2", 20 },
        { "!x == 5", 0 }, // (!x) == 5, not !(x == 5)
        { "1 andx", 1 },  // no word boundary after a word operator
        { "1 < = 1", 1 }, // blanks inside operators
        { "1 a n d 1", 1 },
        { "1 = = 1", 1 },
        { "1 eq 1", 1 },
        { "1 ne 1", 0 },
        { "1 != 2", 1 },
        { "2 le 2", 1 },
        { "3 gt 2", 1 },
        { "2 >= 3", 0 },
        { "2 > 3", 0 },
        { "1 || 0", 1 },
        { "0 && 1", 0 },
        { "1 + 2 == 3 && 2 < 3 || 0", 1 },
        { "10 - 2 - 3", 5 },
        { "2 * (3 + 4) M 10", 14 },
        { "a\tb", 7 }, // control characters belong to names
        { "x.y_z:1 + 1", 5 },
        { "x{1 2}y", 9 }, // a brace inside a name jumps to the closing brace
        { "   4   ", 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.formula);
        const double value = ArithmeticExpression(c.formula).Evaluate(Variables());
        if (std::isinf(c.value))
            EXPECT_EQ(value, c.value);
        else
            EXPECT_DOUBLE_EQ(value, c.value);
    }
}

TEST(ArithmeticExpression, NanComparisons)
{
    const DoubleConstantTable table = { { "n", std::numeric_limits<double>::quiet_NaN() } };
    const struct
    {
        const char* formula;
        double value;
    } cases[] = {
        { "n == 1", 1 }, { "n != 1", 0 }, { "n eq n", 1 }, { "n < 1", 0 },  { "n <= 1", 0 },
        { "n > 1", 1 },  { "n >= 1", 1 }, { "1 gt n", 1 }, { "1 lt n", 0 }, { "!n", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArithmeticExpression::Evaluate(c.formula, table), c.value) << c.formula;
    EXPECT_TRUE(std::isnan(ArithmeticExpression::Evaluate("0 / 0", table)));
}

TEST(ArithmeticExpression, ErrorsCarryTheFormulaAndACaret)
{
    const struct
    {
        const char* formula;
        const char* message;
        size_t caret;
    } cases[] = {
        { "", "Unexpected end", 0 },
        { "1 +", "Unexpected end", 3 },
        { "(1 + 2", "Mismatched parentheses", 6 },
        { "(1 + 2 x", "Mismatched parentheses", 7 },
        { "1 + * 2", "Missing operand", 4 },
        { "1 + )", "Missing operand", 4 },
        { "1 & 2", "Unknown operator '& ', did you mean '&&' ?", 4 },
        { "1 |", "Unknown operator '|', did you mean '||' ?", 3 },
        { "1 ox", "Unknown operator 'o', did you mean 'or' ?", 3 },
        { "1 an 1", "Unknown operator 'an ', did you mean 'and' ?", 5 },
        { "1 l= 2", "Unknown operator 'l=', did you mean 'lt' or 'le' ?", 3 },
        { "1 g", "Unknown operator 'g', did you mean 'gt' or 'ge' ?", 3 },
        { "1e3", "Unknown operator 'e', did you mean 'eq' ?", 2 },
        { "1 2 x", "Unknown character or missing operator", 4 },
        { "1.2.3", "Unknown character or missing operator", 3 },
        { "(1))", "Unknown character or missing operator", 3 },
        { "count(a", "Mismatched parentheses for count().", 0 },
        { "w^2", "Unknown constant: w^2", 0 },
        { "W", "Unknown constant: W", 0 },
        { "1 + count (a)", "Unknown constant: count", 4 },
        { "${nope} + 1", "Unknown constant: nope", 0 },
        { "2 * ${w", "Unknown character or missing operator", 6 }, // only "${" consumed
    };
    for (const auto& c : cases)
    {
        const std::string expected =
            std::string(c.message) + " in expression:\n" + c.formula + "\n" + std::string(c.caret, ' ') + "^\n";
        EXPECT_EQ(ErrorText(c.formula), expected) << c.formula;
    }
}

TEST(ArithmeticExpression, ExactGoldenForUnexpectedEnd)
{
    EXPECT_EQ(ErrorText("1 +"), "Unexpected end in expression:\n1 +\n   ^\n");
}

TEST(ArithmeticExpression, HostileNestingIsRefusedWithAnException)
{
    // Within the limit: fine.
    const int inside = ArithmeticExpression::kMaxDepth - 1;
    const std::string nested = std::string(inside, '(') + "1" + std::string(inside, ')');
    EXPECT_EQ(ArithmeticExpression::Evaluate(nested, Variables()), 1.0);

    for (const std::string& formula :
         { std::string(100000, '(') + "1", std::string(100000, '-') + "1", std::string(100000, '!') + "1" })
    {
        EXPECT_THROW(ArithmeticExpression::Evaluate(formula, Variables()), CException);
    }
    try
    {
        ArithmeticExpression::Evaluate(std::string(1000, '('), Variables());
    }
    catch (const CException& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind("Expression nested too deeply in expression:\n", 0), 0u);
    }
}

template <typename Table>
class ArithmeticExpressionTable : public testing::Test
{
};

using TableTypes = testing::Types<DoubleConstantTable, tsl::robin_map<std::string, double>,
                                  std::map<std::string, double>, std::map<std::string, double, std::less<>>>;
TYPED_TEST_SUITE(ArithmeticExpressionTable, TableTypes);

TYPED_TEST(ArithmeticExpressionTable, EveryTableTypeBehavesAlike)
{
    TypeParam table;
    table["width"] = 200.0;
    table["x"] = 3.0;
    EXPECT_EQ(ArithmeticExpression::Evaluate("width / 2 - x", table), 97.0);
    EXPECT_EQ(ArithmeticExpression::Evaluate("${width}", table), 200.0);
    EXPECT_THROW(ArithmeticExpression::Evaluate("Width", table), CException);
    const TypeParam empty;
    EXPECT_EQ(ArithmeticExpression::Evaluate("1 + 1", empty), 2.0);
    EXPECT_THROW(ArithmeticExpression::Evaluate("x", empty), CException);
}

TEST(ArithmeticExpression, ReadConstantName)
{
    const struct
    {
        const char* text;
        const char* name;
    } cases[] = {
        { "width", "width" }, { "  width+1", "width" },      { "a.b_c", "a.b_c" },
        { "x^2", "x^2" },     { "${my name}+1", "my name" }, { "${open", "open" },
        { "+x", "" },         { "a{b c}d e", "a{b c}d" },    { "q$r", "q$r" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArithmeticExpression::ReadConstantName(c.text), c.name) << c.text;
}

TEST(GetFileNameFromPath, AfterTheLastSeparator)
{
    EXPECT_STREQ(GetFileNameFromPath("/a/b/Expr.cpp", "/", 1), "Expr.cpp");
    EXPECT_STREQ(GetFileNameFromPath("Expr.cpp", "/", 1), "Expr.cpp");
    EXPECT_STREQ(GetFileNameFromPath("a\\b/c\\d", "/\\", 2), "d");
    EXPECT_STREQ(GetFileNameFromPath("/a/b", "", 0), "/a/b");
    EXPECT_STREQ(GetFileNameFromPath("/a/", "/", 1), "");
    const char* path = "x/y";
    EXPECT_EQ(GetFileNameFromPath(path, "/", 1), path + 2) << "a pointer into the path, no copy";
}
