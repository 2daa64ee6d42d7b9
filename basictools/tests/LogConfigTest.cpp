#include "CaptureStdout.h"
#include "Log.h"
#include "PathUtils.h"
#include "Resources.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

using namespace Halvorn;
using Testing::CaptureStdout;

namespace
{
/** A copy of the logger's configuration. */
struct Settings
{
    std::map<std::string, CLog::Level, std::less<>> mCategories;
    std::string mOutputFile;
    int32_t mLogRotate = 0;
    bool mExtendedFilename = false;
    bool mLogInRelease = false;
    bool mOutputColors = false;
    bool mFileOutput = false;
    bool mCsvFormat = false;
    bool mFileOpen = false;
};

Settings Snapshot()
{
    Settings s;
    CLog::GetInstance()->WithConfigLocked(
        [&](CLog::Config& c)
        {
            s.mCategories = c.mCategories;
            s.mOutputFile = c.mOutputFile;
            s.mLogRotate = c.mLogRotate;
            s.mExtendedFilename = c.mExtendedFilename;
            s.mLogInRelease = c.mLogInRelease;
            s.mOutputColors = c.mOutputColors;
            s.mFileOutput = c.mFileOutput;
            s.mCsvFormat = c.mCsvFormat;
            s.mFileOpen = c.mFile.is_open();
        });
    return s;
}

/** Where a bare log file name goes, as the loader writes it (folder, "/", name). */
std::string InLogs(const std::string& name)
{
    std::string folder;
    GetStandardFolderPath(kDesktopFolder, folder);
    return folder + "/" + name;
}

std::string StartStamp()
{
    return CLog::FormatFileTimeStamp(std::chrono::system_clock::to_time_t(CLog::GetInstance()->GetStartTime()));
}

/** Makes `folder` the current folder while it lives. */
class InFolder
{
public:
    explicit InFolder(const std::string& folder) : mPrevious(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(mPrevious); }

private:
    std::filesystem::path mPrevious;
};

class LogConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        mFolder = Testing::MakeTempFolder("conf");
    }
    void TearDown() override { CLog::DestroyInstance(); }

    std::string Conf(const std::string& text, const std::string& name = "log.conf")
    {
        const std::string path = mFolder + "/" + name;
        Testing::WriteTextFile(path, text);
        return path;
    }

    /** Loads `text` as a configuration file; returns what was printed. */
    std::string Load(const std::string& text, bool verbose = false)
    {
        const std::string path = Conf(text);
        CaptureStdout capture;
        CLog::GetInstance()->LoadConfFile(path, verbose, true);
        return capture.Text();
    }

    std::string mFolder;
};
} // namespace

TEST_F(LogConfigTest, LinesOfTheFile)
{
    // CR LF line ends read like LF ones.
    const std::string text = "// comment\r\n"
                             "#comment\r\n"
                             "\r\n"
                             " \t \r\n"
                             "LogInRelease 1\r\n"
                             "CsvFormat\t1\r\n"
                             "LogOutputColors 0\r\n"
                             "gui debug\r\n"
                             "gui error\r\n"
                             "midi error\r\n"
                             "PERF_HISTO 10\r\n"
                             "PERF_X\r\n"
                             "LogInRelease\r\n"
                             "LogInRelease 1 2\r\n"
                             "logrotate 3\r\n"
                             "  # note\r\n"
                             "DebugAllFlag 1\r\n"
                             "preset error\r\n"
                             "  OutputFile   \r\n";
    const std::string printed = Load(text);
    EXPECT_EQ(printed, "## LogInRelease : 1\n"
                       "## CsvFormat : 1\n"
                       "## LogOutputColors : 0\n"
                       "## WARNING : this line is ignored as not well-formed LogInRelease\n"
                       "## WARNING : this line is ignored as not well-formed LogInRelease 1 2\n"
                       "Log level 3 not existing.\n"
                       "Log level note not existing.\n"
                       "## DebugAllFlag : 1\n"
                       "## WARNING : this line is ignored as not well-formed   OutputFile   \n");

    const Settings s = Snapshot();
    const std::map<std::string, CLog::Level, std::less<>> categories = {
        { "gui", CLog::kDebug },       // the first line of a category wins
        { "midi", CLog::kError },      // before DebugAllFlag: as written
        { "logrotate", CLog::kError }, // keys are case-sensitive; "3" is no level
        { "#", CLog::kError },         // "#" after blanks is no comment
        { "preset", CLog::kDebug },    // after DebugAllFlag: debug whatever is written
    };
    EXPECT_EQ(s.mCategories, categories);
    EXPECT_TRUE(s.mLogInRelease);
    EXPECT_TRUE(s.mCsvFormat);
    EXPECT_FALSE(s.mOutputColors);
    EXPECT_EQ(s.mLogRotate, 0);
    EXPECT_TRUE(s.mExtendedFilename);
    EXPECT_EQ(s.mOutputFile, "");
    EXPECT_FALSE(s.mFileOpen);
    EXPECT_TRUE(CLog::GetInstance()->IsLoggingOn());
}

