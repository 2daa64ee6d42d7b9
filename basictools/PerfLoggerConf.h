#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace Halvorn
{

/** The glyph sets of the performance histogram. */
enum HistoCharset : int32_t
{
    kHistoFillBlock = 0, ///< space, then the eight lower block elements (9 levels)
    kHistoShaded = 1,    ///< space, light, medium and dark shade, full block (5 levels)
    kHistoAscii = 2,     ///< " _.:!|" (6 levels)
};

/**
 * The settings of the performance logger: whether it runs, whether its report uses colours, and
 * which column it draws a histogram of, with the histogram's shape and bounds.
 *
 * Each setting comes from the process environment, else from the "PERF_" lines of "log.conf",
 * else keeps its default. Invalid values print a "PerfLogger error: " line and fall back.
 * Read once when the logger is created; plain data afterwards.
 */
class PerfLoggerConf
{
public:
    /** Where a setting is looked up: its text, or nothing when the source does not have it. */
    using Lookup = std::function<std::optional<std::string>(const std::string& key)>;

    /** Largest number of histogram bars: the counter array holds 20 bars plus the two out-of-range counters. */
    static constexpr int32_t kMaxHistoBars = 20;

    bool mEnabled = false;                        ///< PERF_LOGGER is exactly "1"
    bool mColors = true;                          ///< PERF_LOGGER_COLOR is not exactly "0"
    std::string mHistoColumn;                     ///< PERF_HISTO: the column to draw
    int32_t mHistoNbBars = 10;                    ///< PERF_HISTO_NB_BARS, 1 to 20
    int32_t mHistoHeight = 4;                     ///< PERF_HISTO_HEIGHT, at least 1
    int64_t mHistoMin = 0;                        ///< PERF_HISTO_MIN as a duration, nanoseconds
    int64_t mHistoMax = 1000000;                  ///< PERF_HISTO_MAX as a duration, nanoseconds
    float mHistoMinRatio = 0.0f;                  ///< PERF_HISTO_MIN in %, as a fraction of the reference
    float mHistoMaxRatio = 100.0f;                ///< PERF_HISTO_MAX in %, as a fraction of the reference
    HistoCharset mHistoCharset = kHistoFillBlock; ///< PERF_HISTO_CHARSET

    /**
     * Fills every setting: from `environment` when it has the key, else from `confMap`, else the
     * default. Problems are reported on `messages`, one "PerfLogger error: " line each. Any thread.
     */
    void Read(const Lookup& environment, const std::map<std::string, std::string>& confMap, std::ostream& messages);

    /** Read() with the process environment and standard output. */
    void ReadFromEnvironment(const std::map<std::string, std::string>& confMap);

    /**
     * Converts `number` `unit` ("ns", "us", "ms" or "s") to nanoseconds, truncating the number
     * first. False, after a message on `messages`, for another unit or a value outside int64.
     */
    static bool ConvertDuration(double number, const std::string& unit, int64_t& outNs, std::ostream& messages);

    /** The process environment's value of `key`, or nothing. */
    static std::optional<std::string> GetEnvironmentVariable(const std::string& key);

    /** The glyphs of `charset`, emptiest first, and their number. */
    static const char* const* GetGlyphs(HistoCharset charset, int& outLevels);
};

} // namespace Halvorn
