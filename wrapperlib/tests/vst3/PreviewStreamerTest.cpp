// The preset preview streamer on real audio files written by the tests: resampling to the host's
// rate, the 24-block fades, switching previews, mono output, unreadable URLs, and the hand-over
// of streams between a message thread and an audio thread.

#include "MessageThreadTestSupport.h"
#include "PresetPreviewStreamer.h"
#include "TestFolders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::LogCapture;

constexpr int kBlock = 256;
constexpr int kFade = PresetPreviewStreamer::kFadeSteps;

/** Writes a 32-bit float WAV file whose sample i of channel c is `sample(c, i)`. */
std::string WriteWav(const std::string& path, double rate, int channels, int length,
                     const std::function<float(int, int)>& sample)
{
    juce::AudioBuffer<float> buffer(channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample(c, i, sample(c, i));
    const juce::File file(path);
    file.deleteFile();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(new juce::FileOutputStream(file), rate, static_cast<unsigned>(channels), 32, {}, 0));
    EXPECT_NE(writer, nullptr);
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer(buffer, 0, length);
    return juce::URL(file).toString(false).toStdString();
}

/** Output channels of one block, filled with `level`. */
struct Output
{
    Output(int channels, float level = 0.0f) : mData(static_cast<size_t>(channels), std::vector<float>(kBlock, level))
    {
        for (auto& channel : mData)
            mPointers.push_back(channel.data());
    }
    bool Mix(PresetPreviewStreamer& streamer)
    {
        return streamer.MixInto(mPointers.data(), static_cast<int>(mPointers.size()), kBlock);
    }
    std::vector<std::vector<float>> mData;
    std::vector<float*> mPointers;
};

class PreviewStreamerTest : public ::testing::Test
{
protected:
    void SetUp() override { mFolder = Halvorn::Testing::MakeTempFolder("preview"); }

    /** A stereo file of constant levels (left, right), long enough for every test. */
    std::string ConstantFile(const std::string& name, float left, float right, double rate = 48000.0)
    {
        return WriteWav(mFolder + "/" + name, rate, 2, 96000, [=](int c, int) { return c == 0 ? left : right; });
    }

    /** Mixes one block into silent stereo output and answers its left level (mid-block). */
    float MixLevel(PresetPreviewStreamer& streamer, int channel = 0)
    {
        Output out(2);
        out.Mix(streamer);
        return out.mData[static_cast<size_t>(channel)][kBlock / 2];
    }

    std::string mFolder;
};

TEST_F(PreviewStreamerTest, PlaysAtTheRightPitchWhenTheHostRateDiffersFromTheFile)
{
    // 1 kHz at 44.1 kHz played at 48 kHz: without resampling it would sound at about 1088 Hz.
    const std::string url = WriteWav(mFolder + "/sine.wav", 44100.0, 1, 88200, [](int, int i)
                                     { return 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / 44100.0)); });
    PresetPreviewStreamer streamer;
    streamer.Prepare(kBlock, 48000.0);
    streamer.SetUrl(url);
    streamer.OpenStream(true);

    std::vector<float> left;
    for (int block = 0; block < 60; ++block)
    {
        Output out(2);
        out.Mix(streamer);
        if (block >= 2) // past the resampler's first samples
            left.insert(left.end(), out.mData[0].begin(), out.mData[0].end());
    }
    int crossings = 0;
    for (size_t i = 1; i < left.size(); ++i)
        crossings += (left[i - 1] < 0.0f) != (left[i] < 0.0f) ? 1 : 0;
    const double seconds = static_cast<double>(left.size()) / 48000.0;
    EXPECT_NEAR(crossings / 2.0 / seconds, 1000.0, 10.0);
}

TEST_F(PreviewStreamerTest, FadesInOverTwentyFourBlocksAndOutAgainThenRetires)
{
    PresetPreviewStreamer streamer;
    streamer.Prepare(kBlock, 48000.0);
    streamer.SetUrl(ConstantFile("half.wav", 0.5f, 0.5f));
    EXPECT_FALSE(streamer.IsPlaying());
    streamer.OpenStream(true);

    for (int block = 1; block <= kFade + 2; ++block)
        EXPECT_NEAR(MixLevel(streamer), 0.5f * std::min(block, kFade) / kFade, 1e-5f) << "block " << block;
    EXPECT_TRUE(streamer.IsPlaying());
    EXPECT_FALSE(streamer.RetireFinished()); // still playing

    streamer.OpenStream(false);
    for (int block = 1; block <= kFade; ++block)
    {
        Output out(2);
        EXPECT_TRUE(out.Mix(streamer)) << "block " << block;
        EXPECT_NEAR(out.mData[0][kBlock / 2], 0.5f * (kFade - block) / kFade, 1e-5f) << "block " << block;
    }
    EXPECT_FALSE(streamer.IsPlaying());
    Output after(2, 0.25f);
    EXPECT_FALSE(after.Mix(streamer));
    EXPECT_EQ(after.mData[0][0], 0.25f);
    EXPECT_TRUE(streamer.RetireFinished());

    // A new start after the retirement fades in from silence again.
    streamer.OpenStream(true);
    EXPECT_NEAR(MixLevel(streamer), 0.5f / kFade, 1e-5f);
}

