#include "ScopedTimer.h"
#include "Vst3TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::LogLines;

/** Records the data points it receives. */
class RecordingPerformanceManager : public IPerformanceManager
{
public:
    struct Point
    {
        std::string mLabel;
        std::string mUnit;
        float mValue;
    };

    bool IsRecording() override { return true; }
    void AddDataPoint(const std::string& label, const std::string& unit, float value) override
    {
        mPoints.push_back({ label, unit, value });
    }

    std::vector<Point> mPoints;
};

/** A scoped timer whose start and end are fixed, so that the arithmetic is exact. */
class FixedScopedTimer : public Performance::ScopedTimer
{
public:
    FixedScopedTimer(std::string name, IPerformanceManager* manager, CLog::Level level, int64_t startNs, int64_t endNs)
        : ScopedTimer(std::move(name), manager, level)
    {
        mStart = startNs;
        mEnd = endNs;
    }
};

/** A plain timing scope with fixed start and end. */
class FixedTiming : public CTiming
{
public:
    FixedTiming(bool inMilliseconds, int64_t startNs, int64_t endNs)
        : CTiming("stretch", CLog::kInfo, inMilliseconds, "timing")
    {
        mStart = startNs;
        mEnd = endNs;
    }
};

class ScopedTimerTest : public ::testing::Test
{
protected:
    Halvorn::Testing::FreshLogger mFreshLogger;
};

TEST_F(ScopedTimerTest, DurationsDropTheRemainderInEachUnit)
{
    struct Case
    {
        bool mInMilliseconds;
        int64_t mNanoseconds;
        const char* mLine;
    };
    const Case kCases[] = {
        { true, 999'999, "stretch : 0 ms" },   { false, 999'999, "stretch : 999 micros" },
        { true, 1'000'000, "stretch : 1 ms" }, { true, 2'999'999'999, "stretch : 2999 ms" },
        { false, 999, "stretch : 0 micros" },  { false, 0, "stretch : 0 micros" },
    };
    for (const Case& c : kCases)
    {
        LogLines log({ "timing" });
        {
            FixedTiming timing(c.mInMilliseconds, 5'000'000'000, 5'000'000'000 + c.mNanoseconds);
            EXPECT_STREQ(timing.GetUnit(), c.mInMilliseconds ? "ms" : "micros");
        }
        EXPECT_EQ(log.Matching(c.mLine).size(), 1u) << c.mLine;
        EXPECT_EQ(log.Matching("stretch").size(), 1u);
    }
}

TEST_F(ScopedTimerTest, ReportsTheSameWholeMillisecondsToManagerAndLog)
{
    LogLines log({ "timing" });
    RecordingPerformanceManager manager;
    {
        FixedScopedTimer timer("BaseController::createView", &manager, CLog::kInfo, 1'000, 1'000 + 42'999'999);
    }
    ASSERT_EQ(manager.mPoints.size(), 1u);
    EXPECT_EQ(manager.mPoints[0].mLabel, "BaseController::createView");
    EXPECT_EQ(manager.mPoints[0].mUnit, "ms");
    EXPECT_EQ(manager.mPoints[0].mValue, 42.0f);
    EXPECT_EQ(log.Matching("BaseController::createView : 42 ms").size(), 1u);
}

TEST_F(ScopedTimerTest, WithoutManagerStillLogs)
{
    LogLines log({ "timing" });
    {
        FixedScopedTimer timer("UIBuilder::BuildUI", nullptr, CLog::kInfo, 0, 7'000'000);
    }
    EXPECT_EQ(log.Matching("UIBuilder::BuildUI : 7 ms").size(), 1u);
}

TEST_F(ScopedTimerTest, BelowTheCategoryThresholdReportsButDoesNotLog)
{
    LogLines log({});
    CLog::GetInstance()->SetCategoryLevel("timing", CLog::kNotice);
    RecordingPerformanceManager manager;
    {
        FixedScopedTimer quiet("BuildComponentsNode", &manager, CLog::kDebug, 0, 3'000'000);
        FixedScopedTimer loud("InitAfterAllGUILoaded", &manager, CLog::kNotice, 0, 5'000'000);
    }
    ASSERT_EQ(manager.mPoints.size(), 2u);
    EXPECT_EQ(manager.mPoints[0].mLabel, "InitAfterAllGUILoaded");
    EXPECT_EQ(manager.mPoints[1].mLabel, "BuildComponentsNode");
    EXPECT_EQ(manager.mPoints[1].mValue, 3.0f);
    EXPECT_TRUE(log.Matching("BuildComponentsNode").empty());
    EXPECT_EQ(log.Matching("InitAfterAllGUILoaded : 5 ms").size(), 1u);
}

TEST_F(ScopedTimerTest, RealClockGivesANonNegativeDuration)
{
    RecordingPerformanceManager manager;
    {
        Performance::ScopedTimer timer("real", &manager, CLog::kDebug);
    }
    ASSERT_EQ(manager.mPoints.size(), 1u);
    EXPECT_GE(manager.mPoints[0].mValue, 0.0f);
}

} // namespace
} // namespace Halvorn::WrapperLib
