#include "tables/ExpTable.h"

#include <cmath>

namespace Ostrand::FenmarSynth
{

const std::array<uint16_t, kExpTableSize>& GetExpTable() noexcept
{
    static const std::array<uint16_t, kExpTableSize> table = []
    {
        std::array<uint16_t, kExpTableSize> t {};
        for (int32_t j = 0; j < kExpTableSize; ++j)
            t[j] = static_cast<uint16_t>(std::floor(16384.0 * std::exp2(j / 1024.0)) - 16384.0);
        return t;
    }();
    return table;
}

} // namespace Ostrand::FenmarSynth
