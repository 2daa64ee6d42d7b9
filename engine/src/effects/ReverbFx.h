#pragma once

#include "effects/FxContext.h"
#include "effects/blocks/GrowableBuffer.h"
#include "effects/blocks/TptStateVariableFilter.h"

#include <array>
#include <cstddef>
#include <utility>

namespace Ostrand::FenmarSynth
{

/**
 * Stereo reverberator: ten damped feedback combs in parallel followed by six all-passes in
 * series, per channel, in double precision. Left and right run their own line sets (the right
 * lines are 23 samples longer, which decorrelates the tails) fed from their own inputs. A
 * pre-delay ring of up to half a second sits in front, a width control cross-blends the two
 * tails and a high-pass/low-pass tone stage with an optional "tame" band mode follows. Writes
 * the wet signal only.
 *
 * The lines and the pre-delay ring are sized for the rate in SetSampleRate (the only place that
 * allocates). Every read and write stays inside the lengths the buffers really have, so a failed
 * allocation leaves a smaller but safe reverb. Parameter setters, Process, Clear and
 * SetSampleRate run on the processor's thread, never concurrently.
 */
class ReverbFx
{
public:
    static constexpr int kCombs = 10;
    static constexpr int kAllPasses = 6;
    /** Extra samples of every right-channel line. */
    static constexpr int kStereoSpread = 23;
    /** Highest rate the lines are sized for; higher rates are refused (the processor refuses them too). */
    static constexpr float kMaxSampleRate = 768000.0f;

    /** The tone stage's filter settings for a tone control and tame switch. */
    struct ToneSettings
    {
        double highPassHz;
        double lowPassHz;
        double boost; ///< output factor of the tame mode (1 without it)
    };

    /**
     * Builds the lines as one-sample placeholders (construction thread). `reallocate` replaces
     * std::realloc for every buffer of the unit (tests inject failures with it).
     */
    explicit ReverbFx(GrowableBuffer::ReallocFunction reallocate = nullptr);

    /** `ReverbDelay`: pre-delay int(0.5·x·rate + 0.5) samples, with the rate known at this call. */
    void SetDelay(float x) noexcept;
    /** `ReverbSize`: comb feedback 1.02615 - 0.72615·e^(-3x) (0.3 .. 0.99); applied without clearing. */
    void SetRoomSize(float x) noexcept;
    /** `ReverbWidth`: width 0.5 + 0.5·x (0.5 gives mono, 1 keeps the channels apart). */
    void SetWidth(float x) noexcept;
    /** `ReverbTone`: tone = x; the tone filters follow on the next block. */
    void SetTone(float x) noexcept;
    /** `ReverbTame` (2 steps): tame mode from 0.5; the tone filters follow on the next block. */
    void SetTame(float x) noexcept;
    /** `ReverbGain`: output gain e^(2.7631·x - 1.3816) (-12 .. +12 dB). */
    void SetGain(float x) noexcept;

    /**
     * Applies the size to the lines: comb feedback, comb damping (0.4 of the damping control,
     * scaled to the rate) and all-pass feedback; with `clear` every line and comb store is
     * zeroed. Never allocates (the lines are sized by SetSampleRate). Processor's thread.
     */
    void SetSize(bool clear) noexcept;

    /** Reads `frames` stereo input frames and writes the wet signal. Audio thread; no allocation. */
    void Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                 const FxContext& context) noexcept;

    /**
     * Sizes the lines and the pre-delay ring for `rate` and clears the unit. Rates that are not
     * finite, below 1 Hz or above kMaxSampleRate keep the previous sizing (the unit is only
     * cleared). Set-up thread: allocates.
     */
    void SetSampleRate(float rate);

    /** Zeroes lines, comb stores, tone filters and the pre-delay ring; parameters stay. */
    void Clear() noexcept;

    /** The tone stage's cutoffs and boost for a tone control 0..1, with or without tame. Any thread. */
    static ToneSettings ComputeTone(double tone, bool tame) noexcept;

    /** Rate the lines are sized for (0 before the first SetSampleRate). */
    float GetSampleRate() const noexcept { return mRate; }
    /** Length in samples of comb `index` of a channel (0 left, 1 right). */
    int GetCombLength(int channel, int index) const noexcept;
    /** Length in samples of all-pass `index` of a channel. */
    int GetAllPassLength(int channel, int index) const noexcept;
    /** Stored pre-delay in samples (before the limit to the ring). */
    int GetPreDelay() const noexcept { return mPreDelay; }
    /** The pre-delay the ring can give: ceil(rate/2) samples, 0 without a ring. */
    int GetMaxPreDelay() const noexcept { return mRingPresent ? mMaxPreDelay : 0; }
    /** Feedback of every comb. */
    double GetCombFeedback() const noexcept { return mCombFeedback; }
    /** Damping factor of every comb's one-pole store. */
    double GetCombDamping() const noexcept { return mCombDamping; }
    /** Output gain of the `ReverbGain` control. */
    double GetGain() const noexcept { return mGain; }
    /** Width of the `ReverbWidth` control. */
    double GetWidth() const noexcept { return mWidth; }

private:
    /**
     * One delay line of doubles with its own position. `data` and `length` always describe memory
     * the line really has: the buffer, or a one-sample fallback when the buffer holds nothing.
     */
    struct Line
    {
        explicit Line(GrowableBuffer::ReallocFunction reallocate) : buffer(4096, reallocate) {}

        GrowableBuffer buffer;
        double fallback = 0.0;
        double* data = &fallback;
        int length = 1;
        int position = 0;
        double store = 0.0; ///< the comb's damping filter (unused by all-passes)
    };

    template <std::size_t... I>
    static std::array<Line, sizeof...(I)> MakeLines(GrowableBuffer::ReallocFunction reallocate,
                                                    std::index_sequence<I...>)
    {
        return { { ((void)I, Line(reallocate))... } };
    }

    void SizeLine(Line& line, int length);
    void SizeRing();
    void ClearRing() noexcept;
    void UpdateTone() noexcept;
    void ProcessSlice(const float* inL, const float* inR, float* wetL, float* wetR, int frames) noexcept;
    void ReadPreDelay(const float* inL, const float* inR, double* outL, double* outR, int frames) noexcept;
    void Render(const double* inL, const double* inR, double* outL, double* outR, int frames) noexcept;
    void RunCombs(Line* combs, const double* in, double* out, int frames) noexcept;
    static void RunAllPasses(Line* allPasses, double* io, int frames) noexcept;

    // Index [channel * kCombs + i] and [channel * kAllPasses + i].
    std::array<Line, 2 * kCombs> mCombs;
    std::array<Line, 2 * kAllPasses> mAllPasses;
    double mCombFeedback = 0.0;
    double mCombDamping = 0.2;
    double mDampingControl = 0.5;

    GrowableBuffer mRing; ///< left half then right half, mRingHalf floats each
    bool mRingPresent = false;
    int mMaxPreDelay = 0; ///< P = ceil(rate/2)
    int mRingHalf = 0;    ///< P + 32
    int mRingWrite = 0;

    TptStateVariableFilter mHighPass[2];
    TptStateVariableFilter mLowPass[2];
    double mBoost = 1.0;

    float mRate = 0.0f;
    int mPreDelay = 0;
    double mWidth = 0.5;
    double mTone = 0.0;
    bool mTame = false;
    double mGain = 0.0;
    bool mToneDirty = true;
};

} // namespace Ostrand::FenmarSynth
