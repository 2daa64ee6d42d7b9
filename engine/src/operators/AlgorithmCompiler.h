#pragma once

#include "operators/OperatorPatch.h"

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/** Bits of an operator's algorithm control byte. */
enum AlgorithmControl : uint8_t
{
    kAlgNoInput = 0x01,        ///< takes no modulation from earlier operators (starts a new chain)
    kAlgTakeSum = 0x02,        ///< the running sum becomes this operator's input; the sum is cleared
    kAlgFeedbackIn = 0x04,     ///< receives the voice feedback pair
    kAlgCarrier = 0x08,        ///< mixed to the output
    kAlgFeedbackSource = 0x10, ///< its output feeds the voice feedback pair
    kAlgAddToSum = 0x20,       ///< its output is added to the running sum
};

/** Rows of an algorithm matrix: row 0 the carriers, row i (1..6) the modulators of operator i, row 7 unused. */
using AlgorithmRows = std::array<uint8_t, 8>;

/**
 * An algorithm compiled for evaluation from operator 6 down to operator 1: one control byte per
 * operator (index k = operator k + 1), the carrier count minus one and the no-feedback flag. The
 * same bytes serve every voice. All zero until a matrix arrives: no carriers, so silence.
 */
struct CompiledAlgorithm
{
    std::array<uint8_t, kOperatorCount> mControl {};
    uint8_t mCarrierCountMinusOne = 0;
    uint8_t mNoFeedback = 0;
};

/**
 * Turns the six-operator routing matrix (AlgMatrix) into control bytes. Pure functions, any thread.
 */
class AlgorithmCompiler
{
public:
    /**
     * Unpacks the 6-byte AlgMatrix data block: row i is bits 6i..6i+5 of the little-endian 48-bit
     * value; row 7 is forced to 0.
     */
    static AlgorithmRows Unpack(const uint8_t* block) noexcept;

    /**
     * Compiles rows into control bytes. In row 0 bit j-1 marks operator j as a carrier; in row i
     * bit j-1 means operator j modulates operator i (j <= i is feedback, of which the first one
     * found from operator 6 down is used). Operator 6 always gets kAlgNoInput: nothing is
     * evaluated before it, so the bit only states what already holds.
     */
    static CompiledAlgorithm Compile(const AlgorithmRows& rows) noexcept;
};

} // namespace Ostrand::FenmarSynth
