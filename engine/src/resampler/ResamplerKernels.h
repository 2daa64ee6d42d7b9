#pragma once

// The inner products of the output resampler's FIR, exposed so that tests can hold the wide
// kernel to the portable one bit for bit. Pure functions, any thread.

namespace Ostrand::FenmarSynth::ResamplerKernels
{

/**
 * Both channels of interleaved stereo `x` (2 * taps floats) against two adjacent table rows:
 * out = { left·row0, left·row1, right·row0, right·row1 }, float products summed in double.
 */
void DotStereoTwoRows(const float* x, const float* row0, const float* row1, int taps, double out[4]) noexcept;

/** DotStereoTwoRows with AVX2, the same result bit for bit. Only when Avx2Available(). */
void DotStereoTwoRowsAvx2(const float* x, const float* row0, const float* row1, int taps, double out[4]) noexcept;

/** Whether this CPU runs DotStereoTwoRowsAvx2. */
bool Avx2Available() noexcept;

} // namespace Ostrand::FenmarSynth::ResamplerKernels
