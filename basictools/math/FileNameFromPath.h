#pragma once

#include <cstddef>

namespace Halvorn
{

/**
 * The part of `path` after the last character that is one of the `count` characters at
 * `separators`; the whole path when none occurs or the set is empty. No copy: the result points
 * into `path`. Used to put only a source file's name into exception texts. Any thread.
 */
constexpr const char* GetFileNameFromPath(const char* path, const char* separators, size_t count)
{
    if (path == nullptr || separators == nullptr || count == 0)
        return path;
    const char* result = path;
    for (const char* p = path; *p != '\0'; ++p)
    {
        for (size_t i = 0; i < count; ++i)
        {
            if (*p == separators[i])
            {
                result = p + 1;
                break;
            }
        }
    }
    return result;
}

} // namespace Halvorn
