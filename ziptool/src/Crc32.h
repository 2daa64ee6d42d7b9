#pragma once

#include <cstddef>
#include <cstdint>

namespace Halvorn
{

/**
 * The CRC-32 checksum of the ZIP format (reflected polynomial 0x04C11DB7, initial value
 * 0xFFFFFFFF, final complement), table-driven. Pass the previous result as `crc` to continue a
 * checksum over several pieces; 0 starts a new one. Any thread.
 */
uint32_t ComputeCrc32(const void* data, size_t size, uint32_t crc = 0) noexcept;

} // namespace Halvorn
