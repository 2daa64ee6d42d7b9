#include "tables/CarrierGain.h"

namespace Ostrand::FenmarSynth
{

const std::array<int32_t, 6> CarrierGain = { 0, 256, 406, 512, 594, 662 };

} // namespace Ostrand::FenmarSynth
