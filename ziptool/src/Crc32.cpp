#include "Crc32.h"

#include <array>

namespace Halvorn
{

namespace
{

/** The 256-entry table of the reflected polynomial, built on first use. */
const std::array<uint32_t, 256>& Crc32Table()
{
    static const std::array<uint32_t, 256> table = []
    {
        std::array<uint32_t, 256> t {};
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            t[i] = c;
        }
        return t;
    }();
    return table;
}

} // namespace

uint32_t ComputeCrc32(const void* data, size_t size, uint32_t crc) noexcept
{
    const std::array<uint32_t, 256>& table = Crc32Table();
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint32_t c = ~crc;
    for (size_t i = 0; i < size; ++i)
        c = table[(c ^ bytes[i]) & 0xFFu] ^ (c >> 8);
    return ~c;
}

} // namespace Halvorn
