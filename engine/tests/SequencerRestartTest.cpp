// The step sequencer seen through the processor: while it is not free-running, the first key down
// takes it back to its first step, whatever the voice layout; further keys leave it running.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using namespace Halvorn::Processor;
using namespace Ostrand::FenmarSynth;
using namespace Ostrand::FenmarSynth::Testing;

constexpr uint32_t kSeqBypass = 1565;
constexpr uint32_t kSeqSync = 1566;
constexpr uint32_t kSeqRate = 1567;
constexpr uint32_t kSeqMode = 1569;
constexpr uint32_t kSeqFreeRun = 1570;
constexpr uint32_t kSeqSteps = 1571;
constexpr uint32_t kMonoMode = 1678;
constexpr uint32_t kNumPoly = 1679;
constexpr uint32_t kNumUnison = 1680;
constexpr uint32_t kSustainPedal = 1951;

/** The normalised value that NumPoly and NumUnison read as `count` voices (int(32v) + 1). */
float VoiceCountValue(int count)
{
    return (float(count) - 0.5f) / 32.0f;
}

struct Layout
{
    const char* what;
    bool mono;
    int poly;
    int unison;
};

/** A processor playing the simple patch, its sequencer forward over 32 steps of 10 ms, restarting on the first key. */
std::unique_ptr<fenmarProcessor> MakeProcessor(const Layout& layout)
{
    auto p = std::make_unique<fenmarProcessor>();
    if (!p->Init(nullptr))
        return nullptr;
    const ProcessSetup setup { 48000.0f };
    if (!p->Setup(&setup))
        return nullptr;
    SetSimplePatch(*p);
    p->SetParameterValue(kSeqBypass, 0.0f);
    p->SetParameterValue(kSeqSync, 0.0f);
    p->SetParameterValue(kSeqRate, 0.0f); // the shortest step: about 491 internal samples
    p->SetParameterValue(kSeqMode, 0.0f); // forward
    p->SetParameterValue(kSeqSteps, 1.0f);
    p->SetParameterValue(kSeqFreeRun, 0.0f);
    p->SetParameterValue(kMonoMode, layout.mono ? 1.0f : 0.0f);
    p->SetParameterValue(kNumPoly, VoiceCountValue(layout.poly));
    p->SetParameterValue(kNumUnison, VoiceCountValue(layout.unison));
    return p;
}

/** Runs blocks until the sequencer has moved past step 2 (at most a second's worth); its step then. */
int32_t RunPastStepTwo(fenmarProcessor& p, BlockRunner& runner)
{
    for (int b = 0; b < 1500 && p.GetSequencer().CurrentStep() <= 2; ++b)
        runner.Run(p);
    return p.GetSequencer().CurrentStep();
}

/** Plays a note-on (velocity > 0) or note-off (velocity 0) at the start of one block. */
void PlayInOneBlock(fenmarProcessor& p, BlockRunner& runner, uint8_t note, uint8_t velocity)
{
    runner.Note(note, velocity);
    runner.Run(p);
}
} // namespace

TEST(SequencerRestart, FirstKeyRestartsInEveryVoiceLayoutAndFurtherKeysDoNot)
{
    const Layout layouts[] = {
        { "poly 8, unison 1", false, 8, 1 },  { "poly 8, unison 2", false, 8, 2 },
        { "poly 8, unison 3", false, 8, 3 },  { "poly 4, unison 8", false, 4, 8 },
        { "mono, unison 1", true, 8, 1 },     { "mono, unison 2", true, 8, 2 },
        { "mono, unison 3", true, 8, 3 },     { "poly 1 (mono), unison 2", false, 1, 2 },
        { "unison 17 (mono)", false, 8, 17 },
    };
    for (const Layout& layout : layouts)
    {
        SCOPED_TRACE(layout.what);
        auto p = MakeProcessor(layout);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->GetSynth().UnisonCount(), layout.unison);
        BlockRunner runner;

        ASSERT_GT(RunPastStepTwo(*p, runner), 2) << "the sequencer runs without keys";
        PlayInOneBlock(*p, runner, 60, 100);
        EXPECT_EQ(p->GetSequencer().CurrentStep(), 0) << "the first key restarts";

        ASSERT_GT(RunPastStepTwo(*p, runner), 2);
        const int32_t before = p->GetSequencer().CurrentStep();
        PlayInOneBlock(*p, runner, 64, 100);
        EXPECT_GE(p->GetSequencer().CurrentStep(), before) << "a second key while the first is held";
        PlayInOneBlock(*p, runner, 60, 0);
        PlayInOneBlock(*p, runner, 67, 100);
        EXPECT_GE(p->GetSequencer().CurrentStep(), before) << "a key while another is still held";

        PlayInOneBlock(*p, runner, 64, 0);
        PlayInOneBlock(*p, runner, 67, 0);
        ASSERT_GT(RunPastStepTwo(*p, runner), 2);
        PlayInOneBlock(*p, runner, 72, 100);
        EXPECT_EQ(p->GetSequencer().CurrentStep(), 0) << "the first key after all were released restarts";
    }
}

