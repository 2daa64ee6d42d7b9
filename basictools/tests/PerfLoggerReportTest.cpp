#include "CaptureStdout.h"
#include "LogTestSupport.h"
#include "PerfLogger.h"
#include "Resources.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <sstream>
#include <thread>

using namespace Halvorn;

namespace
{

const char* const kAllVariables[] = {
    "PERF_LOGGER",       "PERF_LOGGER_COLOR", "PERF_HISTO",     "PERF_HISTO_NB_BARS",
    "PERF_HISTO_HEIGHT", "PERF_HISTO_MIN",    "PERF_HISTO_MAX", "PERF_HISTO_CHARSET"
};

/**
 * A logger made from the given variables (and no "log.conf"), switched on and without report
 * thread unless a period is given, so that the test drives the report cycle itself.
 */
class PerfLoggerReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : kAllVariables)
            unsetenv(name);
        Resources::DestroyInstance();
        Resources::GetInstance()->SetResourcesFolder(Testing::MakeTempFolder("perfreport"));
    }
    void TearDown() override
    {
        mLogger.reset();
        for (const char* name : kAllVariables)
            unsetenv(name);
        Resources::DestroyInstance();
        EXPECT_FALSE(PerfLogger::HasInstance());
    }

    PerfLogger& MakeLogger(const std::map<std::string, std::string>& variables, int64_t periodMs = 0)
    {
        for (const auto& [name, value] : variables)
            setenv(name.c_str(), value.c_str(), 1);
        mLogger = std::make_unique<PerfLogger::Ref>();
        (*mLogger)->SetReportPeriodMs(periodMs);
        return **mLogger;
    }

    static std::string Report(PerfLogger& logger)
    {
        std::ostringstream out;
        logger.ReportOnce(out);
        return out.str();
    }

    Testing::FreshLogger mFreshLogger;
    std::unique_ptr<PerfLogger::Ref> mLogger;
};

/** The names of the threads of this process. */
std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return names;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::string name = Testing::ReadTextFile(std::string("/proc/self/task/") + entry->d_name + "/comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        names.push_back(name);
    }
    closedir(tasks);
    return names;
}

} // namespace

TEST_F(PerfLoggerReportTest, DurationAndRatioColumns)
{
    PerfLogger& logger = MakeLogger({ { "PERF_LOGGER", "1" }, { "PERF_LOGGER_COLOR", "0" } });
    auto set = PerfLogger::CreateMeasures({ "process", "slot 1", "wait" }, PerfMeasures::kMicroseconds);
    EXPECT_FALSE(logger.HasReportThread());
    EXPECT_TRUE(set->IsEnabled());
    EXPECT_GT(set->GetMicrosecondsPerTick(), 0.0);
    set->GetColumn(1).mReferenceNs = 1000000;
    EXPECT_EQ(Report(logger), "") << "nothing is printed without samples";

    for (int64_t ns : { 12000, 15000, 9999 })
        set->AddSample(0, ns);
    for (int64_t ns : { 250000, 500000, 1200000 })
        set->AddSample(1, ns);
    EXPECT_EQ(Report(logger), "process| Avg: 12us, Min: 9us, Max: 15us, N: 3.\n"
                              "slot 1 | Avg: 65.0%, Min: 25.0%, Max: 120.0%. >100%: 1, N: 3.\n"
                              "\n");
    EXPECT_EQ(Report(logger), "") << "each report shows only the samples since the last one";

    // The name width spans every set, and units follow each set.
    auto other = PerfLogger::CreateMeasures({ "a much longer name" }, PerfMeasures::kNanoseconds);
    set->AddSample(1, 55000);
    other->AddSample(0, 1234567);
    set->AddSample(0, 2500);
    EXPECT_EQ(Report(logger), "process           | Avg: 2us, Min: 2us, Max: 2us, N: 1.\n"
                              "slot 1            | Avg:  5.5%, Min:  5.5%, Max:  5.5%. >100%: 0, N: 1.\n"
                              "a much longer name| Avg: 1234567ns, Min: 1234567ns, Max: 1234567ns, N: 1.\n"
                              "\n");
}

