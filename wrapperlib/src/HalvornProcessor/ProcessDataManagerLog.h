#pragma once

// Log statements of the process-data manager and the host event conversion: the usual
// "<file>:<line> [<function>] " prefix followed by any number of streamed parts. Nothing is
// formatted (nor allocated) unless the category passes the level.

#include "Log.h"
#include "LogMacros.h"

#include <ostream>

namespace Halvorn::WrapperLib
{

/** A named value streamed as "\n[LOG] ## name = value". */
template <typename T>
struct LoggedVar
{
    const char* mName;
    const T& mValue;
};

template <typename T>
std::ostream& operator<<(std::ostream& stream, const LoggedVar<T>& var)
{
    return stream << "\n[LOG] ## " << var.mName << " = " << var.mValue;
}

template <typename T>
LoggedVar<T> LogVar(const char* name, const T& value)
{
    return { name, value };
}

} // namespace Halvorn::WrapperLib

#define PDM_LOG(category, level, ...)                                                                                  \
    ::Halvorn::CLog::GetInstance()->LogIfEnabled((category), (level), ::Halvorn::SourceFileBaseName(__FILE__), ":",    \
                                                 __LINE__, " [", __func__, "] ", __VA_ARGS__)
#define PDM_LOG_DEBUG(category, ...) PDM_LOG(category, ::Halvorn::CLog::kDebug, __VA_ARGS__)
#define PDM_LOG_INFO(category, ...) PDM_LOG(category, ::Halvorn::CLog::kInfo, __VA_ARGS__)
#define PDM_LOG_NOTICE(category, ...) PDM_LOG(category, ::Halvorn::CLog::kNotice, __VA_ARGS__)
#define PDM_LOG_WARNING(category, ...) PDM_LOG(category, ::Halvorn::CLog::kWarning, __VA_ARGS__)
#define PDM_LOG_ERROR(category, ...) PDM_LOG(category, ::Halvorn::CLog::kError, __VA_ARGS__)
