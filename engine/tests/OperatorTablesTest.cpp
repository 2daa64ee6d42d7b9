// The operator tables against their formulas, or against the data where they are given as data.
#include "tables/CarrierGain.h"
#include "tables/CoarseTable.h"
#include "tables/DetuneTable.h"
#include "tables/ExpTable.h"
#include "tables/LevelScalingCurves.h"
#include "tables/WaveTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

using namespace Ostrand::FenmarSynth;

namespace
{
constexpr double kTwoPi = 2.0 * std::numbers::pi;

/** The entry a sample value should have, computed here independently of the table code. */
int32_t ExpectedEntry(double y)
{
    const double m = std::fabs(y);
    int32_t attenuation = 16383;
    if (m > 0.0)
        attenuation = static_cast<int32_t>(std::min(std::max(std::round(-std::log2(m) * 1024.0), 0.0), 16383.0));
    return attenuation | (y < 0.0 ? 0x4000 : 0);
}

double Phase(int32_t i)
{
    return (i + 0.5) / 4096.0;
}

/** Sine amplitude of harmonic k of a decoded table. */
double Harmonic(const uint16_t* table, int32_t k)
{
    double sum = 0.0;
    for (int32_t i = 0; i < kWaveTableSize; ++i)
        sum += WaveTables::Decode(table[i]) * std::sin(k * kTwoPi * Phase(i));
    return sum * 2.0 / kWaveTableSize;
}

int32_t Attenuation(uint16_t entry)
{
    return entry & 0x3FFF;
}
} // namespace

TEST(ExpTable, EveryEntryFollowsItsFormula)
{
    const auto& table = GetExpTable();
    for (int32_t j = 0; j < kExpTableSize; ++j)
        ASSERT_EQ(table[j], static_cast<uint16_t>(std::floor(16384.0 * std::pow(2.0, j / 1024.0)) - 16384.0)) << j;
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1023] | 0x4000, 32745); // the full-scale magnitude
}

TEST(WaveTables, FormulaTablesMatchTheirFormulas)
{
    struct Case
    {
        int32_t index;
        std::function<double(double)> wave;
    };
    const Case cases[] = {
        { 0, [](double t) { return std::sin(kTwoPi * t); } },
        { 1, [](double t) { return std::cos(kTwoPi * t); } },
        { 2, [](double t) { return t < 0.5 ? 4.0 * (2 * t) * (1 - 2 * t) : -4.0 * (2 * t - 1) * (2 - 2 * t); } },
        { 3, [](double t) { return t < 0.25 ? 4 * t : (t < 0.75 ? 2 - 4 * t : 4 * t - 4); } },
        { 4, [](double t) { return std::tanh(6.5 * std::sin(kTwoPi * t)); } },
        { 5, [](double t) { return t < 0.5 ? 1.0 : -1.0; } },
        { 6, [](double t) { return 8 * (t - 0.5) * (t - 0.5) - 1; } },
        { 8, [](double t) { return t < 0.5 ? 2 * t : 2 * t - 2; } },
    };
    for (const Case& c : cases)
    {
        const uint16_t* table = WaveTables::Get(c.index);
        for (int32_t i = 0; i < kWaveTableSize; ++i)
            ASSERT_EQ(table[i], ExpectedEntry(c.wave(Phase(i)))) << "table " << c.index << " entry " << i;
    }
}

