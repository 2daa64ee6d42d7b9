#pragma once

#include "CaptureStdout.h"
#include "Log.h"
#include "LogTestSupport.h"

#include <mutex>
#include <string>
#include <vector>

namespace Halvorn::Testing
{

/**
 * Switches console logging on with every level of `category` shown, keeps the console quiet and
 * records the message text of each line logged in that category.
 */
class LogRecorder : public CLog::Output
{
public:
    explicit LogRecorder(const std::string& category) : mCategory(category)
    {
        CLog* log = SwitchConsoleLogOn();
        log->SetCategoryLevel(category, CLog::kDebug);
        log->SetOutput(this);
    }
    ~LogRecorder() override { CLog::GetInstance()->RemoveOutput(this); }

    void WriteLine(const std::string& line) override
    {
        // "| ms | Tid | category | level | message\n"
        const std::string head = " | " + mCategory;
        const size_t at = line.find(head);
        if (at == std::string::npos)
            return;
        const size_t levelStart = line.find("| ", at + head.size()) + 2;
        const size_t levelEnd = line.find(' ', levelStart);
        const size_t message = line.find(" | ", levelEnd) + 3;
        std::lock_guard lock(mMutex);
        mEntries.push_back(
            { line.substr(levelStart, levelEnd - levelStart), line.substr(message, line.size() - message - 1) });
    }

    /** The messages logged at `level` ("info", "notice"...), in order. */
    std::vector<std::string> At(const std::string& level) const
    {
        std::lock_guard lock(mMutex);
        std::vector<std::string> messages;
        for (const auto& entry : mEntries)
            if (entry.first == level)
                messages.push_back(entry.second);
        return messages;
    }

    /** Every message, whatever its level. */
    size_t Count() const
    {
        std::lock_guard lock(mMutex);
        return mEntries.size();
    }

    void Clear()
    {
        std::lock_guard lock(mMutex);
        mEntries.clear();
    }

private:
    std::string mCategory;
    CaptureStdout mQuiet;
    mutable std::mutex mMutex;
    std::vector<std::pair<std::string, std::string>> mEntries;
};

} // namespace Halvorn::Testing
