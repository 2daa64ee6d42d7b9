#pragma once

namespace Ostrand::FenmarSynth
{

/**
 * Clamp that maps NaN to the lower bound. Delay-line read positions go through it, so that no
 * sample rate, parameter or glide state can turn into an index outside a line. Any thread.
 */
template <typename T>
constexpr T SafeClamp(T value, T low, T high) noexcept
{
    return value > low ? (value < high ? value : high) : low;
}

} // namespace Ostrand::FenmarSynth
