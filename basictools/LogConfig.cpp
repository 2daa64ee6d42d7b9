// The configuration half of CLog: reading "log.conf", naming and opening the log file,
// redirecting standard output into it, and counting the users of the logger.
#include "Log.h"

#include "PathUtils.h"
#include "Resources.h"
#include "StringUtils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <locale>
#include <unistd.h>
#include <vector>

namespace Halvorn
{

namespace
{
// Lines are read into 256 characters; the rest of a longer line is skipped, so that its tail is
// never taken for a line of its own.
constexpr size_t kMaxLineLength = 255;

std::mutex gUsersMutex;
int gUserCount = 0;

void Say(const std::string& message)
{
    std::cout << message << "\n";
    std::cout.flush();
}

/** Reads one line (without its "\n"); false at the end of the file. Always makes progress. */
bool ReadConfLine(std::istream& in, std::string& line)
{
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    if (buffer == nullptr)
        return false;
    bool readSomething = false;
    for (;;)
    {
        const auto c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof())
            return readSomething;
        readSomething = true;
        if (c == '\n')
            return true;
        if (line.size() < kMaxLineLength)
            line += static_cast<char>(c);
    }
}

/** A decimal integer with an optional sign at the start of `text`; 0 when there is none. */
int32_t ReadNumber(const std::string& text)
{
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

std::string PadRight(const std::string& text, size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

/** Applies the lines of an open configuration file to `config`. */
void ReadConfLines(std::istream& file, CLog::Config& config, bool verbose)
{
    int32_t debugAll = 0;
    std::string line;
    std::vector<std::string> words;
    while (ReadConfLine(file, line))
    {
        std::erase(line, '\r');
        std::erase(line, '\n');
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        if (line.starts_with("//") || line[0] == '#')
            continue;

        words.clear();
        SplitString(line, words, "\t ", false);
        // The performance logger reads these lines itself.
        if (!words.empty() && words[0].starts_with("PERF_"))
            continue;
        if (words.size() != 2)
        {
            Say("## WARNING : this line is ignored as not well-formed " + line);
            continue;
        }

        const std::string& key = words[0];
        const std::string& value = words[1];
        if (key == "LogRotate")
        {
            config.mLogRotate = ReadNumber(value);
            if (config.mLogRotate >= 1)
                config.mExtendedFilename = false;
            Say("## LogRotate : " + value);
        }
        else if (key == "DebugAllFlag")
        {
            debugAll = ReadNumber(value);
            Say("## DebugAllFlag : " + value);
        }
        else if (key == "OutputFile")
        {
            config.mOutputFile = value;
            Say("## OutputFile : " + value);
        }
        else if (key == "LogOutputColors")
        {
            config.mOutputColors = ReadNumber(value) >= 1;
            Say("## LogOutputColors : " + value);
        }
        else if (key == "ExtendedFilename")
        {
            // Rotated file names carry an index, never a time stamp.
            if (config.mLogRotate == 0)
                config.mExtendedFilename = ReadNumber(value) >= 1;
            Say("## ExtendedFilename : " + value);
        }
        else if (key == "LogInRelease")
        {
            config.mLogInRelease = ReadNumber(value) >= 1;
            Say("## LogInRelease : " + value);
        }
        else if (key == "CsvFormat")
        {
            config.mCsvFormat = ReadNumber(value) >= 1;
            Say("## CsvFormat : " + value);
        }
        else
        {
            if (verbose)
                Say("## Category : " + PadRight(key, 12) + " level : " + value);
            const CLog::Level level = debugAll >= 1 ? CLog::kDebug : CLog::LevelFromString(value);
            config.mCategories.try_emplace(key, level); // the first line of a category wins
        }
    }
}

/** The next index of a rotation over `count` files, from the counter file; written back. */
int32_t NextRotationIndex(const std::string& counterPath, int32_t count)
{
    int32_t index = 0;
    {
        std::ifstream counter(counterPath);
        counter.imbue(std::locale::classic()); // no digit grouping of a host's locale
        long long last = 0;
        // A negative or unreadable counter starts the rotation over.
        if (counter >> last && last >= 0)
            index = static_cast<int32_t>((last % count + 1) % count);
    }

    // Written aside and renamed, so that a crash never leaves a half-written counter.
    const std::string temporary = counterPath + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::out | std::ios::trunc);
        out.imbue(std::locale::classic());
        out << index;
        out.close();
        if (!out)
        {
            std::remove(temporary.c_str());
            return index; // the index serves all the same
        }
    }
    if (std::rename(temporary.c_str(), counterPath.c_str()) != 0)
        std::remove(temporary.c_str());
    return index;
}
} // namespace

void CLog::StdoutRedirect::Redirect(std::streambuf* target)
{
    if (mTarget == nullptr)
        mSaved = std::cout.rdbuf();
    std::cout.rdbuf(target);
    mTarget = target;
}

