#pragma once

#include <exception>
#include <string>

namespace Halvorn
{

/**
 * The program's own exception: configuration errors, malformed data files, missing
 * resources, out-of-range indices and corrupt archives.
 *
 * The text returned by what() already carries where the error arose:
 * message + "(" + where + ":" + line + ")". Catch sites catch std::exception and log what().
 * Any thread may throw or catch it.
 */
class CException : public std::exception
{
public:
    /** @param where the source file of the throw site, or at some places the throwing function's name. */
    CException(const std::string& message, const char* where, int line);

    const char* what() const noexcept override { return mText.c_str(); }

private:
    std::string mText;
};

} // namespace Halvorn

/** Throws CException with the current source file and line. */
#define HALVORN_THROW(message) throw ::Halvorn::CException((message), __FILE__, __LINE__)
