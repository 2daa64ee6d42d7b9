#pragma once

#include "operators/OperatorPatch.h"

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/** A level-scaling table: a signed level offset by key index (positive = quieter). */
using LevelScaleTable = std::array<int8_t, kLevelScaleKeys>;

/** The drawn level-scaling curve as it arrives in its 384-byte data block. */
struct LevelScaleCurveData
{
    int32_t mCount = 0; ///< points in use; held to 0..32 by Parse
    std::array<float, kLevelScalePoints> mX {};
    std::array<float, kLevelScalePoints> mY {};
    std::array<float, kLevelScalePoints - 1> mCurvature {};
};

/**
 * Keyboard level scaling: the classic breakpoint table, the drawn-curve table and the key index
 * each mode reads them with. Pure functions, any thread.
 */
class LevelScaling
{
public:
    /** Size of the data block: int32 point count, 32 floats x, 32 floats y, 31 floats curvature. */
    static constexpr int32_t kDataBlockSize = 4 + 4 * (kLevelScalePoints * 2 + kLevelScalePoints - 1);

    /**
     * The classic table: breakpoint 0..99, depths 0..99 and curves 0..3 per side (0 linear and
     * 1 exponential attenuate, 2 exponential and 3 linear boost). Keys go in groups of three
     * (group 43 holds keys 126 and 127), each group scaled by its distance from the breakpoint.
     */
    static LevelScaleTable BuildClassic(int32_t breakPoint, int32_t leftDepth, int32_t rightDepth, int32_t leftCurve,
                                        int32_t rightCurve) noexcept;

    /**
     * The drawn-curve table: the points' segments (the first from (0, y0) to point 0, straight or
     * bent by the segment's curvature) sampled in steps of 1/127; a level g gives the entry
     * round(|g - 0.5| * 255), positive (quieter) at or above 0.5. Entries past the last point
     * repeat the last written one. A point count above 32 is held to 32 and values that would
     * not fit an entry are held to its range.
     */
    static LevelScaleTable BuildCurve(const LevelScaleCurveData& data) noexcept;

    /** Reads a 384-byte data block (little-endian); the count is held to 0..32. */
    static LevelScaleCurveData Parse(const uint8_t* block) noexcept;

    /** Key index of a key pitch for the table of the given mode, 0..127. */
    static int32_t KeyIndex(int32_t mode, int32_t keyPitch) noexcept;
};

} // namespace Ostrand::FenmarSynth
