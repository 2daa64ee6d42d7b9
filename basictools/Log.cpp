#include "Log.h"

#include "StringUtils.h"

#include <cstdio>
#include <iomanip>
#include <iostream>
#include <stdexcept>
#include <sys/syscall.h>
#include <unistd.h>

namespace Halvorn
{

namespace
{
const char* const kLevelNames[CLog::kLevelCount] = {"debug", "info", "notice", "warning", "error", "except", "assert"};

void AppendPadded(std::string& line, std::string_view text, size_t width)
{
    line += text;
    if (text.size() < width)
        line.append(width - text.size(), ' ');
}
} // namespace

CLog::CLog()
{
    std::cout.clear();
    mStartTime = std::chrono::system_clock::now();
}

CLog::~CLog()
{
    // Standard output is handed back (by the redirect member, destroyed first) before the log
    // file closes with mConfig.
}

const char* CLog::LevelName(Level level)
{
    if (level < 0 || level >= kLevelCount)
        return kLevelNames[kError];
    return kLevelNames[level];
}

uint64_t CLog::CurrentThreadId()
{
    return static_cast<uint64_t>(syscall(SYS_gettid));
}

void CLog::RefreshFlags()
{
    mLogInReleaseFlag.store(mConfig.mLogInRelease, std::memory_order_relaxed);
    mFileOutputFlag.store(mConfig.mFileOutput, std::memory_order_relaxed);
}

bool CLog::IsEnabled(const char* category, size_t length, Level level)
{
    if (!IsLoggingOn())
        return false;

    const std::string_view name(category, length);
    {
        std::shared_lock lock(mMutex);
        const auto it = mConfig.mCategories.find(name);
        if (it != mConfig.mCategories.end())
            return level >= it->second;
    }
    {
        std::unique_lock lock(mMutex);
        const auto [it, inserted] = mConfig.mCategories.try_emplace(std::string(name), kWarning);
        // Another thread may have inserted or set it in between: its threshold holds.
        return level >= it->second;
    }
}

std::string CLog::FormatPlainLine(int64_t elapsedMs, uint64_t threadId, std::string_view category, size_t categoryWidth,
                                  Level level, const std::string& message)
{
    std::string line;
    line.reserve(64 + message.size());
    line += "| ";
    AppendPadded(line, std::to_string(elapsedMs), 9);
    line += " | T";
    AppendPadded(line, std::to_string(threadId), 5);
    line += " | ";
    AppendPadded(line, category, categoryWidth);
    line += " | ";
    AppendPadded(line, LevelName(level), 7);
    line += " | ";
    line += message;
    line += '\n';
    return line;
}

std::string CLog::FormatCsvLine(int64_t elapsedMs, uint64_t threadId, std::string_view category, Level level,
                                const std::string& message)
{
    bool replaced = false;
    std::string line = std::to_string(elapsedMs);
    line += ',';
    line += std::to_string(threadId);
    line += ',';
    line += category;
    line += ',';
    line += LevelName(level);
    line += ",\"";
    line += ReplaceAllCopy(message, "\"", "\"\"", replaced);
    line += "\"\n";
    return line;
}

void CLog::Write(const char* category, size_t length, Level level, const std::ostringstream& message)
{
    const auto now = std::chrono::system_clock::now();
    const int64_t elapsedMs = std::chrono::duration_cast<std::chrono::microseconds>(now - mStartTime).count() / 1000;
    const std::string_view name(category, length);

    bool csv = false;
    bool toFile = false;
    bool toConsole = false;
    bool colours = false;
    {
        std::shared_lock lock(mMutex);
        csv = mConfig.mCsvFormat;
        toFile = mConfig.mFile.is_open();
        toConsole = mConfig.mLogInRelease;
        colours = mConfig.mOutputColors;
    }

    const std::string text = message.str();
    const std::string line = csv ? FormatCsvLine(elapsedMs, CurrentThreadId(), name, level, text)
                                 : FormatPlainLine(elapsedMs, CurrentThreadId(), name, mCategoryWidth, level, text);

    if (toFile || toConsole)
    {
        std::lock_guard lock(mWriteMutex);
        if (toFile)
        {
            std::cout << line;
            std::cout.flush();
        }
        else
        {
            if (colours)
            {
                if (level == kError)
                    std::cout << "\x1b[1;31m";
                else if (level == kWarning)
                    std::cout << "\x1b[1;33m";
            }
            std::cout << line;
            if (colours)
                std::cout << "\x1b[0m";
            std::cout.flush();
        }
    }

    std::lock_guard lock(mOutputMutex);
    if (mOutput != nullptr)
        mOutput->WriteLine(line);
}

bool CLog::Except(const char* category, size_t length, const char* message, size_t messageLength)
{
    if (IsEnabled(category, length, kExcept))
        throw std::logic_error(std::string(message, messageLength));
    return IsEnabled(category, length, kAssert);
}

void CLog::SetCategoryLevel(const char* category, size_t length, Level level)
{
    std::unique_lock lock(mMutex);
    const std::string name(category, length);
    {
        std::lock_guard writeLock(mWriteMutex);
        std::cout << "[LOG] Setting category " << name << " to level " << LevelName(level) << "\n";
        std::cout.flush();
    }
    mConfig.mCategories[name] = level;
}

bool CLog::GetCategoryLevel(std::string_view category, Level& out) const
{
    std::shared_lock lock(mMutex);
    const auto it = mConfig.mCategories.find(category);
    if (it == mConfig.mCategories.end())
        return false;
    out = it->second;
    return true;
}

size_t CLog::GetCategoryCount() const
{
    std::shared_lock lock(mMutex);
    return mConfig.mCategories.size();
}

CLog::Level CLog::LevelFromString(const char* text, size_t length)
{
    const std::string_view name(text, length);
    for (int i = 0; i < kLevelCount; ++i)
        if (name == kLevelNames[i])
            return static_cast<Level>(i);
    std::cout << "Log level " << name << " not existing." << "\n";
    return kError;
}

namespace
{
void LogTextAt(const std::string& category, const std::string& message, CLog::Level level)
{
    const size_t nul = category.find('\0');
    const size_t length = nul == std::string::npos ? category.size() : nul;
    CLog::GetInstance()->LogIfEnabled(category.c_str(), length, level, message.c_str());
}
} // namespace

void CLog::LogInfoText(const std::string& category, const std::string& message) { LogTextAt(category, message, kInfo); }
void CLog::LogWarningText(const std::string& category, const std::string& message) { LogTextAt(category, message, kWarning); }
void CLog::LogErrorText(const std::string& category, const std::string& message) { LogTextAt(category, message, kError); }

void CLog::SetOutput(Output* output)
{
    std::lock_guard lock(mOutputMutex);
    mOutput = output;
}

void CLog::RemoveOutput(Output* output)
{
    std::lock_guard lock(mOutputMutex);
    if (mOutput == output)
        mOutput = nullptr;
}

void CLog::InstallConfig(Config&& config)
{
    std::unique_lock lock(mMutex);
    std::lock_guard writeLock(mWriteMutex); // no line is half-written into a file being closed
    mConfig = std::move(config);
    RefreshFlags();
}

void CLog::WithConfigLocked(const std::function<void(Config&)>& fn)
{
    std::unique_lock lock(mMutex);
    std::lock_guard writeLock(mWriteMutex);
    fn(mConfig);
    RefreshFlags();
}

} // namespace Halvorn
