#include "Log.h"
#include "Timing.h"

#include <gtest/gtest.h>

using namespace Halvorn;

namespace
{
struct RecordingOutput : CLog::Output
{
    std::vector<std::string> lines;
    void WriteLine(const std::string& line) override { lines.push_back(line); }
};

/** A CTiming whose start is pinned, so the duration is known exactly. */
struct PinnedTiming : CTiming
{
    PinnedTiming(int64_t durationNs, bool inMs, CLog::Level level)
        : CTiming("BaseController::createView", level, inMs, "timing")
    {
        mEnd = mStart + durationNs;
    }
};
} // namespace

TEST(Timing, DurationTruncatesToWholeUnits)
{
    const CTiming ms("x", CLog::kInfo, true, "timing");
    const CTiming micros("x", CLog::kInfo, false, "timing");
    EXPECT_STREQ(ms.GetUnit(), "ms");
    EXPECT_STREQ(micros.GetUnit(), "micros");
    // The start is private to the object; durations are relative to it.
    struct Probe : CTiming
    {
        using CTiming::CTiming;
        int64_t Start() const { return mStart; }
    };
    const Probe probeMs("x", CLog::kInfo, true, "timing");
    const Probe probeUs("x", CLog::kInfo, false, "timing");
    EXPECT_EQ(probeMs.DurationTo(probeMs.Start() + 999999), 0);
    EXPECT_EQ(probeUs.DurationTo(probeUs.Start() + 999999), 999);
    EXPECT_EQ(probeMs.DurationTo(probeMs.Start() + 2500000), 2);
}

TEST(Timing, LogsWhenCategoryPasses)
{
    CLog::DestroyInstance();
    CLog* log = CLog::GetInstance();
    log->WithConfigLocked([](CLog::Config& config) { config.mLogInRelease = true; });
    log->SetCategoryLevel("timing", CLog::kInfo);
    RecordingOutput output;
    log->SetOutput(&output);
    std::cout.setstate(std::ios::badbit); // keep the console quiet; the receiver still gets lines
    {
        PinnedTiming shown(3000000, true, CLog::kInfo);
        PinnedTiming hidden(3000000, true, CLog::kDebug);
        PinnedTiming micros(1500, false, CLog::kNotice);
    }
    std::cout.clear();
    log->SetOutput(nullptr);
    ASSERT_EQ(output.lines.size(), 2u);
    // Destroyed in reverse order: micros first.
    EXPECT_NE(output.lines[0].find("| timing      | notice  | BaseController::createView : 1 micros\n"), std::string::npos)
        << output.lines[0];
    EXPECT_NE(output.lines[1].find("| timing      | info    | BaseController::createView : 3 ms\n"), std::string::npos)
        << output.lines[1];
    CLog::DestroyInstance();
}
