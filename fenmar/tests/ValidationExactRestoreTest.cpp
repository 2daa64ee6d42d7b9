// A state taken while another host thread automates the instance holds exactly the values the host
// read just before it, for every parameter that thread does not touch: a fresh instance given the
// state shows them within 1e-6 and plays the same note. Round after round with new random values,
// "Algorithm" on its own grid k/31, on the old releases' grid k/32 and off both.
#include "ValidationSupport.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace Halvorn::Testing
{
namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 128;
constexpr double kTolerance = 1e-6;
/** Values the automation thread has sent before the host reads the values and takes the state. */
constexpr uint64_t kAutomationLead = 500;

/** The parameters the automation thread moves while the state is taken; they are not compared. */
const std::vector<std::string> kAutomatedNames = { "Op 6 Freq Fine", "Op 5 Carrier Pan", "Mod Level",
                                                   "Op 4 Feedback" };

/** Kinds of "Algorithm" value, one per round in turn. */
enum class AlgorithmValue
{
    kOn31,         ///< k / 31 in single precision
    kOn32,         ///< k / 32: the grid of the old releases
    kOff,          ///< a random value off both grids
    kUpgradeStep,  ///< k x 0.032258064, the value the upgrade of old presets writes
};

float AlgorithmFor(unsigned round, std::mt19937& random)
{
    const unsigned k = round / 4;
    switch (static_cast<AlgorithmValue>(round % 4))
    {
    case AlgorithmValue::kOn31:
        return static_cast<float>(k % 32) / 31.0f;
    case AlgorithmValue::kOn32:
        return static_cast<float>(k % 33) / 32.0f;
    case AlgorithmValue::kUpgradeStep:
        return static_cast<float>(k % 32) * 0.032258064f;
    case AlgorithmValue::kOff:
        break;
    }
    std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);
    for (;;)
    {
        const float value = anyValue(random);
        if (std::trunc(value * 31.0f) != value * 31.0f && std::trunc(value * 32.0f) != value * 32.0f)
            return value;
    }
}

/** One mismatch of a round. */
struct Mismatch
{
    std::string mName;
    double mExpected;
    double mGot;
};

std::string Describe(const std::vector<Mismatch>& mismatches)
{
    std::ostringstream text;
    text.precision(9);
    for (size_t i = 0; i < mismatches.size() && i < 12; ++i)
        text << "\n  " << mismatches[i].mName << ": expected " << mismatches[i].mExpected << ", got "
             << mismatches[i].mGot;
    if (mismatches.size() > 12)
        text << "\n  ... " << mismatches.size() - 12 << " more";
    return text.str();
}

/** The positions of `all` not automated during the state, and those automated. */
void SplitParameters(const AutomatableParameters& all, std::vector<size_t>& compared, std::vector<size_t>& automated)
{
    std::set<size_t> moved;
    for (const std::string& name : kAutomatedNames)
        if (const size_t at = all.Find(name); at < all.Size())
            moved.insert(at);
    for (size_t i = 0; i < all.Size(); ++i)
        (moved.count(i) != 0 ? automated : compared).push_back(i);
}

/** Twenty rounds per test: a test stays well under a minute in a Debug build, and ctest runs them side by side. */
constexpr unsigned kRoundsPerGroup = 20 / kStressShare;

class ValidationExactRestoreTest : public testing::TestWithParam<unsigned>
{
};

