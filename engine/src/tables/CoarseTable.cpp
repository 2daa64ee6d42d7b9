#include "tables/CoarseTable.h"

namespace Ostrand::FenmarSynth
{

// About 4096 * log2(ratio) (within two units); every entry is even, so the ratio frequency word
// keeps bit 0 free for the fixed-mode mark.
const std::array<int16_t, 66> CoarseTable = {
    -8192, -4096, 0,     4096,  6492,  8192,  9512,  10588, 11500, 12288, 12984, 13608, 14170, 14684,
    15156, 15596, 16004, 16384, 16744, 17080, 17400, 17704, 17992, 18266, 18528, 18780, 19020, 19252,
    19476, 19692, 19898, 20100, 20292, 20480, 20662, 20838, 21010, 21176, 21338, 21496, 21650, 21798,
    21944, 22086, 22226, 22362, 22494, 22624, 22752, 22876, 22998, 23118, 23234, 23350, 23462, 23572,
    23680, 23786, 23892, 23994, 24096, 24194, 24292, 24388, 24482, 24576,
};

} // namespace Ostrand::FenmarSynth
