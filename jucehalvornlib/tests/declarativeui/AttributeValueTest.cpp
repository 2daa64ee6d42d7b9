#include "DeclarativeUI/AttributeValue.h"
#include "AttributeTestObjects.h"
#include "NumberText.h"
#include "ProcessLocale.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing;

namespace
{
const std::string kAbc = "abc";
const double kNaN = std::numeric_limits<double>::quiet_NaN();

/** The implicit conversions under test, each giving its result as text, or the exception's outcome. */
enum class Target
{
    Bool,
    Int64,
    UInt64,
    Int,
    Unsigned,
    Double,
    Float,
    StringRef,
    StringView,
    Colour,
};

std::string Convert(const AttributeValue& value, Target target)
{
    std::string result;
    const std::string outcome = OutcomeOf(
        [&]
        {
            switch (target)
            {
            case Target::Bool:
                result = static_cast<bool>(value) ? "true" : "false";
                break;
            case Target::Int64:
                result = std::to_string(static_cast<int64_t>(value));
                break;
            case Target::UInt64:
                result = std::to_string(static_cast<uint64_t>(value));
                break;
            case Target::Int:
                result = std::to_string(static_cast<int>(value));
                break;
            case Target::Unsigned:
                result = std::to_string(static_cast<unsigned>(value));
                break;
            case Target::Double:
                result = NumberText::FormatShortest(static_cast<double>(value));
                break;
            case Target::Float:
                result = NumberText::FormatShortest(static_cast<float>(value));
                break;
            case Target::StringRef:
                result = "'" + static_cast<const std::string&>(value) + "'";
                break;
            case Target::StringView:
                result = "'" + std::string(static_cast<std::string_view>(value)) + "'";
                break;
            case Target::Colour:
                result = static_cast<ArgbColour>(value).ToDisplayString();
                break;
            }
        });
    return outcome == "ok" ? result : outcome;
}

struct ConversionCase
{
    AttributeValue value;
    Target target;
    std::string expected;
};

void CheckConversions(const std::vector<ConversionCase>& cases)
{
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const ConversionCase& c = cases[i];
        EXPECT_EQ(Convert(c.value, c.target), c.expected)
            << "case " << i << ", value " << ::testing::PrintToString(c.value) << ", target "
            << static_cast<int>(c.target);
    }
}
} // namespace

TEST(AttributeValue, TagsAndTypesOfEveryAlternative)
{
    const struct
    {
        AttributeValue value;
        size_t tag;
        AttributeType type;
    } cases[] = {
        { true, 0, AttributeType::Bool },
        { int64_t { -5 }, 1, AttributeType::Int },
        { 5, 1, AttributeType::Int }, // int widened
        { static_cast<int16_t>(-2), 1, AttributeType::Int },
        { uint64_t { 5 }, 2, AttributeType::Unsigned },
        { 5u, 2, AttributeType::Unsigned },
        { 2.5, 3, AttributeType::Double },
        { 2.5f, 3, AttributeType::Double }, // float widened
        { std::string("abc"), 4, AttributeType::String },
        { "abc", 4, AttributeType::String }, // a literal is owned text, not a bool
        { std::string_view("abc"), 4, AttributeType::String },
        { &kAbc, 5, AttributeType::String },
        { AttributeValue::Reference(kAbc), 5, AttributeType::String },
        { ArgbColour(0x80FF0000), 6, AttributeType::Colour },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.value.GetTag(), c.tag) << ::testing::PrintToString(c.value);
        EXPECT_EQ(c.value.GetType(), c.type) << ::testing::PrintToString(c.value);
    }
}