TEST_P(ValidationExactRestoreTest, AStateTakenDuringAutomationRestoresTheValuesReadJustBeforeAndTheSound)
{
    Vst3TestHost host;
    for (unsigned n = 0; n < kRoundsPerGroup; ++n)
    {
        const unsigned round = GetParam() * kRoundsPerGroup + n;
        SCOPED_TRACE("round " + std::to_string(round));
        // A new original each round: a load does not silence what the effects still sound of
        // earlier notes, so only instances that never played compare sample for sample.
        std::unique_ptr<Vst3TestHost::Instance> original = PreparedInstrument(host, kRate, kBlock);
        ASSERT_NE(original, nullptr);
        Steinberg::Vst::IEditController* controller = ControllerOf(*original);
        ASSERT_NE(controller, nullptr);
        const AutomatableParameters parameters = ListAutomatable(*original);
        ASSERT_GT(parameters.Size(), 50u);
        std::vector<size_t> compared;
        std::vector<size_t> automated;
        SplitParameters(parameters, compared, automated);
        ASSERT_EQ(automated.size(), kAutomatedNames.size());
        const size_t algorithm = parameters.Find("Algorithm");
        const size_t quiet = parameters.Find("DAC Resolution");
        ASSERT_LT(algorithm, parameters.Size());
        ASSERT_LT(quiet, parameters.Size());
        std::vector<uint32_t> comparedIds;
        for (const size_t i : compared)
            comparedIds.push_back(parameters.mIds[i]);

        // The host moves every parameter (its automation on its message thread). Nothing is played
        // before the state: the original and the fresh instance keep the same history.
        std::mt19937 random(5000u + round);
        std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);
        std::vector<float> written(parameters.Size());
        for (size_t i = 0; i < parameters.Size(); ++i)
            written[i] = anyValue(random);
        written[algorithm] = AlgorithmFor(round, random);
        // The output stage's analogue noise runs free of any state: quiet, so that two instances
        // with the same state play sample for sample alike.
        written[quiet] = 1.0f;
        for (size_t i = 0; i < parameters.Size(); ++i)
            original->SetParameterAt(parameters.mHostIndices[i], written[i]);

        // Another host thread automates a few parameters, straight to the controller and through
        // the host's parameters, before and while the host reads the values and takes the state.
        std::mt19937 automationRandom(round);
        BackgroundLoop automation(
            [&](uint64_t step)
            {
                const size_t which = automated[step % automated.size()];
                const float value = std::uniform_real_distribution<float>(0.0f, 1.0f)(automationRandom);
                if (step % 3 == 0)
                    original->SetParameterAt(parameters.mHostIndices[which], value);
                else
                    controller->setParamNormalized(parameters.mIds[which], value);
            });
        ASSERT_TRUE(automation.WaitForSteps(kAutomationLead)) << automation.Error();
        const std::vector<double> read = ControllerValues(*controller, comparedIds);
        const std::string saved = original->GetStateInformation();
        automation.Stop();
        ASSERT_TRUE(automation.Error().empty()) << automation.Error();
        ASSERT_EQ(Vst3TestHost::StateChunks(saved).count("IEditController"), 1u) << "no controller state";

        // The host reads back what it wrote.
        std::vector<Mismatch> readBack;
        for (size_t c = 0; c < compared.size(); ++c)
            if (std::abs(read[c] - written[compared[c]]) > kTolerance)
                readBack.push_back({ parameters.mNames[compared[c]], written[compared[c]], read[c] });
        EXPECT_TRUE(readBack.empty()) << "values read back before the state" << Describe(readBack);

        // A fresh instance (never given a state or automation) shows exactly what was read,
        // through its controller and through the host's parameters.
        std::unique_ptr<Vst3TestHost::Instance> fresh = PreparedInstrument(host, kRate, kBlock);
        ASSERT_NE(fresh, nullptr);
        fresh->SetStateInformation(saved);
        Steinberg::Vst::IEditController* freshController = ControllerOf(*fresh);
        ASSERT_NE(freshController, nullptr);
        const std::vector<double> restored = ControllerValues(*freshController, comparedIds);
        std::vector<Mismatch> lost;
        std::vector<Mismatch> shown;
        for (size_t c = 0; c < compared.size(); ++c)
        {
            if (std::abs(restored[c] - read[c]) > kTolerance)
                lost.push_back({ parameters.mNames[compared[c]], read[c], restored[c] });
            const float host = fresh->GetParameterAt(parameters.mHostIndices[compared[c]]);
            if (std::abs(host - read[c]) > kTolerance)
                shown.push_back({ parameters.mNames[compared[c]], read[c], host });
        }
        EXPECT_TRUE(lost.empty()) << lost.size() << " values restored otherwise" << Describe(lost);
        EXPECT_TRUE(shown.empty()) << shown.size() << " values shown otherwise by the host" << Describe(shown);

        // The original takes its own state back. Nothing its host sent before (automation still
        // waiting for the message thread) lands after the state: it holds what the fresh instance
        // holds, automated values too.
        original->SetStateInformation(saved);
        std::vector<Mismatch> late;
        for (const size_t i : automated)
        {
            const double own = controller->getParamNormalized(parameters.mIds[i]);
            const double other = freshController->getParamNormalized(parameters.mIds[i]);
            if (std::abs(own - other) > kTolerance)
                late.push_back({ parameters.mNames[i], other, own });
        }
        EXPECT_TRUE(late.empty()) << "values of the original after its own state" << Describe(late);

        // The same sound after the same history: the host moves the automated parameters of both
        // alike (what the original's host still had to send of its automation goes in with it).
        for (const size_t a : automated)
        {
            original->SetParameterAt(parameters.mHostIndices[a], 0.5f);
            fresh->SetParameterAt(parameters.mHostIndices[a], 0.5f);
        }
        const std::vector<float> before = RenderSettledNote(*original, kBlock);
        const std::vector<float> after = RenderSettledNote(*fresh, kBlock);
        EXPECT_LE(LargestDifference(after, before), 1e-6f);
        if (HasFailure())
            return;
    }
}

