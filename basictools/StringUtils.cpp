#include "StringUtils.h"

#include "Log.h"
#include "NumberText.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <locale>
#include <random>
#include <sstream>

namespace Halvorn
{

namespace
{
constexpr std::string_view kCommon = "common";

/** Calls `emit(part)` for each part; shared by the owning and the view forms of the split. */
template <typename Emit>
void SplitParts(std::string_view text, std::string_view separator, bool wholeSeparator, size_t maxParts, Emit emit)
{
    if (maxParts == 0)
        return;

    if (wholeSeparator)
    {
        size_t pos = 0;
        if (!separator.empty() && text.substr(0, separator.size()) == separator)
            pos = separator.size();
        size_t count = 0;
        while (count < maxParts)
        {
            const size_t found = separator.empty() ? std::string_view::npos : text.find(separator, pos);
            if (found == std::string_view::npos || text.size() - pos < separator.size())
            {
                emit(text.substr(pos));
                return;
            }
            emit(text.substr(pos, found - pos));
            ++count;
            pos = found + separator.size();
        }
        return;
    }

    size_t count = 0;
    size_t pos = text.find_first_not_of(separator);
    while (pos != std::string_view::npos && count < maxParts)
    {
        const size_t end = separator.empty() ? std::string_view::npos : text.find_first_of(separator, pos);
        if (end == std::string_view::npos)
        {
            emit(text.substr(pos));
            return;
        }
        emit(text.substr(pos, end - pos));
        ++count;
        pos = text.find_first_not_of(separator, end);
    }
}

int Lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/** Value of the digit run at the start of `text`; `overflow` when it does not fit in 64 bits. */
int64_t ParseDigitRun(std::string_view text, bool& overflow)
{
    overflow = false;
    int64_t value = 0;
    for (char c : text)
    {
        if (!IsDigit(c))
            break;
        const int digit = c - '0';
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
        {
            overflow = true;
            return std::numeric_limits<int64_t>::max();
        }
        value = value * 10 + digit;
    }
    return value;
}

void LogRunOverflow()
{
    CLog::GetInstance()->LogIfEnabled(kCommon, CLog::kError,
                                      "Conversion from string to Long Long Int reached out of range.");
}
} // namespace

void SplitString(std::string_view text, std::vector<std::string>& out, std::string_view separator, bool wholeSeparator,
                 size_t maxParts)
{
    SplitParts(text, separator, wholeSeparator, maxParts, [&out](std::string_view part) { out.emplace_back(part); });
}

void SplitStringInto(std::string_view text, std::vector<std::string_view>& out, std::string_view separator,
                     bool wholeSeparator, size_t maxParts)
{
    SplitParts(text, separator, wholeSeparator, maxParts, [&out](std::string_view part) { out.push_back(part); });
}

std::vector<std::string> SplitString(std::string_view text, std::string_view separator, bool wholeSeparator,
                                     size_t maxParts)
{
    std::vector<std::string> parts;
    SplitString(text, parts, separator, wholeSeparator, maxParts);
    return parts;
}

bool ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return false;
    bool replaced = false;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos)
    {
        text.replace(pos, from.size(), to);
        pos += to.size();
        replaced = true;
    }
    return replaced;
}

std::string ReplaceAllCopy(std::string text, std::string_view from, std::string_view to, bool& replaced)
{
    replaced = ReplaceAll(text, from, to);
    return text;
}

std::string TrimChars(std::string_view text, std::string_view set)
{
    const size_t first = text.find_first_not_of(set);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(set);
    return std::string(text.substr(first, last - first + 1));
}

bool NaturalLess(std::string_view a, std::string_view b)
{
    if (a.empty() || b.empty())
        return a.size() < b.size();

    const size_t common = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < common && Lower(a[i]) == Lower(b[i]))
        ++i;
    if (i == common)
        return a.size() < b.size();

    if (IsDigit(a[i]) && IsDigit(b[i]))
    {
        bool overflowA = false;
        bool overflowB = false;
        const int64_t numberA = ParseDigitRun(a.substr(i), overflowA);
        if (overflowA)
            LogRunOverflow();
        const int64_t numberB = ParseDigitRun(b.substr(i), overflowB);
        if (overflowB)
        {
            LogRunOverflow();
            return !overflowA || a[i] < b[i];
        }
        if (numberA == numberB)
            return a[i] < b[i];
        return numberA < numberB;
    }
    return Lower(a[i]) < Lower(b[i]);
}

Version ParseVersion(std::string_view text)
{
    Version version;
    if (text.empty())
    {
        CLog::GetInstance()->LogIfEnabled(kCommon, CLog::kNotice, "Empty version");
        return version;
    }
    std::vector<std::string> parts;
    SplitString(text, parts, ".", false);
    if (parts.size() > 3)
        CLog::GetInstance()->LogIfEnabled(
            kCommon, CLog::kNotice,
            "Version provided with more than 3 numbers. Be careful, comparison is only performed on the 3 first numbers");
    int32_t* fields[3] = {&version.mMajor, &version.mMinor, &version.mPatch};
    for (size_t i = 0; i < parts.size() && i < 3; ++i)
        *fields[i] = std::atoi(parts[i].c_str());
    return version;
}

std::string HexToBytes(const std::string& text)
{
    std::string bytes;
    if (text.size() % 2 != 0)
        return bytes;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        const int lower = Lower(c);
        if (lower >= 'a' && lower <= 'f')
            return lower - 'a' + 10;
        return -1;
    };
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2)
    {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        int value = 0;
        if (high >= 0)
            value = low >= 0 ? high * 16 + low : high;
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

std::string GenerateUuid(std::string pattern)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device device("/dev/urandom");
    std::mt19937 generator(device());
    std::uniform_int_distribution<int> pick(0, 15);
    for (char& c : pattern)
        if (c == '%')
            c = kDigits[pick(generator)];
    return pattern;
}

std::string ReplaceValues(const std::string& text, const std::map<std::string, double>& values,
                          const std::vector<std::string>& excluded)
{
    std::string result = text;
    for (const auto& [name, value] : values)
    {
        bool skip = false;
        for (const auto& ex : excluded)
            if (ex == name)
                skip = true;
        if (skip)
            continue;
        // Expression texts read numbers with a point: the host's locale must not write a comma.
        ReplaceAll(result, name, NumberText::FormatGeneral(value));
    }
    return result;
}

bool IsFloatString(const std::string& text)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    stream >> std::noskipws;
    float value = 0.0f;
    stream >> value;
    return !stream.fail() && stream.eof();
}

std::string FormatByteSize(uint64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    int unit = 0;
    while (unit < 5 && bytes >= (uint64_t {1} << (10 * (unit + 2))))
        ++unit;
    return std::to_string(bytes >> (10 * (unit + 1))) + " " + kUnits[unit];
}

} // namespace Halvorn
