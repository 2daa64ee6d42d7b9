#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using namespace Halvorn::Processor;
using namespace Ostrand::FenmarSynth;
using namespace Ostrand::FenmarSynth::Testing;

struct RecordingHandler final : IProcessorHandler
{
    void Log(const char* message, int32_t type) override { mLines.emplace_back(std::string(message), type); }
    void DumpDataToFile(const void*, uint64_t) override {}
    std::vector<std::pair<std::string, int32_t>> mLines;
};

uint32_t DrainMidi(fenmarProcessor& p)
{
    MIDIPacket* list = nullptr;
    uint32_t count = 0;
    p.GetOutputMidiEvents(&list, &count);
    return count;
}

std::vector<DataPacket> DrainNotices(fenmarProcessor& p)
{
    DataPacket* list = nullptr;
    uint32_t count = 0;
    p.GetOutputDataChanges(&list, &count);
    return list != nullptr ? std::vector<DataPacket>(list, list + count) : std::vector<DataPacket> {};
}

float PeakOf(const std::array<float, 32>& x)
{
    float peak = 0.0f;
    for (const float v : x)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

/** Renders `blocks` blocks after a note-on and returns the peak of the left channel. */
float RenderPeak(fenmarProcessor& p, int blocks, bool note = true)
{
    BlockRunner runner;
    if (note)
        runner.Note(69, 100);
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        runner.Run(p);
        peak = std::max(peak, PeakOf(runner.left));
    }
    return peak;
}

TEST(ProcessorLifecycleTest, SilentBeforeInitAudibleAfter)
{
    auto p = std::make_unique<fenmarProcessor>();
    SetSimplePatch(*p);
    EXPECT_EQ(RenderPeak(*p, 200), 0.0f) << "output volume is 0 until Init";

    auto q = std::make_unique<fenmarProcessor>();
    ASSERT_TRUE(q->Init(nullptr));
    SetSimplePatch(*q);
    EXPECT_GT(RenderPeak(*q, 200), 0.01f);
    EXPECT_EQ(q->GetOutputStage().GetVolume().GetCurrent(), 1.0);
}

TEST(ProcessorLifecycleTest, SetupRefusesInvalidRatesAndIgnoresTheSameRate)
{
    auto p = std::make_unique<fenmarProcessor>();
    RecordingHandler handler;
    ASSERT_TRUE(p->Init(&handler));
    DrainMidi(*p);
    DrainNotices(*p);

    for (const float rate : { 0.0f, -48000.0f, 768001.0f, 1.0e9f })
    {
        const ProcessSetup setup { rate };
        EXPECT_FALSE(p->Setup(&setup)) << rate;
    }
    EXPECT_EQ(handler.mLines.size(), 4u);
    EXPECT_EQ(p->GetSampleRate(), 44100.0f);

    const ProcessSetup rate48 { 48000.0f };
    ASSERT_TRUE(p->Setup(&rate48));
    EXPECT_EQ(DrainMidi(*p), 128u) << "the re-applied AllNotesOff";
    const std::vector<DataPacket> notices = DrainNotices(*p);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].index, 1970);
    EXPECT_EQ(notices[0].size, 4u);

    ASSERT_TRUE(p->Setup(&rate48));
    EXPECT_EQ(DrainMidi(*p), 0u);
    EXPECT_TRUE(DrainNotices(*p).empty());

    // The largest rate the fixed delay lines hold is accepted, and the engine still renders.
    const ProcessSetup rate768 { 768000.0f };
    ASSERT_TRUE(p->Setup(&rate768));
    SetSimplePatch(*p);
    EXPECT_GT(RenderPeak(*p, 400), 0.01f);
}

