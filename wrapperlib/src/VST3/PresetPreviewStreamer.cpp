#include "PresetPreviewStreamer.h"

#include "Log.h"

#include <algorithm>
#include <cmath>

namespace Halvorn::WrapperLib
{

namespace
{
/** Samples decoded per step of the streaming thread. */
constexpr int kChunkSamples = 4096;
/** What the streaming thread waits when the ring is full. */
constexpr int kFullWaitMs = 20;
/** The rate a stream is made for when processing has not been set up yet. */
constexpr double kDefaultSampleRate = 48000.0;
} // namespace

/**
 * One opened preview: the file's reader, a resampler to the host's rate when the rates differ, and
 * a ring of decoded stereo samples that its own streaming thread keeps filled. The audio thread
 * only reads the ring (lock-free, single reader and single writer).
 */
class PresetPreviewStreamer::Stream : private juce::TimeSliceClient
{
public:
    Stream(std::unique_ptr<juce::AudioFormatReader> reader, double hostRate)
        : mReaderSource(reader.release(), true), mLength(mReaderSource.getTotalLength())
    {
        const double fileRate = mReaderSource.getAudioFormatReader()->sampleRate;
        mSource = &mReaderSource;
        if (std::abs(fileRate - hostRate) > 0.5)
        {
            mResampler = std::make_unique<juce::ResamplingAudioSource>(&mReaderSource, false, 2);
            mResampler->setResamplingRatio(fileRate / hostRate);
            mSource = mResampler.get();
        }
        mSource->prepareToPlay(kChunkSamples, hostRate);
        mRing.clear();
        mChunk.clear();
        // Both sides use these pointers only: the buffer's own accessors write its "clear" flag,
        // which the reading and the writing thread would then share.
        for (int channel = 0; channel < 2; ++channel)
            mRingChannels[channel] = mRing.getWritePointer(channel);
    }

    ~Stream() override
    {
        // The thread stops touching the sources before they go.
        mThread.removeTimeSliceClient(this);
        mThread.stopThread(-1);
    }

    /** Decodes up to `samples` into the ring on the calling thread. Before Start only. */
    void Prefill(int samples)
    {
        while (!mEnded.load() && mFifo.getNumReady() < samples && FillChunk() > 0)
        {
        }
    }

    /** Starts the streaming thread. */
    void Start()
    {
        mThread.addTimeSliceClient(this);
        mThread.startThread();
    }

    /** Copies up to `count` decoded samples into channels 0 and 1 of `into`, zeros after them. Audio thread. */
    void Read(juce::AudioBuffer<float>& into, int count) noexcept
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        mFifo.prepareToRead(count, start1, size1, start2, size2);
        for (int channel = 0; channel < 2; ++channel)
        {
            float* out = into.getWritePointer(channel);
            if (size1 > 0)
                juce::FloatVectorOperations::copy(out, mRingChannels[channel] + start1, size1);
            if (size2 > 0)
                juce::FloatVectorOperations::copy(out + size1, mRingChannels[channel] + start2, size2);
            if (size1 + size2 < count)
                juce::FloatVectorOperations::clear(out + size1 + size2, count - size1 - size2);
        }
        mFifo.finishedRead(size1 + size2);
    }

private:
    int useTimeSlice() override
    {
        if (mEnded.load())
            return -1; // nothing more to decode: the thread forgets this client
        return FillChunk() > 0 ? 0 : kFullWaitMs;
    }

    /** Decodes one chunk into the ring when it has room for it; answers the samples written. */
    int FillChunk()
    {
        const int count = std::min(kChunkSamples, mFifo.getFreeSpace());
        if (count <= 0)
            return 0;
        juce::AudioSourceChannelInfo info(&mChunk, 0, count);
        mSource->getNextAudioBlock(info);
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        mFifo.prepareToWrite(count, start1, size1, start2, size2);
        for (int channel = 0; channel < 2; ++channel)
        {
            const float* chunk = mChunk.getReadPointer(channel);
            if (size1 > 0)
                juce::FloatVectorOperations::copy(mRingChannels[channel] + start1, chunk, size1);
            if (size2 > 0)
                juce::FloatVectorOperations::copy(mRingChannels[channel] + start2, chunk + size1, size2);
        }
        mFifo.finishedWrite(size1 + size2);
        if (mReaderSource.getNextReadPosition() >= mLength)
            mEnded.store(true);
        return size1 + size2;
    }

