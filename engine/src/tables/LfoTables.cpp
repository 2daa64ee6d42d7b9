#include "tables/LfoTables.h"

namespace Ostrand::FenmarSynth
{

// clang-format off
// Entry i = round(127 * sin((i + 0.5) / 64 * pi / 2)).
const std::array<uint8_t, 64> LfoSineTable = {
      2,   5,   8,  11,  14,  17,  20,  23,  26,  29,  32,  35,  38,  41,  44,  47,
     50,  53,  56,  58,  61,  64,  67,  69,  72,  74,  77,  79,  82,  84,  86,  89,
     91,  93,  95,  97,  99, 101, 103, 105, 106, 108, 110, 111, 113, 114, 115, 117,
    118, 119, 120, 121, 122, 123, 124, 124, 125, 125, 126, 126, 127, 127, 127, 127,
};

const std::array<uint8_t, 9> LfoSyncTable = { 2, 3, 4, 6, 8, 12, 16, 24, 32 };

const std::array<int32_t, 8> PitchModSensTable = { 0, 10, 20, 33, 55, 92, 153, 255 };
// clang-format on

} // namespace Ostrand::FenmarSynth