TEST(AttributeValue, EveryAlternativeToEveryRequestedType)
{
    const AttributeValue colour = ArgbColour(0x80FF0000);
    const std::string textRef = "abc";
    CheckConversions({
        // bool true
        { true, Target::Bool, "true" },
        { true, Target::Int64, "1" },
        { true, Target::UInt64, "1" },
        { true, Target::Int, "1" },
        { true, Target::Unsigned, "1" },
        { true, Target::Double, "1" },
        { true, Target::Float, "1" },
        { true, Target::StringRef,
          "invalid_argument: Number attribute '1' can't implicitly convert to string. Use ToString()." },
        { true, Target::StringView,
          "invalid_argument: Number attribute '1' can't implicitly convert to string. Use ToString()." },
        { true, Target::Colour, "invalid_argument: Number attribute '1' can't convert to juce::Colour." },
        { false, Target::Int, "0" },
        { false, Target::Colour, "invalid_argument: Number attribute '0' can't convert to juce::Colour." },
        // signed
        { -5, Target::Bool, "true" },
        { 0, Target::Bool, "false" },
        { -5, Target::Int64, "-5" },
        { -5, Target::UInt64, "out_of_range: Attribute value '-5' doesn't fit in an uint64." },
        { -5, Target::Int, "-5" },
        { -5, Target::Unsigned, "out_of_range: Attribute value '-5' doesn't fit in an uint64." },
        { -5, Target::Double, "-5" },
        { -5, Target::Float, "-5" },
        { -5, Target::StringRef,
          "invalid_argument: Number attribute '-5' can't implicitly convert to string. Use ToString()." },
        { -5, Target::StringView,
          "invalid_argument: Number attribute '-5' can't implicitly convert to string. Use ToString()." },
        { -5, Target::Colour, "invalid_argument: Number attribute '-5' can't convert to juce::Colour." },
        // unsigned
        { 7u, Target::Bool, "true" },
        { 0u, Target::Bool, "false" },
        { 7u, Target::Int64, "7" },
        { 7u, Target::UInt64, "7" },
        { 7u, Target::Int, "7" },
        { 7u, Target::Unsigned, "7" },
        { 7u, Target::Double, "7" },
        { 7u, Target::Float, "7" },
        { 7u, Target::StringRef,
          "invalid_argument: Number attribute '7' can't implicitly convert to string. Use ToString()." },
        { 7u, Target::StringView,
          "invalid_argument: Number attribute '7' can't implicitly convert to string. Use ToString()." },
        { 7u, Target::Colour, "invalid_argument: Number attribute '7' can't convert to juce::Colour." },
        // double
        { 2.75, Target::Bool, "true" },
        { 2.75, Target::Int64, "2" },
        { -2.75, Target::Int64, "-2" }, // toward zero
        { 2.75, Target::UInt64, "2" },
        { 2.75, Target::Int, "2" },
        { 2.75, Target::Unsigned, "2" },
        { 2.75, Target::Double, "2.75" },
        { 2.75, Target::Float, "2.75" },
        { 2.75, Target::StringRef,
          "invalid_argument: Number attribute '2.750000' can't implicitly convert to string. Use ToString()." },
        { 2.75, Target::StringView,
          "invalid_argument: Number attribute '2.750000' can't implicitly convert to string. Use ToString()." },
        { 2.75, Target::Colour, "invalid_argument: Number attribute '2.750000' can't convert to juce::Colour." },
        // owned text and text reference alike
        { "abc", Target::Bool, "invalid_argument: std::string attribute 'abc' can't convert to bool." },
        { "abc", Target::Int64,
          "invalid_argument: std::string attribute 'abc' can't implicitly convert to int. Use ToInt()" },
        { "abc", Target::UInt64,
          "invalid_argument: std::string attribute 'abc' can't implicitly convert to unsigned. Use ToUnsigned()" },
        { "abc", Target::Int,
          "invalid_argument: std::string attribute 'abc' can't implicitly convert to int. Use ToInt()" },
        { "abc", Target::Unsigned,
          "invalid_argument: std::string attribute 'abc' can't implicitly convert to unsigned. Use ToUnsigned()" },
        { "abc", Target::Double,
          "invalid_argument: std::string attribute 'abc' can't implicitly convert to double. Use ToDouble()" },
        { "abc", Target::Float,
          "invalid_argument: std::string attribute 'abc' can't implicitly convert to double. Use ToDouble()" },
        { "abc", Target::StringRef, "'abc'" },
        { "abc", Target::StringView, "'abc'" },
        { "abc", Target::Colour,
          "invalid_argument: std::string attribute 'abc' can't implicitly convert to Colour. Use ToColour()" },
        { "1", Target::Int64,
          "invalid_argument: std::string attribute '1' can't implicitly convert to int. Use ToInt()" }, // no parsing
        { &textRef, Target::Bool, "invalid_argument: std::string attribute 'abc' can't convert to bool." },
        { &textRef, Target::Int,
          "invalid_argument: std::string attribute 'abc' can't implicitly convert to int. Use ToInt()" },
        { &textRef, Target::Unsigned,
          "invalid_argument: std::string attribute 'abc' can't implicitly convert to unsigned. Use ToUnsigned()" },
        { &textRef, Target::Float,
          "invalid_argument: std::string attribute 'abc' can't implicitly convert to double. Use ToDouble()" },
        { &textRef, Target::StringRef, "'abc'" },
        { &textRef, Target::StringView, "'abc'" },
        { &textRef, Target::Colour,
          "invalid_argument: std::string attribute 'abc' can't implicitly convert to Colour. Use ToColour()" },
        // colour (the unsigned conversions' message says "int" too)
        { colour, Target::Bool, "invalid_argument: Colour attribute '80FF0000' can't convert to bool" },
        { colour, Target::Int64, "invalid_argument: Colour attribute '80FF0000' can't convert to int" },
        { colour, Target::UInt64, "invalid_argument: Colour attribute '80FF0000' can't convert to int" },
        { colour, Target::Int, "invalid_argument: Colour attribute '80FF0000' can't convert to int" },
        { colour, Target::Unsigned, "invalid_argument: Colour attribute '80FF0000' can't convert to int" },
        { colour, Target::Double, "invalid_argument: Colour attribute '80FF0000' can't convert to double" },
        { colour, Target::Float, "invalid_argument: Colour attribute '80FF0000' can't convert to double" },
        { colour, Target::StringRef,
          "invalid_argument: Colour attribute '80FF0000' can't implicitly convert to string. Use ToString()." },
        { colour, Target::StringView,
          "invalid_argument: Colour attribute '80FF0000' can't implicitly convert to string. Use ToString()." },
        { colour, Target::Colour, "80FF0000" },
        { ArgbColour(0x0000000A), Target::Colour, "0000000A" },
    });
}