    // Declared first so that it is destroyed last; the destructor stops it before anything goes.
    juce::TimeSliceThread mThread { "Streaming Thread" };
    juce::AudioFormatReaderSource mReaderSource;
    std::unique_ptr<juce::ResamplingAudioSource> mResampler;
    juce::AudioSource* mSource = nullptr;
    const juce::int64 mLength;
    juce::AbstractFifo mFifo { kBufferedSamples };
    juce::AudioBuffer<float> mRing { 2, kBufferedSamples };
    float* mRingChannels[2] {};
    juce::AudioBuffer<float> mChunk { 2, kChunkSamples };
    std::atomic<bool> mEnded { false };
};

PresetPreviewStreamer::PresetPreviewStreamer()
{
    mGain.reset(kFadeSteps);
    mGain.setCurrentAndTargetValue(0.0f);
}

PresetPreviewStreamer::~PresetPreviewStreamer()
{
    std::lock_guard lock(mControlMutex);
    delete mIncoming.exchange(nullptr);
    delete mRetired.exchange(nullptr);
    delete mActive;
    mActive = nullptr;
}

void PresetPreviewStreamer::SetUrl(const std::string& url)
{
    std::lock_guard lock(mControlMutex);
    if (url == mUrl)
        return;
    mUrl = url;
    if (mPlaying.load(std::memory_order_acquire))
        OpenStreamLocked(true);
}

std::string PresetPreviewStreamer::GetUrl() const
{
    std::lock_guard lock(mControlMutex);
    return mUrl;
}

void PresetPreviewStreamer::OpenStream(bool play)
{
    std::lock_guard lock(mControlMutex);
    OpenStreamLocked(play);
}

void PresetPreviewStreamer::OpenStreamLocked(bool play)
{
    if (play)
    {
        if (std::unique_ptr<Stream> stream = CreateStream())
        {
            // A stop asked for before this start must not fade the new stream out.
            mStopRequested.store(false, std::memory_order_release);
            // A stream still waiting was never seen by the audio thread: it is ours to delete.
            delete mIncoming.exchange(stream.release(), std::memory_order_acq_rel);
            return;
        }
    }
    delete mIncoming.exchange(nullptr, std::memory_order_acq_rel);
    mStopRequested.store(true, std::memory_order_release);
}

std::unique_ptr<PresetPreviewStreamer::Stream> PresetPreviewStreamer::CreateStream()
{
    const juce::URL url(juce::String::fromUTF8(mUrl.c_str()));
    int status = -1;
    std::unique_ptr<juce::InputStream> input =
        url.createInputStream(juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                                  .withConnectionTimeoutMs(kConnectionTimeoutMs)
                                  .withStatusCode(&status));
    if (input == nullptr)
    {
        CLog::GetInstance()->LogIfEnabled("web", CLog::kError, "Cannot open audio stream from url ", mUrl,
                                          " | Error code: ", status);
        return nullptr;
    }
    juce::AudioFormat& format =
        url.getFileName().endsWithIgnoreCase(".wav") ? static_cast<juce::AudioFormat&>(mWavFormat) : mMp3Format;
    // The reader owns the stream from here; a refusing format deletes it.
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(input.release(), true));
    if (reader == nullptr || reader->lengthInSamples < 1 || reader->sampleRate <= 0.0)
    {
        CLog::GetInstance()->LogIfEnabled("web", CLog::kError, "Cannot read audio stream from url ", mUrl,
                                          " | Error code: ", status);
        return nullptr;
    }
    auto stream =
        std::make_unique<Stream>(std::move(reader), mSampleRate > 0.0 ? mSampleRate : kDefaultSampleRate);
    stream->Prefill(kPrefillSamples);
    stream->Start();
    return stream;
}

