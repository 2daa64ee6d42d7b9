#pragma once

#include "PerfLoggerConf.h"
#include "PerfMeasures.h"
#include "Singleton.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace Halvorn
{

/**
 * The developer-facing profiler of real-time code. Components create measure sets
 * (CreateMeasures); their threads add durations; the "PerfLogger" thread prints per-column
 * statistics (average, minimum, maximum, count) every two seconds to standard output, and a text
 * histogram of one chosen column.
 *
 * Everything is off unless PERF_LOGGER is "1" in the environment or in "log.conf"; when off,
 * adding a sample only clears the column. The logger lives while a measure set (or another Ref)
 * holds it.
 *
 * Statistics live in two banks: writers use the current one; the report prepares the other, flips,
 * waits 1 ms for samples begun on the old bank to land, then prints the bank it retired.
 *
 * Threads: CreateMeasures and the destruction of sets from any non-real-time thread. Lock order:
 * the logger mutex, then one set mutex at a time.
 */
class PerfLogger : public CRefCountedSingleton<PerfLogger>, private PerfLoggerConf
{
public:
    ~PerfLogger() override;

    /**
     * A new measure set with one column per name, durations shown in `unit`
     * (PerfMeasures::Unit). Holds the logger (creating it, with its settings, when it is the first
     * holder); starts the report thread when the logger is on and this is the only set.
     * Takes about 10 ms (tick calibration). Any non-real-time thread.
     */
    static std::unique_ptr<PerfMeasures> CreateMeasures(const std::vector<std::string>& names, int unit);

    /**
     * Reads the "PERF_" settings of a "log.conf" text: "#" and "/" words start comments, a word
     * beginning with "PERF_" is a key whose value is the rest of its line (quoted up to the next
     * double quote, otherwise up to a space, tab, "#" or "/"); other lines are skipped. A later
     * line of the same key wins. Any thread.
     */
    static std::map<std::string, std::string> ParseConfFile(std::istream& in);

    /**
     * The settings of the first "log.conf" found: as a resource, else beside the image that holds
     * this code, else two folders above it. Empty when none opens. Any thread.
     */
    static std::map<std::string, std::string> LoadConfMap();

    /** The settings the logger was created with. Any thread. */
    const PerfLoggerConf& GetSettings() const { return *this; }

    /**
     * One report cycle: flip the banks, wait 1 ms, print every set's retired bank to `out` (a
     * blank line ends a non-empty report). The report thread calls it every period; tests may call
     * it directly while no report thread runs.
     */
    void ReportOnce(std::ostream& out);

    /**
     * Milliseconds between reports (2000). Takes effect for report threads started afterwards;
     * 0 starts none. For tests and tools. Any thread.
     */
    void SetReportPeriodMs(int64_t periodMs) { mReportPeriodMs.store(periodMs); }
    int64_t GetReportPeriodMs() const { return mReportPeriodMs.load(); }

    /** Whether a report thread exists. Any thread. */
    bool HasReportThread();

    /** The number of live measure sets. Any thread. */
    size_t GetMeasuresCount();

private:
    friend class CSingleton<PerfLogger>;
    friend class PerfMeasures;

    /** Reads the settings (environment, then "log.conf", then defaults). */
    PerfLogger();

    /** Publishes `measures` and starts the report thread if needed. */
    void AddMeasures(PerfMeasures* measures);

    /** Removes `measures` from the list (the report no longer sees it). */
    void RemoveMeasures(PerfMeasures* measures);

    /** Body of the "PerfLogger" thread. */
    void ReportLoop();

    std::atomic<int64_t> mReportPeriodMs { 2000 };
    std::thread mReportThread;
    std::atomic<bool> mStop { false };
    std::atomic<int32_t> mCurrentBank { 0 };
    std::mutex mMutex;
    std::vector<PerfMeasures*> mMeasures;

    // Lets the destructor wake the report thread at once instead of waiting out a period.
    std::mutex mWaitMutex;
    std::condition_variable mWaitCondition;
};

} // namespace Halvorn
