#include "Params/FloatFormat.h"

#include "NumberText.h"

#include <cmath>

namespace Halvorn::WrapperLib
{

namespace
{
int AutoDecimals(double magnitude)
{
    if (magnitude < 0.0005)
        return 2;
    if (magnitude < 1.0)
        return 3;
    if (magnitude < 10.0)
        return 2;
    if (magnitude < 100.0)
        return 1;
    return 0;
}

/** Precisions above this are printed as they are (the scale factor would lose the value). */
constexpr int kMaxRoundedDecimals = 9;
} // namespace

std::string FormatFloatAutoPrecision(int precision, float value)
{
    double x = value;
    const int decimals = precision < 0 ? AutoDecimals(std::fabs(x)) : precision;
    if (decimals <= kMaxRoundedDecimals && std::isfinite(x))
    {
        const double scale = std::pow(10.0, decimals);
        x = std::round(x * scale) / scale;
    }
    if (std::fabs(x) < std::ldexp(1.0, -23))
        x = 0.0;
    // A point whatever the process locale: the host, presets and the editor read these texts back.
    return NumberText::FormatFixed(x, decimals);
}

} // namespace Halvorn::WrapperLib