TEST_F(PerfLoggerReportTest, RatioColoursFollowTheMaximum)
{
    PerfLogger& logger = MakeLogger({ { "PERF_LOGGER", "1" } });
    auto set = PerfLogger::CreateMeasures({ "p", "slot" }, PerfMeasures::kMilliseconds);
    set->GetColumn(1).mReferenceNs = 1000;
    EXPECT_EQ(Report(logger), "") << "the bank writers use next takes the column's kind when it is reset";
    struct Case
    {
        int64_t sample;
        std::string colour;
        std::string percent;
    };
    const Case cases[] = {
        { 1000, "\x1b[1;31m", "100.0" },
        { 400, "\x1b[1;33m", "40.0" },
        { 100, "\x1b[1;32m", "10.0" },
        { 99, "", " 9.9" },
    };
    for (const Case& c : cases)
    {
        set->AddSample(1, c.sample);
        set->AddSample(0, 3000000);
        const std::string p = c.percent;
        EXPECT_EQ(Report(logger), "p   | Avg: 3ms, Min: 3ms, Max: 3ms, N: 1.\n" + c.colour + "slot\x1b[0m| Avg: " + p +
                                      "%, Min: " + p + "%, Max: " + c.colour + p + "\x1b[0m%. >100%: 0, N: 1.\n\n")
            << c.sample;
    }
}

TEST_F(PerfLoggerReportTest, AsciiHistogramOfADurationColumn)
{
    PerfLogger& logger = MakeLogger({ { "PERF_LOGGER", "1" },
                                      { "PERF_LOGGER_COLOR", "0" },
                                      { "PERF_HISTO", "process" },
                                      { "PERF_HISTO_MIN", "0us" },
                                      { "PERF_HISTO_MAX", "100us" },
                                      { "PERF_HISTO_NB_BARS", "4" },
                                      { "PERF_HISTO_HEIGHT", "2" },
                                      { "PERF_HISTO_CHARSET", "Ascii" } });
    auto set = PerfLogger::CreateMeasures({ "process", "other" }, PerfMeasures::kMicroseconds);
    ASSERT_TRUE(set->GetHistogram().mOn);
    EXPECT_EQ(set->GetHistogram().mColumn, 0);

    // Bars of 25 us: 8, 5, 2 and 1 samples; 3 at or above the top; none below.
    set->AddSample(0, 0); // exactly the lower bound: bar 0
    for (int i = 0; i < 7; ++i)
        set->AddSample(0, 10000);
    for (int i = 0; i < 5; ++i)
        set->AddSample(0, 30000);
    for (int i = 0; i < 2; ++i)
        set->AddSample(0, 60000);
    set->AddSample(0, 80000);
    for (int64_t ns : { 100000, 200000, 5000000 }) // exactly the upper bound counts as above
        set->AddSample(0, ns);
    set->AddSample(1, 7000);
    const int expectedCounts[] = { 8, 5, 2, 1 };
    for (int bar = 0; bar < 4; ++bar)
        EXPECT_EQ(set->GetCurrentHistogramCount(bar), expectedCounts[bar]) << bar;
    EXPECT_EQ(set->GetCurrentHistogramCount(PerfMeasures::kOverflowCounter), 3);
    EXPECT_EQ(set->GetCurrentHistogramCount(PerfMeasures::kUnderflowCounter), 0);

    EXPECT_EQ(Report(logger), "process| Avg: 301us, Min: 0us, Max: 5000us, N: 19.\n"
                              "other  | Avg: 7us, Min: 7us, Max: 7us, N: 1.\n"
                              "process:\n"
                              "  8|    ||| ___            |\n"
                              "   |    ||| ||| ::: ___ !!!|\n"
                              "us |   0   25  50  75 100  |\n"
                              "\n");
    EXPECT_EQ(set->GetCurrentHistogramCount(0), 0) << "the fresh bank starts empty";
}

