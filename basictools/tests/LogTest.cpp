#include "CaptureStdout.h"
#include "Log.h"
#include "LogMacros.h"
#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

using namespace Halvorn;
using Testing::CaptureStdout;

namespace
{
class LogTest : public ::testing::Test
{
protected:
    void SetUp() override { CLog::DestroyInstance(); }
    void TearDown() override { CLog::DestroyInstance(); }

    static CLog* ConsoleLog(bool colours = false, bool csv = false) { return Testing::SwitchConsoleLogOn(colours, csv); }
};

struct RecordingOutput : CLog::Output
{
    std::vector<std::string> lines;
    void WriteLine(const std::string& line) override { lines.push_back(line); }
};
} // namespace

TEST_F(LogTest, FreshLoggerIsOffAndKeepsTableEmpty)
{
    CLog* log = CLog::GetInstance();
    for (int level = 0; level < CLog::kLevelCount; ++level)
    {
        EXPECT_FALSE(log->IsEnabled("init", static_cast<CLog::Level>(level)));
        EXPECT_FALSE(log->IsEnabled("gui", static_cast<CLog::Level>(level)));
    }
    EXPECT_EQ(log->GetCategoryCount(), 0u);
    EXPECT_FALSE(log->LogIfEnabled("init", CLog::kError, "nothing"));
}

TEST_F(LogTest, UnconfiguredCategoriesPassFromWarningAndAreAdded)
{
    CLog* log = ConsoleLog();
    const std::pair<CLog::Level, bool> cases[] = {
        {CLog::kDebug, false}, {CLog::kInfo, false}, {CLog::kNotice, false},
        {CLog::kWarning, true}, {CLog::kError, true},
    };
    for (const auto& [level, passes] : cases)
        EXPECT_EQ(log->IsEnabled("midi", level), passes) << CLog::LevelName(level);

    CLog::Level threshold = CLog::kDebug;
    ASSERT_TRUE(log->GetCategoryLevel("midi", threshold));
    EXPECT_EQ(threshold, CLog::kWarning);
    EXPECT_TRUE(log->IsEnabled("", CLog::kError)) << "an empty name is a valid category";
}

TEST_F(LogTest, SetCategoryLevelCreatesOrChangesAndAnnounces)
{
    CLog* log = CLog::GetInstance();
    CaptureStdout capture;
    log->SetCategoryLevel("Local Preset Manager", CLog::kDebug);
    EXPECT_EQ(capture.Text(), "[LOG] Setting category Local Preset Manager to level debug\n");

    log->SetCategoryLevel("Local Preset Manager", CLog::kNotice);
    CLog::Level threshold = CLog::kDebug;
    ASSERT_TRUE(log->GetCategoryLevel("Local Preset Manager", threshold));
    EXPECT_EQ(threshold, CLog::kNotice);
    EXPECT_EQ(log->GetCategoryCount(), 1u);

    ConsoleLog();
    EXPECT_TRUE(log->IsEnabled("Local Preset Manager", CLog::kNotice));
    EXPECT_FALSE(log->IsEnabled("Local Preset Manager", CLog::kInfo));
}

TEST_F(LogTest, LevelFromString)
{
    const std::pair<const char*, CLog::Level> known[] = {
        {"debug", CLog::kDebug},   {"info", CLog::kInfo},     {"notice", CLog::kNotice}, {"warning", CLog::kWarning},
        {"error", CLog::kError},   {"except", CLog::kExcept}, {"assert", CLog::kAssert},
    };
    for (const auto& [name, level] : known)
    {
        CaptureStdout capture;
        EXPECT_EQ(CLog::LevelFromString(name), level);
        EXPECT_EQ(capture.Text(), "");
    }
    for (const char* bad : {"Error", "warn", "", "debug "})
    {
        CaptureStdout capture;
        EXPECT_EQ(CLog::LevelFromString(bad), CLog::kError);
        EXPECT_EQ(capture.Text(), std::string("Log level ") + bad + " not existing.\n");
    }
}

