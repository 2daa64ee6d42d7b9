#include "CaptureStdout.h"
#include "Log.h"
#include "LogTestSupport.h"
#include "StringUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace Halvorn;

using Parts = std::vector<std::string>;

TEST(StringUtils, SplitTable)
{
    struct Case
    {
        std::string text;
        std::string separator;
        bool whole;
        size_t maxParts;
        Parts expected;
    };
    const Case cases[] = {
        // whole-separator mode keeps empty parts and skips one leading separator
        {"a,,b", ",", true, kAllParts, {"a", "", "b"}},
        {",,a", ",", true, kAllParts, {"", "a"}},
        {"a,", ",", true, kAllParts, {"a", ""}},
        {",", ",", true, kAllParts, {""}},
        {"", ",", true, kAllParts, {""}},
        {"a,b,c", ",", true, 2, {"a", "b"}},
        {"a::b::", "::", true, kAllParts, {"a", "b", ""}},
        {"a:b", "::", true, kAllParts, {"a:b"}},
        {"a,b", ",", true, 0, {}},
        {"abc", "", true, kAllParts, {"abc"}},
        // character-set mode drops empty parts
        {"a,,b", ",", false, kAllParts, {"a", "b"}},
        {",", ",", false, kAllParts, {}},
        {"", ",", false, kAllParts, {}},
        {"\t  \t", "\t ", false, kAllParts, {}},
        {" x\ty  z ", "\t ", false, kAllParts, {"x", "y", "z"}},
        {"a,b;c", ",;", false, kAllParts, {"a", "b", "c"}},
        {"a,b,c", ",", false, 2, {"a", "b"}},
        {"a,b", ",", false, 0, {}},
        {"abc", "", false, kAllParts, {"abc"}},
        {"1.2.3", ".", false, kAllParts, {"1", "2", "3"}},
    };
    for (const auto& c : cases)
    {
        Parts owned {"kept"};
        SplitString(c.text, owned, c.separator, c.whole, c.maxParts);
        Parts expected {"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(owned, expected) << "'" << c.text << "' at '" << c.separator << "' whole=" << c.whole;

        std::vector<std::string_view> views;
        SplitStringInto(c.text, views, c.separator, c.whole, c.maxParts);
        EXPECT_EQ(Parts(views.begin(), views.end()), c.expected);
        EXPECT_EQ(SplitString(c.text, c.separator, c.whole, c.maxParts), c.expected);
    }
}

TEST(StringUtils, SplitIntoPointsIntoTheText)
{
    const std::string text = "alpha|beta";
    std::vector<std::string_view> views;
    SplitStringInto(text, views, "|", false);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[1].data(), text.data() + 6);
}

TEST(StringUtils, ReplaceAllAndTrim)
{
    struct Case
    {
        std::string text, from, to, expected;
        bool replaced;
    };
    const Case cases[] = {
        {"aaaa", "aa", "a", "aa", true},
        {"abc", "x", "y", "abc", false},
        {"abc", "", "y", "abc", false},
        {"a.b.c", ".", "..", "a..b..c", true},
        {"${x}${x}", "${x}", "1", "11", true},
    };
    for (const auto& c : cases)
    {
        std::string text = c.text;
        EXPECT_EQ(ReplaceAll(text, c.from, c.to), c.replaced);
        EXPECT_EQ(text, c.expected);
        bool replaced = !c.replaced;
        EXPECT_EQ(ReplaceAllCopy(c.text, c.from, c.to, replaced), c.expected);
        EXPECT_EQ(replaced, c.replaced);
    }

    const std::tuple<std::string, std::string, std::string> trims[] = {
        {"  a b  ", " ", "a b"}, {"xxx", "x", ""}, {"", " ", ""}, {" a ", "", " a "}, {"\t\na\r\n", "\r\n\t ", "a"}};
    for (const auto& [text, set, expected] : trims)
        EXPECT_EQ(TrimChars(text, set), expected);
}

TEST(StringUtils, NaturalLessOrdering)
{
    struct Case
    {
        std::string a, b;
        bool less;
    };
    const Case cases[] = {
        {"", "a", true},         {"a", "", false},        {"", "", false},
        {"item9", "item10", true}, {"item10", "item9", false},
        {"a19", "a123", true},   {"a123", "a19", false},
        {"a07", "a7", true},     {"a7", "a07", false},
        {"abc", "ABD", true},    {"ABC", "abc", false},  {"abc", "ABC", false},
        {"same", "same", false}, {"ab", "abc", true},    {"abc", "ab", false},
        {"Bass 2", "bass 10", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;

    std::vector<std::string> names {"Pad 10", "pad 2", "Pad 1", "Bell", "bell 3"};
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return NaturalLess(a, b); });
    EXPECT_EQ(names, (std::vector<std::string> {"Bell", "bell 3", "Pad 1", "pad 2", "Pad 10"}));
}

