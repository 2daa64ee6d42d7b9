#include "math/mapping/MappingHolder.h"
#include "math/mapping/PotardMappingUtils.h"
#include "math/mapping/TablePotardMapping.h"

#include "MappingTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <typeinfo>
#include <utility>

using namespace Halvorn::MappingTools;
using MappingTestSupport::ThrownMessage;

namespace
{
/** The dynamic type of the holder's active mapping (the call stays outside typeid). */
const std::type_info& MappingType(const MappingHolder& holder)
{
    const auto& mapping = holder.GetMapping();
    return typeid(mapping);
}

/** The active mapping is the one the holder holds (or refers to), and absolute follows it. */
void ExpectConsistent(const MappingHolder& holder)
{
    EXPECT_EQ(holder.IsAbsolute(), holder.GetMapping().IsAbsolute());
    if (holder.GetCustomMapping() != nullptr)
    {
        EXPECT_EQ(&holder.GetMapping(), holder.GetCustomMapping());
    }
}

MappingHolder Exp3Reversed()
{
    MappingHolder holder(kMappingExponential, 12, 20.0f, 20000.0f, 3.0f, 0.5f);
    holder.SetReverse(true);
    holder.SetFineSteps(120);
    return holder;
}
} // namespace

TEST(MappingHolderTest, DefaultHolderIsContinuousLinearOverZeroToOne)
{
    const MappingHolder holder;
    EXPECT_EQ(MappingType(holder), typeid(LinearPotardMapping));
    EXPECT_EQ(holder.GetMin(), 0.0f);
    EXPECT_EQ(holder.GetMax(), 1.0f);
    EXPECT_EQ(holder.GetSteps(), -1);
    EXPECT_EQ(holder.GetFineSteps(), -1);
    EXPECT_FALSE(holder.IsAbsolute());
    EXPECT_FALSE(holder.IsReverse());
    EXPECT_EQ(holder.GetCustomMapping(), nullptr);
}

TEST(MappingHolderTest, KindCodeConstructor)
{
    const MappingHolder exp(kMappingExponential, 5, 2.0f, 8.0f, 3.0f, 0.5f);
    EXPECT_EQ(MappingType(exp), typeid(ExponentialPotardMapping));
    EXPECT_EQ(exp.GetMapping().GetParam1(), 3.0f);
    EXPECT_EQ(exp.GetSteps(), 5);
    EXPECT_EQ(exp.GetFineSteps(), 5);
    EXPECT_EQ(exp.GetMin(), 2.0f);
    EXPECT_EQ(exp.GetMax(), 8.0f);
    EXPECT_FALSE(exp.IsReverse());

    // Kind 0 is linear over 0..1 whatever range was asked.
    const MappingHolder normalized(0, -1, 20.0f, 20000.0f, 1.0f, 0.5f);
    EXPECT_EQ(MappingType(normalized), typeid(LinearPotardMapping));
    EXPECT_EQ(normalized.GetMin(), 0.0f);
    EXPECT_EQ(normalized.GetMax(), 1.0f);

    const MappingHolder slider(kMappingLinear, -1, 0.0f, 1.0f, 1.0f, 0.5f);
    EXPECT_EQ(MappingType(slider), typeid(LinearPotardMapping));

    const MappingHolder potA(kMappingPotA, -1, 0.0f, 1.0f, 9.0f, 9.0f);
    EXPECT_EQ(potA.GetMapping().GetParam1(), ExponentialPotardMapping::kPotAOrder);

    const MappingHolder harmonic(kMappingHarmonic, -1, 0.0f, 1.0f, 4.0f, 0.5f);
    EXPECT_TRUE(harmonic.IsAbsolute());

    // Every code 0..16 builds a consistent holder (Inverse needs a valid range).
    for (int32_t kind = 0; kind <= kMappingLastKind; ++kind)
    {
        const float p1 = kind == kMappingInverse ? 0.5f : 2.0f;
        const MappingHolder holder(kind, -1, 0.0f, 1.0f, p1, 0.75f);
        ExpectConsistent(holder);
    }
}