TEST(WaveTables, DerivedTablesFollowTheirRules)
{
    const uint16_t* sine = WaveTables::Get(0);
    const uint16_t* cosine = WaveTables::Get(1);
    const uint16_t* squared = WaveTables::Get(9);
    for (int32_t i = 0; i < kWaveTableSize; ++i)
    {
        const bool first = i < 2048;
        const int32_t j = i % 2048;
        ASSERT_EQ(cosine[i], sine[(i + 1024) % 4096]) << i;
        ASSERT_EQ(squared[i], std::min(Attenuation(sine[i]) * 2, 16383) | (sine[i] & 0x4000)) << i;
        ASSERT_EQ(WaveTables::Get(10)[i], first ? sine[i] : 16383) << i;
        ASSERT_EQ(WaveTables::Get(11)[i], first ? squared[i] : 16383) << i;
        ASSERT_EQ(WaveTables::Get(12)[i], first ? sine[2 * i] : 16383) << i;
        ASSERT_EQ(WaveTables::Get(13)[i], first ? squared[2 * i] : 16383) << i;
        ASSERT_EQ(WaveTables::Get(14)[i], first ? (sine[2 * i] & 0x3FFF) : 16383) << i;
        ASSERT_EQ(WaveTables::Get(15)[i], first ? (squared[2 * i] & 0x3FFF) : 16383) << i;
        ASSERT_EQ(WaveTables::Get(16)[i], sine[i] & 0x3FFF) << i;
        ASSERT_EQ(WaveTables::Get(17)[i], j < 1024 ? sine[j] : 16383) << i;
    }
}

TEST(WaveTables, SineIsFullScaleAndSymmetric)
{
    const uint16_t* sine = WaveTables::Get(0);
    EXPECT_EQ(sine[1023], 0);      // peak at the quarter cycle: attenuation 0
    EXPECT_EQ(sine[3071], 0x4000); // trough: attenuation 0, negative
    for (int32_t i = 0; i < 2048; ++i)
        ASSERT_EQ(sine[4095 - i], sine[i] | 0x4000) << i;
}

TEST(WaveTables, BipolarPulsePassesThroughItsDescribedPoints)
{
    const uint16_t* pulse = WaveTables::Get(18);
    const std::pair<int32_t, int32_t> points[] = {
        { 0, 0 },        { 128, 725 },    { 256, 1482 },   { 384, 2273 },   { 512, 3099 },   { 640, 3962 },
        { 768, 4863 },   { 896, 5804 },   { 1024, 6786 },  { 1152, 7812 },  { 1280, 8883 },  { 1408, 10002 },
        { 1536, 11170 }, { 1664, 12390 }, { 1792, 13664 }, { 1920, 14994 }, { 2047, 16361 },
    };
    for (const auto& [entry, attenuation] : points)
        EXPECT_EQ(pulse[entry], attenuation) << entry;
    int32_t previousStep = 0;
    for (int32_t i = 0; i < 2048; i += 2)
    {
        ASSERT_EQ(pulse[i], pulse[i + 1]) << i;
        if (i + 2 < 2048)
        {
            const int32_t step = pulse[i + 2] - pulse[i];
            ASSERT_GE(step, previousStep - 1) << "steepening at " << i; // -1: the floor of each entry
            previousStep = step;
        }
    }
    for (int32_t i = 0; i < 2048; ++i)
        ASSERT_EQ(pulse[4095 - i], pulse[i] | 0x4000) << i;
}

TEST(WaveTables, SmoothSawHasItsHarmonicsAndShape)
{
    const uint16_t* saw = WaveTables::Get(7);
    const double expected[] = { 0.7279,  -0.3531, 0.2241,  -0.1571, 0.1155,  -0.0871, 0.0666,
                                -0.0514, 0.0398,  -0.0310, 0.0241,  -0.0188, 0.0147,  -0.0115,
                                0.0090,  -0.0070, 0.0055,  -0.0043, 0.0033,  -0.0026, 0.0020 };
    // The table is scaled to peak 1, so compare the shape: every harmonic relative to the first.
    const double first = Harmonic(saw, 1);
    for (int32_t k = 1; k <= 21; ++k)
        EXPECT_NEAR(Harmonic(saw, k) / first, expected[k - 1] / expected[0], 0.002) << "harmonic " << k;

    // The top and bottom are flat within the table's resolution: locate them by the middle of
    // the entries at full level (attenuation 0).
    int32_t peakFirst = -1;
    int32_t peakLast = -1;
    int32_t troughFirst = -1;
    int32_t troughLast = -1;
    for (int32_t i = 0; i < kWaveTableSize; ++i)
    {
        if (Attenuation(saw[i]) != 0)
            continue;
        int32_t& first = (saw[i] & 0x4000) != 0 ? troughFirst : peakFirst;
        int32_t& last = (saw[i] & 0x4000) != 0 ? troughLast : peakLast;
        if (first < 0)
            first = i;
        last = i;
    }
    EXPECT_NEAR((peakFirst + peakLast) / 2, 1817, 8);
    EXPECT_NEAR((troughFirst + troughLast) / 2, 2278, 8);
    EXPECT_LT(peakLast - peakFirst, 40);
    EXPECT_EQ(saw[2047] & 0x4000, 0);      // positive just before mid-cycle
    EXPECT_EQ(saw[2048] & 0x4000, 0x4000); // negative just after
    for (int32_t i = 0; i < 2048; ++i)
        ASSERT_EQ(Attenuation(saw[4095 - i]), Attenuation(saw[i])) << i;
}

