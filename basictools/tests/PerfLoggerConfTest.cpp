#include "CaptureStdout.h"
#include "LogTestSupport.h"
#include "PerfLogger.h"
#include "Resources.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace Halvorn;

namespace
{

using Settings = std::map<std::string, std::string>;

/** Reads settings from two maps standing for the environment and "log.conf"; returns the messages. */
std::string ReadConf(PerfLoggerConf& conf, const Settings& environment, const Settings& file = {})
{
    std::ostringstream messages;
    conf.Read(
        [&](const std::string& key) -> std::optional<std::string>
        {
            const auto it = environment.find(key);
            return it == environment.end() ? std::nullopt : std::optional<std::string>(it->second);
        },
        file, messages);
    return messages.str();
}

const char* const kAllVariables[] = {
    "PERF_LOGGER",       "PERF_LOGGER_COLOR", "PERF_HISTO",     "PERF_HISTO_NB_BARS",
    "PERF_HISTO_HEIGHT", "PERF_HISTO_MIN",    "PERF_HISTO_MAX", "PERF_HISTO_CHARSET"
};

} // namespace

TEST(PerfLoggerConfTest, SwitchesAreExactTexts)
{
    struct Case
    {
        std::optional<std::string> logger;
        std::optional<std::string> color;
        bool enabled;
        bool colors;
    };
    const Case cases[] = {
        { std::nullopt, std::nullopt, false, true },
        { "1", "0", true, false },
        { "01", "00", false, true },
        { "yes", "false", false, true },
        { "1 ", "0 ", false, true },
        { "", "", false, true },
        { "true", "off", false, true },
    };
    for (const Case& c : cases)
    {
        Settings environment;
        if (c.logger)
            environment["PERF_LOGGER"] = *c.logger;
        if (c.color)
            environment["PERF_LOGGER_COLOR"] = *c.color;
        PerfLoggerConf conf;
        EXPECT_EQ(ReadConf(conf, environment), "");
        EXPECT_EQ(conf.mEnabled, c.enabled) << c.logger.value_or("(absent)");
        EXPECT_EQ(conf.mColors, c.colors) << c.color.value_or("(absent)");
    }
}

TEST(PerfLoggerConfTest, EnvironmentWinsOverTheFile)
{
    PerfLoggerConf conf;
    ReadConf(conf, { { "PERF_LOGGER", "" }, { "PERF_HISTO", "process" }, { "PERF_HISTO_MAX", "2ms" } },
             { { "PERF_LOGGER", "1" },
               { "PERF_LOGGER_COLOR", "0" },
               { "PERF_HISTO", "slot" },
               { "PERF_HISTO_MIN", "1us" },
               { "PERF_HISTO_MAX", "9ms" } });
    EXPECT_FALSE(conf.mEnabled) << "an empty variable still counts as set";
    EXPECT_FALSE(conf.mColors) << "from the file";
    EXPECT_EQ(conf.mHistoColumn, "process");
    EXPECT_EQ(conf.mHistoMin, 1000);
    EXPECT_EQ(conf.mHistoMax, 2000000);
}

TEST(PerfLoggerConfTest, HistogramBoundsAndUnits)
{
    struct Case
    {
        std::string min;
        std::string max;
        int64_t minNs;
        int64_t maxNs;
        float minRatio;
        float maxRatio;
        std::string messages;
    };
    const std::string prefix = "PerfLogger error: ";
    const std::string units =
        prefix + "PERF_HISTO_MIN and PERF_HISTO_MAX must have one of these units: %, ns, us, ms, s.\n";
    const Case cases[] = {
        { "10us", "1.9ms", 10000, 1000000, 0.0f, 100.0f, "" }, // truncated before scaling
        { "250ns", "2s", 250, 2000000000, 0.0f, 100.0f, "" },
        { "-5us", "5us", -5000, 5000, 0.0f, 100.0f, "" },
        { "5%", "50%", 0, 1000000, 0.05f, 0.5f, "" },
        { "5%", "20us", 0, 1000000, 0.05f, 1.0f,
          prefix + "PERF_HISTO_MIN and PERF_HISTO_MAX must have the same unit.\n" },
        { "10us", "50%", 10000, 1000000, 0.0f, 100.0f, units },
        { "10", "20xs", 0, 1000000, 0.0f, 100.0f, units + units },
        { "1e19ns", "1ms", 0, 1000000, 0.0f, 100.0f, prefix + "1e+19ns is too big for a measure duration.\n" },
        { "10000000000s", "1ms", 0, 1000000, 0.0f, 100.0f, prefix + "1e+10s is too big for a measure duration.\n" },
        { "9223372036854775807ns", "1ms", 0, 1000000, 0.0f, 100.0f,
          prefix + "9.22337e+18ns is too big for a measure duration.\n" },
        { "", "1ms", 0, 1000000, 0.0f, 1.0f,
          prefix + "PERF_HISTO_MIN and PERF_HISTO_MAX are required if PERF_HISTO is not empty.\n" },
        { "1ms", "", 0, 1000000, 0.0f, 1.0f,
          prefix + "PERF_HISTO_MIN and PERF_HISTO_MAX are required if PERF_HISTO is not empty.\n" },
    };
    for (const Case& c : cases)
    {
        Settings environment = { { "PERF_HISTO", "process" } };
        if (!c.min.empty())
            environment["PERF_HISTO_MIN"] = c.min;
        if (!c.max.empty())
            environment["PERF_HISTO_MAX"] = c.max;
        PerfLoggerConf conf;
        EXPECT_EQ(ReadConf(conf, environment), c.messages) << c.min << " " << c.max;
        EXPECT_EQ(conf.mHistoMin, c.minNs) << c.min << " " << c.max;
        EXPECT_EQ(conf.mHistoMax, c.maxNs) << c.min << " " << c.max;
        EXPECT_FLOAT_EQ(conf.mHistoMinRatio, c.minRatio) << c.min << " " << c.max;
        EXPECT_FLOAT_EQ(conf.mHistoMaxRatio, c.maxRatio) << c.min << " " << c.max;
    }
}

