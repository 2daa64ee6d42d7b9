#pragma once

#include "Log.h"
#include "LogMacros.h"

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

/**
 * The log lines of the signal registries and the connector. Every line is built only once its
 * category is known to be on: lookups run for every connection of a GUI description and most of
 * their lines are off. Integers are written with std::to_string, whatever locale a host gave the
 * C++ streams.
 */
namespace Halvorn::JuceHalvornLib::DeclarativeUI::SignalsLog
{

inline void AppendPart(std::string& out, std::string_view text)
{
    out += text;
}

inline void AppendPart(std::string& out, char character)
{
    out += character;
}

template <typename Int>
requires std::integral<Int> &&
    (!std::same_as<Int, char>)&&(!std::same_as<Int, bool>)void AppendPart(std::string& out, Int value)
{
    out += std::to_string(value);
}

template <typename... Parts>
std::string Concat(const Parts&... parts)
{
    std::string message;
    (AppendPart(message, parts), ...);
    return message;
}

/** file ":" line " [" context "] " + the parts, when `category` passes `level`. */
template <typename... Parts>
void InContext(std::string_view category, CLog::Level level, const char* file, int line, const char* context,
               const Parts&... parts)
{
    if (!CLog::GetInstance()->IsEnabled(category, level))
        return;
    LogDetail::LogAt(category, level, file, line, context, Concat(parts...));
}

/** The parts as the whole message, for lines that carry their own bracketed prefix. */
template <typename... Parts>
void Plain(std::string_view category, CLog::Level level, const Parts&... parts)
{
    CLog* log = CLog::GetInstance();
    if (!log->IsEnabled(category, level))
        return;
    log->LogIfEnabled(category, level, Concat(parts...));
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI::SignalsLog

/** Logs with the location prefix and the operation's name `context` (a string literal). */
#define HALVORN_DUI_LOG_AT(category, level, context, ...)                                                              \
    ::Halvorn::JuceHalvornLib::DeclarativeUI::SignalsLog::InContext((category), (level), __FILE__, __LINE__,           \
                                                                    (context), __VA_ARGS__)
