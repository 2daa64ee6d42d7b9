#include "math/VectorMath.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace Halvorn::Simd;

namespace
{
/** Distance in representable floats between a result and the correctly rounded reference. */
double UlpError(float result, double reference)
{
    const float rounded = float(reference);
    const float ulp = std::nextafter(std::fabs(rounded), std::numeric_limits<float>::infinity()) - std::fabs(rounded);
    return std::fabs(double(result) - reference) / double(ulp);
}

std::array<float, 4> Lanes(Float4 v)
{
    std::array<float, 4> out;
    Store(out.data(), v);
    return out;
}

float Lane0(Float4 v)
{
    return Lanes(v)[0];
}

constexpr float kInf = std::numeric_limits<float>::infinity();
} // namespace

TEST(VectorMathTest, ExpIsWithinTwoUlpOverTheUsefulRange)
{
    double worst = 0.0;
    for (float x = -87.0f; x <= 88.0f; x += 0.0137f)
    {
        const float lanes[4] = { x, x * 0.5f, x * 0.01f, -x * 0.001f };
        const auto result = Lanes(Exp(Load(lanes)));
        for (int i = 0; i < 4; ++i)
            worst = std::max(worst, UlpError(result[size_t(i)], std::exp(double(lanes[i]))));
    }
    EXPECT_LE(worst, 2.0);
}

TEST(VectorMathTest, LogIsWithinTwoUlpFromTinyToHuge)
{
    double worst = 0.0;
    auto check = [&](float x)
    {
        const float lanes[4] = { x, x * 1.5f, x * 0.75f, x * 1.25f };
        const auto result = Lanes(Log(Load(lanes)));
        for (int i = 0; i < 4; ++i)
            worst = std::max(worst, UlpError(result[size_t(i)], std::log(double(lanes[i]))));
    };
    for (float x = 1e-37f; x < 1e38f; x *= 1.0137f)
        check(x);
    // Around 1 the result is tiny; the reduction must keep its relative accuracy there too.
    for (float x = 0.999f; x < 1.001f; x = std::nextafter(x, 2.0f) + 1e-7f)
        check(x);
    EXPECT_LE(worst, 2.0);
}

TEST(VectorMathTest, SpecialValuesBehaveLikeTheCLibraryWhereItMatters)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Lane0(Exp(Set1(0.0f))), 1.0f);
    EXPECT_EQ(Lane0(Exp(Set1(-1000.0f))), 0.0f);
    EXPECT_TRUE(std::isfinite(Lane0(Exp(Set1(1000.0f))))); // clamped, not infinite
    EXPECT_GT(Lane0(Exp(Set1(1000.0f))), 1e38f);
    EXPECT_TRUE(std::isnan(Lane0(Exp(Set1(nan)))));

    EXPECT_EQ(Lane0(Log(Set1(1.0f))), 0.0f);
    EXPECT_EQ(Lane0(Log(Set1(0.0f))), -kInf);
    EXPECT_EQ(Lane0(Log(Set1(kInf))), kInf);
    EXPECT_TRUE(std::isnan(Lane0(Log(Set1(-1.0f)))));
    EXPECT_TRUE(std::isnan(Lane0(Log(Set1(nan)))));
    EXPECT_NEAR(Lane0(Log(Set1(1e-42f))), std::log(std::numeric_limits<float>::min()), 1e-4); // denormal read as min
}

TEST(VectorMathTest, PowOfZeroAndNegativeBases)
{
    EXPECT_EQ(Lane0(Pow(Set1(0.0f), 2.5f)), 0.0f);
    EXPECT_EQ(Lane0(Pow(Set1(-0.0f), 2.5f)), 0.0f);
    EXPECT_EQ(Lane0(Pow(Set1(0.0f), 0.0f)), 1.0f);
    EXPECT_EQ(Lane0(Pow(Set1(0.0f), -1.0f)), kInf);
    EXPECT_EQ(Lane0(Pow(Set1(1.0f), 7.0f)), 1.0f);
    EXPECT_TRUE(std::isnan(Lane0(Pow(Set1(-0.5f), 2.0f))));
    EXPECT_NEAR(Lane0(Pow(Set1(0.5f), 3.0f)), 0.125f, 1e-7f);
}

TEST(VectorMathTest, LoadsAndStoresAtAnyAlignment)
{
    alignas(16) float buffer[12] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    for (int offset = 0; offset < 4; ++offset)
    {
        const Float4 v = Load(buffer + offset) + Set1(100.0f);
        float out[5] = { -1, -1, -1, -1, -1 };
        Store(out + 1, v);
        EXPECT_EQ(out[0], -1.0f);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i + 1], float(offset + i) + 100.0f);
    }
}
