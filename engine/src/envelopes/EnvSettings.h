#pragma once

#include <cstddef>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/** The three kinds an envelope can run in (EnvMode). */
enum EnvMode : int32_t
{
    kEnvClassic = 0,
    kEnvAdsr = 1,
    kEnvMseg = 2,
};

/** Index of the multi-segment point sets: the free-running set and the tempo-synced set. */
enum MsegSet : int32_t
{
    kMsegFree = 0,
    kMsegSynced = 1,
};

/** Rate-multiplier slots: the base copy drives pitch and engine-wide envelopes, the effective
 * copy (which the modulation matrix may move) drives operator amplitude envelopes. */
enum RateMultiplierSlot : int32_t
{
    kRateMulBase = 0,
    kRateMulEffective = 1,
};

/**
 * The settings of one envelope, shared by every object that runs it (the voices' copies and the
 * engine-wide copy). Plain data in 4-byte fields; the field order is part of the engine's state
 * layout and is checked below. Values arrive already converted by the processor. Written and
 * read on the audio thread only.
 */
struct EnvSettings
{
    int32_t mMode = kEnvClassic; ///< [0] EnvMode
    int32_t mRateScaling = 0;    ///< [1] 0..7, row of RateScaleTable
    /** [2..5] rate multipliers: [2 * set + slot], set 0 free / 1 synced, slot 0 base / 1 effective. */
    float mRateMultiplier[4] = {};
    float mRate[4] = {};          ///< [6..9] classic rates R1..R4, 0..99
    float mLevel[4] = {};         ///< [10..13] classic levels L1..L4, 0..99
    float mAdsrIncrement[4] = {}; ///< [14..17] per-sample increments: delay, attack, decay, release (0 = instant)
    float mAdsrPeak = 0.0f;       ///< [18] 0..1
    float mAdsrSustain = 0.0f;    ///< [19] 0..1
    float mMsegRate[2][15] = {};  ///< [20..49] per-sample segment increments, free set then synced set
    float mMsegLevel[2][16] = {}; ///< [50..81] point levels 0..1
    float mMsegCurve[2][15] = {}; ///< [82..111] segment curvatures (0 = straight)
    int32_t mMsegPointCount[2] = { 1, 1 };                 ///< [112, 113] 1..16
    int32_t mMsegLoopPoint[2][2] = { { 1, 1 }, { 1, 1 } }; ///< [114..117] [set][0 start, 1 end], 1-based
    int32_t mMsegSynced = 0;                               ///< [118] 1 when the synced point set is active
    uint8_t mMsegLoop = 0;                                 ///< loop flag
    uint8_t mMsegBipolar = 0;                              ///< bipolar output (envelopes 6..8)

    /** The active multi-segment point set (0 free, 1 synced). */
    int32_t ActiveSet() const noexcept { return mMsegSynced != 0 ? kMsegSynced : kMsegFree; }
    /** Point count N of the active set. */
    int32_t PointCount() const noexcept { return mMsegPointCount[ActiveSet()]; }
    /** Loop start S of the active set (1-based point number). */
    int32_t LoopStart() const noexcept { return mMsegLoopPoint[ActiveSet()][0]; }
    /** Loop end E of the active set (1-based point number). */
    int32_t LoopEnd() const noexcept { return mMsegLoopPoint[ActiveSet()][1]; }
    /** Level of point i of the active set; i may reach 15 whatever the point count. */
    double MsegLevel(int32_t i) const noexcept { return mMsegLevel[ActiveSet()][i]; }
};

static_assert(offsetof(EnvSettings, mRateMultiplier) == 2 * 4);
static_assert(offsetof(EnvSettings, mRate) == 6 * 4);
static_assert(offsetof(EnvSettings, mLevel) == 10 * 4);
static_assert(offsetof(EnvSettings, mAdsrIncrement) == 14 * 4);
static_assert(offsetof(EnvSettings, mAdsrSustain) == 19 * 4);
static_assert(offsetof(EnvSettings, mMsegRate) == 20 * 4);
static_assert(offsetof(EnvSettings, mMsegLevel) == 50 * 4);
static_assert(offsetof(EnvSettings, mMsegCurve) == 82 * 4);
static_assert(offsetof(EnvSettings, mMsegPointCount) == 112 * 4);
static_assert(offsetof(EnvSettings, mMsegLoopPoint) == 114 * 4);
static_assert(offsetof(EnvSettings, mMsegSynced) == 118 * 4);
static_assert(offsetof(EnvSettings, mMsegLoop) == 119 * 4);
static_assert(offsetof(EnvSettings, mMsegBipolar) == 119 * 4 + 1);

} // namespace Ostrand::FenmarSynth
