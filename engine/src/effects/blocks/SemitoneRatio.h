#pragma once

namespace Ostrand::FenmarSynth
{

/**
 * 2^(s/12) for s in -120..+192 semitones from a table of 313 whole-semitone ratios with linear
 * interpolation; s beyond the range gives the first or last entry. Any thread (the table is
 * built at load time).
 */
float SemitoneRatio(float semitones) noexcept;

} // namespace Ostrand::FenmarSynth
