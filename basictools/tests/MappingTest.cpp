#include "math/mapping/EnveloppeTimeMapping.h"
#include "math/mapping/ExponentialPotardMapping.h"
#include "math/mapping/HarmonicMapping.h"
#include "math/mapping/InversePotardMapping.h"
#include "math/mapping/LinearPotardMapping.h"
#include "math/mapping/MixerTimeMapping.h"
#include "math/mapping/PiecewiseLinearPotardMapping.h"
#include "math/mapping/PolynomialPotardMapping.h"
#include "math/mapping/SemiToneToFreqMapping.h"
#include "math/mapping/VuMeterMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Halvorn::MappingTools;

namespace
{
struct Worked
{
    const char* what;
    std::function<float()> compute;
    float expected;
    float tolerance;
};

// Every worked value of the curves, Map and Unmap; tolerance 0 means exactly.
const std::vector<Worked>& WorkedValues()
{
    static const ExponentialPotardMapping exp3(3.0f);
    static const ExponentialPotardMapping potA = ExponentialPotardMapping::PotA();
    static const BipolarExpPotardMapping bipolarExp2(2.0f);
    static const BipolarVariableCenterInvPowPotardMapping center(2.0f, 0.25f);
    static const EnveloppeTimeMapping envelope;
    static const MixerTimeMapping mixer;
    static const VuMeterMapping vu;
    static const HarmonicMapping harmonic4(4.0f);
    static const PiecewiseLinearPotardMapping knee(0.2f);
    static const SemiToneToFreqMapping octave(440.0f, 13.0f);
    static const PolynomialPotardMapping square(2.0f);
    static const InvPolynomialPotardMapping invSquare(2.0f);
    static const BipolarPolynomialPotardMapping bipolarSquare(2.0f);
    static const ReversePotardMapping reverse;
    static const std::vector<Worked> cases = {
        { "Exp(3) Map(0.5)", [] { return exp3.Map(0.5f); }, 0.18243f, 1e-5f },
        { "Exp(3) Map(0)", [] { return exp3.Map(0.0f); }, 0.0f, 0.0f },
        { "Exp(3) Map(1)", [] { return exp3.Map(1.0f); }, 1.0f, 1e-6f },
        { "PotA Map(0.5)", [] { return potA.Map(0.5f); }, 0.09843f, 1e-5f },
        { "PotA Map(1)", [] { return potA.Map(1.0f); }, 1.0f, 1e-6f },
        { "BipolarExp(2) Map(0.75)", [] { return bipolarExp2.Map(0.75f); }, 0.63447f, 1e-5f },
        { "BipolarExp(2) Map(0.25)", [] { return bipolarExp2.Map(0.25f); }, 0.36553f, 1e-5f },
        { "BipolarExp(2) Map(0)", [] { return bipolarExp2.Map(0.0f); }, 0.0f, 1e-6f },
        { "BipolarExp(2) Map(0.5)", [] { return bipolarExp2.Map(0.5f); }, 0.5f, 0.0f },
        { "BipolarExp(2) Map(1)", [] { return bipolarExp2.Map(1.0f); }, 1.0f, 1e-6f },
        { "Center(2,0.25) Map(0.125)", [] { return center.Map(0.125f); }, 0.0625f, 1e-7f },
        { "Center(2,0.25) Map(0.625)", [] { return center.Map(0.625f); }, 0.8125f, 1e-6f },
        { "Center(2,0.25) Map(0.25)", [] { return center.Map(0.25f); }, 0.25f, 1e-7f },
        { "EnveloppeTime Map(0.5)", [] { return envelope.Map(0.5f); }, 0.037835404f, 0.0f },
        { "EnveloppeTime Map(0.525)", [] { return envelope.Map(0.525f); }, (0.037835404f + 0.049538624f) / 2, 1e-7f },
        { "EnveloppeTime Map(1)", [] { return envelope.Map(1.0f); }, 1.0f, 0.0f },
        { "EnveloppeTime Map(-1)", [] { return envelope.Map(-1.0f); }, 0.0f, 0.0f },
        { "MixerTime Map(0.5)", [] { return mixer.Map(0.5f); }, 0.0288217f, 1e-7f },
        { "MixerTime Map(-0.1)", [] { return mixer.Map(-0.1f); }, 0.0f, 0.0f },
        { "MixerTime Map(1.2)", [] { return mixer.Map(1.2f); }, 1.0f, 0.0f },
        { "MixerTime Unmap(-0.1)", [] { return mixer.Unmap(-0.1f); }, 0.0f, 0.0f },
        { "MixerTime Unmap(3)", [] { return mixer.Unmap(3.0f); }, 1.0f, 0.0f },
        { "VuMeter Unmap(0)", [] { return vu.Unmap(0.0f); }, 0.0f, 0.0f },
        { "VuMeter Unmap(0.25)", [] { return vu.Unmap(0.25f); }, 0.375f, 1e-6f },
        { "VuMeter Unmap(1)", [] { return vu.Unmap(1.0f); }, 0.95f, 1e-6f },
        { "VuMeter Unmap(2)", [] { return vu.Unmap(2.0f); }, 1.0f, 0.0f },
        { "VuMeter Map(0)", [] { return vu.Map(0.0f); }, 0.0f, 0.0f },
        { "VuMeter Map(0.375)", [] { return vu.Map(0.375f); }, 0.25f, 1e-7f },
        { "VuMeter Map(0.95)", [] { return vu.Map(0.95f); }, 1.0f, 1e-6f },
        { "VuMeter Map(1)", [] { return vu.Map(1.0f); }, 1.0f, 0.0f },
        { "VuMeter Map(1.5)", [] { return vu.Map(1.5f); }, 1.0f, 0.0f },
        { "VuMeter Map(-0.5)", [] { return vu.Map(-0.5f); }, 0.0f, 0.0f },
        { "Harmonic(4) Map(0)", [] { return harmonic4.Map(0.0f); }, 0.25f, 0.0f },
        { "Harmonic(4) Map(0.5)", [] { return harmonic4.Map(0.5f); }, 1.0f, 0.0f },
        { "Harmonic(4) Map(1)", [] { return harmonic4.Map(1.0f); }, 4.0f, 0.0f },
        { "Harmonic(4) Unmap(2)", [] { return harmonic4.Unmap(2.0f); }, 0.6666667f, 1e-6f },
        { "Harmonic(4) Unmap(1)", [] { return harmonic4.Unmap(1.0f); }, 0.5f, 0.0f },
        { "Harmonic(4) Unmap(0.25)", [] { return harmonic4.Unmap(0.25f); }, 0.0f, 1e-6f },
        { "PiecewiseLinear(0.2) Map(0.375)", [] { return knee.Map(0.375f); }, 0.1f, 1e-7f },
        { "PiecewiseLinear(0.2) Map(0.75)", [] { return knee.Map(0.75f); }, 0.2f, 1e-7f },
        { "PiecewiseLinear(0.2) Map(1)", [] { return knee.Map(1.0f); }, 1.0f, 1e-7f },
        { "PiecewiseLinear(0.2) Unmap(2)", [] { return knee.Unmap(2.0f); }, 1.0f, 0.0f },
        { "PiecewiseLinear(0.2) Unmap(-1)", [] { return knee.Unmap(-1.0f); }, 0.0f, 0.0f },
        { "StToFreq(440,13) Map(0)", [] { return octave.Map(0.0f); }, 440.0f, 0.0f },
        { "StToFreq(440,13) Map(1)", [] { return octave.Map(1.0f); }, 880.0f, 1e-3f },
        { "StToFreq(440,13) Unmap(660)", [] { return octave.Unmap(660.0f); }, 0.58496f, 1e-5f },
        { "X(2) Map(0.5)", [] { return square.Map(0.5f); }, 0.25f, 0.0f },
        { "X(2) Unmap(0.25)", [] { return square.Unmap(0.25f); }, 0.5f, 0.0f },
        { "InvX(2) Map(0.5)", [] { return invSquare.Map(0.5f); }, 0.75f, 0.0f },
        { "BipolarX(2) Map(0.25)", [] { return bipolarSquare.Map(0.25f); }, 0.375f, 0.0f },
        { "BipolarX(2) Map(0.75)", [] { return bipolarSquare.Map(0.75f); }, 0.625f, 0.0f },
        { "BipolarX(2) Map(0.5)", [] { return bipolarSquare.Map(0.5f); }, 0.5f, 0.0f },
        { "reverse Map(0.25)", [] { return reverse.Map(0.25f); }, 0.75f, 0.0f },
    };
    return cases;
}

/** One instance of every curve, with the positions where Unmap(Map(x)) must give x back. */
struct RoundTrip
{
    std::string name;
    std::shared_ptr<IPotardMapping> mapping;
    float low;
    float high;
};

std::vector<RoundTrip> RoundTrips()
{
    return {
        { "linear", std::make_shared<LinearPotardMapping>(), 0.0f, 1.0f },
        { "reverse", std::make_shared<ReversePotardMapping>(), 0.0f, 1.0f },
        { "X(3)", std::make_shared<PolynomialPotardMapping>(3.0f), 0.0f, 1.0f },
        { "X(0.4)", std::make_shared<PolynomialPotardMapping>(0.4f), 0.0f, 1.0f },
        { "InvX(2.5)", std::make_shared<InvPolynomialPotardMapping>(2.5f), 0.0f, 1.0f },
        { "Exp(3)", std::make_shared<ExponentialPotardMapping>(3.0f), 0.0f, 1.0f },
        { "Exp(-5)", std::make_shared<ExponentialPotardMapping>(-5.0f), 0.0f, 1.0f },
        { "PotA", std::make_shared<ExponentialPotardMapping>(ExponentialPotardMapping::PotA()), 0.0f, 1.0f },
        { "BipolarExp(2)", std::make_shared<BipolarExpPotardMapping>(2.0f), 0.0f, 1.0f },
        { "BipolarX(3)", std::make_shared<BipolarPolynomialPotardMapping>(3.0f), 0.0f, 1.0f },
        { "Center(2,0.25)", std::make_shared<BipolarVariableCenterInvPowPotardMapping>(2.0f, 0.25f), 0.0f, 1.0f },
        { "Center(0.5,0.7)", std::make_shared<BipolarVariableCenterInvPowPotardMapping>(0.5f, 0.7f), 0.0f, 1.0f },
        { "EnveloppeTime", std::make_shared<EnveloppeTimeMapping>(), 0.0f, 1.0f },
        { "MixerTime", std::make_shared<MixerTimeMapping>(), 0.0f, 1.0f },
        // Map is clamped at 1 from the -60 dB mark (0.95) up, so only the part below comes back.
        { "VuMeter", std::make_shared<VuMeterMapping>(), 0.0f, 0.95f },
        { "Harmonic(4)", std::make_shared<HarmonicMapping>(4.0f), 0.0f, 1.0f },
        { "PiecewiseLinear(0.2)", std::make_shared<PiecewiseLinearPotardMapping>(0.2f), 0.0f, 1.0f },
        { "Inverse(0.1,10)", std::make_shared<InversePotardMapping>(0.1f, 10.0f), 0.0f, 1.0f },
        { "Inverse(-10,-0.1)", std::make_shared<InversePotardMapping>(-10.0f, -0.1f), 0.0f, 1.0f },
        { "StToFreq(440,13)", std::make_shared<SemiToneToFreqMapping>(440.0f, 13.0f), 0.0f, 1.0f },
    };
}
} // namespace

