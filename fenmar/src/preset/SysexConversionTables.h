#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Ostrand
{

/**
 * Constant data of the classic-voice conversion: the algorithm matrices and the fixed values the
 * conversion gives to everything a classic voice does not carry. Read-only, any thread.
 */
namespace SysexConversionTables
{

constexpr size_t kAlgorithmCount = 32;
constexpr size_t kAlgorithmMatrixSize = 6;
constexpr size_t kMacroCount = 4;
/** Size of a macro-name data value: the text padded with zero bytes. */
constexpr size_t kMacroNameSize = 20;

/**
 * One row per classic algorithm (0 to 31). The six bytes, read as a 48-bit little-endian number,
 * hold eight 6-bit operator sets: set 0 the carriers, set n the modulators of operator n (the
 * feedback loop included), set 7 empty.
 */
const std::array<uint8_t, kAlgorithmMatrixSize>& AlgorithmMatrix(size_t algorithm);

/** A parameter value that does not depend on the voice: a name (or name suffix) and its value. */
struct FixedValue
{
    const char* mName;
    float mValue;
};

/** Performance values every converted voice gets (tuning, polyphony, portamento...). */
std::span<const FixedValue> PerformanceDefaults();
/** Per-operator suffixes of the extra envelope kinds (multi-segment, synced, DADSR). */
std::span<const FixedValue> OperatorEnvelopeDefaults();
/** Per-modulation-envelope suffixes ("Mod 1", "Mod 2"). */
std::span<const FixedValue> ModEnvelopeDefaults();
/** The pitch envelope's extra envelope kinds (full names). */
std::span<const FixedValue> PitchEnvelopeDefaults();
/** Sequencer, arpeggiator and modulation-matrix values (full names). */
std::span<const FixedValue> SequencerAndMatrixDefaults();

/** The four default macro names: "Cutoff", "Mod Level", "Carr Env RM", "Mods Env RM". */
const std::array<const char*, kMacroCount>& MacroNames();

} // namespace SysexConversionTables

} // namespace Ostrand
