#pragma once

#include "Log.h"

#include <cstdint>
#include <string>

namespace Halvorn
{

/**
 * Measures a stretch of work and logs its duration when it goes out of scope:
 * name + " : " + duration + " " + unit ("ms", or "micros" when not counted in milliseconds).
 * One thread per object.
 */
class CTiming
{
public:
    CTiming(std::string name, CLog::Level level, bool inMilliseconds, std::string category);
    virtual ~CTiming();

    /** "ms" when counted in milliseconds, "micros" otherwise. */
    virtual const char* GetUnit() const;

    /** The whole-unit duration between start and `endNs` (steady-clock nanoseconds). */
    int64_t DurationTo(int64_t endNs) const;

protected:
    /** Takes the end time if it was not taken yet. */
    void TakeEnd();
    static int64_t NowNs();

    std::string mName;
    std::string mCategory;
    int32_t mLevel;
    bool mInMilliseconds;
    int64_t mStart;
    int64_t mEnd = 0;
};

} // namespace Halvorn