TEST(MappingTest, WorkedValuesOfEveryCurve)
{
    for (const Worked& c : WorkedValues())
    {
        const float got = c.compute();
        if (c.tolerance == 0.0f)
            EXPECT_EQ(got, c.expected) << c.what;
        else
            EXPECT_NEAR(got, c.expected, c.tolerance) << c.what;
    }
}

TEST(MappingTest, UnmapUndoesMapAcrossTheTravel)
{
    for (const RoundTrip& r : RoundTrips())
    {
        for (int i = 0; i <= 200; ++i)
        {
            const float x = r.low + (r.high - r.low) * float(i) / 200.0f;
            const float y = r.mapping->Map(x);
            const float back = r.mapping->Unmap(y);
            // Where a curve is nearly flat (the middle of BipolarX(3), the top of InvX) neighbouring
            // positions share one float curve value; there the position found must at least map to it.
            const float flatSpot = 8.0f * (std::nextafter(std::fabs(y), 2.0f * std::fabs(y) + 1.0f) - std::fabs(y));
            EXPECT_TRUE(std::fabs(back - x) <= 2e-5f || std::fabs(r.mapping->Map(back) - y) <= flatSpot)
                << r.name << " at " << x << " gives " << back;
        }
    }
}

TEST(MappingTest, EveryCurveIsMonotonicOnTheTravel)
{
    for (const RoundTrip& r : RoundTrips())
    {
        const bool falling = r.name == "reverse" || r.name.rfind("Inverse", 0) == 0;
        float previous = r.mapping->Map(0.0f);
        for (int i = 1; i <= 400; ++i)
        {
            const float y = r.mapping->Map(float(i) / 400.0f);
            if (falling)
                EXPECT_LE(y, previous) << r.name << " at " << i;
            else
                EXPECT_GE(y, previous) << r.name << " at " << i;
            previous = y;
        }
    }
}

