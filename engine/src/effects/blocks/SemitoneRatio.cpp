#include "effects/blocks/SemitoneRatio.h"

#include <array>
#include <cmath>

namespace Ostrand::FenmarSynth
{

namespace
{
constexpr int kLowest = -120;
constexpr int kEntries = 313; // -120 .. +192

struct SemitoneTable
{
    std::array<float, kEntries> ratio {};

    SemitoneTable()
    {
        for (int k = 0; k < kEntries; ++k)
            ratio[k] = static_cast<float>(std::exp2((k + kLowest) / 12.0));
    }
};

const SemitoneTable gSemitones;
} // namespace

float SemitoneRatio(float semitones) noexcept
{
    const float p = semitones - float(kLowest);
    if (!(p > 0.0f))
        return gSemitones.ratio[0];
    if (p >= float(kEntries - 1))
        return gSemitones.ratio[kEntries - 1];
    const int i = static_cast<int>(p);
    return gSemitones.ratio[i] + (gSemitones.ratio[i + 1] - gSemitones.ratio[i]) * (p - float(i));
}

} // namespace Ostrand::FenmarSynth
