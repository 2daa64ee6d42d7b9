#pragma once

#include <cstdint>

// FFTW's plan type, declared here so that users of the spectrum code need not see FFTW itself.
struct fftwf_plan_s;

namespace Halvorn
{

/**
 * What one real forward FFT size needs: the plan and a work buffer. The spectrum displays own one
 * record, call InitRealFFT whenever their FFT size changes and ForwardRealFFT on each frame.
 *
 * The transform has `GetTransformLength()` = 2^floor(log2(mSize)) points (a size that is not a
 * power of two uses the next lower power of two). Its output is the packed layout the displays
 * read: the N/2 + 1 complex bins as interleaved real and imaginary floats (N + 2 floats, the
 * imaginary parts of bin 0 and bin N/2 zero), forward transform unscaled.
 *
 * Threads: InitRealFFT and ReleaseRealFFT from any thread (plan creation and destruction are
 * serialised process-wide, since the FFT library's planner is not thread-safe); ForwardRealFFT
 * on one thread at a time per record, never while the record is being set up.
 */
struct RealFFT
{
    RealFFT() = default;
    explicit RealFFT(uint64_t size) : mSize(size) {}
    ~RealFFT();
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;

    uint64_t mSize = 0;            ///< number of real input samples requested
    int32_t mOrder = -1;           ///< log2 of the transform length, -1 before set-up
    fftwf_plan_s* mPlan = nullptr; ///< forward real-to-complex plan, unaligned arrays allowed
    float* mWork = nullptr;        ///< transform-length floats, used when input and output coincide
};

/**
 * (Re)builds the plan and work buffer for `fft.mSize`; the previous ones are released. A size of
 * 0 or above 2^30 leaves the record without a plan. Never throws.
 */
void InitRealFFT(RealFFT& fft) noexcept;

/** Releases the plan and the work buffer (the destructor does it too). Never throws. */
void ReleaseRealFFT(RealFFT& fft) noexcept;

/** The number of points the transform uses (0 without a plan). */
uint64_t GetTransformLength(const RealFFT& fft) noexcept;

/**
 * Forward transform of GetTransformLength() floats at `input` into N + 2 floats at `output`
 * (callers usually allocate N + 4). Any alignment; `input` may equal `output` when the buffer
 * holds N + 2 floats. Does nothing without a plan. Allocation-free and lock-free.
 */
void ForwardRealFFT(const RealFFT& fft, const float* input, float* output) noexcept;

} // namespace Halvorn