TEST(StringUtils, NaturalLessLogsOverflowingDigitRuns)
{
    Testing::FreshLogger fresh;
    Testing::SwitchConsoleLogOn();
    Testing::CaptureStdout capture;
    const std::string huge = "x99999999999999999999"; // 20 digits: over 2^63
    EXPECT_TRUE(NaturalLess("x5", huge));
    EXPECT_FALSE(NaturalLess(huge, "x5"));
    EXPECT_NE(capture.Text().find("| common      | error   | Conversion from string to Long Long Int reached out of range."),
              std::string::npos)
        << capture.Text();
    // both overflow: raw character decides
    EXPECT_FALSE(NaturalLess(huge + "1", huge + "0"));
}

TEST(StringUtils, ParseVersionTable)
{
    struct Case
    {
        std::string text;
        Version expected;
    };
    const Case cases[] = {
        {"1.10.0", {1, 10, 0}}, {"1.2", {1, 2, 0}},    {"1..3", {1, 3, 0}},  {"5.2.0.1", {5, 2, 0}},
        {"", {0, 0, 0}},         {"2b.x.7", {2, 0, 7}}, {"-1.2.3", {-1, 2, 3}}, {"..", {0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseVersion(c.text), c.expected) << c.text;
    EXPECT_LT(ParseVersion("1.9.9"), ParseVersion("1.10.0"));
}

TEST(StringUtils, ParseVersionLogsAtNotice)
{
    Testing::FreshLogger fresh;
    CLog* log = Testing::SwitchConsoleLogOn();
    log->SetCategoryLevel("common", CLog::kNotice);
    Testing::CaptureStdout capture;
    ParseVersion("");
    ParseVersion("5.2.0.1");
    const std::string text = capture.Text();
    EXPECT_NE(text.find("| notice  | Empty version\n"), std::string::npos) << text;
    EXPECT_NE(text.find("| notice  | Version provided with more than 3 numbers. Be careful, comparison is only performed on the 3 first numbers\n"),
              std::string::npos)
        << text;
}

TEST(StringUtils, HexToBytesTable)
{
    const std::pair<std::string, std::string> cases[] = {
        {"F07E", std::string("\xF0\x7E", 2)},
        {"f07e", std::string("\xF0\x7E", 2)},
        {"F07", ""},
        {"", ""},
        {"00", std::string("\x00", 1)},
        {"zz41", std::string("\x00\x41", 2)},
        {"Fz", std::string("\x0F", 1)},
        {"-1", std::string("\x00", 1)},
        {" F", std::string("\x00", 1)},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(HexToBytes(text), bytes) << text;
}

TEST(StringUtils, GenerateUuid)
{
    EXPECT_EQ(GenerateUuid("no-percent"), "no-percent");
    const std::string id = GenerateUuid("%%%%-%%%%-%%%%-%%%%");
    ASSERT_EQ(id.size(), 19u);
    for (size_t i = 0; i < id.size(); ++i)
    {
        if (i % 5 == 4)
            EXPECT_EQ(id[i], '-');
        else
            EXPECT_NE(std::string("0123456789abcdef").find(id[i]), std::string::npos) << id;
    }
    EXPECT_NE(GenerateUuid("%%%%%%%%%%%%%%%%"), GenerateUuid("%%%%%%%%%%%%%%%%"));
}

TEST(StringUtils, ReplaceValuesFormatsDoubles)
{
    const std::map<std::string, double> values {{"W", 2.0}, {"H", 0.5}, {"X", 1234567.0}, {"skip", 3.0}};
    EXPECT_EQ(ReplaceValues("W*H+X skip", values, {"skip"}), "2*0.5+1.23457e+06 skip");
    // A name inside a longer name is replaced there too.
    EXPECT_EQ(ReplaceValues("WIDTH", {{"W", 1.0}}, {}), "1IDTH");
}

TEST(StringUtils, IsFloatStringTable)
{
    const std::pair<std::string, bool> cases[] = {
        {"1", true},    {"-0.5", true}, {"1e3", true}, {".5", true},  {"1.5f", false},
        {" 1", false},  {"1 ", false},  {"", false},   {"abc", false}, {"1.2.3", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsFloatString(text), expected) << "'" << text << "'";
}

TEST(StringUtils, FormatByteSizeTable)
{
    const std::pair<uint64_t, std::string> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 kB"},
        {1536, "1 kB"},
        {(1ull << 20) - 1, "1023 kB"},
        {1ull << 20, "1 MB"},
        {5ull << 30, "5 GB"},
        {1ull << 40, "1 TB"},
        {1ull << 50, "1 PB"},
        {1ull << 60, "1 EB"},
        {std::numeric_limits<uint64_t>::max(), "15 EB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatByteSize(bytes), text) << bytes;
}
