// The explicit conversions of attribute values: the only place where an attribute value crosses
// between text and numbers or colours. Numbers are read and written in the C convention through
// std::from_chars and NumberText, never through the process locale, because the host owns it.

#include "DeclarativeUI/AttributeValue.h"

#include "NumberText.h"

#include <charconv>
#include <limits>
#include <optional>
#include <stdexcept>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

namespace
{
/** The whole text as an integer of type T (decimal digits, '-' for signed types only), or nothing. */
template <typename T>
std::optional<T> ReadWholeInteger(std::string_view text)
{
    T value {};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

[[noreturn]] void ThrowNotANumber(const std::string& text)
{
    throw std::invalid_argument("std::string attribute '" + text + "' is not a number.");
}

/**
 * A text as a number, for ToInt and ToUnsigned: integers exactly (so that 2^63-1 is not rounded
 * through a double), anything else through a double; both then take the implicit conversion's
 * range check and message.
 */
AttributeValue NumberOfText(const std::string& text)
{
    if (const auto whole = ReadWholeInteger<int64_t>(text))
        return AttributeValue(*whole);
    if (const auto whole = ReadWholeInteger<uint64_t>(text))
        return AttributeValue(*whole);
    double number = 0.0;
    if (!NumberText::ReadWhole(text, number))
        ThrowNotANumber(text);
    return AttributeValue(number);
}

/** 1 to 8 hexadecimal digits after an optional "#" or "0x", as an ARGB word; nothing otherwise. */
std::optional<uint32_t> ReadHexColour(std::string_view text)
{
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
    // from_chars takes no sign for an unsigned type, so "-1" is refused here.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}
} // namespace

int64_t AttributeValue::ToInt() const
{
    if (GetTag() == kColourTag)
        return std::get<kColourTag>(mValue).GetArgb();
    if (IsText())
        return static_cast<int64_t>(NumberOfText(Text()));
    return static_cast<int64_t>(*this);
}

uint64_t AttributeValue::ToUnsigned() const
{
    if (GetTag() == kColourTag)
        return std::get<kColourTag>(mValue).GetArgb();
    if (IsText())
        return static_cast<uint64_t>(NumberOfText(Text()));
    return static_cast<uint64_t>(*this);
}

double AttributeValue::ToDouble() const
{
    if (!IsText())
        return static_cast<double>(*this);
    double number = 0.0;
    if (!NumberText::ReadWhole(Text(), number))
        ThrowNotANumber(Text());
    return number;
}

std::string AttributeValue::ToString() const
{
    switch (GetTag())
    {
    case kBoolTag:
        return std::get<kBoolTag>(mValue) ? "1" : "0";
    case kSignedTag:
        return std::to_string(std::get<kSignedTag>(mValue));
    case kUnsignedTag:
        return std::to_string(std::get<kUnsignedTag>(mValue));
    case kDoubleTag:
        return NumberText::FormatShortest(std::get<kDoubleTag>(mValue));
    case kColourTag:
        return std::get<kColourTag>(mValue).ToDisplayString();
    default:
        return Text();
    }
}

ArgbColour AttributeValue::ToColour() const
{
    switch (GetTag())
    {
    case kColourTag:
        return std::get<kColourTag>(mValue);
    case kSignedTag:
    case kUnsignedTag:
    {
        // Through the signed conversion the message shows a negative number as it was given.
        const bool negative = GetTag() == kSignedTag && std::get<kSignedTag>(mValue) < 0;
        const uint64_t word = negative ? 0 : static_cast<uint64_t>(*this);
        if (negative || word > std::numeric_limits<uint32_t>::max())
            throw std::out_of_range("Attribute value '" + NumberForMessage() + "' doesn't fit in a colour.");
        return ArgbColour(static_cast<uint32_t>(word));
    }
    case kOwnedTextTag:
    case kTextReferenceTag:
    {
        const std::string& text = Text();
        if (const auto word = ReadHexColour(text))
            return ArgbColour(*word);
        throw std::invalid_argument("std::string attribute '" + text + "' is not a colour.");
    }
    default:
        // bool and double: no colour reading of its own, the implicit conversion's message.
        return static_cast<ArgbColour>(*this);
    }
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