void PresetPreviewStreamer::Prepare(int maxBlockSize, double sampleRate)
{
    std::lock_guard lock(mControlMutex);
    mBlockSize = std::max(maxBlockSize, 0);
    mBuffer.setSize(2, mBlockSize, false, false, false);
    mGain.reset(kFadeSteps);
    if (sampleRate > 0.0 && sampleRate != mSampleRate)
    {
        const bool reopen = mSampleRate > 0.0 &&
                            (mIncoming.load(std::memory_order_acquire) != nullptr || mHasActive.load());
        mSampleRate = sampleRate;
        // Samples already decoded for the old rate would play at the wrong pitch.
        if (reopen)
            OpenStreamLocked(true);
    }
}

void PresetPreviewStreamer::AimGain(float target) noexcept
{
    if (mGain.getTargetValue() != target)
        mGain.setTargetValue(target);
}

bool PresetPreviewStreamer::MixInto(float* const* outputs, int channelCount, int sampleCount) noexcept
{
    if (mBlockSize <= 0 || outputs == nullptr || channelCount <= 0 || sampleCount <= 0)
        return mPlaying.load(std::memory_order_relaxed);

    // A new stream is taken when the one it replaces has somewhere to go.
    if (mIncoming.load(std::memory_order_acquire) != nullptr &&
        (mActive == nullptr || mRetired.load(std::memory_order_acquire) == nullptr))
    {
        if (Stream* incoming = mIncoming.exchange(nullptr, std::memory_order_acq_rel))
        {
            if (mActive != nullptr)
                mRetired.store(mActive, std::memory_order_release);
            mActive = incoming;
            mHasActive.store(true, std::memory_order_release);
            AimGain(1.0f);
        }
    }
    if (mStopRequested.exchange(false, std::memory_order_acq_rel))
        AimGain(0.0f);

    if (mActive != nullptr)
    {
        mPlaying.store(true, std::memory_order_release);
        // One gain per block.
        const float gain = mGain.getNextValue();
        for (int offset = 0; offset < sampleCount; offset += mBlockSize)
        {
            const int count = std::min(mBlockSize, sampleCount - offset);
            mActive->Read(mBuffer, count);
            const float* left = mBuffer.getReadPointer(0);
            const float* right = mBuffer.getReadPointer(1);
            if (channelCount >= 2)
            {
                juce::FloatVectorOperations::addWithMultiply(outputs[0] + offset, left, gain, count);
                juce::FloatVectorOperations::addWithMultiply(outputs[1] + offset, right, gain, count);
            }
            else
            {
                const float half = gain * 0.5f;
                float* out = outputs[0] + offset;
                for (int i = 0; i < count; ++i)
                    out[i] += (left[i] + right[i]) * half;
            }
        }
    }

    if (mPlaying.load(std::memory_order_relaxed) && mGain.getCurrentValue() == 0.0f)
    {
        // Faded out: the stream goes back to the message side (next block again if its slot is taken).
        if (mActive != nullptr && mRetired.load(std::memory_order_acquire) == nullptr)
        {
            mRetired.store(mActive, std::memory_order_release);
            mActive = nullptr;
            mHasActive.store(false, std::memory_order_release);
        }
        mPlaying.store(false, std::memory_order_release);
        return true;
    }
    return mPlaying.load(std::memory_order_relaxed);
}

bool PresetPreviewStreamer::RetireFinished()
{
    std::lock_guard lock(mControlMutex);
    // Deleting a stream stops its streaming thread and waits for it.
    delete mRetired.exchange(nullptr, std::memory_order_acq_rel);
    return !mHasActive.load(std::memory_order_acquire) && mRetired.load(std::memory_order_acquire) == nullptr &&
           mIncoming.load(std::memory_order_acquire) == nullptr;
}

} // namespace Halvorn::WrapperLib
