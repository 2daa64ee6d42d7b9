#pragma once

#include <optional>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * The accessibility switch kept between sessions in a one-line file ("1": on; anything else:
 * off), and the process-wide mirror of the last state read or written.
 *
 * Threads: the file functions run on the message thread; the mirror may be read from any thread.
 */
class AccessibilityState
{
public:
    /**
     * The state the file at `path` holds: its first line is exactly "1" (on) or anything else,
     * an empty file included (off); empty when the file cannot be opened.
     */
    static std::optional<bool> Read(const std::string& path);

    /**
     * Replaces the file's content with "1" or "0" (no line break), through a temporary file renamed
     * over it, creating the folder when missing; a failure leaves the file as it was and answers
     * false. The mirror takes `on` in every case.
     */
    static bool Write(const std::string& path, bool on);

    /** The last state read or written in this process. Any thread. */
    static bool IsOn();

    /** Sets the mirror. Any thread. */
    static void SetOn(bool on);
};

} // namespace Halvorn::WrapperLib