TEST(WaveTables, SumsOfSinesHaveTheirHarmonicsAndPeakOne)
{
    struct Case
    {
        int32_t index;
        std::vector<std::pair<int32_t, double>> harmonics;
    };
    const Case cases[] = {
        { 19, { { 1, 0.0601 }, { 3, 0.3583 }, { 4, 0.3583 }, { 6, 0.3014 }, { 7, 0.0775 } } },
        { 20, { { 1, 0.4659 }, { 2, 0.4713 }, { 4, 0.0271 }, { 5, 0.2057 }, { 7, 0.3617 } } },
        { 21, { { 1, 0.8247 }, { 24, 0.0608 }, { 25, 0.0615 }, { 45, 0.0963 }, { 46, 0.0975 } } },
        { 22, { { 6, 0.2074 }, { 7, 0.2197 }, { 11, 0.0565 }, { 12, 0.2327 }, { 15, 0.2074 }, { 16, 0.2248 } } },
        { 23, { { 1, 0.6647 }, { 2, 0.2527 }, { 3, 0.3738 } } },
        { 24, { { 2, 0.7342 }, { 3, 0.2546 }, { 5, 0.2142 } } },
    };
    for (const Case& c : cases)
    {
        const uint16_t* table = WaveTables::Get(c.index);
        int32_t loudest = 16383;
        for (int32_t i = 0; i < kWaveTableSize; ++i)
            loudest = std::min(loudest, Attenuation(table[i]));
        EXPECT_EQ(loudest, 0) << "table " << c.index;
        const auto [k0, a0] = c.harmonics.front();
        const double reference = Harmonic(table, k0);
        for (const auto& [k, a] : c.harmonics)
            EXPECT_NEAR(Harmonic(table, k) / reference, a / a0, 0.01) << "table " << c.index << " harmonic " << k;
    }
}

TEST(WaveTables, OutOfRangeIndexGivesTheSine)
{
    EXPECT_EQ(WaveTables::Get(-1), WaveTables::Get(0));
    EXPECT_EQ(WaveTables::Get(25), WaveTables::Get(0));
    EXPECT_NE(WaveTables::Get(24), WaveTables::Get(0));
}

TEST(CoarseTable, MatchesItsDataAndTheRatios)
{
    const int16_t data[66] = {
        -8192, -4096, 0,     4096,  6492,  8192,  9512,  10588, 11500, 12288, 12984, 13608, 14170, 14684,
        15156, 15596, 16004, 16384, 16744, 17080, 17400, 17704, 17992, 18266, 18528, 18780, 19020, 19252,
        19476, 19692, 19898, 20100, 20292, 20480, 20662, 20838, 21010, 21176, 21338, 21496, 21650, 21798,
        21944, 22086, 22226, 22362, 22494, 22624, 22752, 22876, 22998, 23118, 23234, 23350, 23462, 23572,
        23680, 23786, 23892, 23994, 24096, 24194, 24292, 24388, 24482, 24576,
    };
    for (int32_t i = 0; i < 66; ++i)
    {
        EXPECT_EQ(CoarseTable[i], data[i]) << i;
        const double ratio = i == 0 ? 0.25 : (i == 1 ? 0.5 : i - 1.0);
        EXPECT_NEAR(CoarseTable[i], 4096.0 * std::log2(ratio), 2.0) << i;
    }
}

