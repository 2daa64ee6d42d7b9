// The lanes' division by a feedback divisor, done as a multiply by a reciprocal: it must give
// C's truncated quotient for every divisor the feedback settings make and for the dividends where
// a rounding error would show (exact multiples and their neighbours, the ends of the 32-bit range),
// in every width.
#include "operators/OperatorConversions.h"
#include "synth/Lanes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace Ostrand::FenmarSynth;

namespace
{

/** Every divisor the feedback settings give (0..7 in fine steps), plus the small ones and a few large. */
std::vector<int32_t> Divisors()
{
    std::set<int32_t> divisors;
    for (int32_t i = 1; i <= 7000; ++i)
        divisors.insert(OperatorConversions::FeedbackDivisor(static_cast<float>(i) / 1000.0f));
    for (int32_t d = 1; d <= 1100; ++d)
        divisors.insert(d);
    for (const int32_t d : { 4095, 4096, 4097, 65535, 65536, 1000003, INT_MAX })
        divisors.insert(d);
    divisors.erase(0);
    return { divisors.begin(), divisors.end() };
}

/** Dividends at and around the multiples of d near the kernel's range and the 32-bit ends. */
std::vector<int32_t> Dividends(int32_t d)
{
    std::vector<int32_t> xs = { 0, 1, -1, 2, -2, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1, 32767, -32768, 65535,
                                -65536, 98304, -98305 };
    const int64_t wide = d;
    const int64_t multiples[] = { 1, 2, 3, 7, 100, 32768 / wide, 65536 / wide, 1000000 / wide, INT_MAX / wide };
    for (const int64_t m : multiples)
    {
        for (int64_t delta = -1; delta <= 1; ++delta)
        {
            for (const int64_t sign : { int64_t { 1 }, int64_t { -1 } })
            {
                const int64_t x = sign * (m * d + delta);
                if (x >= INT_MIN && x <= INT_MAX)
                    xs.push_back(static_cast<int32_t>(x));
            }
        }
    }
    return xs;
}

/** The first wrong quotient of any width, or an empty string. */
FENMAR_LANES_KERNEL std::string FirstWrongQuotient()
{
    for (const int32_t d : Divisors())
    {
        const double reciprocal = Lanes::DivisorReciprocal(d);
        const std::vector<int32_t> xs = Dividends(d);
        for (size_t i = 0; i < xs.size(); ++i)
        {
            // Eight lanes of consecutive cases (wrapping), so every lane position meets every case.
            Lanes::I32 wide;
            for (int32_t lane = 0; lane < Lanes::kWidth; ++lane)
                wide[lane] = xs[(i + lane) % xs.size()];
            const Lanes::I32 q8 = Lanes::DivBy(wide, d, reciprocal);
            const Lanes::I32x4 q4 = Lanes::DivBy(Lanes::I32x4 { wide[0], wide[1], wide[2], wide[3] }, d, reciprocal);
            const Lanes::I32x1 q1 = Lanes::DivBy(Lanes::I32x1 { wide[0] }, d, reciprocal);
            for (int32_t lane = 0; lane < Lanes::kWidth; ++lane)
            {
                const int32_t x = wide[lane];
                const int32_t expected = x / d;
                const bool wrong = q8[lane] != expected || (lane < Lanes::kNarrowWidth && q4[lane] != expected) ||
                                   (lane == 0 && q1[0] != expected);
                if (wrong)
                    return std::to_string(x) + " / " + std::to_string(d) + " gave " + std::to_string(q8[lane]) +
                           " (eight lanes), expected " + std::to_string(expected);
            }
        }
    }
    return {};
}

} // namespace

TEST(LanesDivision, MultiplyByReciprocalTruncatesAsCDivision)
{
    if (!Lanes::Available())
        GTEST_SKIP() << "no AVX2 on this processor";
    EXPECT_EQ(FirstWrongQuotient(), "");
}

TEST(LanesDivision, ReciprocalIsNeverBelowTheTrueOne)
{
    // d * r >= 1 exactly (long double holds the product of two doubles' 53-bit mantissas only
    // roughly, so the check uses the error-free form: r >= 1/d iff fma(d, r, -1) >= 0).
    for (const int32_t d : Divisors())
        EXPECT_GE(std::fma(static_cast<double>(d), Lanes::DivisorReciprocal(d), -1.0), 0.0) << d;
}