TEST(AttributeValue, RangeEdgesOfTheNumberConversions)
{
    const double twoPow63 = std::ldexp(1.0, 63);
    const double twoPow64 = std::ldexp(1.0, 64);
    const uint64_t int64Max = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    CheckConversions({
        // To signed 64-bit.
        { twoPow63, Target::Int64,
          "out_of_range: Attribute value '9223372036854775808.000000' doesn't fit in an int64." },
        { twoPow63 - 1024.0, Target::Int64, "9223372036854774784" }, // the largest double below 2^63
        { -twoPow63, Target::Int64, "-9223372036854775808" },
        { std::nextafter(-twoPow63, -1e300), Target::Int64,
          "out_of_range: Attribute value '-9223372036854777856.000000' doesn't fit in an int64." },
        { kNaN, Target::Int64, "out_of_range: Attribute value 'nan' doesn't fit in an int64." },
        { int64Max, Target::Int64, "9223372036854775807" },
        { int64Max + 1, Target::Int64, "out_of_range: Attribute value '9223372036854775808' doesn't fit in an int64." },
        { twoPow63, Target::Int,
          "out_of_range: Attribute value '9223372036854775808.000000' doesn't fit in an int64." },
        // To unsigned 64-bit.
        { twoPow64, Target::UInt64,
          "out_of_range: Attribute value '18446744073709551616.000000' doesn't fit in an uint64." },
        { twoPow64 - 2048.0, Target::UInt64, "18446744073709549568" },
        { -0.0, Target::UInt64, "0" },
        { -0.5, Target::UInt64, "out_of_range: Attribute value '-0.500000' doesn't fit in an uint64." },
        { kNaN, Target::UInt64, "out_of_range: Attribute value 'nan' doesn't fit in an uint64." },
        { std::numeric_limits<int64_t>::min(), Target::UInt64,
          "out_of_range: Attribute value '-9223372036854775808' doesn't fit in an uint64." },
        // To int: the 64-bit result must survive its 32-bit truncation.
        { int64_t { 1 } << 32, Target::Int, "out_of_range: Attribute value '4294967296' doesn't fit in an int." },
        { std::numeric_limits<int32_t>::min(), Target::Int, "-2147483648" },
        { int64_t { std::numeric_limits<int32_t>::min() } - 1, Target::Int,
          "out_of_range: Attribute value '-2147483649' doesn't fit in an int." },
        { std::numeric_limits<int32_t>::max(), Target::Int, "2147483647" },
        { 2147483647.9, Target::Int, "2147483647" },
        { 2147483648.0, Target::Int, "out_of_range: Attribute value '2147483648' doesn't fit in an int." },
        { uint64_t { 1 } << 31, Target::Int, "out_of_range: Attribute value '2147483648' doesn't fit in an int." },
        // To unsigned.
        { uint64_t { 1 } << 32, Target::Unsigned,
          "out_of_range: Attribute value '4294967296' doesn't fit in an unsigned." },
        { 4294967295u, Target::Unsigned, "4294967295" },
        { 4294967295.5, Target::Unsigned, "4294967295" },
        { -1, Target::Unsigned, "out_of_range: Attribute value '-1' doesn't fit in an uint64." },
        // To bool: only a double less or greater than zero is true.
        { -0.0, Target::Bool, "false" },
        { kNaN, Target::Bool, "false" },
        { 1e-300, Target::Bool, "true" },
        { uint64_t { 1 } << 63, Target::Bool, "true" },
        // To double: the nearest double.
        { std::numeric_limits<uint64_t>::max(), Target::Double, "18446744073709551616" }, // 2^64
        { (int64_t { 1 } << 53) + 1, Target::Double, "9007199254740992" },
        // To float.
        { 1e39, Target::Float,
          "out_of_range: Attribute value '999999999999999939709166371603178586112.000000' doesn't fit in a float." },
        { static_cast<double>(FLT_MAX), Target::Float, "3.4028235e+38" },
        { -static_cast<double>(FLT_MAX), Target::Float, "-3.4028235e+38" },
        { std::numeric_limits<double>::infinity(), Target::Float,
          "out_of_range: Attribute value 'inf' doesn't fit in a float." },
        { kNaN, Target::Float, "out_of_range: Attribute value 'nan' doesn't fit in a float." },
        { 0.1, Target::Float, "0.1" }, // the nearest float
        { int64_t { 16777217 }, Target::Float, "16777216" },
    });
}

