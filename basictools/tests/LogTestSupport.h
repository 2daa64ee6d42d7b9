#pragma once

#include "Log.h"

namespace Halvorn::Testing
{

/** Switches console logging on (colours and CSV as asked) on the current logger and returns it. */
inline CLog* SwitchConsoleLogOn(bool colours = false, bool csv = false)
{
    CLog* log = CLog::GetInstance();
    log->WithConfigLocked([&](CLog::Config& config) {
        config.mLogInRelease = true;
        config.mOutputColors = colours;
        config.mCsvFormat = csv;
    });
    return log;
}

/** Starts each test from a fresh logger and leaves none behind. */
struct FreshLogger
{
    FreshLogger() { CLog::DestroyInstance(); }
    ~FreshLogger() { CLog::DestroyInstance(); }
};

} // namespace Halvorn::Testing