TEST(SequencerRestart, FreeRunningSequencerIgnoresTheFirstKey)
{
    const Layout layout { "poly 8, unison 2", false, 8, 2 };
    auto p = MakeProcessor(layout);
    ASSERT_NE(p, nullptr);
    p->SetParameterValue(kSeqFreeRun, 1.0f);
    BlockRunner runner;
    const int32_t before = RunPastStepTwo(*p, runner);
    ASSERT_GT(before, 2);
    PlayInOneBlock(*p, runner, 60, 100);
    EXPECT_GE(p->GetSequencer().CurrentStep(), before);
}

TEST(SequencerRestart, AKeyDownWithoutAVoiceGroupStillCounts)
{
    // Unison takes voices from the groups: at unison 16 two keys fill the 32 voices, a third finds
    // no group but is down all the same, so the key after the first two are released is no first key.
    const Layout layouts[] = {
        { "poly 8, unison 16: two groups", false, 8, 16 },
        { "poly 2, unison 2: two groups", false, 2, 2 },
        { "poly 2, unison 3: two groups", false, 2, 3 },
    };
    for (const Layout& layout : layouts)
    {
        SCOPED_TRACE(layout.what);
        auto p = MakeProcessor(layout);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->GetSynth().GroupCount(), 2);
        BlockRunner runner;
        PlayInOneBlock(*p, runner, 60, 100);
        PlayInOneBlock(*p, runner, 64, 100);
        PlayInOneBlock(*p, runner, 67, 100); // no group left
        PlayInOneBlock(*p, runner, 60, 0);
        PlayInOneBlock(*p, runner, 64, 0);
        EXPECT_EQ(p->GetSynth().HeldKeyCount(), 1) << "note 67 is down";

        const int32_t before = RunPastStepTwo(*p, runner);
        ASSERT_GT(before, 2);
        PlayInOneBlock(*p, runner, 72, 100);
        EXPECT_GE(p->GetSequencer().CurrentStep(), before) << "note 67 is still down";
    }
}

TEST(SequencerRestart, ANoteOnlyThePedalHoldsIsNoKeyDown)
{
    // The same in polyphonic and monophonic play: once every key is up, the next key is a first
    // key, even while the sustain pedal lets the released notes ring.
    const Layout layouts[] = {
        { "poly 8, unison 1", false, 8, 1 },
        { "poly 8, unison 2", false, 8, 2 },
        { "poly 8, unison 3", false, 8, 3 },
        { "mono, unison 3", true, 8, 3 },
    };
    for (const Layout& layout : layouts)
    {
        SCOPED_TRACE(layout.what);
        auto p = MakeProcessor(layout);
        ASSERT_NE(p, nullptr);
        BlockRunner runner;
        p->SetParameterValue(kSustainPedal, 1.0f);
        PlayInOneBlock(*p, runner, 60, 100);
        PlayInOneBlock(*p, runner, 60, 0);

        ASSERT_GT(RunPastStepTwo(*p, runner), 2);
        PlayInOneBlock(*p, runner, 64, 100);
        EXPECT_EQ(p->GetSequencer().CurrentStep(), 0) << "note 60 rings under the pedal, but its key is up";

        const int32_t before = RunPastStepTwo(*p, runner);
        ASSERT_GT(before, 2);
        PlayInOneBlock(*p, runner, 67, 100);
        EXPECT_GE(p->GetSequencer().CurrentStep(), before) << "note 64 is still down";
    }
}
