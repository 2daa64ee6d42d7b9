#pragma once

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/** Number of operator wave tables (OscWave 0..24). */
constexpr int32_t kWaveTableCount = 25;
/** Entries per wave table (one cycle). */
constexpr int32_t kWaveTableSize = 4096;
/** Attenuation of a silent entry (the largest 14-bit value). */
constexpr uint16_t kWaveSilent = 16383;
/** Bit of an entry that marks a negative sample. */
constexpr uint16_t kWaveNegative = 0x4000;

/** One cycle of an operator wave in logarithmic form. */
using WaveTable = std::array<uint16_t, kWaveTableSize>;

/**
 * The 25 operator waves in the form the operators read them: entry i stands for the phase
 * (i + 0.5) / 4096 of a cycle; bits 0..13 hold the attenuation of |y| in 1/1024 octave
 * (round(-log2|y| * 1024), at most 16383 = silent) and bit 14 marks a negative y. Table 0 is the
 * sine; 1 cosine; 2 parabolic sine; 3 triangle; 4 tanh(6.5 sin); 5 square; 6 a parabola; 7 a
 * sawtooth with a smoothed fall; 8 sawtooth; 9 sin*|sin|; 10..17 half-wave, double-speed and
 * rectified forms of 0 and 9; 18 a bipolar pulse; 19..24 sums of sines.
 *
 * Built once on first use (thread-safe static); take the pointers during set-up, not in a render
 * loop.
 */
class WaveTables
{
public:
    /** The wave table for OscWave index 0..24; other indices give table 0. Any thread. */
    static const uint16_t* Get(int32_t index) noexcept;

    /** Entry for a sample value y in -1..1 (|y| above 1 saturates to attenuation 0). Pure. */
    static uint16_t Encode(double y) noexcept;

    /** The sample value an entry stands for: +-2^(-attenuation / 1024), 0 for a silent entry. Pure. */
    static double Decode(uint16_t entry) noexcept;

private:
    static const std::array<WaveTable, kWaveTableCount>& All() noexcept;
};

} // namespace Ostrand::FenmarSynth
