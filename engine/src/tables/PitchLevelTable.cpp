#include "tables/PitchLevelTable.h"

namespace Ostrand::FenmarSynth
{

// clang-format off
// Steep at both ends, linear (one step per level) from 20 to 85.
const std::array<uint8_t, 100> PitchLevelTable = {
    0,   12,  24,  33,  43,  52,  60,  67,  72,  76,  79,  82,  85,  87,  89,  91,  93,  95,  96,  97,
    98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117,
    118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137,
    138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157,
    158, 159, 160, 161, 162, 163, 166, 168, 171, 174, 177, 181, 186, 193, 201, 210, 220, 231, 243, 255,
};
// clang-format on

} // namespace Ostrand::FenmarSynth
