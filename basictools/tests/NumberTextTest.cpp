#include "NumberText.h"
#include "ProcessLocale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <locale.h>
#include <string>
#include <vector>

using namespace Halvorn;

namespace
{

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();

/** printf and strtod with the "C" locale on this thread only, as the reference the helper must match. */
class CReference
{
public:
    CReference() : mLocale(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))), mPrevious(uselocale(mLocale))
    {
    }
    ~CReference()
    {
        uselocale(mPrevious);
        freelocale(mLocale);
    }

private:
    locale_t mLocale;
    locale_t mPrevious;
};

std::string Printf(const char* format, int precision, double value)
{
    const CReference c;
    char text[1024];
    std::snprintf(text, sizeof(text), format, precision, value);
    return text;
}

double Strtod(const std::string& text, size_t& length, int& error)
{
    const CReference c;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    error = errno;
    length = static_cast<size_t>(end - text.c_str());
    return value;
}

/** Doubles of every magnitude and awkward digit patterns, the same every run. */
std::vector<double> SampleValues()
{
    // Halves and short decimals, where %g changes its form, the ends of the range, the description's kind.
    const double special[] = { 0.0,    -0.0,     0.5,  -0.5,      1.0,        0.1,          0.05, 0.125, 2.5,
                               -2.5,   1e-5,     1e-4, 9.9999e-5, 123456.5,   999999.5,     1e15, 1e16,  1e20,
                               1e-300, 4.9e-324, kMax, -70.2054,  0.00868731, 3000000000.0, kInf, -kInf, kNaN };
    std::vector<double> values(std::begin(special), std::end(special));
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 300; ++i)
    {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const double mantissa = static_cast<double>(state >> 11) / static_cast<double>(uint64_t { 1 } << 53);
        const int exponent = static_cast<int>((state >> 3) % 40) - 20;
        values.push_back((i % 2 == 0 ? 1.0 : -1.0) * mantissa * std::pow(10.0, exponent));
        values.push_back(static_cast<double>(static_cast<float>(values.back())));
    }
    return values;
}

/** Each test runs in the "C" locale and in the comma-decimal user locales of hosts. */
class NumberTextLocaleTest : public Testing::ProcessLocaleTest
{
};