TEST(MappingTest, VuMeterMapIsTheInverseOfItsMeterCurveAroundEveryJoint)
{
    const VuMeterMapping vu;
    // The joints of the meter curve: -20, -30, -40, -50 and -60 dB, i.e. curve values k / 6.
    for (float joint : { 2.0f / 6, 3.0f / 6, 4.0f / 6, 5.0f / 6, 1.0f })
    {
        for (float delta : { -1e-3f, 0.0f, 1e-3f })
        {
            const float y = joint + delta;
            if (y > 1.0f)
                continue;
            EXPECT_NEAR(vu.Map(vu.Unmap(y)), y, 1e-5f) << "curve value " << y;
        }
    }
}

TEST(MappingTest, ParametersAndAbsoluteFlags)
{
    const ExponentialPotardMapping potA = ExponentialPotardMapping::PotA();
    EXPECT_EQ(potA.GetParam1(), 4.429489f);
    EXPECT_EQ(potA.GetParam2(), 0.0f);
    const BipolarVariableCenterInvPowPotardMapping center(2.0f, 0.25f);
    EXPECT_EQ(center.GetParam1(), 2.0f);
    EXPECT_EQ(center.GetParam2(), 0.25f);
    const InversePotardMapping inverse(0.1f, 10.0f);
    EXPECT_EQ(inverse.GetParam1(), 0.1f);
    EXPECT_EQ(inverse.GetParam2(), 10.0f);
    const SemiToneToFreqMapping octave(440.0f, 13.0f);
    EXPECT_EQ(octave.GetParam1(), 440.0f);
    EXPECT_EQ(octave.GetParam2(), 13.0f);
    EXPECT_EQ(BipolarExpPotardMapping(2.0f).GetParam1(), 2.0f);
    EXPECT_EQ(VuMeterMapping().GetParam1(), 0.0f);

    for (const RoundTrip& r : RoundTrips())
    {
        const bool absolute = r.name.rfind("Harmonic", 0) == 0 || r.name.rfind("StToFreq", 0) == 0;
        EXPECT_EQ(r.mapping->IsAbsolute(), absolute) << r.name;
    }
}

TEST(MappingTest, NaNPositionsNeverIndexTheTimeTables)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(EnveloppeTimeMapping().Map(nan), 0.0f);
    EXPECT_EQ(EnveloppeTimeMapping().Unmap(nan), 0.0f);
    EXPECT_EQ(MixerTimeMapping().Map(nan), 0.0f);
    EXPECT_EQ(MixerTimeMapping().Unmap(nan), 0.0f);
    EXPECT_EQ(VuMeterMapping().Map(nan), 0.0f);
}
