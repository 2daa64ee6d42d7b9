#pragma once

#include "Log.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib::Testing
{

/**
 * A fresh logger for the test's lifetime that writes every line of the named categories (at
 * `level` and above) into a list as well. The logger is destroyed again at the end.
 */
class LogCapture : public CLog::Output
{
public:
    explicit LogCapture(const std::vector<std::string>& categories, CLog::Level level = CLog::kNotice)
    {
        CLog::DestroyInstance();
        CLog* log = CLog::GetInstance();
        log->WithConfigLocked([](CLog::Config& config) { config.mLogInRelease = true; });
        for (const std::string& category : categories)
            log->SetCategoryLevel(category, level);
        log->SetOutput(this);
    }

    ~LogCapture() override
    {
        CLog::GetInstance()->SetOutput(nullptr);
        CLog::DestroyInstance();
    }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void WriteLine(const std::string& line) override
    {
        std::lock_guard lock(mMutex);
        mLines.push_back(line);
    }

    /** Whether some line holds `text`. */
    bool Contains(const std::string& text) const
    {
        std::lock_guard lock(mMutex);
        for (const std::string& line : mLines)
        {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

/**
 * Waits for a condition that another thread makes true. The deadline only keeps a broken test from
 * hanging; no test asserts anything about how long the wait took.
 */
class Signal
{
public:
    void Notify(const std::function<void()>& change = {})
    {
        {
            std::lock_guard lock(mMutex);
            if (change)
                change();
            ++mCount;
        }
        mChanged.notify_all();
    }

    /** True once Notify was called `count` times in all. */
    bool WaitFor(int count)
    {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(20), [&] { return mCount >= count; });
    }

    int GetCount()
    {
        std::lock_guard lock(mMutex);
        return mCount;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mCount = 0;
};

} // namespace Halvorn::WrapperLib::Testing
