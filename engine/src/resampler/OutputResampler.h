#pragma once

#include "effects/blocks/GrowableBuffer.h"
#include "resampler/ResamplerKernels.h"

namespace Ostrand::FenmarSynth
{

/**
 * Converts the voices' fixed internal rate to the host rate, block by block: it tells the caller
 * how many input frames to render, buffers them, and produces output frames by polyphase
 * windowed-sinc interpolation (64 taps, 32 phases interpolated linearly; an exact phase grid
 * for whole-number ratios).
 *
 * With the filter, output frames whose taps see only exact zeros (±0) are exact zeros (+0), so
 * they are written without the dot products: the resampler keeps the span of its buffered frames
 * that may hold anything else. The read position advances as always, so the first sounding frame
 * after silence comes out as if every frame had been computed.
 *
 * All storage is sized in the set-up calls (ConfigureResampler, SetResamplerRates,
 * ResetResampler) for blocks of up to kMaxOutputFrames; ResamplerInputCount and
 * ResamplerProcess never allocate. Set-up and block calls come from the processor's thread,
 * never concurrently.
 */
class OutputResampler
{
public:
    /** Output frames per block the buffers are sized for; larger requests get fewer input frames. */
    static constexpr int kMaxOutputFrames = 32;

    /** What ResamplerInputCount hands back: how many frames to render, and where. */
    struct InputRequest
    {
        int frames = 0;
        float* write = nullptr; ///< interleaved, `channels` floats per frame
    };

    /**
     * How stereo frames at interpolated phases are summed; frames on an exact phase grid, mono
     * frames and (without memory for the per-channel arrays) all others are always exact.
     */
    enum class Precision
    {
        Exact, ///< both table rows summed in double, then interpolated (the reference output)
        Fast,  ///< the two rows interpolated into one in float and summed in float: a few ulps off
    };

    /** Both rates 44100, the filter configured as the engine uses it (64 taps, 32 phases), exact sums. */
    OutputResampler();

    /**
     * Chooses exact or fast sums for stereo frames (fast ones need a second table, built here; without
     * memory for it the sums stay exact). Set-up only; takes effect with the next block.
     */
    void SetPrecision(Precision precision);
    Precision GetPrecision() const noexcept { return mPrecision; }

    /**
     * Chooses the interpolator: `fir` = 1 selects the windowed-sinc filter with `taps` (made even,
     * 2..8192) and at most `phases` (1..8192) table phases. With `fir` = 0 samples are linearly
     * interpolated (`linear` = 1) or held (`linear` = 0); `antiAlias` is accepted for that mode
     * and not used. Set-up only.
     */
    void ConfigureResampler(int linear, int antiAlias, int fir, int taps, int phases);

    /** Sets input and output rate (each at least 1) and prepares the filter for their ratio. Set-up only. */
    void SetResamplerRates(double inputRate, double outputRate);

    /** Forgets the buffered frames and sets the read position (in input frames). Set-up or Panic. */
    void ResetResampler(double position);

    /**
     * Input frames the caller must render (at the returned write position) before asking for
     * `outputFrames` frames of `channels` (1 or 2; otherwise none). Audio thread; no allocation.
     */
    InputRequest ResamplerInputCount(int outputFrames, int channels) noexcept;

    /**
     * Consumes the `delivered` frames written since the last count request (missing ones count
     * as silence) and writes up to `outputFrames` interleaved frames to `output`. Returns the
     * frames produced; fewer than asked only when the input ran short. Audio thread; no allocation.
     */
    int ResamplerProcess(float* output, int delivered, int outputFrames, int channels) noexcept;

    /** Input rate / output rate. Processor's thread (as every accessor below). */
    double GetRatio() const noexcept { return mRatio; }
    /** True when the output phases fall on an exact grid of the input (whole-number ratios). */
    bool IsExact() const noexcept { return mExact; }
    /** The exact grid's phases per input frame (0 when the ratio is not a whole number). */
    int GetExactPhases() const noexcept { return mExactPhases; }
    /** Rows of the filter table minus one (the phase resolution d). */
    int GetTablePhases() const noexcept { return mTablePhases; }
    /** Input frames kept for the next block. */
    int GetBufferedFrames() const noexcept { return mBuffered; }
    /** Read position in input frames from the start of the buffered frames. */
    double GetReadPosition() const noexcept { return mPosition; }
    /** One filter table row of `taps` coefficients (row 0 .. GetTablePhases()); null when unbuilt. */
    const float* GetTableRow(int row) const noexcept;

    /** Frames [first, last] of the buffer that may hold other than zeros; last < first when none. */
    int GetSoundingFirst() const noexcept { return mSoundFirst; }
    int GetSoundingLast() const noexcept { return mSoundLast; }

private:
    using InterleavedKernel = void (*)(const float*, const float*, const float*, int, double*) noexcept;
    using ExactJobsKernel = void (*)(const float*, const float*, const float*, int, const ResamplerKernels::FrameJob*,
                                     int, float*) noexcept;
    using FastJobsKernel = void (*)(const float*, const float*, const float*, const float*, int,
                                    const ResamplerKernels::FrameJob*, int, float*) noexcept;

    void ChoosePhases() noexcept;
    void BuildTable();
    void BuildDeltas();
    void SizeInputBuffer();
    int PreRollFrames() const noexcept { return mTaps / 2 - 1; }
    int FramesForBuffer() const noexcept;
    void Interpolate(const float* input, float* output, int channels) const noexcept;
    void Mirror(const float* buffer, int64_t available) noexcept;
    int RunPlanar(float* output, int outputFrames, int64_t last) noexcept;
    int RunSilent(float* output, int outputFrames, int64_t last, int channels) noexcept;
    void TrackDelivered(const float* frames, int first, int count, int channels) noexcept;
    void ForgetSilence() noexcept;

    double mInputRate = 44100.0;
    double mOutputRate = 44100.0;
    double mRatio = 1.0;
    int mTaps = 64;
    int mPhaseLimit = 32;
    bool mFir = true;
    bool mLinear = false;

    double mPosition = 0.0;
    GrowableBuffer mInput;
    int mBuffered = 0;
    int mPromised = 0;

    GrowableBuffer mTable;
    bool mTableBuilt = false;
    double mTableCutoff = -1.0;
    int mTableTaps = 0;
    int mTableRows = 0;

    // The buffered stereo frames again, one array per channel, so that the filter reads each
    // channel without shuffles: frames 0 .. mMirrored - 1 are copies of the interleaved ones.
    GrowableBuffer mLeft;
    GrowableBuffer mRight;
    int64_t mPlanarFrames = 0;
    int64_t mMirrored = 0;
    InterleavedKernel mInterleavedKernel = nullptr;
    ExactJobsKernel mExactJobs = nullptr;
    FastJobsKernel mFastJobs = nullptr;
    Precision mPrecision = Precision::Exact;
    // For the fast sums: each table row's step to the row before it (row j - 1 minus row j).
    GrowableBuffer mDeltas;
    bool mDeltasBuilt = false;

    // The span of buffered frames that may sound, in frames of mSoundChannels channels (0: the
    // buffer was emptied and the next block sets the layout).
    int mSoundFirst = 0;
    int mSoundLast = -1;
    int mSoundChannels = 0;

    bool mPhasesValid = false;
    int mExactPhases = 0;
    int mTablePhases = 32;
    bool mExact = false;
};

} // namespace Ostrand::FenmarSynth
