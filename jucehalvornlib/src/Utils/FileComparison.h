#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace Halvorn
{

/**
 * The MD5 digest (RFC 1321) of the bytes from the stream's current position to its end, as 32
 * lowercase hexadecimal digits. Reads in blocks of 8192 bytes. Any thread, with its own stream.
 */
std::string ComputeStreamMD5(std::istream& input);

/**
 * Whether the file at `path` holds exactly the stream's remaining bytes: its size must equal
 * `expectedSize` (checked first, without reading), then the MD5 digests must match. A path that
 * does not exist or is not a regular file throws std::filesystem::filesystem_error; a file that
 * cannot be opened compares unequal. Any thread.
 */
bool CompareFileContents(const std::string& path, std::istream& input, uint64_t expectedSize);

} // namespace Halvorn
