// Automation as fast as a host thread can send it, straight to the edit controller and through the
// host's parameters, while the audio thread plays: the plug-in's memory stays bounded, the host then
// gets a state that a fresh instance restores, and an instance released right after the flood leaves
// nothing behind that runs once it is gone.
#include "ValidationSupport.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace Halvorn::Testing
{
namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
/** How long the automation thread sends values; a length of load, never a limit of a check. */
constexpr auto kFloodLength = std::chrono::seconds(2);
/** What the process may grow by while the flood runs: far less than one task per value would take. */
constexpr size_t kResidentAllowance = size_t { 50 } << 20;

/** What one flood did and found; read on the test thread once its threads have ended. */
struct FloodOutcome
{
    uint64_t mControllerCalls = 0;
    uint64_t mBlocks = 0;
    size_t mResidentBefore = 0;
    size_t mResidentAfter = 0;
    std::string mErrors;
    OutputScan mScan;

    size_t Growth() const { return mResidentAfter > mResidentBefore ? mResidentAfter - mResidentBefore : 0; }
    std::string Describe() const
    {
        std::ostringstream text;
        text << mControllerCalls << " setParamNormalized calls, " << mBlocks << " blocks, resident "
             << (mResidentBefore >> 20) << " MB before, " << (mResidentAfter >> 20) << " MB after";
        return text.str();
    }
};

/**
 * Two seconds of values from an automation thread (every value straight to the edit controller's
 * setParamNormalized, one in eight also through the host's parameter, which the next block carries
 * to the processor), while an audio thread renders blocks with notes and this thread, the host's
 * message thread, serves the host's loop.
 */
FloodOutcome Flood(Vst3TestHost::Instance& instance, const AutomatableParameters& parameters, unsigned seed)
{
    FloodOutcome outcome;
    Steinberg::Vst::IEditController* controller = ControllerOf(instance);
    if (controller == nullptr || parameters.Size() == 0)
    {
        outcome.mErrors = "no edit controller or no parameters";
        return outcome;
    }
    outcome.mResidentBefore = ResidentBytes();
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> anyValue(0.0, 1.0);
    BackgroundLoop audio(
        [&](uint64_t block)
        {
            if (block % 40 == 0)
            {
                instance.NoteOn(48, 0.9f, 0);
                instance.NoteOn(60, 0.7f, 3);
            }
            if (block % 40 == 25)
            {
                instance.NoteOff(48, 0);
                instance.NoteOff(60, 0);
            }
            outcome.mScan.Add(instance.Render(kBlock));
        });
    BackgroundLoop automation(
        [&](uint64_t step)
        {
            const size_t which = random() % parameters.Size();
            const double value = anyValue(random);
            controller->setParamNormalized(parameters.mIds[which], value);
            if (step % 8 == 0)
                instance.SetParameterAt(parameters.mHostIndices[(which * 7) % parameters.Size()],
                                        static_cast<float>(1.0 - value));
            if (step % 64 == 0)
                (void)controller->getParamNormalized(parameters.mIds[(which * 13) % parameters.Size()]);
        });
    const auto end = std::chrono::steady_clock::now() + kFloodLength;
    while (std::chrono::steady_clock::now() < end)
        instance.HandleMessages(5);
    outcome.mControllerCalls = automation.Stop();
    outcome.mBlocks = audio.Stop();
    outcome.mResidentAfter = ResidentBytes();
    for (const BackgroundLoop* loop : { &audio, &automation })
        if (!loop->Error().empty())
            outcome.mErrors += loop->Error() + "; ";
    return outcome;
}

/** Names and values of the parameters whose restored value is not the saved one. */
std::string DescribeDifferences(const AutomatableParameters& parameters, const std::vector<double>& expected,
                                const std::vector<double>& restored, size_t& count)
{
    std::ostringstream text;
    count = 0;
    for (size_t i = 0; i < expected.size() && i < restored.size(); ++i)
    {
        if (std::abs(expected[i] - restored[i]) <= 1e-6)
            continue;
        if (count++ < 10)
            text << "\n  " << parameters.mNames[i] << ": saved " << expected[i] << ", restored " << restored[i];
    }
    return text.str();
}

/** The size of the chunk named `name` of a saved state; 0 when the plug-in gave none. */
size_t ChunkSize(const std::string& state, const std::string& name)
{
    const std::map<std::string, size_t> chunks = Vst3TestHost::StateChunks(state);
    const auto found = chunks.find(name);
    return found != chunks.end() ? found->second : 0;
}

/** Ten seeds per test, so that ctest runs the groups side by side and none takes minutes. */
constexpr unsigned kSeedsPerGroup = 10 / kStressShare;

class ValidationFloodTest : public testing::TestWithParam<unsigned>
{
};

TEST_P(ValidationFloodTest, AfterAFloodOfAutomationTheHostGetsAStateThatAFreshInstanceRestores)
{
    Vst3TestHost host;
    for (unsigned n = 0; n < kSeedsPerGroup; ++n)
    {
        const unsigned seed = 7000u + GetParam() * kSeedsPerGroup + n;
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::unique_ptr<Vst3TestHost::Instance> instance = PreparedInstrument(host, kRate, kBlock);
        ASSERT_NE(instance, nullptr);
        const AutomatableParameters parameters = ListAutomatable(*instance);
        ASSERT_GT(parameters.Size(), 50u);

        const FloodOutcome outcome = Flood(*instance, parameters, seed);
        SCOPED_TRACE(outcome.Describe());
        EXPECT_TRUE(outcome.mErrors.empty()) << outcome.mErrors;
        EXPECT_GT(outcome.mControllerCalls, 1000u);
        EXPECT_TRUE(outcome.mScan.IsClean()) << outcome.mScan.Describe();
        // Values wait for the message thread as one latest value per parameter, never as a task each.
        EXPECT_LE(outcome.Growth(), kResidentAllowance) << "the process grew by " << (outcome.Growth() >> 20) << " MB";

        // The host saves its project right away: both chunks are there, however long the queue was.
        const std::string saved = instance->GetStateInformation();
        EXPECT_GT(ChunkSize(saved, "IComponent"), 0u) << "no component state";
        EXPECT_GT(ChunkSize(saved, "IEditController"), 0u) << "no controller state";
        Steinberg::Vst::IEditController* controller = ControllerOf(*instance);
        ASSERT_NE(controller, nullptr);
        // Nothing moves any more: what the controller answers now is what the state holds.
        const std::vector<double> values = ControllerValues(*controller, parameters.mIds);

        std::unique_ptr<Vst3TestHost::Instance> fresh = PreparedInstrument(host, kRate, kBlock);
        ASSERT_NE(fresh, nullptr);
        fresh->SetStateInformation(saved);
        Steinberg::Vst::IEditController* freshController = ControllerOf(*fresh);
        ASSERT_NE(freshController, nullptr);
        size_t differences = 0;
        const std::string described =
            DescribeDifferences(parameters, values, ControllerValues(*freshController, parameters.mIds), differences);
        EXPECT_EQ(differences, 0u) << described;

        // Both released here, the flooded one first, as a host closing the project does.
        instance.reset();
        fresh.reset();
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ValidationFloodTest, testing::Range(0u, 5u));

/** Five seeds per test of the release variant. */
constexpr unsigned kReleaseSeedsPerGroup = 5 / kStressShare;

class ValidationFloodReleaseTest : public testing::TestWithParam<unsigned>
{
};

TEST_P(ValidationFloodReleaseTest, AnInstanceReleasedRightAfterAFloodLeavesNothingThatRunsLater)
{
    Vst3TestHost host;
    // Another instance keeps the plug-in's message loop running after each release, so that any
    // task left behind by the released one would still run; its state is taken after each release,
    // which the message thread handles behind whatever was queued before.
    std::unique_ptr<Vst3TestHost::Instance> survivor = PreparedInstrument(host, kRate, kBlock);
    ASSERT_NE(survivor, nullptr);
    for (const auto& [name, value] : kSoundChanges)
        ASSERT_TRUE(survivor->SetParameter(name, value)) << name;
    for (unsigned n = 0; n < kReleaseSeedsPerGroup; ++n)
    {
        const unsigned seed = 9000u + GetParam() * kReleaseSeedsPerGroup + n;
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::unique_ptr<Vst3TestHost::Instance> instance = PreparedInstrument(host, kRate, kBlock);
        ASSERT_NE(instance, nullptr);
        const AutomatableParameters parameters = ListAutomatable(*instance);
        ASSERT_GT(parameters.Size(), 50u);
        const FloodOutcome outcome = Flood(*instance, parameters, seed);
        SCOPED_TRACE(outcome.Describe());
        EXPECT_TRUE(outcome.mErrors.empty()) << outcome.mErrors;
        EXPECT_LE(outcome.Growth(), kResidentAllowance) << "the process grew by " << (outcome.Growth() >> 20) << " MB";
        instance.reset();

        const std::string saved = survivor->GetStateInformation();
        EXPECT_GT(ChunkSize(saved, "IComponent"), 0u) << "the other instance gave no state";
        EXPECT_GT(ChunkSize(saved, "IEditController"), 0u) << "the other instance gave no state";
        for (const auto& [name, value] : kSoundChanges)
            EXPECT_FLOAT_EQ(survivor->GetParameter(name).value_or(-1.0f), value) << name;
        OutputScan scan;
        survivor->NoteOn(60, 0.8f, 0);
        for (int block = 0; block < 20; ++block)
            scan.Add(survivor->Render(kBlock));
        survivor->NoteOff(60, 0);
        EXPECT_TRUE(scan.IsClean()) << scan.Describe();
        EXPECT_GT(scan.mPeak, 1e-3f) << "the other instance went quiet";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ValidationFloodReleaseTest, testing::Range(0u, 2u));

} // namespace
} // namespace Halvorn::Testing