TEST_F(LogConfigTest, MessagesOfALoad)
{
    const std::string missing = mFolder + "/none.conf";
    const std::string conf = Conf("gui info\nmidi  warning\n");
    struct Case
    {
        std::string path;
        bool verbose;
        bool reportMissing;
        std::string printed;
    };
    const Case cases[] = {
        { "", false, false, "#### Log conf file empty.\n" },
        { "", true, true, "#### Log conf file empty.\n#### Output file not open ()\n" },
        { missing, false, true, "Conf file " + missing + " not found.\n" },
        { missing, false, false, "" },
        { missing, true, true,
          "## Config File : " + missing + "\nConf file " + missing + " not found.\n#### Output file not open ()\n" },
        { conf, true, false,
          "## Config File : " + conf +
              "\n"
              "###################### \n"
              "## Log Conf parsing ## \n"
              "###################### \n"
              "## Category : gui          level : info\n"
              "## Category : midi         level : warning\n"
              "###################### \n"
              "#### Output file not open ()\n" },
        { conf, false, false, "" },
    };
    for (const auto& c : cases)
    {
        CLog::DestroyInstance();
        CaptureStdout capture;
        CLog::GetInstance()->LoadConfFile(c.path, c.verbose, c.reportMissing);
        EXPECT_EQ(capture.Text(), c.printed) << c.path << " verbose " << c.verbose;
    }
}

TEST_F(LogConfigTest, ALoadReplacesTheWholeConfiguration)
{
    Load("LogInRelease 1\nCsvFormat 1\nLogOutputColors 0\ngui debug\n");
    CLog* log = CLog::GetInstance();
    CaptureStdout quiet;
    log->SetCategoryLevel("internal", CLog::kDebug);
    EXPECT_TRUE(log->IsEnabled("midi", CLog::kWarning)); // adds "midi"
    ASSERT_EQ(Snapshot().mCategories.size(), 3u);

    // A missing file changes nothing.
    log->LoadConfFile(mFolder + "/none.conf", false, true);
    EXPECT_EQ(Snapshot().mCategories.size(), 3u);
    EXPECT_TRUE(log->IsLoggingOn());

    Load("gui info\n");
    const Settings s = Snapshot();
    EXPECT_EQ(s.mCategories, (std::map<std::string, CLog::Level, std::less<>> { { "gui", CLog::kInfo } }));
    EXPECT_FALSE(s.mLogInRelease);
    EXPECT_FALSE(s.mCsvFormat);
    EXPECT_TRUE(s.mOutputColors) << "settings the file does not name are back at their starting values";
    EXPECT_FALSE(log->IsLoggingOn());
}