TEST(MappingHolderTest, UnknownKindCodesAreRefused)
{
    EXPECT_EQ(ThrownMessage([] { MappingHolder(17, -1, 0.0f, 1.0f, 1.0f, 0.5f); }), "Potard Mapping not found.");
    EXPECT_EQ(ThrownMessage([] { MappingHolder(-1, -1, 0.0f, 1.0f, 1.0f, 0.5f); }), "Potard Mapping not found.");
    EXPECT_EQ(ThrownMessage([] { MappingHolder(kMappingInverse, -1, 0.0f, 1.0f, 0.0f, 1.0f); }),
              "Inverse Mapping range should not cross 0 value");

    MappingUnion storage { HarmonicMapping(3.0f) };
    EXPECT_EQ(ThrownMessage([&] { PotardMappingUtils::EmplaceMapping(storage, kMappingInverse, 2.0f, 1.0f); }),
              "Max value must be bigger than min value");
    EXPECT_TRUE(std::holds_alternative<HarmonicMapping>(storage)) << "a refused mapping leaves the storage as it was";
}

TEST(MappingHolderTest, CopyTakesMappingRangeStepsAndReverse)
{
    const MappingHolder source = Exp3Reversed();
    const MappingHolder copied(source);
    MappingHolder assigned;
    assigned = source;
    const MappingHolder* const copies[] = { &copied, &assigned };
    for (const MappingHolder* holder : copies)
    {
        EXPECT_EQ(MappingType(*holder), typeid(ExponentialPotardMapping));
        EXPECT_NE(&holder->GetMapping(), &source.GetMapping()) << "the copy points into its own storage";
        EXPECT_EQ(holder->GetMapping().GetParam1(), 3.0f);
        EXPECT_EQ(holder->GetMin(), 20.0f);
        EXPECT_EQ(holder->GetMax(), 20000.0f);
        EXPECT_EQ(holder->GetSteps(), 12);
        EXPECT_EQ(holder->GetFineSteps(), 120);
        EXPECT_TRUE(holder->IsReverse());
        EXPECT_EQ(holder->ToDisplayValue(0.3f), source.ToDisplayValue(0.3f));
        ExpectConsistent(*holder);
    }

    MappingHolder self = Exp3Reversed();
    MappingHolder& alias = self;
    self = alias;
    EXPECT_EQ(self.GetMapping().GetParam1(), 3.0f);
    ExpectConsistent(self);
}

TEST(MappingHolderTest, MovedFromHolderHoldsLinearAndKeepsItsRange)
{
    MappingHolder source = Exp3Reversed();
    const MappingHolder moved(std::move(source));
    EXPECT_EQ(MappingType(moved), typeid(ExponentialPotardMapping));
    EXPECT_TRUE(moved.IsReverse());
    EXPECT_EQ(moved.GetSteps(), 12);

    EXPECT_EQ(MappingType(source), typeid(LinearPotardMapping)); // NOLINT(bugprone-use-after-move)
    EXPECT_FALSE(source.IsAbsolute());
    EXPECT_EQ(source.GetMin(), 20.0f);
    EXPECT_EQ(source.GetMax(), 20000.0f);
    EXPECT_EQ(source.GetSteps(), 12);
    EXPECT_TRUE(source.IsReverse());

    MappingHolder absoluteSource(kMappingHarmonic, -1, 0.0f, 1.0f, 4.0f, 0.5f);
    MappingHolder target;
    target = std::move(absoluteSource);
    EXPECT_TRUE(target.IsAbsolute());
    EXPECT_EQ(MappingType(absoluteSource), typeid(LinearPotardMapping)); // NOLINT(bugprone-use-after-move)
    EXPECT_FALSE(absoluteSource.IsAbsolute());

    MappingHolder self = Exp3Reversed();
    MappingHolder& alias = self;
    self = std::move(alias);
    EXPECT_EQ(MappingType(self), typeid(ExponentialPotardMapping)) << "moving onto itself changes nothing";
}

