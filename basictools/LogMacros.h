#pragma once

#include "Log.h"

#include <cstring>
#include <sstream>
#include <string_view>

namespace Halvorn
{

/** A value named in a log statement: written as "[LOG] ## name = value". */
template <typename T>
struct LogNamedValue
{
    const char* mName;
    const T& mValue;
};

template <typename T>
LogNamedValue<T> MakeLogNamedValue(const char* name, const T& value)
{
    return {name, value};
}

/** The file name of a source path, without folders and extension ("a/b/PlugInHandler.cpp" -> "PlugInHandler"). */
constexpr std::string_view SourceFileBaseName(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    const size_t dot = path.rfind('.');
    if (dot != std::string_view::npos && dot > 0)
        path.remove_suffix(path.size() - dot);
    return path;
}

namespace LogDetail
{
template <typename T>
void StreamNamedValue(std::ostringstream& stream, const LogNamedValue<T>& value)
{
    stream << "\n[LOG] ## " << value.mName << " = " << value.mValue;
}

/** file ":" line " [" function "] " message, then one "[LOG] ## name = value" line per value. */
template <typename Message, typename... Values>
void LogAt(std::string_view category, CLog::Level level, const char* file, int line, const char* function,
           const Message& message, const Values&... values)
{
    CLog* log = CLog::GetInstance();
    if (!log->IsEnabled(category, level))
        return;
    std::ostringstream stream;
    stream << SourceFileBaseName(file) << ":" << line << " [" << function << "] " << message;
    (StreamNamedValue(stream, values), ...);
    log->Write(category, level, stream);
}

/** A failed condition that is reported and then ignored: "Condition failed  => " ... "in file : " ... */
template <typename Message>
void ConditionFailed(std::string_view category, const char* condition, const char* file, int line, const Message& message)
{
    CLog* log = CLog::GetInstance();
    if (!log->IsEnabled(category, CLog::kError))
        return;
    std::ostringstream stream;
    stream << "Condition failed  => " << condition << "\n"
           << "in file : " << SourceFileBaseName(file) << ":" << line << "\n"
           << message;
    log->Write(category, CLog::kError, stream);
}

/** A failed assertion: reported at "error", then CLog::Except, which may throw std::logic_error. */
template <typename Message>
void AssertFailed(std::string_view category, const char* condition, const char* file, int line, const Message& message)
{
    CLog* log = CLog::GetInstance();
    if (log->IsEnabled(category, CLog::kError))
    {
        std::ostringstream stream;
        stream << "assert fail  => " << condition << "\n"
               << "at file : " << file << ":" << line << "\n"
               << message;
        log->Write(category, CLog::kError, stream);
    }
    log->Except(category.data(), category.size(), condition, std::strlen(condition));
}
} // namespace LogDetail

} // namespace Halvorn

/** Names a value for HLOG: HLOG(cat, level, "msg", HLOG_VAR(x)) adds "[LOG] ## x = <x>". */
#define HLOG_VAR(expr) ::Halvorn::MakeLogNamedValue(#expr, (expr))

/** Logs "<file>:<line> [<function>] <message>" plus one line per HLOG_VAR, when the category passes the level. */
#define HLOG(category, level, ...) \
    ::Halvorn::LogDetail::LogAt((category), (level), __FILE__, __LINE__, __func__, __VA_ARGS__)

#define HLOG_DEBUG(category, ...) HLOG(category, ::Halvorn::CLog::kDebug, __VA_ARGS__)
#define HLOG_INFO(category, ...) HLOG(category, ::Halvorn::CLog::kInfo, __VA_ARGS__)
#define HLOG_NOTICE(category, ...) HLOG(category, ::Halvorn::CLog::kNotice, __VA_ARGS__)
#define HLOG_WARNING(category, ...) HLOG(category, ::Halvorn::CLog::kWarning, __VA_ARGS__)
#define HLOG_ERROR(category, ...) HLOG(category, ::Halvorn::CLog::kError, __VA_ARGS__)

/** Reports a false condition at "error" and goes on. Evaluates to the condition. */
#define HCHECK(category, condition, message)                                                                 \
    ((condition) ? true                                                                                      \
                 : (::Halvorn::LogDetail::ConditionFailed((category), #condition, __FILE__, __LINE__, message), \
                    false))

/** Reports a false condition at "error", then throws std::logic_error when the category's threshold is "except" or lower. */
#define HASSERT_MSG(category, condition, message)                                                         \
    do                                                                                                    \
    {                                                                                                     \
        if (!(condition))                                                                                 \
            ::Halvorn::LogDetail::AssertFailed((category), #condition, __FILE__, __LINE__, message);      \
    } while (false)

#define HASSERT(category, condition) HASSERT_MSG(category, condition, "")
