// The instrument's sound as an independent VST3 host (JUCE's) hears it: rates, pitch, onset,
// latency, release tail, suspension and automation.
#include "Vst3TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Halvorn::Testing
{
namespace
{

/** The engine's block: a note starts at the latest one engine block after its offset. */
constexpr int kEngineBlock = 32;
/** The latency the instrument reports with this engine. */
constexpr int kLatency = 32;
/** Below this a block counts as silent (-100 dB). */
constexpr float kSilence = 1e-5f;
/** The faint noise and hum of the default analogue output stage stay below this (-60 dB). */
constexpr float kAnalogueFloor = 1e-3f;
/** The largest magnitude the output soft clip lets through. */
constexpr float kClipCeiling = 3.9810718f;
/** A4. */
constexpr int kA4 = 69;

std::unique_ptr<Vst3TestHost::Instance> CreateInstrument(Vst3TestHost& host)
{
    std::string error;
    std::unique_ptr<Vst3TestHost::Instance> instance = host.Create(FENMAR_VST3_BUNDLE, "Fenmar V", error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
}

float Peak(const std::vector<float>& samples, size_t begin = 0, size_t end = SIZE_MAX)
{
    float peak = 0.0f;
    for (size_t i = begin; i < std::min(end, samples.size()); ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

/**
 * Switches the output stage's faint analogue noise and hum off ("DAC Resolution" on) as the host's
 * automation does, so that silence is digital silence; one block carries the change.
 */
void QuietOutputStage(Vst3TestHost::Instance& instance, int block)
{
    ASSERT_TRUE(instance.SetParameter("DAC Resolution", 1.0f));
    instance.Render(block);
}

/** Renders `frames` frames in blocks of `block` and answers the left channel. */
std::vector<float> RenderLeft(Vst3TestHost::Instance& instance, size_t frames, int block)
{
    std::vector<float> left;
    while (left.size() < frames)
    {
        const std::vector<std::vector<float>> out = instance.Render(block);
        left.insert(left.end(), out[0].begin(), out[0].end());
    }
    return left;
}

/**
 * The first sample a note moves, with the analogue noise off (the output is exactly zero before).
 * The output resampler's windowed sinc spreads the start over its taps: its first, faint samples
 * mark the onset; the main lobe follows about 32 samples of the internal rate later, a delay that
 * the reported latency does not include.
 */
std::ptrdiff_t Onset(const std::vector<float>& samples)
{
    return std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0.0f; }) - samples.begin();
}

/** Plays A4 from `offset` into a block, holds it 0.6 s and checks onset, level and pitch. */
void PlayA4AndCheck(Vst3TestHost::Instance& instance, double rate, int block, int offset)
{
    SCOPED_TRACE("rate " + std::to_string(rate) + ", block " + std::to_string(block));
    const std::vector<float> before = RenderLeft(instance, static_cast<size_t>(block), block);
    EXPECT_LT(Peak(before), kSilence) << "silent before any note";

    instance.NoteOn(kA4, 0.8f, offset);
    const std::vector<float> held = RenderLeft(instance, static_cast<size_t>(rate * 0.6), block);
    const std::ptrdiff_t onset = Onset(held);
    ASSERT_LT(onset, std::ssize(held)) << "no sound after the note-on";
    EXPECT_GE(onset, offset);
    EXPECT_LE(onset, offset + kEngineBlock + kLatency);

    // A steady stretch from 0.3 s on: audible, at 440 Hz.
    const size_t from = static_cast<size_t>(rate * 0.3);
    const std::vector<float> steady(held.begin() + static_cast<std::ptrdiff_t>(from), held.end());
    EXPECT_GT(Peak(steady), 0.01f);
    EXPECT_NEAR(Fundamental(steady, rate), 440.0, 440.0 * 0.003);
}

/** Releases A4 and answers the seconds until a whole block is silent (a negative value: never within 10 s). */
double ReleaseTail(Vst3TestHost::Instance& instance, double rate, int block)
{
    instance.NoteOff(kA4, 0);
    for (int rendered = 0; rendered < rate * 10.0; rendered += block)
        if (Peak(instance.Render(block)[0]) < kSilence)
            return rendered / rate;
    return -1.0;
}

TEST(JuceHostAudioTest, PlaysA4InTuneAtEachRateWithItsLatencyAndFallsSilentAfterTheRelease)
{
    Vst3TestHost host;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE("rate " + std::to_string(rate));
        std::unique_ptr<Vst3TestHost::Instance> instance = CreateInstrument(host);
        ASSERT_NE(instance, nullptr);
        instance->Prepare(rate, 512);
        EXPECT_EQ(instance->GetLatency(), kLatency);
        // By default the output stage hisses faintly, as the analogue instrument did.
        EXPECT_LT(Peak(RenderLeft(*instance, static_cast<size_t>(rate / 10), 512)), kAnalogueFloor);
        QuietOutputStage(*instance, 512);

        PlayA4AndCheck(*instance, rate, 512, 100);
        const double tail = ReleaseTail(*instance, rate, 512);
        EXPECT_GE(tail, 0.0) << "still sounding 10 s after the release";
        // And it stays silent.
        EXPECT_LT(Peak(RenderLeft(*instance, static_cast<size_t>(rate), 512)), kSilence);
    }
}

TEST(JuceHostAudioTest, OnsetFollowsTheOffsetForOddBlocksAndOffsets)
{
    // Offsets on and off the engine's 32-frame grid, in blocks that are not multiples of it.
    Vst3TestHost host;
    std::unique_ptr<Vst3TestHost::Instance> instance = CreateInstrument(host);
    ASSERT_NE(instance, nullptr);
    instance->Prepare(48000.0, 500);
    QuietOutputStage(*instance, 500);
    struct Case
    {
        int block;
        int offset;
    };
    for (const Case c : { Case { 500, 0 }, Case { 500, 31 }, Case { 500, 417 }, Case { 100, 99 }, Case { 37, 5 } })
    {
        SCOPED_TRACE("offset " + std::to_string(c.offset));
        ASSERT_LT(Peak(RenderLeft(*instance, 48000, c.block)), kSilence);
        instance->NoteOn(kA4, 0.8f, c.offset);
        // Enough blocks to cover offset + engine block + latency, then the first sound.
        const size_t frames = static_cast<size_t>(c.offset + kEngineBlock + kLatency + 1);
        const std::vector<float> left = RenderLeft(*instance, frames, c.block);
        const std::ptrdiff_t onset = Onset(left);
        EXPECT_GE(onset, c.offset);
        EXPECT_LE(onset, c.offset + kEngineBlock + kLatency);
        EXPECT_GE(ReleaseTail(*instance, 48000.0, c.block), 0.0);
    }
}

TEST(JuceHostAudioTest, ARateChangeThroughSuspendAndResumeKeepsThePitch)
{
    Vst3TestHost host;
    std::unique_ptr<Vst3TestHost::Instance> instance = CreateInstrument(host);
    ASSERT_NE(instance, nullptr);
    instance->Prepare(44100.0, 256);
    QuietOutputStage(*instance, 256);
    PlayA4AndCheck(*instance, 44100.0, 256, 0);
    ASSERT_GE(ReleaseTail(*instance, 44100.0, 256), 0.0);

    // setActive(false), a new rate and block size, setActive(true).
    instance->Suspend();
    instance->Resume(96000.0, 1024);
    EXPECT_EQ(instance->GetLatency(), kLatency);
    PlayA4AndCheck(*instance, 96000.0, 1024, 0);
    ASSERT_GE(ReleaseTail(*instance, 96000.0, 1024), 0.0);

    // A host that prepares again without releasing first: JUCE deactivates in between.
    instance->Prepare(48000.0, 128);
    PlayA4AndCheck(*instance, 48000.0, 128, 64);
}

TEST(JuceHostAudioTest, NothingIsRenderedWhileDeactivated)
{
    Vst3TestHost host;
    std::unique_ptr<Vst3TestHost::Instance> instance = CreateInstrument(host);
    ASSERT_NE(instance, nullptr);
    instance->Prepare(48000.0, 256);
    QuietOutputStage(*instance, 256);
    instance->NoteOn(kA4, 0.8f, 0);
    ASSERT_GT(Peak(RenderLeft(*instance, 4800, 256)), 0.01f);

    // Deactivated, a note-on reaches nobody and nothing sounds.
    instance->Suspend();
    instance->NoteOn(kA4 + 12, 0.8f, 0);
    EXPECT_EQ(Peak(RenderLeft(*instance, 4800, 256)), 0.0f);

    // Active again, the instrument plays: the first note is released and a new one sounds in tune.
    instance->Resume(48000.0, 256);
    ASSERT_GE(ReleaseTail(*instance, 48000.0, 256), 0.0);
    PlayA4AndCheck(*instance, 48000.0, 256, 0);
}

TEST(JuceHostAudioTest, AutomationWhileNotesPlayKeepsTheOutputFiniteAndBounded)
{
    Vst3TestHost host;
    std::unique_ptr<Vst3TestHost::Instance> instance = CreateInstrument(host);
    ASSERT_NE(instance, nullptr);
    instance->Prepare(48000.0, 256);

    // A spread of the host-visible parameters (every n-th of them), swept as sawtooths of
    // different speeds while a chord plays.
    const std::vector<std::string> names = instance->GetAutomatableParameterNames();
    ASSERT_FALSE(names.empty());
    std::vector<std::string> swept;
    const size_t step = std::max<size_t>(1, names.size() / 12);
    for (size_t i = 0; i < names.size(); i += step)
        swept.push_back(names[i]);

    instance->NoteOn(kA4, 0.9f, 0);
    instance->NoteOn(kA4 + 4, 0.9f, 17);
    instance->NoteOn(kA4 - 12, 0.9f, 200);
    size_t nonFinite = 0;
    float peak = 0.0f;
    for (int block = 0; block < 400; ++block)
    {
        for (size_t p = 0; p < swept.size(); ++p)
        {
            const float phase = std::fmod(block * 0.01f * float(p + 1), 1.0f);
            ASSERT_TRUE(instance->SetParameter(swept[p], phase)) << swept[p];
        }
        if (block == 200)
            instance->NoteOff(kA4 + 4, 100);
        for (const std::vector<float>& channel : instance->Render(256))
            for (const float sample : channel)
            {
                if (!std::isfinite(sample))
                    ++nonFinite;
                else
                    peak = std::max(peak, std::abs(sample));
            }
    }
    EXPECT_EQ(nonFinite, 0u);
    EXPECT_LE(peak, kClipCeiling);
}

} // namespace
} // namespace Halvorn::Testing
