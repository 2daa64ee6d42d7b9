#pragma once

// The inner products of the output resampler's FIR, exposed so that tests can hold each wide
// kernel to its portable twin bit for bit. Pure functions, any thread.
//
// A row holds the `taps` coefficients of one table phase. The input is interleaved stereo (L R L R)
// or planar (the two channels in separate arrays, so that one load of coefficients serves both).

#include <cstdint>

namespace Ostrand::FenmarSynth::ResamplerKernels
{

/** One output frame of a block for the loops below: where its taps and its rows start, and its phase. */
struct FrameJob
{
    int64_t input; ///< first input frame under the taps
    int64_t row;   ///< offset of the first of the two rows in the table (the second is `taps` before it)
    double t;      ///< phase between the two rows (0 .. 1)
    int frame;     ///< output frame it goes to
};

/**
 * Both channels of interleaved stereo `x` (2 * taps floats) against two adjacent plain rows:
 * out = { left·row0, left·row1, right·row0, right·row1 }, float products summed in double.
 * This is the reference order of the exact sums.
 */
void DotStereoTwoRows(const float* x, const float* row0, const float* row1, int taps, double out[4]) noexcept;

/** DotStereoTwoRows with AVX2, the same result bit for bit. Only when Avx2Available(). */
void DotStereoTwoRowsAvx2(const float* x, const float* row0, const float* row1, int taps, double out[4]) noexcept;

/**
 * DotStereoTwoRows over planar input (`left` and `right`, `taps` floats each): the same four sums
 * bit for bit, in the same layout, without shuffling the input.
 */
void DotPlanarTwoRows(const float* left, const float* right, const float* row0, const float* row1, int taps,
                      double out[4]) noexcept;

/** DotPlanarTwoRows with AVX2, the same result bit for bit. Only when Avx2Available(). */
void DotPlanarTwoRowsAvx2(const float* left, const float* right, const float* row0, const float* row1, int taps,
                          double out[4]) noexcept;

/**
 * One output frame the cheap way, from planar input, a row and its step to the next row (`delta`,
 * the next row minus the row, in float): the two interpolated into one in float (row + delta * t),
 * the products summed in float, into out[0] (left) and out[1] (right). Differs from the exact sums
 * interpolated in double only by rounding (a few units in the last place of the output).
 */
void FastPlanarFrame(const float* left, const float* right, const float* row, const float* delta, int taps, float t,
                     float out[2]) noexcept;

/** FastPlanarFrame with AVX2, the same result bit for bit. Only when Avx2Available(). */
void FastPlanarFrameAvx2(const float* left, const float* right, const float* row, const float* delta, int taps,
                         float t, float out[2]) noexcept;

/**
 * A block's frames from planar input with the exact sums (DotPlanarTwoRows, then per channel
 * y0 + (y1 - y0) * t in double), each written as an interleaved float frame to `output`.
 */
void ExactPlanarJobs(const float* left, const float* right, const float* table, int taps, const FrameJob* jobs,
                     int count, float* output) noexcept;

/** ExactPlanarJobs with AVX2, the same result bit for bit. Only when Avx2Available(). */
void ExactPlanarJobsAvx2(const float* left, const float* right, const float* table, int taps, const FrameJob* jobs,
                         int count, float* output) noexcept;

/**
 * A block's frames from planar input with FastPlanarFrame (t rounded to float); `deltas` holds the
 * step of every row to the row before it in the table (row j - 1 minus row j) at the row's offset.
 */
void FastPlanarJobs(const float* left, const float* right, const float* table, const float* deltas, int taps,
                    const FrameJob* jobs, int count, float* output) noexcept;

/** FastPlanarJobs with AVX2, the same result bit for bit. Only when Avx2Available(). */
void FastPlanarJobsAvx2(const float* left, const float* right, const float* table, const float* deltas, int taps,
                        const FrameJob* jobs, int count, float* output) noexcept;

/** Whether this CPU runs the AVX2 kernels. */
bool Avx2Available() noexcept;

} // namespace Ostrand::FenmarSynth::ResamplerKernels
