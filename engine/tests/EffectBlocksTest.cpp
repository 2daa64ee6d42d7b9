#include "effects/blocks/ControlCurves.h"
#include "effects/blocks/GrowableBuffer.h"
#include "effects/blocks/ModulationExpTable.h"
#include "effects/blocks/SemitoneRatio.h"
#include "effects/blocks/SoftSaturate.h"
#include "effects/blocks/StepLimitedControl.h"
#include "effects/blocks/TptStateVariableFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace Ostrand::FenmarSynth;

namespace
{
// A realloc that counts its calls and can be told to fail.
int gReallocCalls = 0;
bool gReallocFails = false;

void* CountingRealloc(void* block, std::size_t bytes)
{
    ++gReallocCalls;
    return gReallocFails ? nullptr : std::realloc(block, bytes);
}

class GrowableBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gReallocCalls = 0;
        gReallocFails = false;
    }
};
} // namespace

TEST_F(GrowableBufferTest, CapacityLeavesHeadroomInWholePages)
{
    struct Case
    {
        int32_t size;
        int32_t capacity;
    };
    // capacity = floor((size + g + 96) / 4096) * 4096 - 96, g = max(size / 2, 4096) in pages, at most 4 MiB.
    const Case cases[] = {
        { 1, 4000 }, { 100, 4000 }, { 10000, 12192 }, { 100000, 147360 }, { 20 * 1024 * 1024, 25165728 },
    };
    for (const Case& c : cases)
    {
        GrowableBuffer buffer(4096, &CountingRealloc);
        ASSERT_NE(buffer.Resize(c.size, false), nullptr) << c.size;
        EXPECT_EQ(buffer.Size(), c.size);
        EXPECT_EQ(buffer.Capacity(), c.capacity) << c.size;
        EXPECT_GE(buffer.Capacity(), c.size);
    }
}

TEST_F(GrowableBufferTest, ReallocatesOnlyWhenTheCapacityRequiresIt)
{
    GrowableBuffer buffer(4096, &CountingRealloc);
    auto* data = static_cast<unsigned char*>(buffer.Resize(10000, false));
    ASSERT_NE(data, nullptr);
    std::memset(data, 0xAB, 10000);
    EXPECT_EQ(gReallocCalls, 1);

    EXPECT_EQ(buffer.Resize(10000, false), data); // same size twice
    EXPECT_EQ(buffer.Resize(12000, true), data);  // within capacity
    EXPECT_EQ(buffer.Resize(8000, true), data);   // small buffers never shrink (threshold 1)
    EXPECT_EQ(gReallocCalls, 1);

    auto* grown = static_cast<unsigned char*>(buffer.Resize(50000, false));
    EXPECT_EQ(gReallocCalls, 2);
    for (int i = 0; i < 8000; ++i)
        ASSERT_EQ(grown[i], 0xAB) << "content kept up to the old size";

    // A big buffer shrinks only when allowed and when far below its capacity.
    buffer.Resize(20 * 1024 * 1024, false);
    const int calls = gReallocCalls;
    buffer.Resize(1024 * 1024, false);
    EXPECT_EQ(gReallocCalls, calls);
    buffer.Resize(1024 * 1024 + 1, true);
    EXPECT_EQ(gReallocCalls, calls + 1);
    EXPECT_LT(buffer.Capacity(), 2 * 1024 * 1024);

    EXPECT_EQ(buffer.Resize(0, true), nullptr);
    EXPECT_EQ(buffer.Capacity(), 0);
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Resize(-5, true), nullptr);
}

TEST_F(GrowableBufferTest, FailedGrowthKeepsTheOldBlockAndSize)
{
    GrowableBuffer empty(4096, &CountingRealloc);
    gReallocFails = true;
    EXPECT_EQ(empty.Resize(100, false), nullptr);
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_EQ(empty.Capacity(), 0);

    gReallocFails = false;
    GrowableBuffer buffer(4096, &CountingRealloc);
    auto* data = static_cast<unsigned char*>(buffer.Resize(1000, false));
    ASSERT_NE(data, nullptr);
    data[999] = 7;
    gReallocFails = true;
    EXPECT_EQ(buffer.Resize(100000, false), data);
    EXPECT_EQ(buffer.Size(), 1000);
    EXPECT_EQ(buffer.Capacity(), 4000);
    EXPECT_EQ(data[999], 7);

    // A size whose capacity would not fit the 32-bit byte count fails without asking for memory.
    gReallocFails = false;
    const int calls = gReallocCalls;
    EXPECT_EQ(buffer.Resize(2147483000, false), data);
    EXPECT_EQ(gReallocCalls, calls);
    EXPECT_EQ(buffer.Size(), 1000);
}

TEST(ControlCurves, TaperPointsAndMirror)
{
    const struct
    {
        float x;
        float taper;
    } points[] = { { 0.0f, 0.0f }, { 0.25f, 0.022456f }, { 0.5f, 0.1f }, { 0.75f, 0.321554f }, { 1.0f, 1.0f } };
    for (const auto& p : points)
    {
        EXPECT_NEAR(ControlCurves::AudioTaper(p.x), p.taper, 2e-6f) << p.x;
        EXPECT_NEAR(ControlCurves::ReverseTaper(1.0f - p.x), 1.0f - p.taper, 2e-6f) << p.x;
    }
    EXPECT_NEAR(ControlCurves::ReverseTaper(0.5f), 0.9f, 1e-6f);
}

