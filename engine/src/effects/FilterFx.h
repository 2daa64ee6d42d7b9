#pragma once

#include "effects/FxContext.h"
#include "effects/blocks/TptStateVariableFilter.h"

namespace Ostrand::FenmarSynth
{

/**
 * Resonant state-variable filter effect with low-pass, band-pass and high-pass modes, in double
 * precision. The tuning uses a cheap rational approximation of tan(π·fc/rate) and is recomputed
 * at once whenever the cutoff or the resonance is written. Writes the wet signal only.
 *
 * Parameter setters, Process, Clear and SetSampleRate run on the processor's thread, never
 * concurrently; the unit holds scalar state only.
 */
class FilterFx
{
public:
    enum Mode
    {
        kLowPass = 0,
        kBandPass = 1,
        kHighPass = 2,
    };

    FilterFx();

    /** `FilterMode` (3 steps): min(int(3x), 2), 0 low-pass, 1 band-pass, 2 high-pass. */
    void SetMode(float x) noexcept;
    /** `FilterFreq`: cutoff 19999.9·x³ + 0.1 Hz; the coefficients follow at once. */
    void SetFreq(float x) noexcept;
    /** `FilterQ`: Q = 9.5·x³ + 0.5 (0.5 .. 10); the coefficients follow at once. */
    void SetQ(float x) noexcept;

    /** Reads `frames` stereo input frames and writes the wet signal. Audio thread; no allocation. */
    void Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                 const FxContext& context) noexcept;

    /**
     * Stores the rate (rates that are not finite or below 1 Hz are ignored), zeroes the states
     * and recomputes the coefficients for it.
     */
    void SetSampleRate(float rate) noexcept;

    /** Zeroes the filter states; parameters stay. */
    void Clear() noexcept;

    /**
     * The tuning g for a cutoff of u = fc/rate (limited to 0..0.49):
     * (1.68838575608521 - u + 0.639659279381447/(0.500035154727511 - u))·u, close to tan(π·u).
     */
    static double Tuning(double u) noexcept;

    /** Current mode. Processor's thread. */
    Mode GetMode() const noexcept { return mMode; }
    /** Cutoff in Hz of the stored `FilterFreq`. */
    double GetCutoff() const noexcept { return mCutoff; }
    /** Q of the stored `FilterQ`. */
    double GetQ() const noexcept { return mQ; }
    /** Current coefficients (g, k, h), shared by both channels. */
    const TptStateVariableFilter& GetCoefficients() const noexcept { return mFilter[0]; }

private:
    void UpdateCoefficients() noexcept;

    TptStateVariableFilter mFilter[2];
    Mode mMode = kLowPass;
    float mRate = 44100.0f;
    float mFreqValue = 0.0f;
    float mQValue = 0.0f;
    double mCutoff = 0.1;
    double mQ = 0.5;
};

} // namespace Ostrand::FenmarSynth
