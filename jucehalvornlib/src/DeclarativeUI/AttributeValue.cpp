#include "DeclarativeUI/AttributeValue.h"

#include "NumberText.h"

#include <cfloat>
#include <limits>
#include <stdexcept>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

namespace
{
// Every double strictly inside these bounds truncates to a representable integer; the bounds are
// powers of two, so they are exact doubles and the comparisons need no rounding care.
constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr double kTwoPow64 = 18446744073709551616.0;

/** Doubles in messages: six decimals with a point, whatever the process locale. */
std::string SixDecimals(double value)
{
    return NumberText::FormatFixed(value, 6);
}

[[noreturn]] void ThrowDoesNotFit(const std::string& number, const char* what)
{
    throw std::out_of_range("Attribute value '" + number + "' doesn't fit in " + what + ".");
}

[[noreturn]] void ThrowTextCannot(const std::string& text, const char* rest)
{
    throw std::invalid_argument("std::string attribute '" + text + "' " + rest);
}

[[noreturn]] void ThrowColourCannot(ArgbColour colour, const char* rest)
{
    throw std::invalid_argument("Colour attribute '" + colour.ToDisplayString() + "' " + rest);
}
} // namespace

AttributeType AttributeValue::GetType() const
{
    switch (GetTag())
    {
    case kBoolTag:
        return AttributeType::Bool;
    case kSignedTag:
        return AttributeType::Int;
    case kUnsignedTag:
        return AttributeType::Unsigned;
    case kDoubleTag:
        return AttributeType::Double;
    case kColourTag:
        return AttributeType::Colour;
    default:
        return AttributeType::String;
    }
}

const std::string& AttributeValue::Text() const
{
    if (GetTag() == kOwnedTextTag)
        return std::get<kOwnedTextTag>(mValue);
    static const std::string kEmpty;
    const std::string* reference = std::get<kTextReferenceTag>(mValue);
    return reference != nullptr ? *reference : kEmpty;
}

std::string AttributeValue::NumberForMessage() const
{
    switch (GetTag())
    {
    case kBoolTag:
        return std::get<kBoolTag>(mValue) ? "1" : "0";
    case kSignedTag:
        return std::to_string(std::get<kSignedTag>(mValue));
    case kUnsignedTag:
        return std::to_string(std::get<kUnsignedTag>(mValue));
    default:
        return SixDecimals(std::get<kDoubleTag>(mValue));
    }
}

AttributeValue::operator bool() const
{
    switch (GetTag())
    {
    case kBoolTag:
        return std::get<kBoolTag>(mValue);
    case kSignedTag:
        return std::get<kSignedTag>(mValue) != 0;
    case kUnsignedTag:
        return std::get<kUnsignedTag>(mValue) != 0;
    case kDoubleTag:
    {
        const double value = std::get<kDoubleTag>(mValue);
        return value < 0.0 || value > 0.0;
    }
    case kColourTag:
        ThrowColourCannot(std::get<kColourTag>(mValue), "can't convert to bool");
    default:
        ThrowTextCannot(Text(), "can't convert to bool.");
    }
}

AttributeValue::operator int64_t() const
{
    switch (GetTag())
    {
    case kBoolTag:
        return std::get<kBoolTag>(mValue) ? 1 : 0;
    case kSignedTag:
        return std::get<kSignedTag>(mValue);
    case kUnsignedTag:
    {
        const uint64_t value = std::get<kUnsignedTag>(mValue);
        if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            ThrowDoesNotFit(std::to_string(value), "an int64");
        return static_cast<int64_t>(value);
    }
    case kDoubleTag:
    {
        const double value = std::get<kDoubleTag>(mValue);
        if (!(value >= -kTwoPow63 && value < kTwoPow63))
            ThrowDoesNotFit(SixDecimals(value), "an int64");
        return static_cast<int64_t>(value);
    }
    case kColourTag:
        ThrowColourCannot(std::get<kColourTag>(mValue), "can't convert to int");
    default:
        ThrowTextCannot(Text(), "can't implicitly convert to int. Use ToInt()");
    }
}

