#pragma once

#include "PerfLoggerConf.h"
#include "Singleton.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

namespace Halvorn
{

class PerfLogger;

/**
 * One set of performance measures: named columns whose durations real-time threads add without
 * locking or allocating; the logger's "PerfLogger" thread prints their statistics every two
 * seconds (and a histogram of one column, when configured).
 *
 * Created by PerfLogger::CreateMeasures. While a set exists the logger exists.
 *
 * Threads: AddSample and the timing helpers run on the real-time threads that own the columns
 * (one thread per column at a time). Renaming a column takes the set mutex. The statistics are
 * relaxed atomics written by those threads and read by the report thread; nothing else is shared.
 */
class PerfMeasures
{
public:
    /** Display units of durations. */
    enum Unit : int32_t
    {
        kNanoseconds = 0,
        kMicroseconds = 1,
        kMilliseconds = 2,
    };

    /** Histogram counters per bank: 20 bars, then samples at or above the top, then samples below the bottom. */
    static constexpr int kHistoCounters = 22;
    static constexpr int kOverflowCounter = 20;
    static constexpr int kUnderflowCounter = 21;

    /** One measured section. */
    struct Column
    {
        std::string mName;          ///< rename only while holding GetMutex()
        int64_t mStartTick = 0;     ///< time-stamp counter at the start, 0 = not running (owner thread)
        int64_t mAccumulatedNs = 0; ///< pieces of the section measured so far (owner thread)
        /** Above 0: samples are reported as fractions of this. Set before adding samples. */
        std::atomic<int64_t> mReferenceNs { 0 };
    };

    /** Statistics of one column in one bank. */
    struct Stats
    {
        bool mRatio = false; ///< the column had a reference when the bank was reset
        std::atomic<int64_t> mMinNs { 0 };
        std::atomic<int64_t> mMaxNs { 0 };
        std::atomic<int64_t> mTotalNs { 0 };
        std::atomic<double> mMinRatio { 0.0 };
        std::atomic<double> mMaxRatio { 0.0 };
        std::atomic<double> mTotalRatio { 0.0 };
        std::atomic<uint32_t> mFirstCounter { 0 };  ///< samples (durations), or samples above the reference (ratios)
        std::atomic<uint32_t> mSecondCounter { 0 }; ///< samples (ratios)
    };

    /** This set's copy of the histogram settings. */
    struct Histogram
    {
        int32_t mColumn = -1;
        bool mOn = false;
        int32_t mNbBars = 10;
        int32_t mHeight = 4;
        int64_t mMin = 0;
        int64_t mMax = 1000000;
        float mMinRatio = 0.0f;
        float mMaxRatio = 100.0f;
        HistoCharset mCharset = kHistoFillBlock;
    };

    ~PerfMeasures();
    PerfMeasures(const PerfMeasures&) = delete;
    PerfMeasures& operator=(const PerfMeasures&) = delete;

    /** Adds one duration to `column` (below GetColumnCount()) and clears the column's timing. Real-time safe. */
    void AddSample(unsigned column, int64_t nanoseconds) noexcept;

    /** The current value of the processor's time-stamp counter. Real-time safe. */
    static int64_t ReadTimeStampCounter() noexcept
    {
#if defined(__x86_64__) || defined(__i386__)
        return static_cast<int64_t>(__rdtsc());
#else
        return std::chrono::steady_clock::now().time_since_epoch().count();
#endif
    }

    /** Starts timing `column`. Owner thread. */
    void StartTiming(unsigned column) noexcept
    {
        mColumns[column].mStartTick = ReadTimeStampCounter();
    }

    /** Stops timing `column` and adds the elapsed time plus the accumulated pieces, if any. Owner thread. */
    void StopTiming(unsigned column) noexcept;

    /** A column record, for timing it directly or setting its reference. */
    Column& GetColumn(unsigned column)
    {
        return mColumns[column];
    }
    size_t GetColumnCount() const
    {
        return mColumns.size();
    }

    /** The mutex that guards the column names. */
    std::mutex& GetMutex()
    {
        return mMutex;
    }

    /** Renames `column` under the set mutex. Any thread but a real-time one. */
    void RenameColumn(unsigned column, const std::string& name);

    int32_t GetUnit() const
    {
        return mUnit;
    }
    bool IsEnabled() const
    {
        return mEnabled;
    }
    double GetMicrosecondsPerTick() const
    {
        return mMicrosecondsPerTick;
    }
    const Histogram& GetHistogram() const
    {
        return mHistogram;
    }

    /** A histogram counter of the bank that writers use now (diagnostics and tests). */
    int32_t GetCurrentHistogramCount(int counter) const;

private:
    friend class PerfLogger;

    PerfMeasures(const std::vector<std::string>& names, int unit);

    /** Measures the duration of one time-stamp-counter tick (sleeps 10 ms). */
    void Calibrate();

    /** Takes the histogram settings from the logger's configuration (before the set is published). */
    void SetUpHistogram(const PerfLoggerConf& conf);

    /** Puts `bank` in its empty state. Report thread, under the logger mutex. */
    void ResetBank(int bank);

    /** The length of the longest column name. Under the logger mutex; takes the set mutex. */
    size_t GetLongestNameLength();

    /** Prints the statistics of `bank`, then the histogram; false when nothing was printed. Takes the set mutex. */
    bool PrintBank(std::ostream& out, int bank, size_t nameWidth, bool colors);

    /** Prints the histogram of `bank`; false when it has no samples. Called with the set mutex held. */
    bool PrintHistogram(std::ostream& out, int bank);

    std::string FormatDuration(int64_t nanoseconds) const;
    const char* UnitText() const;

    int32_t mUnit;
    const std::atomic<int32_t>* mCurrentBank = nullptr;
    std::array<std::vector<Stats>, 2> mBanks;
    std::vector<Column> mColumns;
    std::mutex mMutex;
    double mMicrosecondsPerTick = 0.0;
    bool mEnabled = false;
    std::array<std::array<std::atomic<int32_t>, kHistoCounters>, 2> mHistoCounters {};
    Histogram mHistogram;
    CRefCountedSingleton<PerfLogger>::Ref mLogger;
};

} // namespace Halvorn