TEST(StepLimitedControl, FullScaleJumpTakesATenthOfASecondInEqualSteps)
{
    for (float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        StepLimitedControl control;
        control.step = 32.0f / (0.1f * rate);
        control.target = 1.0f;
        const int updates = int(std::ceil(0.1f * rate / 32.0f));
        float previous = 0.0f;
        for (int i = 0; i < updates - 1; ++i)
        {
            ASSERT_TRUE(control.Update());
            EXPECT_NEAR(control.current - previous, control.step, 1e-5f);
            previous = control.current;
        }
        // The last step lands on the target (allowing for float rounding of the sum).
        int extra = 0;
        while (control.Update())
            ++extra;
        EXPECT_LE(extra, 2) << rate;
        EXPECT_EQ(control.current, 1.0f);

        control.target = 0.0f;
        control.Update();
        EXPECT_NEAR(control.current, 1.0f - control.step, 1e-6f);
    }
}

TEST(SoftSaturate, OddBoundedAndLinearNearZero)
{
    EXPECT_EQ(SoftSaturate(0.0f), 0.0f);
    for (float x : { 0.001f, 0.1f, 0.5f, 1.0f, 2.0f, 2.9f, 3.0f, 5.0f, 1e6f })
        EXPECT_EQ(SoftSaturate(-x), -SoftSaturate(x)) << x;
    EXPECT_NEAR(SoftSaturate(0.001f), 0.001f, 1e-9f);
    EXPECT_NEAR(SoftSaturate(0.1f), 0.1f, 3e-3f * 0.1f);
    for (float x : { 3.0f, 4.0f, 100.0f, 1e30f })
        EXPECT_EQ(SoftSaturate(x), 1.0f) << x;
    float previous = 0.0f;
    for (float x = 0.01f; x < 2.9f; x += 0.01f)
    {
        const float y = SoftSaturate(x);
        EXPECT_GT(y, previous) << x;
        EXPECT_LT(y, 1.0f) << x;
        previous = y;
    }
}

TEST(TptStateVariableFilter, OutputsSplitTheInputAndLowPassPassesDc)
{
    TptStateVariableFilter f;
    f.SetCoefficients(std::tan(M_PI * 1000.0 / 48000.0), 1.0 / 0.7071);
    EXPECT_NEAR(f.h, 1.0 / (1.0 + f.g * (f.g + f.k)), 1e-15);
    TptStateVariableFilter::Outputs o {};
    for (int i = 0; i < 20000; ++i)
    {
        const double x = i < 10000 ? std::sin(i * 0.37) : 1.0;
        o = f.Process(x);
        // hp + k·bp + lp rebuilds the input at every sample.
        ASSERT_NEAR(o.highPass + f.k * o.bandPass + o.lowPass, x, 1e-12);
    }
    EXPECT_NEAR(o.lowPass, 1.0, 1e-9);
    EXPECT_NEAR(o.highPass, 0.0, 1e-9);
    EXPECT_NEAR(o.bandPass, 0.0, 1e-9);
    f.Reset();
    EXPECT_EQ(f.s1, 0.0);
    EXPECT_EQ(f.s2, 0.0);
}

TEST(ModulationExpTable, SpansTwoOctavesEachWayAroundTheCentre)
{
    const float* table = ModulationExpTable::Get();
    EXPECT_EQ(ModulationExpTable::Get(), table);
    EXPECT_FLOAT_EQ(table[0], 0.25f);
    EXPECT_FLOAT_EQ(table[ModulationExpTable::kSize - 1], 4.0f);
    EXPECT_FLOAT_EQ(table[1], float(std::exp2(4.0 / 8191.0 - 2.0)));
    // Read at 4095.5 + s·a·4095.5 it gives 2^(2·a·s): the chorus sweep factor.
    for (float a : { 0.0f, 0.1f, 0.4f })
        for (float s : { -1.0f, -0.3f, 0.0f, 0.7f, 1.0f })
            EXPECT_NEAR(ModulationExpTable::Read(table, 4095.5f + s * a * 4095.5f), std::exp2(2.0f * a * s),
                        2e-6f * std::exp2(2.0f * a * s))
                << a << " " << s;
    EXPECT_FLOAT_EQ(ModulationExpTable::Read(table, -10.0f), 0.25f);
    EXPECT_FLOAT_EQ(ModulationExpTable::Read(table, 1e9f), 4.0f);
}

TEST(SemitoneRatio, WholeAndFractionalSemitonesClampedAtTheEnds)
{
    const struct
    {
        float semitones;
        double ratio;
    } cases[] = {
        { 0.0f, 1.0 },
        { 12.0f, 2.0 },
        { -12.0f, 0.5 },
        { 7.0f, std::exp2(7.0 / 12.0) },
        { 0.5f, std::exp2(0.5 / 12.0) },
        { -33.25f, std::exp2(-33.25 / 12.0) },
        { 100.0f, std::exp2(100.0 / 12.0) },
        { -120.0f, std::exp2(-10.0) },
        { 192.0f, 65536.0 },
        { 300.0f, 65536.0 },
        { -500.0f, std::exp2(-10.0) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(SemitoneRatio(c.semitones), c.ratio, 5e-4 * c.ratio) << c.semitones;
    EXPECT_EQ(SemitoneRatio(std::nanf("")), SemitoneRatio(-120.0f));
}