AttributeValue::operator uint64_t() const
{
    switch (GetTag())
    {
    case kBoolTag:
        return std::get<kBoolTag>(mValue) ? 1 : 0;
    case kSignedTag:
    {
        const int64_t value = std::get<kSignedTag>(mValue);
        if (value < 0)
            ThrowDoesNotFit(std::to_string(value), "an uint64");
        return static_cast<uint64_t>(value);
    }
    case kUnsignedTag:
        return std::get<kUnsignedTag>(mValue);
    case kDoubleTag:
    {
        const double value = std::get<kDoubleTag>(mValue);
        if (!(value >= 0.0 && value < kTwoPow64)) // -0.0 passes and gives 0
            ThrowDoesNotFit(SixDecimals(value), "an uint64");
        return static_cast<uint64_t>(value);
    }
    case kColourTag:
        // The message says "int" for the unsigned conversion too; callers match it as it stands.
        ThrowColourCannot(std::get<kColourTag>(mValue), "can't convert to int");
    default:
        ThrowTextCannot(Text(), "can't implicitly convert to unsigned. Use ToUnsigned()");
    }
}

AttributeValue::operator int() const
{
    const int64_t value = static_cast<int64_t>(*this);
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        ThrowDoesNotFit(std::to_string(value), "an int");
    return static_cast<int>(value);
}

AttributeValue::operator unsigned() const
{
    const uint64_t value = static_cast<uint64_t>(*this);
    if (value > std::numeric_limits<uint32_t>::max())
        ThrowDoesNotFit(std::to_string(value), "an unsigned");
    return static_cast<unsigned>(value);
}

AttributeValue::operator double() const
{
    switch (GetTag())
    {
    case kBoolTag:
        return std::get<kBoolTag>(mValue) ? 1.0 : 0.0;
    case kSignedTag:
        return static_cast<double>(std::get<kSignedTag>(mValue));
    case kUnsignedTag:
        return static_cast<double>(std::get<kUnsignedTag>(mValue));
    case kDoubleTag:
        return std::get<kDoubleTag>(mValue);
    case kColourTag:
        ThrowColourCannot(std::get<kColourTag>(mValue), "can't convert to double");
    default:
        ThrowTextCannot(Text(), "can't implicitly convert to double. Use ToDouble()");
    }
}

AttributeValue::operator float() const
{
    const double value = static_cast<double>(*this);
    if (!(value >= -FLT_MAX && value <= FLT_MAX))
        ThrowDoesNotFit(SixDecimals(value), "a float");
    return static_cast<float>(value);
}

AttributeValue::operator const std::string&() const
{
    if (IsText())
        return Text();
    if (GetTag() == kColourTag)
        ThrowColourCannot(std::get<kColourTag>(mValue), "can't implicitly convert to string. Use ToString().");
    throw std::invalid_argument("Number attribute '" + NumberForMessage() +
                                "' can't implicitly convert to string. Use ToString().");
}

AttributeValue::operator std::string_view() const
{
    return static_cast<const std::string&>(*this);
}

AttributeValue::operator ArgbColour() const
{
    if (GetTag() == kColourTag)
        return std::get<kColourTag>(mValue);
    if (IsText())
        ThrowTextCannot(Text(), "can't implicitly convert to Colour. Use ToColour()");
    throw std::invalid_argument("Number attribute '" + NumberForMessage() + "' can't convert to juce::Colour.");
}

bool AttributeValue::operator==(const AttributeValue& other) const
{
    if (GetType() != other.GetType())
        return false;
    // Same type from here on, so the conversions of `other` below cannot fail.
    switch (GetTag())
    {
    case kBoolTag:
        return std::get<kBoolTag>(mValue) == static_cast<bool>(other);
    case kSignedTag:
        return std::get<kSignedTag>(mValue) == static_cast<int64_t>(other);
    case kUnsignedTag:
        return std::get<kUnsignedTag>(mValue) == static_cast<uint64_t>(other);
    case kDoubleTag:
    {
        const double mine = std::get<kDoubleTag>(mValue);
        const double theirs = static_cast<double>(other);
        return !(mine < theirs || mine > theirs);
    }
    case kColourTag:
        return std::get<kColourTag>(mValue) == static_cast<ArgbColour>(other);
    default:
        return Text() == other.Text();
    }
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
