#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Halvorn::WrapperLib::Base64
{

/**
 * Base64 with the standard alphabet (A-Z a-z 0-9 + /) and '=' padding, as the preferences file
 * stores data blocks. Pure functions: any thread.
 */

/** The Base64 text of `length` bytes (empty for none). */
std::string Encode(const uint8_t* data, size_t length);

/**
 * Decodes `text` into `out` (replaced). The text must be whole groups of four characters of the
 * alphabet, with one or two '=' only at the end of the last group; no white space. Returns false
 * for anything else, with `out` left empty.
 */
bool Decode(std::string_view text, std::vector<uint8_t>& out);

} // namespace Halvorn::WrapperLib::Base64