TEST_P(NumberTextLocaleTest, ReadsTextsAsStrtodDoesInTheCLocale)
{
    struct Case
    {
        std::string text;
        double value;
        size_t length; ///< characters read; 0 when there is no number
        bool outOfRange;
    };
    const Case cases[] = {
        { "0.5", 0.5, 3, false },
        { " \t\n-1.25e3xyz", -1250.0, 10, false },
        { "+3", 3.0, 2, false },
        { "1,5", 1.0, 1, false }, // a comma never reads as a decimal point
        { "-70.2054,-61.2874", -70.2054, 8, false },
        { "1.234.567", 1.234, 5, false },
        { ".5", 0.5, 2, false },
        { "5.", 5.0, 2, false },
        { "1e", 1.0, 1, false },
        { "0x1p3", 8.0, 5, false },
        { "0x", 0.0, 1, false },
        { "inf", kInf, 3, false },
        { "-Infinity", -kInf, 9, false },
        { "1e400", kInf, 5, true },
        { "-1e400", -kInf, 6, true },
        { "", 0.0, 0, false },
        { "abc", 0.0, 0, false },
        { "-", 0.0, 0, false },
        { " ", 0.0, 0, false },
        { "+-1", 0.0, 0, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("'" + c.text + "'");
        char* end = nullptr;
        errno = 0;
        const double value = NumberText::ToDouble(c.text.c_str(), &end);
        EXPECT_EQ(errno == ERANGE, c.outOfRange);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(static_cast<size_t>(end - c.text.c_str()), c.length);
        EXPECT_EQ(NumberText::ToDouble(c.text), c.value);

        errno = 0;
        const float single = NumberText::ToFloat(c.text.c_str(), &end);
        EXPECT_EQ(single, static_cast<float>(c.value));
        EXPECT_EQ(static_cast<size_t>(end - c.text.c_str()), c.length);
    }
    // strtod's own "nan" forms.
    for (const std::string text : { "nan", "-NAN", "nan(123)" })
    {
        char* end = nullptr;
        EXPECT_TRUE(std::isnan(NumberText::ToDouble(text.c_str(), &end))) << text;
        EXPECT_EQ(static_cast<size_t>(end - text.c_str()), text.size()) << text;
    }
    // A float rounds once from the text, not through a double ("strtof", not "(float)strtod").
    EXPECT_EQ(NumberText::ToFloat("1.00000005960464477539062500001"), std::nextafter(1.0f, 2.0f));
    EXPECT_EQ(NumberText::ToFloat("1e39"), std::numeric_limits<float>::infinity());
}

TEST_P(NumberTextLocaleTest, ReadsWholeAndLeadingNumbersStrictly)
{
    struct Case
    {
        std::string text;
        bool whole;    ///< ReadWhole accepts it (as a double)
        bool leading;  ///< ReadLeading accepts it (as a double)
        double value;  ///< the value read, when either accepts
        size_t length; ///< ReadLeading's length
    };
    const Case cases[] = {
        { "0.5", true, true, 0.5, 3 },    { "-0.25", true, true, -0.25, 5 },
        { "1e-3", true, true, 0.001, 4 }, { "inf", true, true, kInf, 3 },
        { " 0.5", false, true, 0.5, 4 },  { "\t+0.25)", false, true, 0.25, 6 },
        { "0.5x", false, true, 0.5, 3 },  { "2,5", false, true, 2.0, 1 },
        { "+1", false, true, 1.0, 2 },    { "+-1", false, false, 0.0, 0 },
        { "++1", false, false, 0.0, 0 },  { "0x10", false, true, 0.0, 1 }, // no hexadecimal prefix: the "0" alone
        { "", false, false, 0.0, 0 },     { "  ", false, false, 0.0, 0 },
        { "x1", false, false, 0.0, 0 },   { "1e400", false, false, 0.0, 0 }, // out of range is refused
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("'" + c.text + "'");
        double whole = -7.0;
        EXPECT_EQ(NumberText::ReadWhole(c.text, whole), c.whole);
        EXPECT_EQ(whole, c.whole ? c.value : -7.0);

        double leading = -7.0;
        size_t length = 99;
        EXPECT_EQ(NumberText::ReadLeading(c.text, leading, &length), c.leading);
        EXPECT_EQ(leading, c.leading ? c.value : -7.0);
        EXPECT_EQ(length, c.leading ? c.length : 99u);
    }
    // A float's range is its own.
    float single = -7.0f;
    EXPECT_FALSE(NumberText::ReadWhole("1e39", single));
    EXPECT_FALSE(NumberText::ReadLeading("1e39", single));
    EXPECT_EQ(single, -7.0f);
    EXPECT_TRUE(NumberText::ReadWhole("0.1", single));
    EXPECT_EQ(single, 0.1f);
    // A view's end bounds it: what follows in memory is not read.
    const std::string backing = "0.75123";
    EXPECT_TRUE(NumberText::ReadWhole(std::string_view(backing).substr(0, 4), single));
    EXPECT_EQ(single, 0.75f);
}

TEST_P(NumberTextLocaleTest, WritesTextsAsPrintfDoesInTheCLocale)
{
    enum Kind
    {
        kFixed,
        kGeneral,
        kScientific
    };
    struct Case
    {
        double value;
        Kind kind;
        int precision;
        std::string text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { 0.5, kFixed, 3, "0.500" },
        { -1234.5678, kFixed, 2, "-1234.57" },
        { 2.5, kFixed, 0, "2" }, // halves to even, as printf
        { 1e20, kFixed, 1, "100000000000000000000.0" },
        { -0.0, kFixed, 2, "-0.00" },
        { 0.125, kFixed, -1, "0.125000" }, // a negative precision is printf's default
        { 1.7976931348623157e308, kFixed, 0,
          "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955863276687817154045"
          "89535143824642343213268894641827684675467035375169860499105765512820762454900903893289440758685084551339423"
          "04583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368" },
        { 1234567.0, kGeneral, 6, "1.23457e+06" },
        { 0.0001, kGeneral, 6, "0.0001" },
        { 0.00001, kGeneral, 6, "1e-05" },
        { 100.0, kGeneral, 6, "100" },
        { static_cast<double>(0.1f), kGeneral, 8, "0.1" },
        { 3.14159265, kGeneral, 17, "3.1415926500000002" },
        { 1.0 / 3.0, kGeneral, 0, "0.3" },
        { 1.5, kScientific, 2, "1.50e+00" },
        { -12345.678, kScientific, 3, "-1.235e+04" },
        { kInf, kFixed, 2, "inf" },
        { -kInf, kGeneral, 6, "-inf" },
        { nan, kFixed, 2, "nan" },
        { -nan, kScientific, 2, "-nan" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        switch (c.kind)
        {
        case kFixed:
            EXPECT_EQ(NumberText::FormatFixed(c.value, c.precision), c.text);
            break;
        case kGeneral:
            EXPECT_EQ(NumberText::FormatGeneral(c.value, c.precision), c.text);
            break;
        case kScientific:
            EXPECT_EQ(NumberText::FormatScientific(c.value, c.precision), c.text);
            break;
        }
    }
    EXPECT_EQ(NumberText::FormatGeneral(0.5), "0.5");
    EXPECT_EQ(NumberText::FormatScientific(0.5), "5.000000e-01");
    // A thousand decimals: longer than any stack buffer, still complete.
    EXPECT_EQ(NumberText::FormatFixed(0.5, 1000), "0.5" + std::string(999, '0'));

    EXPECT_EQ(NumberText::FormatShortest(0.1), "0.1");
    EXPECT_EQ(NumberText::FormatShortest(0.1f), "0.1");
    EXPECT_EQ(NumberText::FormatShortest(1e20), "1e+20");
    EXPECT_EQ(NumberText::FormatShortest(3000000000.0), "3e+09");
    EXPECT_EQ(NumberText::FormatShortest(12345678.0), "12345678");
    EXPECT_EQ(NumberText::FormatShortest(-0.0), "-0");
    EXPECT_EQ(NumberText::FormatShortest(std::numeric_limits<double>::denorm_min()), "5e-324");
}

TEST_P(NumberTextLocaleTest, MatchesTheCLibraryInTheCLocaleByteForByte)
{
    for (const double value : SampleValues())
    {
        for (const int precision : { 0, 1, 3, 6, 8, 9, 17 })
        {
            EXPECT_EQ(NumberText::FormatFixed(value, precision), Printf("%.*f", precision, value));
            EXPECT_EQ(NumberText::FormatGeneral(value, precision), Printf("%.*g", precision, value));
            EXPECT_EQ(NumberText::FormatScientific(value, precision), Printf("%.*e", precision, value));
        }
        // Every text the C library writes reads back as it does, and the shortest text exactly.
        for (const std::string& text : { Printf("%.*g", 17, value), Printf("%.*e", 3, value), Printf("%.*f", 2, value),
                                         "  " + Printf("%.*g", 6, value) + "kHz" })
        {
            size_t length = 0;
            int error = 0;
            const double expected = Strtod(text, length, error);
            char* end = nullptr;
            errno = 0;
            const double read = NumberText::ToDouble(text.c_str(), &end);
            EXPECT_EQ(errno, error) << text;
            EXPECT_EQ(static_cast<size_t>(end - text.c_str()), length) << text;
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(read)) << text;
            else
                EXPECT_EQ(read, expected) << text;
        }
        if (std::isfinite(value))
        {
            double back = 0.0;
            ASSERT_TRUE(NumberText::ReadWhole(NumberText::FormatShortest(value), back)) << value;
            EXPECT_EQ(back, value);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberTextLocaleTest,
                         ::testing::Values("C", Testing::kCommaDecimalLocales[0], Testing::kCommaDecimalLocales[1]),
                         [](const ::testing::TestParamInfo<std::string>& info)
                         {
                             std::string name = info.param.substr(0, info.param.find('.'));
                             return name;
                         });

} // namespace