TEST_F(LogConfigTest, TimeStampedLogFileTakesStandardOutput)
{
    const std::string conf = Conf("OutputFile trace.log\ngui info\n");
    CaptureStdout capture;
    std::streambuf* const captured = std::cout.rdbuf();
    CLog* log = CLog::GetInstance();
    log->LoadConfFile(conf, false, true);
    const std::string path = InLogs("trace.log_" + StartStamp());
    EXPECT_EQ(capture.Text(), "## OutputFile : trace.log\n#### Redirect stdout to file " + path + "\n");

    const Settings s = Snapshot();
    EXPECT_TRUE(s.mFileOpen);
    EXPECT_TRUE(s.mFileOutput);
    EXPECT_EQ(s.mOutputFile, path);
    EXPECT_TRUE(log->IsLoggingOn());

    log->LogIfEnabled("gui", CLog::kInfo, "into the file");
    std::cout << "printed by anyone\n";
    CLog::DestroyInstance();
    // Release and process exit destroy the logger the same way.
    EXPECT_EQ(std::cout.rdbuf(), captured) << "standard output is given back when the logger goes";
    std::cout << "after\n";

    const std::string content = Testing::ReadTextFile(path);
    EXPECT_EQ(content.rfind("#### Stdout redirected to file " + path + "\n", 0), 0u) << content;
    EXPECT_NE(content.find("| gui         | info    | into the file\n"), std::string::npos) << content;
    EXPECT_NE(content.find("printed by anyone\n"), std::string::npos);
    EXPECT_EQ(content.find('\x1b'), std::string::npos) << "no colours in the file";
    EXPECT_TRUE(capture.Text().ends_with("after\n"));
}

TEST_F(LogConfigTest, ReloadWithoutLogFileGivesStandardOutputBack)
{
    CaptureStdout capture;
    std::streambuf* const captured = std::cout.rdbuf();
    CLog* log = CLog::GetInstance();
    log->LoadConfFile(Conf("OutputFile plain.log\nExtendedFilename 0\n"), false, true);
    const std::string path = InLogs("plain.log");
    EXPECT_EQ(Snapshot().mOutputFile, path) << "no time stamp";
    EXPECT_NE(std::cout.rdbuf(), captured);

    log->LoadConfFile(Conf("gui info\n"), false, true);
    EXPECT_EQ(std::cout.rdbuf(), captured);
    EXPECT_FALSE(Snapshot().mFileOpen);
    EXPECT_FALSE(log->IsLoggingOn());
    EXPECT_EQ(Testing::ReadTextFile(path), "#### Stdout redirected to file " + path + "\n");
}

