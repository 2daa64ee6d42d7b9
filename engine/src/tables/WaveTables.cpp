#include "tables/WaveTables.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Ostrand::FenmarSynth
{
namespace
{

constexpr double kTwoPi = 2.0 * std::numbers::pi;

/** Phase of entry i: the middle of its 1/4096 slice of the cycle. */
double PhaseOf(int32_t i)
{
    return (i + 0.5) / kWaveTableSize;
}

/** Fills a table from a function of the phase t (0..1). */
template <class Fn>
void Fill(WaveTable& table, Fn&& fn)
{
    for (int32_t i = 0; i < kWaveTableSize; ++i)
        table[i] = WaveTables::Encode(fn(PhaseOf(i)));
}

/** One harmonic and its amplitude in a sum of sines. */
struct Harmonic
{
    int32_t mNumber;
    double mAmplitude;
};

/** The sum of a_k sin(k x), scaled so that its largest sample magnitude is 1. */
void FillSumOfSines(WaveTable& table, const std::vector<Harmonic>& harmonics)
{
    std::array<double, kWaveTableSize> y {};
    double peak = 0.0;
    for (int32_t i = 0; i < kWaveTableSize; ++i)
    {
        const double x = kTwoPi * PhaseOf(i);
        double sum = 0.0;
        for (const Harmonic& h : harmonics)
            sum += h.mAmplitude * std::sin(h.mNumber * x);
        y[i] = sum;
        peak = std::max(peak, std::fabs(sum));
    }
    for (int32_t i = 0; i < kWaveTableSize; ++i)
        table[i] = WaveTables::Encode(y[i] / peak);
}

/**
 * The sawtooth with a smoothed fall, built from its first 21 sine harmonics and scaled to peak 1.
 * This gives the described shape: the rise from 0 to the peak near entry 1817, the S-shaped fall
 * through 0 at mid-cycle to -1 near entry 2278, and odd symmetry around the middle.
 */
void FillSmoothSaw(WaveTable& table)
{
    static const double amplitudes[] = { 0.7279,  -0.3531, 0.2241,  -0.1571, 0.1155,  -0.0871, 0.0666,
                                         -0.0514, 0.0398,  -0.0310, 0.0241,  -0.0188, 0.0147,  -0.0115,
                                         0.0090,  -0.0070, 0.0055,  -0.0043, 0.0033,  -0.0026, 0.0020 };
    std::vector<Harmonic> harmonics;
    for (int32_t k = 0; k < 21; ++k)
        harmonics.push_back({ k + 1, amplitudes[k] });
    FillSumOfSines(table, harmonics);
}

/**
 * The bipolar pulse: attenuation floor(16384 * (2^(2j / 2048) - 1)) for the pair of entries 2j
 * and 2j + 1 of the first half (from full level at the start to near silence at mid-cycle), and
 * the mirror image with the sign bit set on the second half.
 */
void FillBipolarPulse(WaveTable& table)
{
    for (int32_t i = 0; i < kWaveTableSize / 2; ++i)
    {
        const double attenuation = std::floor(16384.0 * (std::exp2((i & ~1) / 2048.0) - 1.0));
        table[i] = static_cast<uint16_t>(std::min(attenuation, double(kWaveSilent)));
    }
    for (int32_t i = kWaveTableSize / 2; i < kWaveTableSize; ++i)
        table[i] = table[kWaveTableSize - 1 - i] | kWaveNegative;
}

/** Attenuation doubled (limited to silence), sign kept: y becomes y * |y|. */
uint16_t Squared(uint16_t entry)
{
    const int32_t attenuation = std::min<int32_t>((entry & kWaveSilent) * 2, kWaveSilent);
    return static_cast<uint16_t>(attenuation | (entry & kWaveNegative));
}

std::array<WaveTable, kWaveTableCount> BuildAll()
{
    std::array<WaveTable, kWaveTableCount> w {};
    constexpr int32_t n = kWaveTableSize;
    constexpr int32_t half = n / 2;

    Fill(w[0], [](double t) { return std::sin(kTwoPi * t); });
    Fill(w[1], [](double t) { return std::cos(kTwoPi * t); });
    Fill(w[2],
         [](double t)
         {
             if (t < 0.5)
             {
                 const double u = 2.0 * t;
                 return 4.0 * u * (1.0 - u);
             }
             const double u = 2.0 * t - 1.0;
             return -4.0 * u * (1.0 - u);
         });
    Fill(w[3], [](double t) { return t < 0.25 ? 4.0 * t : (t < 0.75 ? 2.0 - 4.0 * t : 4.0 * t - 4.0); });
    Fill(w[4], [](double t) { return std::tanh(6.5 * std::sin(kTwoPi * t)); });
    Fill(w[5], [](double t) { return t < 0.5 ? 1.0 : -1.0; });
    Fill(w[6], [](double t) { return 8.0 * (t - 0.5) * (t - 0.5) - 1.0; });
    FillSmoothSaw(w[7]);
    Fill(w[8], [](double t) { return t < 0.5 ? 2.0 * t : 2.0 * t - 2.0; });
    for (int32_t i = 0; i < n; ++i)
        w[9][i] = Squared(w[0][i]);
    for (int32_t i = 0; i < n; ++i)
    {
        const bool first = i < half;
        w[10][i] = first ? w[0][i] : kWaveSilent;
        w[11][i] = first ? w[9][i] : kWaveSilent;
        w[12][i] = first ? w[0][2 * i] : kWaveSilent;
        w[13][i] = first ? w[9][2 * i] : kWaveSilent;
        w[14][i] = first ? static_cast<uint16_t>(w[0][2 * i] & ~kWaveNegative) : kWaveSilent;
        w[15][i] = first ? static_cast<uint16_t>(w[9][2 * i] & ~kWaveNegative) : kWaveSilent;
        w[16][i] = static_cast<uint16_t>(w[0][i] & ~kWaveNegative);
        const int32_t j = i % half;
        w[17][i] = j < half / 2 ? w[0][j] : kWaveSilent;
    }
    FillBipolarPulse(w[18]);
    FillSumOfSines(w[19], { { 1, 0.0601 }, { 3, 0.3583 }, { 4, 0.3583 }, { 6, 0.3014 }, { 7, 0.0775 } });
    FillSumOfSines(w[20], { { 1, 0.4659 }, { 2, 0.4713 }, { 4, 0.0271 }, { 5, 0.2057 }, { 7, 0.3617 } });
    FillSumOfSines(w[21], { { 1, 0.8247 }, { 24, 0.0608 }, { 25, 0.0615 }, { 45, 0.0963 }, { 46, 0.0975 } });
    FillSumOfSines(w[22],
                   { { 6, 0.2074 }, { 7, 0.2197 }, { 11, 0.0565 }, { 12, 0.2327 }, { 15, 0.2074 }, { 16, 0.2248 } });
    FillSumOfSines(w[23], { { 1, 0.6647 }, { 2, 0.2527 }, { 3, 0.3738 } });
    FillSumOfSines(w[24], { { 2, 0.7342 }, { 3, 0.2546 }, { 5, 0.2142 } });
    return w;
}

} // namespace

uint16_t WaveTables::Encode(double y) noexcept
{
    const double magnitude = std::fabs(y);
    uint16_t attenuation = kWaveSilent;
    if (magnitude >= 1.0)
        attenuation = 0;
    else if (magnitude > 0.0)
        attenuation = static_cast<uint16_t>(std::min(std::round(-std::log2(magnitude) * 1024.0), double(kWaveSilent)));
    return static_cast<uint16_t>(attenuation | (y < 0.0 ? kWaveNegative : 0));
}

double WaveTables::Decode(uint16_t entry) noexcept
{
    const int32_t attenuation = entry & kWaveSilent;
    if (attenuation == kWaveSilent)
        return 0.0;
    const double magnitude = std::exp2(-attenuation / 1024.0);
    return (entry & kWaveNegative) != 0 ? -magnitude : magnitude;
}

const std::array<WaveTable, kWaveTableCount>& WaveTables::All() noexcept
{
    static const std::array<WaveTable, kWaveTableCount> tables = BuildAll();
    return tables;
}

const uint16_t* WaveTables::Get(int32_t index) noexcept
{
    const auto& all = All();
    if (index < 0 || index >= kWaveTableCount)
        index = 0;
    return all[index].data();
}

} // namespace Ostrand::FenmarSynth
