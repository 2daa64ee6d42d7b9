// A hundred instances in a row, each created, initialised, played and automated from a second thread
// and released at once, then the module unloaded by its host: nothing the plug-in left queued or
// running outlives its instance or the module.
#include "ValidationSupport.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace Halvorn::Testing
{
namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 128;
constexpr int kCycles = 100 / static_cast<int>(kStressShare);
/** Values the automation thread sends in each cycle's burst, at least. */
constexpr uint64_t kBurstSteps = 4000;

/** The threads of this process now. */
size_t ThreadCount()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

/** Waits, within a generous bound, until the process runs at most `count` threads; answers the last count. */
size_t WaitForThreadCountAtMost(size_t count)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    size_t now = ThreadCount();
    while (now > count && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now = ThreadCount();
    }
    return now;
}

/** One cycle's findings, checked on the test thread. */
struct CycleOutcome
{
    float mNotePeak = 0.0f;
    OutputScan mScan;
    uint64_t mSteps = 0;
    bool mBurstRan = false;
    std::string mError;
};

/**
 * Plays a note, then renders on while a second thread sends a burst of values straight to the
 * edit controller and through the host's parameters; the instance is released by the caller at
 * once, with what the burst queued still pending.
 */
CycleOutcome PlayAndAutomate(Vst3TestHost::Instance& instance, const AutomatableParameters& parameters, unsigned seed)
{
    CycleOutcome outcome;
    instance.NoteOn(60, 0.9f, 0);
    for (int block = 0; block < 8; ++block)
    {
        const std::vector<std::vector<float>> samples = instance.Render(kBlock);
        outcome.mScan.Add(samples);
        for (const std::vector<float>& channel : samples)
            outcome.mNotePeak = std::max(outcome.mNotePeak, Peak(channel));
    }
    Steinberg::Vst::IEditController* controller = ControllerOf(instance);
    if (controller == nullptr)
    {
        outcome.mError = "no edit controller";
        return outcome;
    }
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> anyValue(0.0, 1.0);
    BackgroundLoop automation(
        [&](uint64_t step)
        {
            const size_t which = random() % parameters.Size();
            controller->setParamNormalized(parameters.mIds[which], anyValue(random));
            if (step % 4 == 0)
                instance.SetParameterAt(parameters.mHostIndices[which], static_cast<float>(anyValue(random)));
        });
    // The audio thread (this one) plays on during the burst.
    for (int block = 0; block < 4; ++block)
        outcome.mScan.Add(instance.Render(kBlock));
    outcome.mBurstRan = automation.WaitForSteps(kBurstSteps);
    instance.NoteOff(60, 0);
    outcome.mScan.Add(instance.Render(kBlock));
    outcome.mSteps = automation.Stop();
    outcome.mError = automation.Error();
    return outcome;
}

TEST(ValidationCycleTest, AHundredPlayedAndAutomatedInstancesAndTheModuleUnloadLeaveNothingRunning)
{
    // A sanitizer's runtime starts a thread of its own with the process's second thread: it is
    // there before the count is taken.
    std::thread([] {}).join();
    const size_t threadsBefore = ThreadCount();
    {
        Vst3TestHost host;
        for (int cycle = 0; cycle < kCycles; ++cycle)
        {
            SCOPED_TRACE("cycle " + std::to_string(cycle));
            std::unique_ptr<Vst3TestHost::Instance> instance = CreateInstrument(host);
            ASSERT_NE(instance, nullptr);
            instance->Prepare(kRate, kBlock);
            const AutomatableParameters parameters = ListAutomatable(*instance);
            ASSERT_GT(parameters.Size(), 50u);
            const CycleOutcome outcome = PlayAndAutomate(*instance, parameters, 300u + static_cast<unsigned>(cycle));
            instance.reset();
            EXPECT_TRUE(outcome.mError.empty()) << outcome.mError;
            EXPECT_TRUE(outcome.mBurstRan) << "the burst ended after " << outcome.mSteps << " values";
            EXPECT_GT(outcome.mNotePeak, 1e-3f) << "the note is not heard";
            EXPECT_TRUE(outcome.mScan.IsClean()) << outcome.mScan.Describe();
            if (HasFailure())
                return;
        }
    }
    // The host is gone: its modules were released (factory, ModuleExit, unload). Every thread the
    // plug-in started has ended with them.
    EXPECT_LE(WaitForThreadCountAtMost(threadsBefore), threadsBefore);

    // And the module loads and plays again in the same process.
    Vst3TestHost again;
    std::unique_ptr<Vst3TestHost::Instance> instance = PreparedInstrument(again, kRate, kBlock);
    ASSERT_NE(instance, nullptr);
    instance->NoteOn(60, 0.9f, 0);
    float peak = 0.0f;
    for (int block = 0; block < 8; ++block)
        for (const std::vector<float>& channel : instance->Render(kBlock))
            peak = std::max(peak, Peak(channel));
    EXPECT_GT(peak, 1e-3f);
}

} // namespace
} // namespace Halvorn::Testing