TEST(ProcessorLifecycleTest, WrongFormatWritesZerosAndStillAdvancesTheDisplayClock)
{
    auto p = std::make_unique<fenmarProcessor>();
    ASSERT_TRUE(p->Init(nullptr));
    SetSimplePatch(*p);
    BlockRunner runner;
    runner.left.fill(0.5f);
    runner.right.fill(0.5f);
    runner.feedback[0].fill(0.5f);
    runner.Note(69, 100);
    const uint32_t before = p->GetDisplayPhase();
    runner.Run(*p, 31, 1);
    for (int i = 0; i < 31; ++i)
    {
        ASSERT_EQ(runner.left[i], 0.0f);
        ASSERT_EQ(runner.right[i], 0.0f);
        ASSERT_EQ(runner.feedback[0][i], 0.0f);
    }
    EXPECT_EQ(runner.left[31], 0.5f) << "only the given frames are written";
    EXPECT_NE(p->GetDisplayPhase(), before);
    EXPECT_EQ(p->GetSynth().HeldKeyCount(), 0) << "no MIDI consumed";
}

TEST(ProcessorLifecycleTest, NoteAtOffset31TakesEffectInItsOwnBlock)
{
    // Three processors: the note at offset 31 of block 0, at offset 0 of block 1, and at offset 0
    // of block 0. The first must render differently from both (it starts inside block 0, late).
    std::vector<float> outputs[3];
    for (int variant = 0; variant < 3; ++variant)
    {
        auto p = std::make_unique<fenmarProcessor>();
        ASSERT_TRUE(p->Init(nullptr));
        const ProcessSetup setup { 48000.0f };
        ASSERT_TRUE(p->Setup(&setup));
        SetSimplePatch(*p);
        p->SetParameterValue(1688, 1.0f); // DacMode: no noise
        BlockRunner runner;
        for (int b = 0; b < 40; ++b)
        {
            if (variant == 0 && b == 0)
                runner.Note(69, 100, 31);
            if ((variant == 1 && b == 1) || (variant == 2 && b == 0))
                runner.Note(69, 100, 0);
            runner.Run(*p, 32, 1);
            if (b == 0)
            {
                EXPECT_EQ(p->GetSynth().HeldKeyCount(), variant == 1 ? 0 : 1) << variant;
            }
            outputs[variant].insert(outputs[variant].end(), runner.feedback[0].begin(), runner.feedback[0].end());
        }
    }
    EXPECT_NE(outputs[0], outputs[1]);
    EXPECT_NE(outputs[0], outputs[2]);
}

TEST(ProcessorLifecycleTest, DacModeSilenceIsExactAndOtherwiseFaintNoise)
{
    auto p = std::make_unique<fenmarProcessor>();
    ASSERT_TRUE(p->Init(nullptr));
    ASSERT_TRUE(p->SetParameterValue(1688, 1.0f));
    EXPECT_EQ(RenderPeak(*p, 100, false), 0.0f);

    ASSERT_TRUE(p->SetParameterValue(1688, 0.0f));
    const float noise = RenderPeak(*p, 100, false);
    EXPECT_GT(noise, 0.0f);
    EXPECT_LT(noise, 1.0e-3f);
}

TEST(ProcessorLifecycleTest, FeedbackChannelCarriesTheMonoSumBeforeTheOutputStage)
{
    auto p = std::make_unique<fenmarProcessor>();
    ASSERT_TRUE(p->Init(nullptr));
    SetSimplePatch(*p);
    ASSERT_TRUE(p->SetParameterValue(1688, 1.0f));
    BlockRunner runner;
    runner.Note(69, 100);
    float feedbackPeak = 0.0f;
    double correlation = 0.0;
    for (int b = 0; b < 100; ++b)
    {
        runner.Run(*p, 32, 1);
        for (int i = 0; i < 32; ++i)
        {
            feedbackPeak = std::max(feedbackPeak, std::fabs(runner.feedback[0][i]));
            correlation += double(runner.feedback[0][i]) * double(runner.left[i]);
        }
    }
    EXPECT_GT(feedbackPeak, 0.01f);
    EXPECT_LT(correlation, 0.0) << "the output stage inverts the polarity";

    // Two feedback channels: both silent.
    runner.feedback[0].fill(0.5f);
    runner.feedback[1].fill(0.5f);
    runner.Run(*p, 32, 2);
    EXPECT_EQ(PeakOf(runner.feedback[0]), 0.0f);
    EXPECT_EQ(PeakOf(runner.feedback[1]), 0.0f);
}

