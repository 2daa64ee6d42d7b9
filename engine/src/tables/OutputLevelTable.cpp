#include "tables/OutputLevelTable.h"

namespace Ostrand::FenmarSynth
{

// clang-format off
// A steeper curve over the lowest 35 levels, then one step per level down to 0 at 99.
const std::array<uint8_t, 100> OutputLevelTable = {
    127, 122, 118, 114, 110, 107, 104, 102, 100, 98, 96, 94, 92, 90, 88, 86, 85, 84, 82, 81,
    79,  78,  77,  76,  75,  74,  73,  72,  71,  70, 69, 68, 67, 66, 65, 64, 63, 62, 61, 60,
    59,  58,  57,  56,  55,  54,  53,  52,  51,  50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40,
    39,  38,  37,  36,  35,  34,  33,  32,  31,  30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20,
    19,  18,  17,  16,  15,  14,  13,  12,  11,  10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0,
};
// clang-format on

} // namespace Ostrand::FenmarSynth