TEST_F(PerfLoggerReportTest, FillBlockHistogramOfARatioColumn)
{
    PerfLogger& logger = MakeLogger({ { "PERF_LOGGER", "1" },
                                      { "PERF_LOGGER_COLOR", "0" },
                                      { "PERF_HISTO", "slot" },
                                      { "PERF_HISTO_MIN", "25%" },
                                      { "PERF_HISTO_MAX", "225%" },
                                      { "PERF_HISTO_NB_BARS", "2" },
                                      { "PERF_HISTO_HEIGHT", "1" } });
    auto set = PerfLogger::CreateMeasures({ "slot" }, PerfMeasures::kMicroseconds);
    set->GetColumn(0).mReferenceNs = 1000;
    EXPECT_EQ(Report(logger), "") << "the bank writers use next takes the column's kind when it is reset";
    for (int64_t ns : { 100, 250, 1000, 1250, 2250, 3000 })
        set->AddSample(0, ns);
    EXPECT_EQ(Report(logger), "slot| Avg: 130.8%, Min: 10.0%, Max: 300.0%. >100%: 3, N: 6.\n"
                              "slot:\n"
                              " 2|\u2584\u2584\u2584 \u2588\u2588\u2588 \u2584\u2584\u2584 \u2588\u2588\u2588|\n"
                              "% |   25 125 225  |\n"
                              "\n");
}

TEST_F(PerfLoggerReportTest, HistogramRowsAndNormalisedBounds)
{
    PerfLogger& logger = MakeLogger({ { "PERF_LOGGER", "1" },
                                      { "PERF_LOGGER_COLOR", "0" },
                                      { "PERF_HISTO", "x" },
                                      { "PERF_HISTO_MIN", "100us" },
                                      { "PERF_HISTO_MAX", "10us" },
                                      { "PERF_HISTO_NB_BARS", "3" },
                                      { "PERF_HISTO_CHARSET", "Shaded" } });
    auto set = PerfLogger::CreateMeasures({ "x" }, PerfMeasures::kMicroseconds);
    EXPECT_EQ(set->GetHistogram().mMin, 10000) << "swapped";
    EXPECT_EQ(set->GetHistogram().mMax, 100000);
    EXPECT_EQ(set->GetHistogram().mHeight, 4);

    // M = 3 with the height 4: three rows of one sample each.
    for (int i = 0; i < 3; ++i)
        set->AddSample(0, 5000);
    set->AddSample(0, 10000);
    const std::string report = Report(logger);
    EXPECT_EQ(report, "x| Avg: 6us, Min: 5us, Max: 10us, N: 4.\n"
                      "x:\n"
                      "  3|\u2588\u2588\u2588                |\n"
                      "   |\u2588\u2588\u2588                |\n"
                      "   |\u2588\u2588\u2588 \u2588\u2588\u2588            |\n"
                      "us |   10  40  70 100  |\n"
                      "\n");
}

TEST_F(PerfLoggerReportTest, EqualBoundsAndUnmatchedColumns)
{
    {
        MakeLogger({ { "PERF_LOGGER", "1" },
                     { "PERF_HISTO", "x" },
                     { "PERF_HISTO_MIN", "5us" },
                     { "PERF_HISTO_MAX", "5us" } });
        auto set = PerfLogger::CreateMeasures({ "X", "x" }, PerfMeasures::kMicroseconds);
        EXPECT_EQ(set->GetHistogram().mColumn, 1) << "names match case-sensitively";
        EXPECT_EQ(set->GetHistogram().mMin, 5000);
        EXPECT_EQ(set->GetHistogram().mMax, 5001);
    }
    mLogger.reset();
    unsetenv("PERF_HISTO_MIN");
    unsetenv("PERF_HISTO_MAX");
    {
        MakeLogger({ { "PERF_HISTO", "Process" }, { "PERF_HISTO_MIN", "50%" }, { "PERF_HISTO_MAX", "50%" } });
        auto set = PerfLogger::CreateMeasures({ "process" }, PerfMeasures::kMicroseconds);
        EXPECT_FALSE(set->GetHistogram().mOn);
        EXPECT_EQ(set->GetHistogram().mColumn, -1);
        auto matching = PerfLogger::CreateMeasures({ "Process" }, PerfMeasures::kMicroseconds);
        EXPECT_FLOAT_EQ(matching->GetHistogram().mMinRatio, 0.5f);
        EXPECT_FLOAT_EQ(matching->GetHistogram().mMaxRatio, 1.5f);
    }
}

