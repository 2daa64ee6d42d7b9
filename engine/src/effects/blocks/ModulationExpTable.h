#pragma once

namespace Ostrand::FenmarSynth
{

/**
 * 8192 exponential modulation factors 2^(4·k/8191 - 2), from 0.25 to 4, read with linear
 * interpolation: the chorus turns a sine into an exponential delay sweep through it.
 * The table is filled once per process, on the first call of Get (a chorus constructor, so
 * before any processing); reading is safe on any thread afterwards.
 */
class ModulationExpTable
{
public:
    static constexpr int kSize = 8192;

    /** The filled table (fills it on the first call). Construction-time thread first. */
    static const float* Get();

    /** Entry at a fractional position p (clamped to 0..kSize - 1), linearly interpolated. */
    static float Read(const float* table, float position) noexcept
    {
        const float p = position > 0.0f ? (position < float(kSize - 1) ? position : float(kSize - 1)) : 0.0f;
        const int i = static_cast<int>(p);
        const int j = i + 1 < kSize ? i + 1 : i;
        return table[i] + (table[j] - table[i]) * (p - float(i));
    }
};

} // namespace Ostrand::FenmarSynth
