#include "PerfLoggerConf.h"

#include "NumberText.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>

namespace Halvorn
{

namespace
{

constexpr const char* kErrorPrefix = "PerfLogger error: ";

// 2^63: the first double that no longer fits in an int64.
constexpr double kInt64Limit = 9223372036854775808.0;

/** A number read as strtod reads it in the "C" locale, and the rest of the text, its unit. */
struct NumberWithUnit
{
    double mNumber = 0.0;
    std::string mUnit;
};

NumberWithUnit SplitNumber(const std::string& text)
{
    char* end = nullptr;
    NumberWithUnit result;
    result.mNumber = NumberText::ToDouble(text.c_str(), &end);
    result.mUnit = end ? std::string(end) : std::string();
    return result;
}

void ReportTooBig(double number, const std::string& unit, std::ostream& messages)
{
    messages << kErrorPrefix << number << unit << " is too big for a measure duration." << std::endl;
}

/** The histogram's bar count or height from its text, kept inside the range the counters allow. */
int32_t ReadHistoSize(const std::optional<std::string>& text, const char* key, int32_t defaultValue, int32_t low,
                      int32_t high, std::ostream& messages)
{
    if (!text || text->empty())
        return defaultValue;
    const int32_t value = std::atoi(text->c_str());
    if (value >= low && value <= high)
        return value;
    const int32_t clamped = value < low ? low : high;
    messages << kErrorPrefix << key << " must be ";
    if (high == std::numeric_limits<int32_t>::max())
        messages << "at least " << low;
    else
        messages << "between " << low << " and " << high;
    messages << ", " << *text << " gives " << clamped << "." << std::endl;
    return clamped;
}

} // namespace

bool PerfLoggerConf::ConvertDuration(double number, const std::string& unit, int64_t& outNs, std::ostream& messages)
{
    // Beyond int64 (or not a number at all) the truncation below would be undefined.
    if (!(number < kInt64Limit && number > -kInt64Limit))
    {
        ReportTooBig(number, unit, messages);
        return false;
    }
    int64_t factor = 0;
    if (unit == "ns")
        factor = 1;
    else if (unit == "us")
        factor = 1000;
    else if (unit == "ms")
        factor = 1000000;
    else if (unit == "s")
        factor = 1000000000;
    else
    {
        messages << kErrorPrefix << "PERF_HISTO_MIN and PERF_HISTO_MAX must have one of these units: %, ns, us, ms, s."
                 << std::endl;
        return false;
    }
    const int64_t truncated = static_cast<int64_t>(number);
    const int64_t limit = std::numeric_limits<int64_t>::max() / factor;
    if (truncated > limit || truncated < -limit)
    {
        ReportTooBig(number, unit, messages);
        return false;
    }
    outNs = truncated * factor;
    return true;
}

void PerfLoggerConf::Read(const Lookup& environment, const std::map<std::string, std::string>& confMap,
                          std::ostream& messages)
{
    *this = PerfLoggerConf();
    auto get = [&](const std::string& key) -> std::optional<std::string>
    {
        if (std::optional<std::string> value = environment(key))
            return value;
        const auto it = confMap.find(key);
        if (it != confMap.end())
            return it->second;
        return std::nullopt;
    };

    mEnabled = get("PERF_LOGGER") == std::optional<std::string>("1");
    mColors = get("PERF_LOGGER_COLOR") != std::optional<std::string>("0");
    mHistoColumn = get("PERF_HISTO").value_or(std::string());
    if (mHistoColumn.empty())
        return;

    // A height below 1 would divide by zero when drawing; more than 20 bars would write past the
    // in-range counters into the out-of-range ones and beyond.
    mHistoHeight = ReadHistoSize(get("PERF_HISTO_HEIGHT"), "PERF_HISTO_HEIGHT", 4, 1,
                                 std::numeric_limits<int32_t>::max(), messages);
    mHistoNbBars = ReadHistoSize(get("PERF_HISTO_NB_BARS"), "PERF_HISTO_NB_BARS", 10, 1, kMaxHistoBars, messages);

    const std::string charset = get("PERF_HISTO_CHARSET").value_or(std::string());
    if (charset.empty() || charset == "FillBlock")
        mHistoCharset = kHistoFillBlock;
    else if (charset == "Shaded")
        mHistoCharset = kHistoShaded;
    else if (charset == "Ascii")
        mHistoCharset = kHistoAscii;
    else
    {
        messages << kErrorPrefix << "unknown PERF_HISTO_CHARSET : " << charset << std::endl;
        mHistoCharset = kHistoFillBlock;
    }

    const std::string minText = get("PERF_HISTO_MIN").value_or(std::string());
    const std::string maxText = get("PERF_HISTO_MAX").value_or(std::string());
    if (minText.empty() || maxText.empty())
    {
        messages << kErrorPrefix << "PERF_HISTO_MIN and PERF_HISTO_MAX are required if PERF_HISTO is not empty."
                 << std::endl;
        mHistoMinRatio = 0.0f;
        mHistoMaxRatio = 1.0f;
        mHistoMin = 0;
        mHistoMax = 1000000;
        return;
    }

    const NumberWithUnit minimum = SplitNumber(minText);
    NumberWithUnit maximum = SplitNumber(maxText);
    if (minimum.mUnit == "%")
    {
        if (maximum.mUnit != "%")
        {
            messages << kErrorPrefix << "PERF_HISTO_MIN and PERF_HISTO_MAX must have the same unit." << std::endl;
            maximum.mNumber = 100.0;
        }
        mHistoMinRatio = static_cast<float>(minimum.mNumber * 0.01);
        mHistoMaxRatio = static_cast<float>(maximum.mNumber * 0.01);
        return;
    }
    if (!ConvertDuration(minimum.mNumber, minimum.mUnit, mHistoMin, messages))
        mHistoMin = 0;
    if (!ConvertDuration(maximum.mNumber, maximum.mUnit, mHistoMax, messages))
        mHistoMax = 1000000;
}

void PerfLoggerConf::ReadFromEnvironment(const std::map<std::string, std::string>& confMap)
{
    Read(&GetEnvironmentVariable, confMap, std::cout);
}

std::optional<std::string> PerfLoggerConf::GetEnvironmentVariable(const std::string& key)
{
    const char* value = std::getenv(key.c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

const char* const* PerfLoggerConf::GetGlyphs(HistoCharset charset, int& outLevels)
{
    static const char* const kFillBlock[] = { " ",      "\u2581", "\u2582", "\u2583", "\u2584",
                                              "\u2585", "\u2586", "\u2587", "\u2588" };
    static const char* const kShaded[] = { " ", "\u2591", "\u2592", "\u2593", "\u2588" };
    static const char* const kAscii[] = { " ", "_", ".", ":", "!", "|" };
    switch (charset)
    {
    case kHistoShaded:
        outLevels = 5;
        return kShaded;
    case kHistoAscii:
        outLevels = 6;
        return kAscii;
    case kHistoFillBlock:
    default:
        outLevels = 9;
        return kFillBlock;
    }
}

} // namespace Halvorn