TEST_F(LogConfigTest, FileTimeStampMatchesCtime)
{
    const char* oldZone = std::getenv("TZ");
    const std::string savedZone = oldZone != nullptr ? oldZone : "";
    setenv("TZ", "UTC", 1);
    tzset();

    std::tm when {};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 6;
    when.tm_hour = 3;
    when.tm_min = 22;
    when.tm_sec = 55;
    const std::time_t december = timegm(&when);
    EXPECT_EQ(CLog::FormatFileTimeStamp(december), "2026_Dec__6_03-22-55") << "two '_' before a one-digit day";

    // The stamp is ctime's text rearranged: year, month, day (right-aligned in two), time.
    for (const std::time_t t : { std::time_t { 0 }, std::time_t { 1000000000 }, december, std::time_t { 2000012345 } })
    {
        char text[64];
        ASSERT_NE(ctime_r(&t, text), nullptr);
        std::istringstream fields(text);
        std::string weekday, month, day, clock, year;
        fields >> weekday >> month >> day >> clock >> year;
        std::replace(clock.begin(), clock.end(), ':', '-');
        const std::string expected = year + "_" + month + "_" + (day.size() == 1 ? "_" : "") + day + "_" + clock;
        EXPECT_EQ(CLog::FormatFileTimeStamp(t), expected) << text;
    }

    if (oldZone != nullptr)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(LogConfigTest, RotationOverFourRuns)
{
    const std::string conf = Conf("LogRotate 3\nOutputFile rot.log\n");
    const std::string counter = InLogs("rot_N.log");
    for (const int expected : { 0, 1, 2, 0 })
    {
        CLog::DestroyInstance();
        CaptureStdout capture;
        CLog::GetInstance()->LoadConfFile(conf, false, true);
        const std::string path = InLogs("rot_" + std::to_string(expected) + ".log");
        EXPECT_EQ(capture.Text(),
                  "## LogRotate : 3\n## OutputFile : rot.log\n#### Redirect stdout to file " + path + "\n");
        EXPECT_EQ(Testing::ReadTextFile(counter), std::to_string(expected));
        CLog::DestroyInstance();
        EXPECT_EQ(Testing::ReadTextFile(path), "#### Stdout redirected to file " + path + "\n") << "truncated each run";
    }
}

TEST_F(LogConfigTest, RotationNamesAndCounters)
{
    const std::string folder = mFolder + "/run";
    std::filesystem::create_directories(folder + "/logs.d");
    InFolder inside(folder);
    struct Case
    {
        std::string conf;
        std::string counterBefore; // "" = no counter file
        std::string logPath;
        std::string counterPath;
        std::string counterAfter;
    };
    const Case cases[] = {
        // Rotation switches the time stamp off, whatever the order of the lines.
        { "LogRotate 2\nExtendedFilename 1\nOutputFile a.log\n", "", InLogs("a_0.log"), InLogs("a_N.log"), "0" },
        { "ExtendedFilename 1\nLogRotate 2\nOutputFile b.log\n", "", InLogs("b_0.log"), InLogs("b_N.log"), "0" },
        // No extension: a '/' follows the '.'.
        { "OutputFile logs.d/trace\nLogRotate 2\n", "", "logs.d/trace_0", "logs.d/trace_N", "0" },
        { "OutputFile logs.d/t.txt\nLogRotate 3\n", "4", "logs.d/t_2.txt", "logs.d/t_N.txt", "2" },
        { "OutputFile logs.d/u.txt\nLogRotate 2\n", "1", "logs.d/u_0.txt", "logs.d/u_N.txt", "0" },
        // A counter that holds no usable index starts over.
        { "OutputFile logs.d/v.txt\nLogRotate 3\n", "abc", "logs.d/v_0.txt", "logs.d/v_N.txt", "0" },
        { "OutputFile logs.d/w.txt\nLogRotate 3\n", "-7", "logs.d/w_0.txt", "logs.d/w_N.txt", "0" },
        { "OutputFile logs.d/x.txt\nLogRotate 3\n", "99999999999999999999", "logs.d/x_0.txt", "logs.d/x_N.txt", "0" },
    };
    for (const auto& c : cases)
    {
        CLog::DestroyInstance();
        if (!c.counterBefore.empty())
            Testing::WriteTextFile(c.counterPath, c.counterBefore);
        Load(c.conf);
        EXPECT_EQ(Snapshot().mOutputFile, c.logPath) << c.conf;
        EXPECT_TRUE(Snapshot().mFileOpen) << c.conf;
        EXPECT_EQ(Testing::ReadTextFile(c.counterPath), c.counterAfter) << c.conf;
        CLog::DestroyInstance();
        EXPECT_TRUE(std::filesystem::exists(c.logPath)) << c.conf;
    }
}

TEST_F(LogConfigTest, DefaultOutputFile)
{
    // It overrides the file's OutputFile.
    {
        CaptureStdout capture;
        CLog::GetInstance()->ParseConfFile(Conf("OutputFile a.log\nExtendedFilename 0\n"), "b.log", false, true);
        EXPECT_EQ(Snapshot().mOutputFile, InLogs("b.log"));
        EXPECT_TRUE(Snapshot().mFileOpen);
        CLog::DestroyInstance();
    }
    // Without a configuration file it is named and opened with the current settings.
    {
        CaptureStdout capture;
        CLog::GetInstance()->ParseConfFile("", "c.log", false, true);
        const std::string path = InLogs("c.log_" + StartStamp());
        EXPECT_EQ(capture.Text(), "#### Log conf file empty.\n#### Redirect stdout to file " + path + "\n");
        EXPECT_TRUE(Snapshot().mFileOutput);
        CLog::DestroyInstance();
        EXPECT_TRUE(std::filesystem::exists(path));
    }
}

TEST_F(LogConfigTest, LogFileThatCannotBeCreated)
{
    const std::string path = mFolder + "/no-such-folder/x.log";
    CaptureStdout capture;
    std::streambuf* const captured = std::cout.rdbuf();
    const std::string printed = Load("LogInRelease 1\nExtendedFilename 0\nOutputFile " + path + "\n", true);
    EXPECT_NE(printed.find("## Final Output File : " + path + "\n#### Output file not open (" + path + ")\n"),
              std::string::npos)
        << printed;
    const Settings s = Snapshot();
    EXPECT_FALSE(s.mFileOutput);
    EXPECT_FALSE(s.mFileOpen);
    EXPECT_TRUE(CLog::GetInstance()->IsLoggingOn()) << "console logging still on";
    EXPECT_EQ(std::cout.rdbuf(), captured);
}

TEST_F(LogConfigTest, LongLinesAreCutAndReadingGoesOn)
{
    const std::string text = std::string(300, 'x') + "\n" + std::string(255, 'y') +
                             " gui debug\n" + // the tail is skipped, not read as a line
                             "midi info\n" + std::string(100000, 'z') + "\n" +
                             "LogInRelease 1"; // last line without line end
    const std::string printed = Load(text);
    const std::string warning = "## WARNING : this line is ignored as not well-formed ";
    EXPECT_EQ(printed, warning + std::string(255, 'x') + "\n" + warning + std::string(255, 'y') + "\n" + warning +
                           std::string(255, 'z') + "\n## LogInRelease : 1\n");
    const Settings s = Snapshot();
    EXPECT_EQ(s.mCategories, (std::map<std::string, CLog::Level, std::less<>> { { "midi", CLog::kInfo } }));
    EXPECT_TRUE(s.mLogInRelease);
}

TEST_F(LogConfigTest, AcquireReadsOnceAndReleaseRestores)
{
    const std::string conf = Conf("OutputFile acquired.log\nExtendedFilename 0\ngui debug\n");
    Resources::GetInstance()->SetResourcesFolder(mFolder);
    CaptureStdout capture;
    std::streambuf* const captured = std::cout.rdbuf();
    CLog::DestroyInstance();

    CLog::Acquire();
    CLog::Level level = CLog::kAssert;
    ASSERT_TRUE(CLog::GetInstance()->GetCategoryLevel("gui", level));
    EXPECT_EQ(level, CLog::kDebug);
    EXPECT_NE(std::cout.rdbuf(), captured);

    // A second instance does not read the file again.
    Testing::WriteTextFile(conf, "gui error\n");
    CLog::Acquire();
    ASSERT_TRUE(CLog::GetInstance()->GetCategoryLevel("gui", level));
    EXPECT_EQ(level, CLog::kDebug);

    EXPECT_FALSE(CLog::Release());
    EXPECT_TRUE(CLog::HasInstance());
    EXPECT_TRUE(CLog::Release());
    EXPECT_FALSE(CLog::HasInstance());
    EXPECT_EQ(std::cout.rdbuf(), captured);

    // The next first instance reads it again, into a fresh logger.
    CLog::Acquire();
    ASSERT_TRUE(CLog::GetInstance()->GetCategoryLevel("gui", level));
    EXPECT_EQ(level, CLog::kError);
    EXPECT_TRUE(CLog::Release());

    Resources::GetInstance()->SetResourcesFolder("");
}