TEST_F(LogTest, PlainAndCsvLineFormats)
{
    EXPECT_EQ(CLog::FormatPlainLine(250, 7, "init", 11, CLog::kInfo, "Hello"),
              "| 250       | T7     | init        | info    | Hello\n");
    // Long category and level names widen their column for that line only.
    EXPECT_EQ(CLog::FormatPlainLine(1, 12345678, "performance_x", 11, CLog::kWarning, "m"),
              "| 1         | T12345678 | performance_x | warning | m\n");
    EXPECT_EQ(CLog::FormatCsvLine(250, 7, "init", CLog::kInfo, "Hello"), "250,7,init,info,\"Hello\"\n");
    EXPECT_EQ(CLog::FormatCsvLine(3, 9, "gui", CLog::kError, "say \"hi\"\nnext"),
              "3,9,gui,error,\"say \"\"hi\"\"\nnext\"\n");
}

TEST_F(LogTest, ConsoleColoursWrapEachLine)
{
    CLog* log = ConsoleLog(true);
    log->SetCategoryLevel("init", CLog::kDebug);
    struct Case
    {
        CLog::Level level;
        std::string prefix;
    };
    const Case cases[] = {
        {CLog::kError, "\x1b[1;31m"}, {CLog::kWarning, "\x1b[1;33m"}, {CLog::kInfo, ""}, {CLog::kDebug, ""}};
    for (const auto& c : cases)
    {
        CaptureStdout capture;
        log->LogIfEnabled("init", c.level, "Hello ", 42);
        const std::string text = capture.Text();
        ASSERT_GE(text.size(), c.prefix.size() + 4);
        EXPECT_EQ(text.substr(0, c.prefix.size()), c.prefix);
        EXPECT_EQ(text.substr(text.size() - 4), "\x1b[0m") << "reset follows every line";
        EXPECT_NE(text.find("Hello 42\n\x1b[0m"), std::string::npos);
        const std::regex shape(R"(\| \d+ +\| T\d+ +\| init        \| [a-z]+ +\| Hello 42\n)");
        EXPECT_TRUE(std::regex_search(text, shape)) << text;
    }
}

TEST_F(LogTest, CsvLinesThroughWriteAndReceiver)
{
    CLog* log = ConsoleLog(true, true);
    RecordingOutput output;
    log->SetOutput(&output);
    CaptureStdout capture;
    log->LogIfEnabled("gui", CLog::kError, "a \"quoted\" word");
    const std::regex csv(R"(^\x1b\[1;31m\d+,\d+,gui,error,"a ""quoted"" word"\n\x1b\[0m$)");
    EXPECT_TRUE(std::regex_match(capture.Text(), csv)) << capture.Text();
    ASSERT_EQ(output.lines.size(), 1u);
    EXPECT_EQ(output.lines[0].find('\x1b'), std::string::npos) << "the receiver gets the bare line";

    log->RemoveOutput(&output);
    log->LogIfEnabled("gui", CLog::kError, "second");
    EXPECT_EQ(output.lines.size(), 1u);
}

TEST_F(LogTest, ReceiverGetsLinesWhileLoggingIsOffForConsole)
{
    // A receiver alone does not switch logging on.
    CLog* log = CLog::GetInstance();
    RecordingOutput output;
    log->SetOutput(&output);
    log->LogIfEnabled("gui", CLog::kError, "x");
    EXPECT_TRUE(output.lines.empty());
    log->SetOutput(nullptr);
}

TEST_F(LogTest, AssertionsThrowOnlyAtExceptOrLower)
{
    struct Case
    {
        bool loggingOn;
        CLog::Level threshold;
        bool throws;
        bool reports;
    };
    const Case cases[] = {
        {true, CLog::kDebug, true, true},    {true, CLog::kError, true, true},
        {true, CLog::kExcept, true, false},  {true, CLog::kAssert, false, false},
        {false, CLog::kDebug, false, false},
    };
    for (const auto& c : cases)
    {
        CLog::DestroyInstance();
        CLog* log = CLog::GetInstance();
        CaptureStdout capture;
        log->SetCategoryLevel("internal", c.threshold);
        if (c.loggingOn)
            ConsoleLog();
        capture.Clear();
        bool threw = false;
        try
        {
            const int slots = 3;
            HASSERT_MSG("internal", slots == 4, "slot count");
        }
        catch (const std::logic_error& e)
        {
            threw = true;
            EXPECT_STREQ(e.what(), "slots == 4");
        }
        EXPECT_EQ(threw, c.throws) << CLog::LevelName(c.threshold);
        const std::string text = capture.Text();
        EXPECT_EQ(text.find("assert fail  => slots == 4\nat file : ") != std::string::npos, c.reports) << text;
        if (c.reports)
        {
            EXPECT_NE(text.find("LogTest.cpp:"), std::string::npos);
        }
    }
}

