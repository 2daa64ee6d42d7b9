#include "math/mapping/PotardMappingUtils.h"

#include "MappingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

using namespace Halvorn::MappingTools;
using MappingTestSupport::ThrownMessage;

namespace
{
struct TagCase
{
    const char* tag;
    const std::type_info& type;
    float param1;
    float param2;
};

const std::string kMalformedTail =
    " - Expected: Type(Order,Center), where order is a float and type can be X,InvX,Exp,BipolarExp,BipolarX";
} // namespace

TEST(MappingTagTest, TagsChooseTheMappingAndItsParameters)
{
    // Parameters as the mapping reports them back (0 where it takes none).
    const std::vector<TagCase> cases = {
        { "linear", typeid(LinearPotardMapping), 0.0f, 0.0f },
        { "linear(2)", typeid(LinearPotardMapping), 0.0f, 0.0f },
        { "reverse", typeid(ReversePotardMapping), 0.0f, 0.0f },
        { "X", typeid(PolynomialPotardMapping), 1.0f, 0.0f },
        { "X(2.5)", typeid(PolynomialPotardMapping), 2.5f, 0.0f },
        { "X( 2 ,0.5 )", typeid(PolynomialPotardMapping), 2.0f, 0.0f },
        { "InvX(3)", typeid(InvPolynomialPotardMapping), 3.0f, 0.0f },
        { "Exp", typeid(ExponentialPotardMapping), 1.0f, 0.0f },
        { "Exp(3, 9)", typeid(ExponentialPotardMapping), 3.0f, 0.0f },
        { "Exp(25", typeid(ExponentialPotardMapping), 2.0f, 0.0f }, // the last character is dropped
        { "Exp(-5)", typeid(ExponentialPotardMapping), -5.0f, 0.0f },
        { "Exp(+2)", typeid(ExponentialPotardMapping), 2.0f, 0.0f },
        { "Exp(2abc)", typeid(ExponentialPotardMapping), 2.0f, 0.0f }, // trailing text after the number is ignored
        { "BipolarExp(2)", typeid(BipolarExpPotardMapping), 2.0f, 0.0f },
        { "BipolarX(3)", typeid(BipolarPolynomialPotardMapping), 3.0f, 0.0f },
        { "BipolarVariableCenterInvPow(2)", typeid(BipolarVariableCenterInvPowPotardMapping), 2.0f, 0.5f },
        { "BipolarVariableCenterInvPow(2,0.25)", typeid(BipolarVariableCenterInvPowPotardMapping), 2.0f, 0.25f },
        { "BipolarVariableCenterInvPow(1,2,0.3)", typeid(BipolarVariableCenterInvPowPotardMapping), 1.0f, 0.3f },
        { "PotA", typeid(ExponentialPotardMapping), 4.429489f, 0.0f },
        { "PotA(7)", typeid(ExponentialPotardMapping), 4.429489f, 0.0f },
        { "PotA()", typeid(ExponentialPotardMapping), 4.429489f, 0.0f },
        { "EnveloppeTime", typeid(EnveloppeTimeMapping), 0.0f, 0.0f },
        { "MixerTime(", typeid(MixerTimeMapping), 0.0f, 0.0f },
        { "VuMeter(abc)", typeid(VuMeterMapping), 0.0f, 0.0f },
        { "Harmonic(4)", typeid(HarmonicMapping), 4.0f, 0.0f },
        { "PiecewiseLinear(0.2)", typeid(PiecewiseLinearPotardMapping), 0.2f, 0.0f },
        { "Inverse(0.1,10)", typeid(InversePotardMapping), 0.1f, 10.0f },
        { "StToFreq(440,13)", typeid(SemiToneToFreqMapping), 440.0f, 13.0f },
    };
    for (const TagCase& c : cases)
    {
        const MappingHolder holder = PotardMappingUtils::CreateMapping(c.tag, -1, 0.0f, 1.0f);
        const IPotardMapping& mapping = holder.GetMapping();
        EXPECT_EQ(typeid(mapping), c.type) << c.tag;
        EXPECT_FLOAT_EQ(mapping.GetParam1(), c.param1) << c.tag;
        EXPECT_FLOAT_EQ(mapping.GetParam2(), c.param2) << c.tag;
    }
}

TEST(MappingTagTest, TheHolderTakesRangeStepsAndAbsoluteFlag)
{
    const MappingHolder exp = PotardMappingUtils::CreateMapping("Exp(3)", -1, 20.0f, 20000.0f);
    EXPECT_EQ(exp.GetMin(), 20.0f);
    EXPECT_EQ(exp.GetMax(), 20000.0f);
    EXPECT_EQ(exp.GetSteps(), -1);
    EXPECT_EQ(exp.GetFineSteps(), -1);
    EXPECT_FALSE(exp.IsAbsolute());
    EXPECT_FALSE(exp.IsReverse());

    const MappingHolder stepped = PotardMappingUtils::CreateMapping("linear", 7, 0.0f, 1.0f);
    EXPECT_EQ(stepped.GetSteps(), 7);
    EXPECT_EQ(stepped.GetFineSteps(), 7);

    EXPECT_TRUE(PotardMappingUtils::CreateMapping("Harmonic(4)", -1, 0.0f, 1.0f).IsAbsolute());
    EXPECT_TRUE(PotardMappingUtils::CreateMapping("StToFreq(440,13)", -1, 0.0f, 1.0f).IsAbsolute());
}

TEST(MappingTagTest, MalformedAndUnknownTagsAreRefusedWithTheirMessages)
{
    struct Refused
    {
        const char* tag;
        std::string message;
    };
    const std::vector<Refused> cases = {
        { "foo", "Potard Mapping not found foo" },
        { "Linear", "Potard Mapping not found Linear" }, // names are case-sensitive
        { " linear", "Potard Mapping not found  linear" },
        { "", "Potard Mapping not found " },
        { "linear()", "Not well formed mapping tag linear()" + kMalformedTail },
        { "foo()", "Not well formed mapping tag foo()" + kMalformedTail }, // arguments are read before the name
        { "Exp(", "Not well formed mapping tag Exp(" + kMalformedTail },
        { "Exp(abc)", "Not well formed mapping tag Exp(abc)" + kMalformedTail },
        { "Exp(   )", "Not well formed mapping tag Exp(   )" + kMalformedTail },
        { "Exp(1e99)", "Not well formed mapping tag Exp(1e99)" + kMalformedTail },
        { "X(,2)", "Not well formed mapping tag X(,2)" + kMalformedTail },
        { "X(2,)", "Not well formed mapping tag X(2,)" + kMalformedTail },
        { "Inverse", "Max value must be bigger than min value" }, // min 1, max 0.5
        { "Inverse(2,1)", "Max value must be bigger than min value" },
        { "Inverse(-1,1)", "Inverse Mapping range should not cross 0 value" },
        { "Inverse(0,1)", "Inverse Mapping range should not cross 0 value" },
        { "Inverse(1,-2)", "Inverse Mapping range should not cross 0 value" }, // crossing is checked first
    };
    for (const Refused& c : cases)
        EXPECT_EQ(ThrownMessage([&] { PotardMappingUtils::CreateMapping(c.tag, -1, 0.0f, 1.0f); }), c.message) << c.tag;
}