void CLog::StdoutRedirect::Restore()
{
    if (mTarget == nullptr)
        return;
    // Somebody who took standard output over since then gives it back themselves.
    if (std::cout.rdbuf() == mTarget)
        std::cout.rdbuf(mSaved);
    mTarget = nullptr;
    mSaved = nullptr;
}

std::string CLog::FormatFileTimeStamp(std::time_t time)
{
    char buffer[64] = {};
    if (ctime_r(&time, buffer) == nullptr)
        return {};
    std::string text = buffer; // "Sun Dec  6 03:22:55 2026\n"
    std::replace(text.begin(), text.end(), ' ', '_');
    std::replace(text.begin(), text.end(), ':', '-');
    std::erase(text, '\n');
    const size_t first = text.find('_');
    const size_t last = text.rfind('_');
    if (first == std::string::npos || last <= first)
        return text;
    return text.substr(last + 1) + text.substr(first, last - first);
}

void CLog::ParseConfFile(const std::string& confPath, const std::string& defaultOutputFile, bool verbose,
                         bool reportMissing)
{
    std::unique_lock lock(mMutex);
    std::lock_guard writeLock(mWriteMutex); // no line is half-written while files and stdout change
    ParseConfFileLocked(confPath, defaultOutputFile, verbose, reportMissing);
    RefreshFlags();
}

void CLog::LoadConfFile(const std::string& confPath, bool verbose, bool reportMissing)
{
    ParseConfFile(confPath, std::string(), verbose, reportMissing);
}

void CLog::ParseConfFileLocked(const std::string& confPath, const std::string& defaultOutputFile, bool verbose,
                               bool reportMissing)
{
    if (confPath.empty())
    {
        Say("#### Log conf file empty.");
    }
    else
    {
        if (verbose)
            Say("## Config File : " + confPath);
        bool readable = false;
        {
            std::ifstream probe(confPath, std::ios::binary);
            readable = probe.is_open();
        }
        if (!readable)
        {
            if (reportMissing)
                Say("Conf file " + confPath + " not found.");
        }
        else
        {
            if (verbose)
            {
                Say("###################### ");
                Say("## Log Conf parsing ## ");
                Say("###################### ");
            }
            Config config;
            std::ifstream file(confPath, std::ios::binary);
            if (file.is_open())
                ReadConfLines(file, config, verbose);

            // Standard output leaves the old file before the old record closes it.
            mStdoutRedirect.Restore();
            mConfig = std::move(config);
            if (verbose)
                Say("###################### ");
        }
    }

    if (!defaultOutputFile.empty())
        mConfig.mOutputFile = defaultOutputFile;
    if (!mConfig.mOutputFile.empty())
        NameOutputFile(verbose);
    OpenOutputFile(verbose);
}

void CLog::NameOutputFile(bool verbose)
{
    std::string& path = mConfig.mOutputFile;
    if (path.find('/') == std::string::npos && path.find('\\') == std::string::npos)
    {
        std::string logs;
        GetStandardFolderPath(kDesktopFolder, logs); // created there, so the file can be opened
        path = logs + "/" + path;
    }

    if (mConfig.mLogRotate >= 1)
    {
        size_t insertAt = path.size();
        const size_t dot = path.rfind('.');
        if (dot != std::string::npos && path.find_first_of("/\\", dot) == std::string::npos)
            insertAt = dot;
        std::string counterPath = path;
        counterPath.insert(insertAt, "_N");
        const int32_t index = NextRotationIndex(counterPath, mConfig.mLogRotate);
        path.insert(insertAt, "_" + std::to_string(index));
    }
    else if (mConfig.mExtendedFilename)
    {
        path += "_" + FormatFileTimeStamp(std::chrono::system_clock::to_time_t(mStartTime));
    }

    if (verbose)
        Say("## Final Output File : " + path);
}

void CLog::OpenOutputFile(bool verbose)
{
    const std::string& path = mConfig.mOutputFile;
    if (!mConfig.mFile.is_open() && !path.empty())
        mConfig.mFile.open(path, std::ios::out | std::ios::trunc);

    if (mConfig.mFile.is_open())
    {
        mConfig.mFileOutput = true;
        Say("#### Redirect stdout to file " + path);
        mStdoutRedirect.Redirect(mConfig.mFile.rdbuf());
        Say("#### Stdout redirected to file " + path);
    }
    else if (verbose)
    {
        Say("#### Output file not open (" + path + ")");
    }
}

void CLog::Acquire()
{
    std::lock_guard lock(gUsersMutex);
    if (gUserCount == 0)
    {
        CLog* log = GetInstance();
        std::string path;
        if (Resources::GetInstance()->FindResource("log.conf", path, true, false))
            log->LoadConfFile(path, false, true);
    }
    ++gUserCount;
}

bool CLog::Release()
{
    std::lock_guard lock(gUsersMutex);
    const bool last = gUserCount <= 1;
    if (gUserCount > 0)
        --gUserCount;
    if (last && HasInstance())
        DestroyInstance();
    return last;
}

} // namespace Halvorn
