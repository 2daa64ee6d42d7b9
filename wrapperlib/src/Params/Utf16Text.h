#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Halvorn::WrapperLib::Utf16Text
{

/**
 * Texts between the program's UTF-8 strings and the UTF-16 strings of the host interface. Invalid
 * input never throws: a malformed UTF-8 sequence or a lone surrogate becomes U+FFFD. Pure functions:
 * any thread (they allocate, so not the audio thread).
 */

/** The UTF-16 form of a UTF-8 text. */
std::u16string FromUtf8(std::string_view text);

/** The UTF-8 form of `length` UTF-16 units. */
std::string ToUtf8(const char16_t* text, size_t length);

/** The UTF-8 form of a zero-terminated UTF-16 text (empty for null). */
std::string ToUtf8(const char16_t* text);

/**
 * Writes the UTF-16 form of `text` into `buffer`: at most `maxUnits` units, never half of a surrogate
 * pair, then a terminating zero (so the buffer holds maxUnits + 1 units). Returns the units written.
 */
size_t CopyToBuffer(std::string_view text, char16_t* buffer, size_t maxUnits);

} // namespace Halvorn::WrapperLib::Utf16Text
