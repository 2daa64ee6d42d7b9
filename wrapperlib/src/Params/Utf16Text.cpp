#include "Params/Utf16Text.h"

#include <utf8.h>

#include <iterator>

namespace Halvorn::WrapperLib::Utf16Text
{

namespace
{
constexpr uint32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
} // namespace

std::u16string FromUtf8(std::string_view text)
{
    std::string valid;
    valid.reserve(text.size());
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid), kReplacement);
    std::u16string result;
    result.reserve(valid.size());
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(result));
    return result;
}

std::string ToUtf8(const char16_t* text, size_t length)
{
    std::string result;
    result.reserve(length);
    auto out = std::back_inserter(result);
    for (size_t i = 0; i < length; ++i)
    {
        const char16_t unit = text[i];
        uint32_t codePoint = unit;
        if (IsHighSurrogate(unit) && i + 1 < length && IsLowSurrogate(text[i + 1]))
        {
            codePoint = 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (IsHighSurrogate(unit) || IsLowSurrogate(unit))
            codePoint = kReplacement;
        out = utf8::append(codePoint, out);
    }
    return result;
}

std::string ToUtf8(const char16_t* text)
{
    if (text == nullptr)
        return {};
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return ToUtf8(text, length);
}

size_t CopyToBuffer(std::string_view text, char16_t* buffer, size_t maxUnits)
{
    const std::u16string wide = FromUtf8(text);
    size_t count = wide.size() < maxUnits ? wide.size() : maxUnits;
    // Never leave the first half of a surrogate pair at the end.
    if (count > 0 && count < wide.size() && IsHighSurrogate(wide[count - 1]))
        --count;
    for (size_t i = 0; i < count; ++i)
        buffer[i] = wide[i];
    buffer[count] = 0;
    return count;
}

} // namespace Halvorn::WrapperLib::Utf16Text
