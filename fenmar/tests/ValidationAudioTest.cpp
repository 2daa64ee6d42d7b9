// The instrument's output as a strict host checks it: at every usual sample rate and block size
// (and a run of random sizes) a phrase of notes gives clean samples, sound while notes are held and
// silence after their release tails; and deactivation and rate changes mid-phrase keep it playing.
#include "ValidationSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Halvorn::Testing
{
namespace
{

/** The longest release tail of the phrase's notes that the default sound may have. */
constexpr double kLongestTail = 4.0;
/** How long silence must last to count as the end of the tail. */
constexpr double kSilentStretch = 0.02;

/**
 * A short phrase: two notes, a third one into them, held together, then all released at once.
 * Checks sound while they are held, silence after the tail, and that it stays silent.
 */
void PlayPhrase(Vst3TestHost::Instance& instance, double rate, BlockSizes& sizes, OutputScan& scan)
{
    EXPECT_LT(Peak(RenderSpan(instance, rate, 0.005, sizes, scan)), kValidationSilence) << "sound before any note";
    instance.NoteOn(60, 0.8f, 0);
    instance.NoteOn(64, 0.6f, 0);
    EXPECT_GT(Peak(RenderSpan(instance, rate, 0.03, sizes, scan)), 1e-3f) << "no sound from the first notes";
    instance.NoteOn(67, 1.0f, 0);
    EXPECT_GT(Peak(RenderSpan(instance, rate, 0.03, sizes, scan)), 1e-3f) << "no sound from the held chord";
    for (const int note : { 60, 64, 67 })
        instance.NoteOff(note, 0);

    double tail = 0.0;
    while (Peak(RenderSpan(instance, rate, kSilentStretch, sizes, scan)) >= kValidationSilence)
    {
        tail += kSilentStretch;
        ASSERT_LT(tail, kLongestTail) << "still sounding long after the release";
    }
    EXPECT_LT(Peak(RenderSpan(instance, rate, kSilentStretch, sizes, scan)), kValidationSilence)
        << "sound again after the tail";
}

class ValidationAudioTest : public ::testing::TestWithParam<double>
{
};

TEST_P(ValidationAudioTest, APhraseAtEveryBlockSizeIsCleanSoundsWhileHeldAndFallsSilent)
{
    const double rate = GetParam();
    Vst3TestHost host;
    std::unique_ptr<Vst3TestHost::Instance> instance = CreateInstrument(host);
    ASSERT_NE(instance, nullptr);
    std::vector<BlockSizes> runs;
    for (const int block : kValidationBlocks)
        runs.push_back(BlockSizes::Fixed(block));
    runs.push_back(BlockSizes::Random(static_cast<unsigned>(rate), 4096));

    bool quieted = false;
    for (BlockSizes& sizes : runs)
    {
        SCOPED_TRACE(sizes.Describe());
        // Prepared for exactly the run's largest block: a new size deactivates and sets up again.
        instance->Prepare(rate, sizes.Largest());
        if (!quieted)
        {
            QuietOutputStage(*instance, sizes.Largest());
            quieted = true;
        }
        OutputScan scan;
        PlayPhrase(*instance, rate, sizes, scan);
        EXPECT_TRUE(scan.IsClean()) << scan.Describe();
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ValidationAudioTest, ::testing::ValuesIn(kValidationRates),
                         [](const ::testing::TestParamInfo<double>& info)
                         { return std::to_string(static_cast<int>(info.param)) + "Hz"; });

TEST(ValidationAudioRestartTest, DeactivationAndRateChangesMidNoteKeepThePitchAndTheOutputClean)
{
    // A host may deactivate with a note sounding and come back at another rate and block size,
    // sending the note-off it owes afterwards: the note ends, and the next one plays in tune.
    Vst3TestHost host;
    std::unique_ptr<Vst3TestHost::Instance> instance = CreateInstrument(host);
    ASSERT_NE(instance, nullptr);
    struct Step
    {
        double rate;
        int block;
    };
    const std::vector<Step> steps = { { 48000.0, 64 },  { 192000.0, 4096 }, { 88200.0, 31 },
                                      { 44100.0, 511 }, { 96000.0, 1024 },  { 192000.0, 32 } };
    instance->Prepare(steps[0].rate, steps[0].block);
    QuietOutputStage(*instance, steps[0].block);
    OutputScan scan;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const Step step = steps[i];
        SCOPED_TRACE("rate " + std::to_string(step.rate) + ", block " + std::to_string(step.block));
        BlockSizes sizes = BlockSizes::Fixed(step.block);
        if (i > 0)
        {
            instance->Suspend();
            instance->Resume(step.rate, step.block);
            instance->NoteOff(69, 0);
            double tail = 0.0;
            while (Peak(RenderSpan(*instance, step.rate, kSilentStretch, sizes, scan)) >= kValidationSilence)
            {
                tail += kSilentStretch;
                ASSERT_LT(tail, kLongestTail) << "the note held over the deactivation never ends";
            }
        }
        instance->NoteOn(69, 0.8f, 0);
        const std::vector<float> held = RenderSpan(*instance, step.rate, 0.25, sizes, scan);
        // Past the attack.
        const std::vector<float> steady(held.begin() + static_cast<std::ptrdiff_t>(step.rate * 0.1), held.end());
        EXPECT_GT(Peak(steady), 1e-2f);
        EXPECT_NEAR(Fundamental(steady, step.rate), 440.0, 440.0 * 0.01);
        // Left held into the deactivation that follows.
    }
    EXPECT_TRUE(scan.IsClean()) << scan.Describe();
}

} // namespace
} // namespace Halvorn::Testing
