// The host's saved state (JUCE's getStateInformation: the component's and the edit controller's
// chunks): a fresh instance given it shows the values the host saw, saves it again unchanged and
// plays the saved sound sample for sample.
#include "ValidationSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace Halvorn::Testing
{
namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

/** The values the host shows for every parameter it may automate, by index. */
std::vector<float> HostValues(const Vst3TestHost::Instance& instance, const std::vector<int>& indices)
{
    std::vector<float> values;
    for (const int index : indices)
        values.push_back(instance.GetParameterAt(index));
    return values;
}

TEST(ValidationStateTest, AStateWithEveryParameterMovedRestoresTheHostValuesAndSavesAgainUnchanged)
{
    Vst3TestHost host;
    std::unique_ptr<Vst3TestHost::Instance> original = PreparedInstrument(host, kRate, kBlock);
    ASSERT_NE(original, nullptr);
    const std::vector<int> indices = original->GetAutomatableParameterIndices();
    std::mt19937 random(31u);
    std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);
    for (const int index : indices)
        original->SetParameterAt(index, anyValue(random));
    // "Algorithm" on one of its items: a state stores it on the grid k/31, and a value between
    // items that lies on the old releases' grid k/32 is moved to k/31 by every read.
    ASSERT_TRUE(original->SetParameter("Algorithm", 7.0f / 31.0f));
    original->Render(kBlock);
    const std::string saved = original->GetStateInformation();
    ASSERT_FALSE(saved.empty());
    const std::vector<float> values = HostValues(*original, indices);

    // A fresh instance, created while the original still lives, as a host duplicating a track does.
    // The host reads the values back as soon as setStateInformation returns.
    std::unique_ptr<Vst3TestHost::Instance> fresh = PreparedInstrument(host, kRate, kBlock);
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(HostValues(*fresh, indices), values);
    fresh->SetStateInformation(saved);
    const std::vector<float> restored = HostValues(*fresh, indices);
    // A state keeps a value to 8 significant digits, a float needs 9: equal within a few ulps.
    for (size_t i = 0; i < indices.size(); ++i)
        EXPECT_FLOAT_EQ(restored[i], values[i]) << original->GetParameterName(indices[i]);

    // What a restored instance saves is the state it was given, from the first save on, and a
    // further instance restores it to the same bytes and values.
    const std::string resaved = fresh->GetStateInformation();
    EXPECT_TRUE(resaved == saved) << "the first save reads back as other bytes";
    std::unique_ptr<Vst3TestHost::Instance> third = PreparedInstrument(host, kRate, kBlock);
    ASSERT_NE(third, nullptr);
    third->SetStateInformation(resaved);
    EXPECT_EQ(HostValues(*third, indices), restored);
    EXPECT_TRUE(third->GetStateInformation() == resaved) << "a restored state saves other bytes";
}

TEST(ValidationStateTest, ARestoredInstancePlaysTheSavedSoundSampleForSample)
{
    Vst3TestHost host;
    std::unique_ptr<Vst3TestHost::Instance> original = PreparedInstrument(host, kRate, kBlock);
    ASSERT_NE(original, nullptr);
    for (const auto& [name, value] : kSoundChanges)
        ASSERT_TRUE(original->SetParameter(name, value)) << name;
    const std::string saved = original->GetStateInformation();

    // A load starts the voices and the engine's free-running parts afresh: the original takes
    // its own state back too, so that both play the same note after the same history.
    std::unique_ptr<Vst3TestHost::Instance> fresh = PreparedInstrument(host, kRate, kBlock);
    ASSERT_NE(fresh, nullptr);
    fresh->SetStateInformation(saved);
    original->SetStateInformation(saved);
    const std::vector<float> before = RenderSettledNote(*original, kBlock);
    ASSERT_GT(Peak(before), 1e-3f) << "the note is not heard";
    const std::vector<float> after = RenderSettledNote(*fresh, kBlock);
    EXPECT_LE(LargestDifference(after, before), 1e-6f);

    // The state is what makes that sound: an instance left at its defaults sounds otherwise.
    std::unique_ptr<Vst3TestHost::Instance> untouched = PreparedInstrument(host, kRate, kBlock);
    ASSERT_NE(untouched, nullptr);
    EXPECT_GT(LargestDifference(RenderSettledNote(*untouched, kBlock), before), 1e-3f);
}

} // namespace
} // namespace Halvorn::Testing