TEST(ValidationRestoreDisplayTest, AfterARestoreWhoseChunksDifferTheHostShowsWhatThePlugInHolds)
{
    // A host saves the component's chunk and the controller's one by two getState calls; values
    // automated meanwhile differ between them. After the restore the host's view of each value
    // (read once the component's chunk is applied) and the plug-in's must agree again: the host
    // displays, records and sends to the processor what it shows.
    Vst3TestHost host;
    std::unique_ptr<Vst3TestHost::Instance> original = PreparedInstrument(host, kRate, kBlock);
    ASSERT_NE(original, nullptr);
    const AutomatableParameters parameters = ListAutomatable(*original);
    ASSERT_GT(parameters.Size(), 50u);
    std::vector<size_t> compared;
    std::vector<size_t> automated;
    SplitParameters(parameters, compared, automated);
    ASSERT_FALSE(automated.empty());
    for (const size_t a : automated)
        original->SetParameterAt(parameters.mHostIndices[a], 0.25f);
    const std::string first = original->GetStateInformation();
    for (const size_t a : automated)
        original->SetParameterAt(parameters.mHostIndices[a], 0.75f);
    const std::string second = original->GetStateInformation();
    const std::string mixed = Vst3TestHost::MixStateChunks(first, second);
    ASSERT_FALSE(mixed.empty());

    std::unique_ptr<Vst3TestHost::Instance> fresh = PreparedInstrument(host, kRate, kBlock);
    ASSERT_NE(fresh, nullptr);
    fresh->SetStateInformation(mixed);
    Steinberg::Vst::IEditController* controller = ControllerOf(*fresh);
    ASSERT_NE(controller, nullptr);
    // The plug-in asks the host to read the values again; the host does so on its message loop.
    std::vector<Mismatch> differing;
    for (int turn = 0; turn < 500; ++turn)
    {
        differing.clear();
        for (size_t i = 0; i < parameters.Size(); ++i)
        {
            const double held = controller->getParamNormalized(parameters.mIds[i]);
            const float shown = fresh->GetParameterAt(parameters.mHostIndices[i]);
            if (std::abs(shown - held) > kTolerance)
                differing.push_back({ parameters.mNames[i], held, shown });
        }
        if (differing.empty())
            break;
        fresh->HandleMessages(10);
    }
    // The plug-in holds the controller chunk's values.
    for (const size_t a : automated)
        EXPECT_NEAR(controller->getParamNormalized(parameters.mIds[a]), 0.75, kTolerance) << parameters.mNames[a];
    EXPECT_TRUE(differing.empty()) << differing.size() << " values the host shows otherwise than the plug-in holds"
                                   << Describe(differing);
}

INSTANTIATE_TEST_SUITE_P(Rounds, ValidationExactRestoreTest, testing::Range(0u, 10u));

} // namespace
} // namespace Halvorn::Testing
