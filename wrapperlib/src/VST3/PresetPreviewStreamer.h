#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * Plays the audio preview of a sound-store preset: an audio file read from a URL (MP3; a ".wav"
 * URL is read as WAV), decoded and resampled to the host's rate on a streaming thread of its own,
 * and added to the plug-in's output on the audio thread with a fade in and out of 24 blocks.
 *
 * Ownership of a stream moves in one direction only, through two atomic slots: the message side
 * builds a stream and puts it in the incoming slot; the audio thread takes it from there (the
 * message side may take back a stream still waiting there, since the audio thread never saw it),
 * plays it, and when it is replaced or has faded out to silence puts it in the retired slot, which
 * only the message side empties (RetireFinished). So the audio thread never meets a deleted
 * stream and never deletes one; MixInto allocates nothing, takes no lock and never waits: it reads
 * the decoded samples from a lock-free ring.
 *
 * Threads: SetUrl, OpenStream, RetireFinished on the message thread; Prepare on the host's thread
 * that sets up processing (never while processing); MixInto on the audio thread. The message-side
 * operations serialise on a lock that the audio thread never takes.
 */
class PresetPreviewStreamer
{
public:
    /** Blocks over which the gain moves from silence to full level or back. */
    static constexpr int kFadeSteps = 24;
    /** How long opening the URL may wait for the connection. */
    static constexpr int kConnectionTimeoutMs = 5000;
    /** Samples (per channel) the streaming thread reads ahead. */
    static constexpr int kBufferedSamples = 100000;
    /** Samples decoded before a new stream is handed to the audio thread. */
    static constexpr int kPrefillSamples = 32768;

    PresetPreviewStreamer();
    /** Deletes every stream (stopping their threads). The audio thread must not be in MixInto. */
    ~PresetPreviewStreamer();

    PresetPreviewStreamer(const PresetPreviewStreamer&) = delete;
    PresetPreviewStreamer& operator=(const PresetPreviewStreamer&) = delete;

    /**
     * Stores the URL of the preview; the same URL again changes nothing. While a preview plays, a
     * new URL is opened at once, so the new preview replaces it without a new fade-in. Message thread.
     */
    void SetUrl(const std::string& url);
    /** The stored URL. Message thread. */
    std::string GetUrl() const;

    /**
     * With `play`, opens the stored URL and hands the stream to the audio thread (it starts at the
     * next block). Without `play`, or when the URL gives no readable audio (logged in "web"), a
     * stream still waiting is dropped and whatever plays fades out. Message thread.
     */
    void OpenStream(bool play);

    /**
     * Sets the maximum block size and the host's sample rate (streams are resampled to it). A rate
     * change reopens a preview that is waiting or playing at the old rate. Not while processing.
     */
    void Prepare(int maxBlockSize, double sampleRate);

    /**
     * Adds one block of the preview to the output (channels 0 and 1; a single channel gets their
     * mean). Answers whether the preview played in this block. Audio thread.
     */
    bool MixInto(float* const* outputs, int channelCount, int sampleCount) noexcept;

    /**
     * Deletes the streams the audio thread has handed back. True when nothing is left to retire
     * (no stream playing, waiting or handed back): the caller's polling can stop. Message thread.
     */
    bool RetireFinished();

    /** Whether the audio thread plays a stream (set by MixInto, cleared once faded out). Any thread. */
    bool IsPlaying() const { return mPlaying.load(std::memory_order_acquire); }

private:
    class Stream;

    std::unique_ptr<Stream> CreateStream();
    void OpenStreamLocked(bool play);
    void AimGain(float target) noexcept;

    // Message side, under mControlMutex.
    mutable std::mutex mControlMutex;
    std::string mUrl;
    juce::MP3AudioFormat mMp3Format;
    juce::WavAudioFormat mWavFormat;
    double mSampleRate = 0.0;

    // Hand-over between the two sides.
    std::atomic<Stream*> mIncoming { nullptr };
    std::atomic<Stream*> mRetired { nullptr };
    std::atomic<bool> mHasActive { false };
    std::atomic<bool> mStopRequested { false };
    std::atomic<bool> mPlaying { false };

    // Audio side (Prepare writes them while no block is processed).
    Stream* mActive = nullptr;
    int mBlockSize = 0;
    juce::AudioBuffer<float> mBuffer;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mGain;
};

} // namespace Halvorn::WrapperLib
