#include "PerfMeasures.h"

#include "PerfLogger.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <limits>
#include <thread>

namespace Halvorn
{

namespace
{

constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

const char* const kRed = "\x1b[1;31m";
const char* const kYellow = "\x1b[1;33m";
const char* const kGreen = "\x1b[1;32m";
const char* const kReset = "\x1b[0m";

/** `text` centred in `width` characters, the odd space on the left; a longer text as it is. */
std::string Centre(const std::string& text, size_t width)
{
    if (text.size() >= width)
        return text;
    const size_t extra = width - text.size();
    return std::string((extra + 1) / 2, ' ') + text + std::string(extra / 2, ' ');
}

/** `text` right-aligned in `width` characters. */
std::string RightAlign(const std::string& text, size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Repeat(const char* glyph, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += glyph;
    return text;
}

/** The in-range bar of a value at `offset` from the bottom of a range of `span`, for `bars` bars. */
int BarOfOffset(__int128 offset, __int128 span, int bars)
{
    // 128 bits: offset x bars overflows 64 bits for bounds some years apart.
    const __int128 bar = offset * bars / span;
    return static_cast<int>(std::clamp<__int128>(bar, 0, bars - 1));
}

int BarOfRatio(double position, int bars)
{
    // Rounding (or a NaN bound) must not push the bar out of the counters.
    if (!(position >= 0.0))
        return 0;
    return position >= bars ? bars - 1 : static_cast<int>(position);
}

} // namespace

PerfMeasures::PerfMeasures(const std::vector<std::string>& names, int unit) : mUnit(unit)
{
    mColumns = std::vector<Column>(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        mColumns[i].mName = names[i];
    mBanks[0] = std::vector<Stats>(names.size());
    mBanks[1] = std::vector<Stats>(names.size());
    ResetBank(0);
    ResetBank(1);
    Calibrate();
    mCurrentBank = &mLogger->mCurrentBank;
    mEnabled = mLogger->GetSettings().mEnabled;
}

PerfMeasures::~PerfMeasures()
{
    // Unlisted first, so the report thread never sees a set being destroyed; the logger itself
    // goes with the last reference (mLogger).
    mLogger->RemoveMeasures(this);
}

void PerfMeasures::Calibrate()
{
    using Clock = std::chrono::steady_clock;
    const int64_t tick0 = ReadTimeStampCounter();
    const Clock::time_point time0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int64_t tick1 = ReadTimeStampCounter();
    const Clock::time_point time1 = Clock::now();
    const auto elapsedUs = std::chrono::duration_cast<std::chrono::microseconds>(time1 - time0).count();
    const int64_t ticks = tick1 - tick0;
    mMicrosecondsPerTick = ticks > 0 ? static_cast<double>(elapsedUs) / static_cast<double>(ticks) : 0.0;
}

void PerfMeasures::SetUpHistogram(const PerfLoggerConf& conf)
{
    mHistogram = Histogram();
    for (size_t i = 0; i < mColumns.size(); ++i)
    {
        if (!conf.mHistoColumn.empty() && mColumns[i].mName == conf.mHistoColumn)
        {
            mHistogram.mColumn = static_cast<int32_t>(i);
            break;
        }
    }
    if (mHistogram.mColumn < 0)
        return;
    Histogram& h = mHistogram;
    h.mOn = true;
    // The settings were validated when read; clamped again so that no configuration path can
    // make the bar index leave the counters or the height divide by zero.
    h.mNbBars = std::clamp(conf.mHistoNbBars, 1, PerfLoggerConf::kMaxHistoBars);
    h.mHeight = std::max(conf.mHistoHeight, 1);
    h.mMin = conf.mHistoMin;
    h.mMax = conf.mHistoMax;
    h.mMinRatio = conf.mHistoMinRatio;
    h.mMaxRatio = conf.mHistoMaxRatio;
    h.mCharset = conf.mHistoCharset;
    if (h.mMinRatio > h.mMaxRatio)
        std::swap(h.mMinRatio, h.mMaxRatio);
    else if (h.mMinRatio == h.mMaxRatio)
        h.mMaxRatio = h.mMinRatio + 1.0f;
    if (h.mMin > h.mMax)
        std::swap(h.mMin, h.mMax);
    else if (h.mMin == h.mMax)
    {
        if (h.mMax < std::numeric_limits<int64_t>::max())
            h.mMax = h.mMin + 1;
        else
            h.mMin = h.mMax - 1;
    }
    const int32_t bank = mCurrentBank->load();
    for (auto& counter : mHistoCounters[static_cast<size_t>(bank)])
        counter.store(0, kRelaxed);
}

void PerfMeasures::AddSample(unsigned column, int64_t nanoseconds) noexcept
{
    Column& record = mColumns[column];
    if (mEnabled)
    {
        const int32_t bank = mCurrentBank->load(std::memory_order_acquire);
        Stats& stats = mBanks[static_cast<size_t>(bank)][column];
        const int64_t reference = record.mReferenceNs.load(kRelaxed);
        const bool histogram = mHistogram.mOn && static_cast<int32_t>(column) == mHistogram.mColumn;
        int bar = -1;
        if (reference > 0)
        {
            if (nanoseconds > reference)
                stats.mFirstCounter.store(stats.mFirstCounter.load(kRelaxed) + 1, kRelaxed);
            const double ratio = static_cast<double>(nanoseconds) / static_cast<double>(reference);
            stats.mTotalRatio.store(stats.mTotalRatio.load(kRelaxed) + ratio, kRelaxed);
            if (ratio < stats.mMinRatio.load(kRelaxed))
                stats.mMinRatio.store(ratio, kRelaxed);
            if (ratio > stats.mMaxRatio.load(kRelaxed))
                stats.mMaxRatio.store(ratio, kRelaxed);
            stats.mSecondCounter.store(stats.mSecondCounter.load(kRelaxed) + 1, kRelaxed);
            if (histogram)
            {
                const double low = mHistogram.mMinRatio;
                const double high = mHistogram.mMaxRatio;
                if (ratio < low)
                    bar = kUnderflowCounter;
                else if (ratio >= high)
                    bar = kOverflowCounter;
                else
                    bar = BarOfRatio((ratio - low) * mHistogram.mNbBars / (high - low), mHistogram.mNbBars);
            }
        }
        else
        {
            if (nanoseconds < stats.mMinNs.load(kRelaxed))
                stats.mMinNs.store(nanoseconds, kRelaxed);
            if (nanoseconds > stats.mMaxNs.load(kRelaxed))
                stats.mMaxNs.store(nanoseconds, kRelaxed);
            stats.mTotalNs.store(stats.mTotalNs.load(kRelaxed) + nanoseconds, kRelaxed);
            stats.mFirstCounter.store(stats.mFirstCounter.load(kRelaxed) + 1, kRelaxed);
            if (histogram)
            {
                if (nanoseconds < mHistogram.mMin)
                    bar = kUnderflowCounter;
                else if (nanoseconds >= mHistogram.mMax)
                    bar = kOverflowCounter;
                else
                    bar = BarOfOffset(static_cast<__int128>(nanoseconds) - mHistogram.mMin,
                                      static_cast<__int128>(mHistogram.mMax) - mHistogram.mMin, mHistogram.mNbBars);
            }
        }
        if (bar >= 0)
            mHistoCounters[static_cast<size_t>(bank)][static_cast<size_t>(bar)].fetch_add(1, kRelaxed);
    }
    record.mStartTick = 0;
    record.mAccumulatedNs = 0;
}

void PerfMeasures::StopTiming(unsigned column) noexcept
{
    Column& record = mColumns[column];
    int64_t elapsed = record.mAccumulatedNs;
    if (record.mStartTick != 0)
    {
        const double ticks = static_cast<double>(ReadTimeStampCounter() - record.mStartTick);
        elapsed += static_cast<int64_t>(ticks * 1000.0 * mMicrosecondsPerTick);
    }
    if (record.mStartTick != 0 || elapsed != 0)
        AddSample(column, elapsed);
}

void PerfMeasures::RenameColumn(unsigned column, const std::string& name)
{
    std::lock_guard lock(mMutex);
    mColumns[column].mName = name;
}

int32_t PerfMeasures::GetCurrentHistogramCount(int counter) const
{
    if (counter < 0 || counter >= kHistoCounters)
        return 0;
    return mHistoCounters[static_cast<size_t>(mCurrentBank->load())][static_cast<size_t>(counter)].load();
}

void PerfMeasures::ResetBank(int bank)
{
    std::vector<Stats>& stats = mBanks[static_cast<size_t>(bank)];
    for (size_t i = 0; i < stats.size(); ++i)
    {
        Stats& s = stats[i];
        s.mRatio = mColumns[i].mReferenceNs.load(kRelaxed) > 0;
        if (s.mRatio)
        {
            s.mMinRatio.store(std::numeric_limits<double>::max(), kRelaxed);
            s.mMaxRatio.store(0.0, kRelaxed);
            s.mTotalRatio.store(0.0, kRelaxed);
            s.mSecondCounter.store(0, kRelaxed);
        }
        else
        {
            s.mMinNs.store(std::numeric_limits<int64_t>::max(), kRelaxed);
            s.mMaxNs.store(0, kRelaxed);
            s.mTotalNs.store(0, kRelaxed);
        }
        s.mFirstCounter.store(0, kRelaxed);
    }
    for (auto& counter : mHistoCounters[static_cast<size_t>(bank)])
        counter.store(0, kRelaxed);
}

size_t PerfMeasures::GetLongestNameLength()
{
    std::lock_guard lock(mMutex);
    size_t longest = 0;
    for (const Column& column : mColumns)
        longest = std::max(longest, column.mName.size());
    return longest;
}

const char* PerfMeasures::UnitText() const
{
    switch (mUnit)
    {
    case kMicroseconds:
        return "us";
    case kMilliseconds:
        return "ms";
    default:
        return "ns";
    }
}

std::string PerfMeasures::FormatDuration(int64_t nanoseconds) const
{
    int64_t value = nanoseconds;
    for (int32_t step = 0; step < mUnit && step < kMilliseconds; ++step)
        value /= 1000;
    return std::to_string(value) + UnitText();
}

bool PerfMeasures::PrintBank(std::ostream& out, int bank, size_t nameWidth, bool colors)
{
    std::lock_guard lock(mMutex);
    const std::vector<Stats>& stats = mBanks[static_cast<size_t>(bank)];
    bool printed = false;
    for (size_t i = 0; i < mColumns.size(); ++i)
    {
        const Stats& s = stats[i];
        const std::string name =
            mColumns[i].mName + std::string(nameWidth - std::min(nameWidth, mColumns[i].mName.size()), ' ');
        if (!s.mRatio)
        {
            const uint32_t count = s.mFirstCounter.load(kRelaxed);
            if (count == 0)
                continue;
            out << name << "| Avg: " << FormatDuration(s.mTotalNs.load(kRelaxed) / count)
                << ", Min: " << FormatDuration(s.mMinNs.load(kRelaxed))
                << ", Max: " << FormatDuration(s.mMaxNs.load(kRelaxed)) << ", N: " << count << ".\n";
            printed = true;
            continue;
        }
        const uint32_t count = s.mSecondCounter.load(kRelaxed);
        if (count == 0)
            continue;
        const double maxPercent = s.mMaxRatio.load(kRelaxed) * 100.0;
        const char* colour = "";
        const char* reset = "";
        if (colors)
        {
            reset = kReset;
            colour = maxPercent >= 100.0 ? kRed : maxPercent >= 40.0 ? kYellow : maxPercent >= 10.0 ? kGreen : "";
        }
        const std::ios_base::fmtflags flags = out.flags();
        const std::streamsize precision = out.precision();
        out << std::fixed << std::setprecision(1);
        out << colour << name << reset << "| Avg: " << std::setw(4) << s.mTotalRatio.load(kRelaxed) * 100.0 / count
            << "%, Min: " << std::setw(4) << s.mMinRatio.load(kRelaxed) * 100.0 << "%, Max: " << colour << std::setw(4)
            << maxPercent << reset << "%. >100%: " << s.mFirstCounter.load(kRelaxed) << ", N: " << count << ".\n";
        out.flags(flags);
        out.precision(precision);
        printed = true;
    }
    if (mHistogram.mOn)
        printed = PrintHistogram(out, bank) || printed;
    return printed;
}

bool PerfMeasures::PrintHistogram(std::ostream& out, int bank)
{
    const auto& counters = mHistoCounters[static_cast<size_t>(bank)];
    int64_t highest = 0;
    for (const auto& counter : counters)
        highest = std::max<int64_t>(highest, counter.load(kRelaxed));
    if (highest <= 0)
        return false;

    const Histogram& h = mHistogram;
    const std::string& name = mColumns[static_cast<size_t>(h.mColumn)].mName;
    if (!name.empty())
        out << name << ":\n";

    const int64_t rows = std::min<int64_t>(h.mHeight, highest);
    const int64_t step = highest / rows;
    int levels = 0;
    const char* const* glyphs = PerfLoggerConf::GetGlyphs(h.mCharset, levels);

    const bool ratio = mBanks[static_cast<size_t>(bank)][static_cast<size_t>(h.mColumn)].mRatio;
    int64_t divisor = 1;
    for (int32_t i = 0; i < mUnit && i < kMilliseconds; ++i)
        divisor *= 1000;
    auto boundLabel = [&](int j) -> std::string
    {
        // The lower bound of bar j (j = bars gives the top of the range).
        if (ratio)
        {
            const double low = h.mMinRatio;
            const double high = h.mMaxRatio;
            return std::to_string(std::lround((low + (high - low) * j / h.mNbBars) * 100.0));
        }
        const __int128 bound = h.mMin + (static_cast<__int128>(h.mMax) - h.mMin) * j / h.mNbBars;
        return std::to_string(static_cast<int64_t>(bound / divisor));
    };
    const std::string unitText = ratio ? "%" : UnitText();
    const std::string minLabel = boundLabel(0);
    const std::string maxLabel = boundLabel(h.mNbBars);
    const size_t cell = std::max(minLabel.size(), maxLabel.size());
    const std::string highestText = std::to_string(highest);
    const size_t axis = std::max(unitText.size() + 2, highestText.size() + 1);

    auto glyphOf = [&](int64_t count, int64_t row) -> const char*
    {
        const int64_t d = count - row * step;
        int64_t level = 0;
        if (d <= 0)
            level = 0;
        else if (d >= step)
            level = levels - 1;
        else
        {
            level = d * levels / step;
            if (row == 0)
                level = std::max<int64_t>(level, 1);
        }
        return glyphs[level];
    };

    for (int64_t row = rows - 1; row >= 0; --row)
    {
        out << RightAlign(row == rows - 1 ? highestText + "|" : "|", axis);
        out << Repeat(glyphOf(counters[kUnderflowCounter].load(kRelaxed), row), cell);
        for (int bar = 0; bar < h.mNbBars; ++bar)
            out << " " << Repeat(glyphOf(counters[static_cast<size_t>(bar)].load(kRelaxed), row), cell);
        out << " " << Repeat(glyphOf(counters[kOverflowCounter].load(kRelaxed), row), cell) << "|\n";
    }

    out << RightAlign(unitText + " |", axis) << std::string(cell / 2 + 1, ' ');
    for (int bar = 0; bar < h.mNbBars; ++bar)
        out << Centre(boundLabel(bar), cell) << " ";
    out << Centre(maxLabel, cell) << std::string((cell + 1) / 2, ' ') << "|\n";
    return true;
}

} // namespace Halvorn