TEST(AttributeValue, EqualityComparesTypesThenValues)
{
    const std::string abc = "abc";
    const std::string abcd = "abcd";
    const struct
    {
        AttributeValue a;
        AttributeValue b;
        bool equal;
    } cases[] = {
        { "abc", &abc, true },                                                  // owned text and a reference alike
        { &abc, "abc", true },                                                  //
        { "abc", "abd", false },                                                //
        { &abc, &abcd, false },                                                 // length first
        { "", AttributeValue(static_cast<const std::string*>(nullptr)), true }, // a null reference reads as empty
        { 1, 1u, false },                               // signed and unsigned are different types
        { 1, 1.0, false },                              //
        { true, 1, false },                             //
        { "1", 1, false },                              //
        { ArgbColour(0xFF000000), 0xFF000000u, false }, //
        { 1, int64_t { 1 }, true },                     //
        { -1, -2, false },                              //
        { 7u, uint64_t { 7 }, true },                   //
        { true, true, true },                           //
        { true, false, false },                         //
        { 1.0, 1.0, true },                             //
        { 1.0, 2.0, false },                            //
        { 0.0, -0.0, true },                            //
        { kNaN, 2.0, true },                            // neither less nor greater
        { 2.0, kNaN, true },                            //
        { ArgbColour(0x80FF0000), ArgbColour(0x80FF0000), true },
        { ArgbColour(0x80FF0000), ArgbColour(0x81FF0000), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << ::testing::PrintToString(c.a) << " == " << ::testing::PrintToString(c.b);
}

TEST(AttributeValue, ATextReferenceFollowsItsTextAndCopiesTheReference)
{
    std::string text = "first";
    const AttributeValue reference = AttributeValue::Reference(text);
    const AttributeValue copy = reference;
    text = "second";
    EXPECT_EQ(static_cast<const std::string&>(reference), "second");
    EXPECT_EQ(static_cast<const std::string&>(copy), "second") << "a copy refers to the same text";
    EXPECT_EQ(&static_cast<const std::string&>(copy), &text) << "no copy of the text is made";

    const AttributeValue owned = std::string("mine");
    const AttributeValue ownedCopy = owned;
    EXPECT_NE(&static_cast<const std::string&>(owned), &static_cast<const std::string&>(ownedCopy));
}

TEST(AttributeValue, ExplicitConversionsCrossBetweenTextAndNumbers)
{
    const std::string hex = "#80ff0000";
    const struct
    {
        AttributeValue value;
        std::function<std::string(const AttributeValue&)> convert;
        const char* conversion;
        std::string expected;
    } cases[] = {
        // ToInt
        { "42", [](const auto& v) { return std::to_string(v.ToInt()); }, "ToInt", "42" },
        { "-9223372036854775808", [](const auto& v) { return std::to_string(v.ToInt()); }, "ToInt",
          "-9223372036854775808" },
        { "2.5", [](const auto& v) { return std::to_string(v.ToInt()); }, "ToInt", "2" },
        { "1e3", [](const auto& v) { return std::to_string(v.ToInt()); }, "ToInt", "1000" },
        { "9223372036854775808", [](const auto& v) { return std::to_string(v.ToInt()); }, "ToInt",
          "out_of_range: Attribute value '9223372036854775808' doesn't fit in an int64." },
        { "1e19", [](const auto& v) { return std::to_string(v.ToInt()); }, "ToInt",
          "out_of_range: Attribute value '10000000000000000000.000000' doesn't fit in an int64." },
        { "abc", [](const auto& v) { return std::to_string(v.ToInt()); }, "ToInt",
          "invalid_argument: std::string attribute 'abc' is not a number." },
        { " 42", [](const auto& v) { return std::to_string(v.ToInt()); }, "ToInt",
          "invalid_argument: std::string attribute ' 42' is not a number." },
        { "", [](const auto& v) { return std::to_string(v.ToInt()); }, "ToInt",
          "invalid_argument: std::string attribute '' is not a number." },
        { 2.9, [](const auto& v) { return std::to_string(v.ToInt()); }, "ToInt", "2" },
        { ArgbColour(0x80FF0000), [](const auto& v) { return std::to_string(v.ToInt()); }, "ToInt", "2164195328" },
        // ToUnsigned
        { "18446744073709551615", [](const auto& v) { return std::to_string(v.ToUnsigned()); }, "ToUnsigned",
          "18446744073709551615" },
        { "-1", [](const auto& v) { return std::to_string(v.ToUnsigned()); }, "ToUnsigned",
          "out_of_range: Attribute value '-1' doesn't fit in an uint64." },
        { "7.5", [](const auto& v) { return std::to_string(v.ToUnsigned()); }, "ToUnsigned", "7" },
        { true, [](const auto& v) { return std::to_string(v.ToUnsigned()); }, "ToUnsigned", "1" },
        { ArgbColour(0x0000FF00), [](const auto& v) { return std::to_string(v.ToUnsigned()); }, "ToUnsigned", "65280" },
        // ToDouble
        { "0.5", [](const auto& v) { return NumberText::FormatShortest(v.ToDouble()); }, "ToDouble", "0.5" },
        { "-1e-3", [](const auto& v) { return NumberText::FormatShortest(v.ToDouble()); }, "ToDouble", "-0.001" },
        { "inf", [](const auto& v) { return NumberText::FormatShortest(v.ToDouble()); }, "ToDouble", "inf" },
        { "0,5", [](const auto& v) { return NumberText::FormatShortest(v.ToDouble()); }, "ToDouble",
          "invalid_argument: std::string attribute '0,5' is not a number." },
        { 3u, [](const auto& v) { return NumberText::FormatShortest(v.ToDouble()); }, "ToDouble", "3" },
        { ArgbColour(1), [](const auto& v) { return NumberText::FormatShortest(v.ToDouble()); }, "ToDouble",
          "invalid_argument: Colour attribute '00000001' can't convert to double" },
        // ToString
        { true, [](const auto& v) { return v.ToString(); }, "ToString", "1" },
        { false, [](const auto& v) { return v.ToString(); }, "ToString", "0" },
        { -42, [](const auto& v) { return v.ToString(); }, "ToString", "-42" },
        { uint64_t { 18446744073709551615u }, [](const auto& v) { return v.ToString(); }, "ToString",
          "18446744073709551615" },
        { 0.1, [](const auto& v) { return v.ToString(); }, "ToString", "0.1" },
        { 3e9, [](const auto& v) { return v.ToString(); }, "ToString", "3e+09" },
        { ArgbColour(0x80FF0000), [](const auto& v) { return v.ToString(); }, "ToString", "80FF0000" },
        { &hex, [](const auto& v) { return v.ToString(); }, "ToString", "#80ff0000" },
        // ToColour
        { "80FF0000", [](const auto& v) { return v.ToColour().ToDisplayString(); }, "ToColour", "80FF0000" },
        { &hex, [](const auto& v) { return v.ToColour().ToDisplayString(); }, "ToColour", "80FF0000" },
        { "0xff", [](const auto& v) { return v.ToColour().ToDisplayString(); }, "ToColour", "000000FF" },
        { "FF0000", [](const auto& v) { return v.ToColour().ToDisplayString(); }, "ToColour", "00FF0000" },
        { "123456789", [](const auto& v) { return v.ToColour().ToDisplayString(); }, "ToColour",
          "invalid_argument: std::string attribute '123456789' is not a colour." },
        { "red", [](const auto& v) { return v.ToColour().ToDisplayString(); }, "ToColour",
          "invalid_argument: std::string attribute 'red' is not a colour." },
        { "#", [](const auto& v) { return v.ToColour().ToDisplayString(); }, "ToColour",
          "invalid_argument: std::string attribute '#' is not a colour." },
        { 4294967295u, [](const auto& v) { return v.ToColour().ToDisplayString(); }, "ToColour", "FFFFFFFF" },
        { uint64_t { 1 } << 32, [](const auto& v) { return v.ToColour().ToDisplayString(); }, "ToColour",
          "out_of_range: Attribute value '4294967296' doesn't fit in a colour." },
        { -1, [](const auto& v) { return v.ToColour().ToDisplayString(); }, "ToColour",
          "out_of_range: Attribute value '-1' doesn't fit in a colour." },
        { 1.0, [](const auto& v) { return v.ToColour().ToDisplayString(); }, "ToColour",
          "invalid_argument: Number attribute '1.000000' can't convert to juce::Colour." },
    };
    for (const auto& c : cases)
    {
        std::string result;
        const std::string outcome = OutcomeOf([&] { result = c.convert(c.value); });
        EXPECT_EQ(outcome == "ok" ? result : outcome, c.expected)
            << c.conversion << " of " << ::testing::PrintToString(c.value);
    }
}

TEST(AttributeValue, ToStringReadsBackThroughTheConversionOfItsType)
{
    const AttributeValue values[] = { 0.1,
                                      -1.0 / 3.0,
                                      2.2250738585072014e-308,
                                      6.02214076e23,
                                      -0.0,
                                      int64_t { -7 },
                                      std::numeric_limits<uint64_t>::max(),
                                      ArgbColour(0x0012ABEF) };
    for (const AttributeValue& value : values)
    {
        const AttributeValue text = value.ToString();
        switch (value.GetType())
        {
        case AttributeType::Double:
            EXPECT_EQ(std::signbit(text.ToDouble()), std::signbit(static_cast<double>(value)));
            EXPECT_EQ(text.ToDouble(), static_cast<double>(value)) << value.ToString();
            break;
        case AttributeType::Int:
            EXPECT_EQ(text.ToInt(), static_cast<int64_t>(value));
            break;
        case AttributeType::Unsigned:
            EXPECT_EQ(text.ToUnsigned(), static_cast<uint64_t>(value));
            break;
        default:
            EXPECT_EQ(text.ToColour(), static_cast<ArgbColour>(value));
        }
    }
}

/** Hosts run in user locales with a decimal comma: texts and messages keep the point. */
class AttributeValueLocale : public Halvorn::Testing::ProcessLocaleTest
{
};

TEST_P(AttributeValueLocale, NumbersInTextsAndMessagesIgnoreTheProcessLocale)
{
    EXPECT_EQ(AttributeValue("0.5").ToDouble(), 0.5);
    EXPECT_EQ(AttributeValue("2.5").ToInt(), 2);
    EXPECT_EQ(AttributeValue(1234567.25).ToString(), "1234567.25");
    EXPECT_EQ(Convert(2.75, Target::StringRef),
              "invalid_argument: Number attribute '2.750000' can't implicitly convert to string. Use ToString().");
    EXPECT_EQ(Convert(1e39, Target::Float),
              "out_of_range: Attribute value '999999999999999939709166371603178586112.000000' doesn't fit in "
              "a float.");
    EXPECT_EQ(Convert(-0.5, Target::UInt64), "out_of_range: Attribute value '-0.500000' doesn't fit in an uint64.");
    EXPECT_EQ(OutcomeOf([] { AttributeValue("0,5").ToDouble(); }),
              "invalid_argument: std::string attribute '0,5' is not a number.");
}

INSTANTIATE_TEST_SUITE_P(Locales, AttributeValueLocale, ::testing::Values("C", "de_DE.UTF-8", "fr_FR.UTF-8"));