TEST_F(LogTest, LoggingTemplateAndConditionCheck)
{
    CLog* log = ConsoleLog();
    RecordingOutput output;
    log->SetOutput(&output);

    const std::string name = "Op1Level";
    const int index = 344;
    HLOG_ERROR("parameters", "wrong value to map", HLOG_VAR(name), HLOG_VAR(index));
    ASSERT_EQ(output.lines.size(), 1u);
    const std::string& line = output.lines[0];
    const std::regex shape(
        R"(\| parameters  \| error   \| LogTest:\d+ \[TestBody\] wrong value to map\n\[LOG\] ## name = Op1Level\n\[LOG\] ## index = 344\n$)");
    EXPECT_TRUE(std::regex_search(line, shape)) << line;

    const int parameterCount = 0;
    EXPECT_FALSE(HCHECK("process", parameterCount != 0, "ERROR : parameters empty !"));
    ASSERT_EQ(output.lines.size(), 2u);
    const std::regex check(
        R"(\| error   \| Condition failed  => parameterCount != 0\nin file : LogTest:\d+\nERROR : parameters empty !\n$)");
    EXPECT_TRUE(std::regex_search(output.lines[1], check)) << output.lines[1];
    EXPECT_TRUE(HCHECK("process", parameterCount == 0, "fine"));
    EXPECT_EQ(output.lines.size(), 2u);
    log->SetOutput(nullptr);
}

TEST_F(LogTest, SourceFileBaseName)
{
    static_assert(SourceFileBaseName("/a/b/PlugInHandler.cpp") == "PlugInHandler");
    static_assert(SourceFileBaseName("PlugInHandler") == "PlugInHandler");
    static_assert(SourceFileBaseName("dir\\x.h") == "x");
    static_assert(SourceFileBaseName(".hidden") == ".hidden");
}

TEST_F(LogTest, TextHelpersCutCategoryAtNul)
{
    CLog* log = ConsoleLog();
    RecordingOutput output;
    log->SetOutput(&output);
    CLog::LogErrorText(std::string("web\0junk", 8), "failed");
    CLog::LogWarningText("web", "careful");
    CLog::LogInfoText("web", "dropped at warning threshold");
    ASSERT_EQ(output.lines.size(), 2u);
    EXPECT_NE(output.lines[0].find("| web         | error   | failed\n"), std::string::npos) << output.lines[0];
    EXPECT_NE(output.lines[1].find("| warning | careful\n"), std::string::npos);
    log->SetOutput(nullptr);
}

TEST_F(LogTest, FreshInstanceAfterDestroyAndConfigReplacement)
{
    CLog* log = ConsoleLog();
    log->SetCategoryLevel("gui", CLog::kDebug);
    log->IsEnabled("midi", CLog::kError);
    EXPECT_EQ(log->GetCategoryCount(), 2u);

    // A configuration load replaces the table as a whole.
    CLog::Config config;
    config.mLogInRelease = true;
    config.mCategories["preset"] = CLog::kInfo;
    log->InstallConfig(std::move(config));
    CLog::Level threshold = CLog::kDebug;
    EXPECT_FALSE(log->GetCategoryLevel("gui", threshold));
    EXPECT_TRUE(log->GetCategoryLevel("preset", threshold));
    EXPECT_EQ(threshold, CLog::kInfo);

    CLog::DestroyInstance();
    CLog* fresh = CLog::GetInstance();
    EXPECT_FALSE(fresh->IsLoggingOn());
    EXPECT_EQ(fresh->GetCategoryCount(), 0u);
}