TEST(ProcessorLifecycleTest, DisplayUpdateFollowsTheScopeVoice)
{
    auto p = std::make_unique<fenmarProcessor>();
    ASSERT_TRUE(p->Init(nullptr));
    SetSimplePatch(*p);
    DrainNotices(*p);
    RenderPeak(*p, 200); // about 0.15 s: several display updates
    const std::vector<DataPacket> notices = DrainNotices(*p);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].index, 1969);
    EXPECT_EQ(notices[0].size, 24u);
    const float* frequencies = static_cast<const float*>(notices[0].data);
    EXPECT_NEAR(frequencies[0], 440.0f, 1.0f);
    EXPECT_GE(p->GetDisplayVoice(), 0);
    float state = 0.0f;
    ASSERT_TRUE(p->GetParameterValue(OperatorIndex(0, 16 + 12), &state)); // op 1 "FenmarState"
    EXPECT_GT(state, 0.0f);
    RenderPeak(*p, 20, false);
    EXPECT_TRUE(DrainNotices(*p).empty()) << "unchanged frequencies send nothing";
}

TEST(ProcessorLifecycleTest, MidiInputTakesThreeByteChannelMessagesOfAnyChannel)
{
    auto p = std::make_unique<fenmarProcessor>();
    ASSERT_TRUE(p->Init(nullptr));
    SetSimplePatch(*p);
    BlockRunner runner;
    const MIDIPacket rejected[] = {
        { 0x90, 60, 100, 0, 0, 2 },                              // wrong length
        { 0x90, 200, 100, 0, 0, 3 },                             // data byte with bit 7
        { 0x90, 61, 128, 0, 0, 3 },  { 0x10, 62, 100, 0, 0, 3 }, // no status bit
        { 0xB0, 64, 127, 0, 0, 3 },                              // controllers are ignored
    };
    runner.midi.assign(std::begin(rejected), std::end(rejected));
    runner.Run(*p);
    EXPECT_EQ(p->GetSynth().HeldKeyCount(), 0);

    runner.Note(69, 100);
    runner.midi.back().status = 0x95; // channel 6
    runner.Run(*p);
    EXPECT_EQ(p->GetSynth().HeldKeyCount(), 1);
    runner.Note(69, 0); // note-on with velocity 0 releases
    runner.Run(*p);
    EXPECT_EQ(p->GetSynth().HeldKeyCount(), 0);
}

TEST(ProcessorLifecycleTest, ArpeggiatorNotesGoOutAsMidi)
{
    auto p = std::make_unique<fenmarProcessor>();
    ASSERT_TRUE(p->Init(nullptr));
    SetSimplePatch(*p);
    ASSERT_TRUE(p->SetParameterValue(1672, 1.0f)); // ArpRate: fastest
    ASSERT_TRUE(p->SetParameterValue(1669, 1.0f)); // Arp on
    EXPECT_EQ(DrainMidi(*p), 128u) << "switching on silences the notes";

    BlockRunner runner;
    runner.Note(69, 100);
    bool played = false;
    for (int b = 0; b < 100 && !played; ++b)
    {
        runner.Run(*p);
        MIDIPacket* list = nullptr;
        uint32_t count = 0;
        p->GetOutputMidiEvents(&list, &count);
        for (uint32_t i = 0; i < count; ++i)
            played = played || (list[i].status == 0x90 && list[i].data1 == 69 && list[i].data2 > 0);
    }
    EXPECT_TRUE(played);
    EXPECT_EQ(p->GetSynth().HeldKeyCount() > 0, true) << "the arpeggiator plays the synthesiser";

    // All notes off clears the arpeggiator's keys: no note starts any more.
    ASSERT_TRUE(p->SetParameterValue(1955, 0.0f));
    DrainMidi(*p);
    for (int b = 0; b < 100; ++b)
    {
        runner.Run(*p);
        MIDIPacket* list = nullptr;
        uint32_t count = 0;
        p->GetOutputMidiEvents(&list, &count);
        for (uint32_t i = 0; i < count; ++i)
            ASSERT_EQ(list[i].data2, 0) << "note " << int(list[i].data1);
    }
}

} // namespace