TEST(PerfLoggerConfTest, HistogramShapeAndCharset)
{
    struct Case
    {
        Settings settings;
        int32_t bars;
        int32_t height;
        HistoCharset charset;
        std::string messages;
    };
    const std::string prefix = "PerfLogger error: ";
    const Case cases[] = {
        { {}, 10, 4, kHistoFillBlock, "" },
        { { { "PERF_HISTO_NB_BARS", "20" }, { "PERF_HISTO_HEIGHT", "6" }, { "PERF_HISTO_CHARSET", "Shaded" } },
          20,
          6,
          kHistoShaded,
          "" },
        { { { "PERF_HISTO_NB_BARS", "" }, { "PERF_HISTO_HEIGHT", "" }, { "PERF_HISTO_CHARSET", "Ascii" } },
          10,
          4,
          kHistoAscii,
          "" },
        { { { "PERF_HISTO_NB_BARS", "1" }, { "PERF_HISTO_HEIGHT", "1" }, { "PERF_HISTO_CHARSET", "FillBlock" } },
          1,
          1,
          kHistoFillBlock,
          "" },
        { { { "PERF_HISTO_CHARSET", "ascii" } },
          10,
          4,
          kHistoFillBlock,
          prefix + "unknown PERF_HISTO_CHARSET : ascii\n" },
        { { { "PERF_HISTO_NB_BARS", "21" } },
          20,
          4,
          kHistoFillBlock,
          prefix + "PERF_HISTO_NB_BARS must be between 1 and 20, 21 gives 20.\n" },
        { { { "PERF_HISTO_NB_BARS", "abc" } },
          1,
          4,
          kHistoFillBlock,
          prefix + "PERF_HISTO_NB_BARS must be between 1 and 20, abc gives 1.\n" },
        { { { "PERF_HISTO_HEIGHT", "0" } },
          10,
          1,
          kHistoFillBlock,
          prefix + "PERF_HISTO_HEIGHT must be at least 1, 0 gives 1.\n" },
        { { { "PERF_HISTO_HEIGHT", "-3" } },
          10,
          1,
          kHistoFillBlock,
          prefix + "PERF_HISTO_HEIGHT must be at least 1, -3 gives 1.\n" },
    };
    for (const Case& c : cases)
    {
        Settings environment = c.settings;
        environment["PERF_HISTO"] = "process";
        environment["PERF_HISTO_MIN"] = "0us";
        environment["PERF_HISTO_MAX"] = "1ms";
        PerfLoggerConf conf;
        EXPECT_EQ(ReadConf(conf, environment), c.messages) << ::testing::PrintToString(c.settings);
        EXPECT_EQ(conf.mHistoNbBars, c.bars) << ::testing::PrintToString(c.settings);
        EXPECT_EQ(conf.mHistoHeight, c.height) << ::testing::PrintToString(c.settings);
        EXPECT_EQ(conf.mHistoCharset, c.charset) << ::testing::PrintToString(c.settings);
    }
}

TEST(PerfLoggerConfTest, HistogramSettingsNeedAColumn)
{
    PerfLoggerConf conf;
    EXPECT_EQ(ReadConf(conf, { { "PERF_HISTO", "" },
                               { "PERF_HISTO_NB_BARS", "99" },
                               { "PERF_HISTO_HEIGHT", "0" },
                               { "PERF_HISTO_CHARSET", "bad" },
                               { "PERF_HISTO_MIN", "1%" } }),
              "");
    EXPECT_EQ(conf.mHistoNbBars, 10);
    EXPECT_EQ(conf.mHistoHeight, 4);
    EXPECT_EQ(conf.mHistoCharset, kHistoFillBlock);
    EXPECT_FLOAT_EQ(conf.mHistoMinRatio, 0.0f);
    EXPECT_FLOAT_EQ(conf.mHistoMaxRatio, 100.0f);
}

