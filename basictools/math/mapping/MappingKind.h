#pragma once

#include <cstdint>

namespace Halvorn::MappingTools
{

/**
 * Numeric codes of the built-in mappings, as stored and passed around beside the tags. Code 0 is
 * linear with the holder's range forced to 0..1; PotA is the exponential mapping with a fixed order.
 */
enum MappingKind : int32_t
{
    kMappingNormalized = 0,
    kMappingLinear = 1,
    kMappingPolynomial = 2,        // "X"
    kMappingInvPolynomial = 3,     // "InvX"
    kMappingExponential = 4,       // "Exp"
    kMappingBipolarExp = 5,        // "BipolarExp"
    kMappingBipolarPolynomial = 6, // "BipolarX"
    kMappingBipolarVariableCenterInvPow = 7,
    kMappingPotA = 8,
    kMappingEnveloppeTime = 9,
    kMappingMixerTime = 10,
    kMappingVuMeter = 11,
    kMappingHarmonic = 12,
    kMappingReverse = 13,
    kMappingPiecewiseLinear = 14,
    kMappingInverse = 15,
    kMappingSemiToneToFreq = 16, // "StToFreq"
    kMappingLastKind = kMappingSemiToneToFreq
};

} // namespace Halvorn::MappingTools
