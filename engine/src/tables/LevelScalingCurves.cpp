#include "tables/LevelScalingCurves.h"

namespace Ostrand::FenmarSynth
{

const std::array<uint8_t, kLevelScaleCurveSize> LevelScaleLinearCurve = {
    0,   8,   16,  24,  32,  40,  48,  56,  64,  72,  80,  88,  96,  104, 112, 120, 128, 136,
    144, 152, 160, 168, 178, 184, 192, 200, 208, 216, 224, 232, 240, 248, 255, 255, 255, 255,
};

const std::array<uint8_t, kLevelScaleCurveSize> LevelScaleExpCurve = {
    0,  1,  2,  3,  4,  5,   6,   7,   8,   9,   11,  14,  16,  19,  23,  28,  33,  39,
    47, 57, 67, 80, 95, 113, 134, 160, 190, 224, 255, 255, 255, 255, 255, 255, 255, 255,
};

} // namespace Ostrand::FenmarSynth