TEST(PerfLoggerConfTest, ConfFileWords)
{
    std::istringstream file("# PERF_LOGGER 0 in a comment\n"
                            "// PERF_HISTO commented\n"
                            "/PERF_HISTO_HEIGHT 9\n"
                            "LogInRelease 1\n"
                            "gui debug PERF_X 1\n"
                            "PERF_LOGGER 0\n"
                            "PERF_LOGGER 1\n"
                            "PERF_HISTO \"process call # 1 / 2\" trailing\n"
                            "PERF_HISTO_MIN 10us# comment\n"
                            "PERF_HISTO_MAX \t 1.9ms/2\n"
                            "PERF_HISTO_CHARSET \"Ascii\n"
                            "PERF_HISTO_HEIGHT\t6\r\n"
                            "   PERF_HISTO_NB_BARS 5 more\n"
                            "PERF_EMPTY\n"
                            "PERF_ five\n"
                            "PERF 1\n"
                            "PERF_LOGGER_COLOR");
    const Settings expected = {
        { "PERF_LOGGER", "1" },
        { "PERF_HISTO", "process call # 1 / 2" },
        { "PERF_HISTO_MIN", "10us" },
        { "PERF_HISTO_MAX", "1.9ms" },
        { "PERF_HISTO_CHARSET", "Ascii" },
        { "PERF_HISTO_HEIGHT", "6" },
        { "PERF_HISTO_NB_BARS", "5" },
        { "PERF_EMPTY", "" },
        { "PERF_", "five" },
        { "PERF_LOGGER_COLOR", "" },
    };
    EXPECT_EQ(PerfLogger::ParseConfFile(file), expected);
}

namespace
{

/** Runs with a "log.conf" in a fresh resources folder and the PERF_ variables cleared. */
class PerfLoggerSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : kAllVariables)
            unsetenv(name);
        Resources::DestroyInstance();
        mFolder = Testing::MakeTempFolder("perfconf");
        Resources::GetInstance()->SetResourcesFolder(mFolder);
    }
    void TearDown() override
    {
        for (const char* name : kAllVariables)
            unsetenv(name);
        Resources::DestroyInstance();
    }

    Testing::FreshLogger mFreshLogger;
    std::string mFolder;
};

} // namespace

TEST_F(PerfLoggerSettingsTest, LoggerReadsEnvironmentThenLogConf)
{
    Testing::WriteTextFile(mFolder + "/log.conf", "LogInRelease 0\n"
                                                  "PERF_LOGGER 1\n"
                                                  "PERF_LOGGER_COLOR 0\n"
                                                  "PERF_HISTO \"slot one\"\n"
                                                  "PERF_HISTO_MIN 10us\n"
                                                  "PERF_HISTO_MAX 1.9ms\n"
                                                  "PERF_HISTO_HEIGHT 0\n");
    setenv("PERF_LOGGER_COLOR", "1", 1);
    setenv("PERF_HISTO_MAX", "50us", 1);

    Testing::CaptureStdout output;
    PerfLogger::Ref logger;
    logger->SetReportPeriodMs(0);
    const PerfLoggerConf& settings = logger->GetSettings();
    EXPECT_TRUE(settings.mEnabled);
    EXPECT_TRUE(settings.mColors) << "the environment wins";
    EXPECT_EQ(settings.mHistoColumn, "slot one");
    EXPECT_EQ(settings.mHistoMin, 10000);
    EXPECT_EQ(settings.mHistoMax, 50000);
    EXPECT_EQ(settings.mHistoHeight, 1);
    EXPECT_NE(output.Text().find("PerfLogger error: PERF_HISTO_HEIGHT must be at least 1, 0 gives 1.\n"),
              std::string::npos)
        << output.Text();
}

TEST_F(PerfLoggerSettingsTest, NoLogConfMeansDefaultsSilently)
{
    Testing::CaptureStdout output;
    {
        PerfLogger::Ref logger;
        const PerfLoggerConf& settings = logger->GetSettings();
        EXPECT_FALSE(settings.mEnabled);
        EXPECT_TRUE(settings.mColors);
        EXPECT_EQ(settings.mHistoColumn, "");
        EXPECT_EQ(settings.mHistoMax, 1000000);
        EXPECT_EQ(logger->GetReportPeriodMs(), 2000);
    }
    EXPECT_EQ(output.Text(), "");
    EXPECT_FALSE(PerfLogger::HasInstance()) << "the last reference destroys the logger";
}