TEST(DetuneTable, RowsExpandFromTheirRuns)
{
    using Row = std::array<int8_t, kDetuneColumns>;
    const Row row1 = { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                       1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    const Row row8 = { 15, 15, 15, 15, 15, 15, 15, 15, 15, 14, 14, 13, 13, 12, 12, 11, 11, 10, 10, 9, 9, 8,
                       8,  7,  7,  6,  6,  5,  5,  4,  4,  3,  2,  2,  1,  1,  0,  0,  0,  0,  0,  0, 0 };
    const Row row12 = { 23, 23, 23, 23, 23, 23, 23, 23, 23, 22, 21, 21, 20, 19, 18, 17, 17, 16, 15, 14, 13, 13,
                        12, 11, 10, 9,  9,  8,  7,  6,  5,  5,  4,  3,  2,  1,  1,  0,  0,  0,  0,  0,  0 };
    const Row row15 = { 29, 29, 29, 29, 29, 29, 29, 29, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16,
                        15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0,  0,  0,  0,  0,  0 };
    EXPECT_EQ(DetuneTable[0], row1);
    EXPECT_EQ(DetuneTable[7], row8);
    EXPECT_EQ(DetuneTable[11], row12);
    EXPECT_EQ(DetuneTable[14], row15);
    for (int32_t d = 1; d <= kDetuneRows; ++d)
    {
        const auto& row = DetuneTable[d - 1];
        EXPECT_EQ(row[0], 2 * d - 1) << d;
        EXPECT_EQ(row[kDetuneColumns - 1], 0) << d;
        for (int32_t c = 1; c < kDetuneColumns; ++c)
            EXPECT_LE(row[c], row[c - 1]) << d << "/" << c;
    }
}

TEST(DetuneTable, ColumnFollowsThePitch)
{
    const std::pair<int32_t, int32_t> cases[] = {
        { 0, 0 },      { 0x23FF, 0 },  { 0x2400, 0 },  { 0x2800, 1 },
        { 32768, 23 }, { 0xCFFF, 42 }, { 0xD000, 42 }, { 0x7FFFF, 42 },
    };
    for (const auto& [pitch, column] : cases)
        EXPECT_EQ(DetuneColumn(pitch), column) << pitch;
}

TEST(CarrierGain, IsTheRoundedLogOfTheCarrierCount)
{
    for (int32_t n = 1; n <= 6; ++n)
        EXPECT_EQ(CarrierGain[n - 1], std::lround(256.0 * std::log2(n))) << n;
    EXPECT_EQ(CarrierGain[5], 662);
}

TEST(LevelScalingCurves, MatchTheirData)
{
    const std::array<uint8_t, 36> linear = { 0,   8,   16,  24,  32,  40,  48,  56,  64,  72,  80,  88,
                                             96,  104, 112, 120, 128, 136, 144, 152, 160, 168, 178, 184,
                                             192, 200, 208, 216, 224, 232, 240, 248, 255, 255, 255, 255 };
    const std::array<uint8_t, 36> exponential = { 0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   11,  14,
                                                  16,  19,  23,  28,  33,  39,  47,  57,  67,  80,  95,  113,
                                                  134, 160, 190, 224, 255, 255, 255, 255, 255, 255, 255, 255 };
    EXPECT_EQ(LevelScaleLinearCurve, linear);
    EXPECT_EQ(LevelScaleExpCurve, exponential);
    EXPECT_EQ(LevelScaleLinearCurve[22], 178); // not the 176 a pattern would give
}
