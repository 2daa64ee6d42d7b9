#include "DeclarativeUI/SignalConnector.h"
#include "SignalsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace Halvorn::JuceHalvornLib::DeclarativeUI;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing;

namespace
{
struct TokenizeCase
{
    std::string args;
    bool ok;
    std::vector<std::string> tokens;
    /** The error without "[TokenizeAdapterArgs] Bad argument list: SetValue(", empty when ok. */
    std::string error;
};

std::vector<std::string> Strings(const std::vector<std::string_view>& views)
{
    return std::vector<std::string>(views.begin(), views.end());
}
} // namespace

TEST(TokenizeAdapterArgs, ArgumentListsGiveTokensOrTheExactError)
{
    const std::vector<TokenizeCase> cases = {
        { "", true, {}, "" },
        { "   ", true, {}, "" },
        { "$1", true, { "$1" }, "" },
        { "a,b", true, { "a", "b" }, "" },
        { "  a ,  b  ", true, { "a", "b" }, "" },
        { "$2, 0.5, 'some text'", true, { "$2", "0.5", "'some text'" }, "" },
        { "'x, y' , `z w`", true, { "'x, y'", "`z w`" }, "" },
        { "'a`b', `c'd`", true, { "'a`b'", "`c'd`" }, "" },
        { "''", true, { "''" }, "" },
        { "ab'c, d'", true, { "ab'c", "d'" }, "" }, // quotes inside a bare token are ordinary characters
        { "a\tb", true, { "a\tb" }, "" },           // only " " is a space
        { "a,", false, {}, "a,): missing argument after last comma" },
        { "a,   ", false, {}, "a,): missing argument after last comma" }, // trailing spaces dropped first
        { ",", false, {}, ",): missing argument after last comma" },
        { " , ", false, {}, " ,): missing argument after last comma" },
        { ",a", false, {}, ",a): missing argument before comma." },
        { "a,,b", false, { "a" }, "a,,b): missing argument before comma." },
        { "a, , b", false, { "a" }, "a, , b): missing argument before comma." },
        { "'abc", false, {}, "'abc): mismatched ' quote." },
        { "a, `b, c", false, { "a" }, "a, `b, c): mismatched ` quote." },
        { "'a`", false, {}, "'a`): mismatched ' quote." },
        { "a b", false, { "a" }, "a b): missing comma after a" },
        { "1, 'x' y", false, { "1", "'x'" }, "1, 'x' y): missing comma after 'x'" },
        { "'x'y", false, { "'x'" }, "'x'y): missing comma after 'x'" },
    };
    for (const auto& c : cases)
    {
        RecordedLog log;
        std::vector<std::string_view> tokens;
        EXPECT_EQ(SignalConnector::TokenizeAdapterArgs(c.args, tokens, "SetValue"), c.ok) << c.args;
        EXPECT_EQ(Strings(tokens), c.tokens) << c.args;
        const auto errors = Located(log.mDescription.At("error"));
        if (c.ok)
        {
            EXPECT_EQ(log.Count(), 0u) << c.args;
            continue;
        }
        ASSERT_EQ(errors.size(), 1u) << c.args;
        EXPECT_EQ(errors[0], "[TokenizeAdapterArgs] Bad argument list: SetValue(" + c.error) << c.args;
        EXPECT_EQ(log.Count(), 1u) << c.args;
    }
}

TEST(TokenizeAdapterArgs, TokensAreViewsIntoTheList)
{
    const std::string args = " $1 , 'a b' ";
    std::vector<std::string_view> tokens;
    ASSERT_TRUE(SignalConnector::TokenizeAdapterArgs(args, tokens, "Slot"));
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].data(), args.data() + 1);
    EXPECT_EQ(tokens[1].data(), args.data() + 6);
}
