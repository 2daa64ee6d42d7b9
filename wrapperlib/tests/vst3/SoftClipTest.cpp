#include "SoftClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

TEST(SoftClipTest, KnownValuesAroundTheKneesAndTheCeiling)
{
    struct Case
    {
        float in;
        float out;
    };
    const Case cases[] = {
        { 0.0f, 0.0f },           { 2.0f, 2.0f },          { -2.0f, -2.0f },
        { 2.5118864f, 2.5118864f }, { 3.0f, 2.95946f },     { -3.0f, -2.95946f },
        { 4.0f, 3.62318f },       { -4.0f, -3.62318f },    { 5.4502573f, 3.9810717f },
        { 10.0f, 3.9810717f },    { -10.0f, -3.9810717f }, { std::numeric_limits<float>::infinity(), 3.9810717f },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SoftClip::Sample(c.in), c.out, 2e-5f) << "input " << c.in;
    // Below the knee nothing at all changes.
    EXPECT_EQ(SoftClip::Sample(2.5118864f), 2.5118864f);
    EXPECT_EQ(SoftClip::Sample(-1.25f), -1.25f);
}

TEST(SoftClipTest, CurveJoinsBothLinesContinuously)
{
    // Just above the knee the bend is still the identity; just below the upper knee it is the ceiling.
    const float aboveKnee = std::nextafter(SoftClip::kKnee, 10.0f);
    EXPECT_NEAR(SoftClip::Sample(aboveKnee), aboveKnee, 1e-5f);
    const float belowUpper = std::nextafter(SoftClip::kUpper, 0.0f);
    EXPECT_NEAR(SoftClip::Sample(belowUpper), SoftClip::kCeiling, 1e-5f);
    // Monotonic over the bend.
    float previous = SoftClip::Sample(SoftClip::kKnee);
    for (float x = SoftClip::kKnee; x < 6.0f; x += 0.01f)
    {
        const float y = SoftClip::Sample(x);
        EXPECT_GE(y, previous) << x;
        previous = y;
    }
}

TEST(SoftClipTest, NaNPassesUnchanged)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(SoftClip::Sample(nan)));
    float block[5] = { nan, 3.0f, -nan, 1.0f, nan };
    SoftClip::Buffer(block, 5);
    EXPECT_TRUE(std::isnan(block[0]));
    EXPECT_TRUE(std::isnan(block[2]));
    EXPECT_TRUE(std::signbit(block[2]));
    EXPECT_TRUE(std::isnan(block[4]));
}

TEST(SoftClipTest, FourWidePathMatchesScalarBitForBitForEveryLength)
{
    const float pattern[] = { 0.5f, 3.0f, -4.0f, 2.6f, -5.0f, 7.0f, -2.5118864f, 5.4502573f, -3.3f, 4.9f };
    for (size_t length = 0; length <= 9; ++length)
    {
        for (size_t shift = 0; shift < 4; ++shift)
        {
            std::vector<float> a(length);
            for (size_t i = 0; i < length; ++i)
                a[i] = pattern[(i + shift) % 10] * (1.0f + 0.013f * static_cast<float>(i));
            std::vector<float> b = a;
            SoftClip::Buffer(a.data(), a.size());
            SoftClip::BufferScalar(b.data(), b.size());
            EXPECT_EQ(0, length == 0 ? 0 : std::memcmp(a.data(), b.data(), length * sizeof(float)))
                << "length " << length << " shift " << shift;
        }
    }
    SoftClip::Buffer(nullptr, 4); // nothing happens
}

TEST(SoftClipTest, QuietGroupsAreSkippedOnlyWhenNoSampleIsAboveTheKnee)
{
    // A quiet block with one sample changed at every position of lengths around the groups of
    // sixteen: the block form must match the scalar one bit for bit, whether the odd sample sits
    // exactly at the knee (unchanged), one step above it (bent) or is NaN (unchanged).
    const float odd[] = { SoftClip::kKnee,
                          -SoftClip::kKnee,
                          std::nextafter(SoftClip::kKnee, 10.0f),
                          -std::nextafter(SoftClip::kKnee, 10.0f),
                          9.0f,
                          std::numeric_limits<float>::quiet_NaN() };
    for (size_t length : { size_t(15), size_t(16), size_t(17), size_t(31), size_t(32), size_t(35), size_t(256) })
    {
        for (float value : odd)
        {
            for (size_t at = 0; at < length; ++at)
            {
                std::vector<float> a(length);
                for (size_t i = 0; i < length; ++i)
                    a[i] = (i % 3 == 0 ? -0.7f : 0.4f) * (1.0f + 0.01f * static_cast<float>(i));
                a[at] = value;
                std::vector<float> b = a;
                SoftClip::Buffer(a.data(), a.size());
                SoftClip::BufferScalar(b.data(), b.size());
                ASSERT_EQ(0, std::memcmp(a.data(), b.data(), length * sizeof(float)))
                    << "length " << length << " value " << value << " at " << at;
            }
        }
    }
}

} // namespace
} // namespace Halvorn::WrapperLib
