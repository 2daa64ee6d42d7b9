// locale-check: allow-file (the one place that reads and writes numbers through the C library's
// locale-aware calls, always with an explicit "C" locale)
#include "NumberText.h"

#include <charconv>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>
#include <system_error>

namespace Halvorn::NumberText
{

namespace
{
/** The "C" locale, made once; never freed (it outlives every caller, static destructors included). */
locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

/** The white space of the "C" locale, which strtod and a stream skip before a number. */
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <typename T>
bool ReadWholeAs(std::string_view text, T& value)
{
    const char* last = text.data() + text.size();
    T parsed {};
    const auto [end, error] = std::from_chars(text.data(), last, parsed);
    if (error != std::errc() || end != last || text.empty())
        return false;
    value = parsed;
    return true;
}

template <typename T>
bool ReadLeadingAs(std::string_view text, T& value, size_t* length)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first < last && IsBlank(*first))
        ++first;
    if (first < last && *first == '+')
    {
        ++first;
        // from_chars would take the '-' of "+-1"; strtod takes no second sign.
        if (first < last && (*first == '+' || *first == '-'))
            return false;
    }
    T parsed {};
    const auto [end, error] = std::from_chars(first, last, parsed);
    if (error != std::errc() || end == first)
        return false;
    value = parsed;
    if (length != nullptr)
        *length = static_cast<size_t>(end - text.data());
    return true;
}

/**
 * Without a "C" locale object (glibc hands out a static one, so this is out of memory at the
 * first call at worst) the number is read by from_chars: decimal numbers still read the same.
 */
template <typename T>
T ReadWithoutLocale(const char* text, char** end)
{
    T value {};
    size_t length = 0;
    const std::string_view view(text);
    if (!ReadLeadingAs(view, value, &length))
        length = 0;
    if (end != nullptr)
        *end = const_cast<char*>(text + length);
    return value;
}

/**
 * to_chars into a text of at most `capacity` characters. Short results are written on the stack
 * first, so that a text that fits a string's inline buffer costs no allocation.
 */
template <typename Value, typename... Format>
std::string Formatted(size_t capacity, Value value, Format... format)
{
    char local[512];
    std::string large;
    char* first = local;
    char* last = local + sizeof(local);
    if (capacity > sizeof(local))
    {
        large.resize(capacity);
        first = large.data();
        last = first + large.size();
    }
    const auto result = std::to_chars(first, last, value, format...);
    if (result.ec != std::errc())
        return std::string();
    return std::string(first, result.ptr);
}

/** printf takes a negative precision as none given: 6. */
int PrecisionOrDefault(int precision)
{
    return precision < 0 ? 6 : precision;
}
} // namespace

double ToDouble(const char* text, char** end)
{
    const locale_t locale = CLocale();
    if (locale == static_cast<locale_t>(nullptr))
        return ReadWithoutLocale<double>(text, end);
    return strtod_l(text, end, locale);
}

float ToFloat(const char* text, char** end)
{
    const locale_t locale = CLocale();
    if (locale == static_cast<locale_t>(nullptr))
        return ReadWithoutLocale<float>(text, end);
    return strtof_l(text, end, locale);
}

double ToDouble(const std::string& text)
{
    return ToDouble(text.c_str(), nullptr);
}

bool ReadWhole(std::string_view text, double& value)
{
    return ReadWholeAs(text, value);
}

bool ReadWhole(std::string_view text, float& value)
{
    return ReadWholeAs(text, value);
}

bool ReadLeading(std::string_view text, float& value, size_t* length)
{
    return ReadLeadingAs(text, value, length);
}

bool ReadLeading(std::string_view text, double& value, size_t* length)
{
    return ReadLeadingAs(text, value, length);
}

std::string FormatFixed(double value, int decimals)
{
    const int precision = PrecisionOrDefault(decimals);
    // A sign, 309 integer digits of the largest double, the point and the decimals.
    return Formatted(static_cast<size_t>(precision) + 320, value, std::chars_format::fixed, precision);
}

std::string FormatGeneral(double value, int precision)
{
    const int digits = PrecisionOrDefault(precision);
    // A sign, the digits, the point, "e-308"; or "0.0000" before the digits.
    return Formatted(static_cast<size_t>(digits) + 24, value, std::chars_format::general, digits);
}

std::string FormatScientific(double value, int precision)
{
    const int digits = PrecisionOrDefault(precision);
    return Formatted(static_cast<size_t>(digits) + 24, value, std::chars_format::scientific, digits);
}

std::string FormatShortest(double value)
{
    return Formatted(32, value);
}

std::string FormatShortest(float value)
{
    return Formatted(32, value);
}

} // namespace Halvorn::NumberText
