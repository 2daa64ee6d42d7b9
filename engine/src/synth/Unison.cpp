#include "synth/Unison.h"

#include <cmath>

namespace Ostrand::FenmarSynth
{

namespace
{

/** Step for n members from t: int(2t) for odd n, 2 * int(t) for even n, so even stacks stay symmetric. */
int32_t SymmetricStep(double t, int32_t n) noexcept
{
    return (n & 1) != 0 ? static_cast<int32_t>(2.0 * t) : 2 * static_cast<int32_t>(t);
}

} // namespace

int32_t Unison::DetuneStep(double x, int32_t n) noexcept
{
    if (n < 2)
        return 0;
    const int32_t step = SymmetricStep(x * 4096.0 / (n - 1), n);
    return step == 0 && x > 0.0 ? 1 : step;
}

int32_t Unison::PanStep(double x, int32_t n) noexcept
{
    if (n < 2)
        return 0;
    return SymmetricStep(x * 32768.0 / (n - 1), n);
}

int32_t Unison::GainCorrection(int32_t n) noexcept
{
    if (n < 1)
        return 0;
    return static_cast<int32_t>(std::log(static_cast<double>(n)) * 184.6649652337873 + 0.5);
}

} // namespace Ostrand::FenmarSynth
