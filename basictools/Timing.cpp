#include "Timing.h"

#include <chrono>
#include <sstream>

namespace Halvorn
{

CTiming::CTiming(std::string name, CLog::Level level, bool inMilliseconds, std::string category)
    : mName(std::move(name)), mCategory(std::move(category)), mLevel(level), mInMilliseconds(inMilliseconds)
{
    mStart = NowNs();
}

CTiming::~CTiming()
{
    try
    {
        TakeEnd();
        CLog* log = CLog::GetInstance();
        const auto level = static_cast<CLog::Level>(mLevel);
        if (log->IsEnabled(mCategory, level))
        {
            std::ostringstream stream;
            stream << mName << " : " << DurationTo(mEnd) << " " << GetUnit();
            log->Write(mCategory, level, stream);
        }
    }
    catch (...)
    {
        // No exception leaves a destructor; a lost timing line is harmless.
    }
}

const char* CTiming::GetUnit() const { return mInMilliseconds ? "ms" : "micros"; }

int64_t CTiming::DurationTo(int64_t endNs) const
{
    return (endNs - mStart) / (mInMilliseconds ? 1000000 : 1000);
}

void CTiming::TakeEnd()
{
    if (mEnd == 0)
        mEnd = NowNs();
}

int64_t CTiming::NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace Halvorn
