#pragma once

#include <string>

namespace Halvorn::WrapperLib
{

/**
 * A value as text with `precision` decimals ("%.*f"). A negative precision picks the decimals from
 * the magnitude: 2 below 0.0005, 3 below 1, 2 below 10, 1 below 100, 0 from 100 on. The value is
 * first rounded to that many decimals (halves away from zero); a rounded magnitude below 2^-23 is
 * printed as 0, never "-0". The decimal separator is a point whatever the process locale. Any
 * thread (allocates).
 */
std::string FormatFloatAutoPrecision(int precision, float value);

} // namespace Halvorn::WrapperLib