TEST_F(PerfLoggerReportTest, DisabledLoggerOnlyClearsTheColumn)
{
    PerfLogger& logger = MakeLogger({ { "PERF_LOGGER", "01" } }, 2000);
    auto set = PerfLogger::CreateMeasures({ "process" }, PerfMeasures::kMicroseconds);
    EXPECT_FALSE(set->IsEnabled());
    EXPECT_FALSE(logger.HasReportThread());
    PerfMeasures::Column& column = set->GetColumn(0);
    column.mStartTick = 5;
    column.mAccumulatedNs = 7;
    set->AddSample(0, 1000);
    EXPECT_EQ(column.mStartTick, 0);
    EXPECT_EQ(column.mAccumulatedNs, 0);
    EXPECT_EQ(Report(logger), "");
}

TEST_F(PerfLoggerReportTest, TimingProtocol)
{
    PerfLogger& logger = MakeLogger({ { "PERF_LOGGER", "1" }, { "PERF_LOGGER_COLOR", "0" } });
    auto set = PerfLogger::CreateMeasures({ "t" }, PerfMeasures::kNanoseconds);
    PerfMeasures::Column& column = set->GetColumn(0);

    set->StopTiming(0); // never started, nothing accumulated: no sample
    column.mAccumulatedNs = 700;
    set->StopTiming(0); // the accumulated pieces alone
    EXPECT_EQ(column.mAccumulatedNs, 0);
    EXPECT_EQ(Report(logger), "t| Avg: 700ns, Min: 700ns, Max: 700ns, N: 1.\n\n");

    set->StartTiming(0);
    EXPECT_NE(column.mStartTick, 0);
    column.mAccumulatedNs = 1000000000; // far more than the timed stretch can take
    set->StopTiming(0);
    EXPECT_EQ(column.mStartTick, 0);
    const std::string report = Report(logger);
    EXPECT_NE(report.find("N: 1."), std::string::npos) << report;
    EXPECT_NE(report.find("Min: 1000"), std::string::npos) << "accumulated plus the elapsed time: " << report;
}

TEST_F(PerfLoggerReportTest, ReportThreadRunsAlongsideWriters)
{
    PerfLogger& logger = MakeLogger({ { "PERF_LOGGER", "1" },
                                      { "PERF_HISTO", "writer 0" },
                                      { "PERF_HISTO_MIN", "0us" },
                                      { "PERF_HISTO_MAX", "10us" } },
                                    5);
    auto set = PerfLogger::CreateMeasures({ "writer 0", "writer 1", "writer 2" }, PerfMeasures::kMicroseconds);
    set->GetColumn(2).mReferenceNs = 2000;
    EXPECT_TRUE(logger.HasReportThread());

    bool named = false;
    for (int attempt = 0; attempt < 200 && !named; ++attempt)
    {
        for (const std::string& name : ThreadNames())
            named = named || name == "PerfLogger";
        if (!named)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(named) << "the report thread names itself";

    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;
    for (unsigned column = 0; column < 3; ++column)
    {
        threads.emplace_back(
            [&, column]
            {
                int64_t i = 0;
                while (!stop.load())
                {
                    set->StartTiming(column);
                    set->GetColumn(column).mAccumulatedNs += (i++ % 50) * 100;
                    set->StopTiming(column);
                }
            });
    }
    threads.emplace_back(
        [&]
        {
            // Renaming while reports read the names, and sets coming and going.
            int i = 0;
            while (!stop.load())
            {
                set->RenameColumn(1, "writer 1 #" + std::to_string(i++ % 10));
                auto extra = PerfLogger::CreateMeasures({ "extra" }, PerfMeasures::kNanoseconds);
                extra->AddSample(0, 10);
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(logger.GetMeasuresCount(), 1u);
    set.reset();
    EXPECT_EQ(logger.GetMeasuresCount(), 0u);
    EXPECT_TRUE(logger.HasReportThread()) << "the thread lives as long as the logger";
    mLogger.reset();
    EXPECT_FALSE(PerfLogger::HasInstance()) << "the logger and its thread are gone";
}
