#include "effects/blocks/ModulationExpTable.h"

#include <array>
#include <cmath>

namespace Ostrand::FenmarSynth
{

const float* ModulationExpTable::Get()
{
    static const std::array<float, kSize> table = []
    {
        std::array<float, kSize> t {};
        for (int k = 0; k < kSize; ++k)
            t[k] = static_cast<float>(std::exp2(4.0 * k / double(kSize - 1) - 2.0));
        return t;
    }();
    return table.data();
}

} // namespace Ostrand::FenmarSynth