TEST_F(PreviewStreamerTest, OutputLayouts)
{
    struct Case
    {
        int mChannels;
        std::vector<float> mExpected; ///< per output channel, at full level, over a base of 1.0
    };
    const Case cases[] = {
        { 1, { 1.0f + (0.5f - 0.25f) * 0.5f } }, // the mean of the two preview channels
        { 2, { 1.5f, 0.75f } },
        { 3, { 1.5f, 0.75f, 1.0f } }, // further channels untouched
    };
    const std::string url = ConstantFile("lr.wav", 0.5f, -0.25f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mChannels);
        PresetPreviewStreamer streamer;
        streamer.Prepare(kBlock, 48000.0);
        streamer.SetUrl(url);
        streamer.OpenStream(true);
        for (int block = 0; block < kFade - 1; ++block)
        {
            Output out(c.mChannels);
            out.Mix(streamer);
        }
        Output out(c.mChannels, 1.0f);
        out.Mix(streamer);
        for (int channel = 0; channel < c.mChannels; ++channel)
            EXPECT_NEAR(out.mData[static_cast<size_t>(channel)][kBlock - 1], c.mExpected[static_cast<size_t>(channel)],
                        1e-5f)
                << "channel " << channel;
    }
}

TEST_F(PreviewStreamerTest, ANewUrlWhilePlayingSwitchesWithoutFadingInFromSilence)
{
    PresetPreviewStreamer streamer;
    streamer.Prepare(kBlock, 48000.0);
    const std::string first = ConstantFile("first.wav", 0.5f, 0.5f);
    const std::string second = ConstantFile("second.wav", 0.25f, 0.25f);

    // Nothing plays: the URL is only stored.
    streamer.SetUrl(first);
    EXPECT_EQ(MixLevel(streamer), 0.0f);
    EXPECT_FALSE(streamer.IsPlaying());

    streamer.OpenStream(true);
    for (int block = 0; block < kFade + 2; ++block)
        MixLevel(streamer);
    streamer.SetUrl(second);
    EXPECT_EQ(streamer.GetUrl(), second);
    EXPECT_NEAR(MixLevel(streamer), 0.25f, 1e-5f); // the new preview, at full level at once
    EXPECT_FALSE(streamer.RetireFinished());       // the first stream goes; the second plays on
    EXPECT_NEAR(MixLevel(streamer), 0.25f, 1e-5f);
}

TEST_F(PreviewStreamerTest, AUrlWithoutReadableAudioIsLoggedAndChangesNothing)
{
    struct Case
    {
        const char* mName;
        std::string mContent; ///< empty: the file does not exist
        const char* mMessage;
    };
    const Case cases[] = {
        { "garbage.mp3", "this is not audio", "Cannot read audio stream from url " },
        { "garbage.wav", "RIFF....WAVE nothing", "Cannot read audio stream from url " },
        { "missing.mp3", "", "Cannot open audio stream from url " },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        LogCapture log({ "web" }, CLog::kError);
        const std::string path = mFolder + "/" + c.mName;
        if (!c.mContent.empty())
            Halvorn::Testing::WriteTextFile(path, c.mContent);
        const std::string url = juce::URL(juce::File(path)).toString(false).toStdString();
        PresetPreviewStreamer streamer;
        streamer.Prepare(kBlock, 48000.0);
        streamer.SetUrl(url);
        streamer.OpenStream(true);
        Output out(2, 0.3f);
        EXPECT_FALSE(out.Mix(streamer));
        EXPECT_EQ(out.mData[0][0], 0.3f);
        EXPECT_TRUE(log.Contains(c.mMessage + url + " | Error code: -1"));
        EXPECT_TRUE(streamer.RetireFinished());
    }
}

TEST_F(PreviewStreamerTest, AStopWhileOpeningNeverStartsTheWaitingStream)
{
    PresetPreviewStreamer streamer;
    streamer.Prepare(kBlock, 48000.0);
    streamer.SetUrl(ConstantFile("half.wav", 0.5f, 0.5f));
    streamer.OpenStream(true);
    streamer.OpenStream(false);
    EXPECT_EQ(MixLevel(streamer), 0.0f);
    EXPECT_FALSE(streamer.IsPlaying());
    EXPECT_TRUE(streamer.RetireFinished());
}

TEST_F(PreviewStreamerTest, StreamsChangeHandsSafelyWhileTheAudioThreadMixes)
{
    PresetPreviewStreamer streamer;
    streamer.Prepare(kBlock, 48000.0);
    const std::string urls[] = { ConstantFile("a.wav", 0.5f, 0.5f), ConstantFile("b.wav", 0.25f, 0.25f, 44100.0) };

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio(
        [&]
        {
            Output out(2);
            while (running.load())
            {
                out.Mix(streamer);
                blocks.fetch_add(1);
            }
        });
    for (int round = 0; round < 40; ++round)
    {
        streamer.SetUrl(urls[round % 2]);
        streamer.OpenStream(round % 3 != 2);
        streamer.RetireFinished();
    }
    streamer.OpenStream(false);
    // The audio thread fades out and hands everything back (counted in blocks, not in time).
    const int start = blocks.load();
    bool retired = false;
    while (!retired && blocks.load() < start + 1000000)
        retired = blocks.load() > start + 2 * kFade && streamer.RetireFinished();
    running.store(false);
    audio.join();
    EXPECT_TRUE(retired);
    EXPECT_FALSE(streamer.IsPlaying());
}

} // namespace
} // namespace Halvorn::WrapperLib