TEST(MappingHolderTest, CustomMappingIsReferencedNotCopied)
{
    const TablePotardMapping table({ 0.0f, 10.0f, 100.0f });
    const MappingHolder holder(table, -1, 0.0f, 1.0f);
    EXPECT_EQ(holder.GetCustomMapping(), &table);
    EXPECT_EQ(&holder.GetMapping(), &table);
    EXPECT_TRUE(holder.IsAbsolute());
    EXPECT_EQ(holder.ToDisplayValue(0.75f), 55.0f);
    EXPECT_FLOAT_EQ(holder.ToNormalizedValue(55.0f), 0.75f);

    MappingHolder copy(kMappingExponential, -1, 0.0f, 1.0f, 2.0f, 0.5f);
    copy = holder;
    EXPECT_EQ(copy.GetCustomMapping(), &table);
    EXPECT_EQ(&copy.GetMapping(), &table);
    ExpectConsistent(copy);

    MappingHolder assigned;
    assigned.SetRange(5.0f, 6.0f);
    assigned.AssignMapping(holder);
    EXPECT_EQ(&assigned.GetMapping(), &table);
    EXPECT_TRUE(assigned.IsAbsolute());
    EXPECT_EQ(assigned.GetMin(), 5.0f) << "AssignMapping replaces the mapping only";

    // And back from the custom pointer to a held mapping.
    assigned = MappingHolder();
    EXPECT_EQ(assigned.GetCustomMapping(), nullptr);
    EXPECT_EQ(MappingType(assigned), typeid(LinearPotardMapping));
    EXPECT_FALSE(assigned.IsAbsolute());
}

TEST(MappingHolderTest, DisplayAndNormalizedValues)
{
    MappingHolder linear(kMappingLinear, -1, 20.0f, 20000.0f, 1.0f, 0.5f);
    EXPECT_EQ(linear.ToNormalizedValue(50000.0f), 1.0f);
    EXPECT_EQ(linear.ToNormalizedValue(5.0f), 0.0f);
    EXPECT_EQ(linear.ToDisplayValue(2.0f), 20000.0f);
    EXPECT_EQ(linear.ToDisplayValue(-1.0f), 20.0f);
    EXPECT_EQ(linear.ToDisplayValue(std::numeric_limits<float>::quiet_NaN()), 20.0f);
    linear.SetReverse(true);
    EXPECT_EQ(linear.ToDisplayValue(0.25f), 15005.0f);
    EXPECT_FLOAT_EQ(linear.ToNormalizedValue(15005.0f), 0.25f);

    // A descending range is clamped between its smaller and larger ends.
    const MappingHolder descending(kMappingLinear, -1, 10.0f, 0.0f, 1.0f, 0.5f);
    EXPECT_EQ(descending.ToDisplayValue(0.25f), 7.5f);
    EXPECT_EQ(descending.ToNormalizedValue(7.5f), 0.25f);
    EXPECT_EQ(descending.ToNormalizedValue(-3.0f), 1.0f);

    const MappingHolder flat(kMappingLinear, -1, 3.0f, 3.0f, 1.0f, 0.5f);
    for (float display : { -10.0f, 3.0f, 99.0f })
        EXPECT_EQ(flat.ToNormalizedValue(display), 0.0f);

    const MappingHolder inverse = PotardMappingUtils::CreateMapping("Inverse(0.1,10)", -1, 0.1f, 10.0f);
    EXPECT_NEAR(inverse.ToDisplayValue(0.0f), 10.0f, 1e-5f);
    EXPECT_NEAR(inverse.ToDisplayValue(1.0f), 0.1f, 1e-6f);
    EXPECT_NEAR(inverse.ToDisplayValue(0.5f), 0.19802f, 1e-5f);
    EXPECT_NEAR(inverse.ToNormalizedValue(0.19802f), 0.5f, 1e-4f);

    // Absolute mappings ignore the range both ways.
    const MappingHolder octave = PotardMappingUtils::CreateMapping("StToFreq(440,13)", -1, 0.0f, 1.0f);
    EXPECT_EQ(octave.ToDisplayValue(0.0f), 440.0f);
    EXPECT_FLOAT_EQ(octave.ToDisplayValue(1.0f), 880.0f);
    EXPECT_NEAR(octave.ToNormalizedValue(660.0f), 0.58496f, 1e-5f);
    EXPECT_EQ(octave.ToNormalizedValue(10000.0f), 1.0f);

    const MappingHolder exp = PotardMappingUtils::CreateMapping("Exp(3)", -1, 0.0f, 100.0f);
    for (float x : { 0.0f, 0.1f, 0.5f, 0.9f, 1.0f })
        EXPECT_NEAR(exp.ToNormalizedValue(exp.ToDisplayValue(x)), x, 1e-5f);
}
