#include "envelopes/FenmarAmpEnv.h"

#include "tables/OutputLevelTable.h"
#include "tables/RateScaleTable.h"

namespace Ostrand::FenmarSynth
{

namespace
{

/** The lowest value an envelope released from full level starts its release at. */
constexpr int32_t kReleaseFloor = 0x138000;
/** Where an attack from deeper attenuation jumps to before stepping. */
constexpr int32_t kAttackJump = 0x2530000;
/** Segment-0 targets from here on are quantised to the attack plateaus below. */
constexpr int32_t kAttackShortcutFrom = 38535169;
/** Fixed per-sample step of a holding envelope following a level change. */
constexpr int32_t kRefreshStep = 8192;
/** Any step this large finishes a segment in one sample; larger ones are held here. */
constexpr float kMaxStep = 67108864.0f;

/** Four steps per doubling: 4, 5, 6, 7 times 2^(n/4). */
constexpr int32_t RateIncrement(int32_t n) noexcept
{
    return ((n & 3) | 4) << (n >> 2);
}

int32_t SegmentOf(int32_t stage) noexcept
{
    if (stage <= 3)
        return stage - 1;
    return stage == 4 ? 2 : 3;
}

} // namespace

void FenmarAmpEnv::Reset()
{
    mStage = 0;
    mCurrent = kEnvSilent;
}

void FenmarAmpEnv::KeyOn(const EnvSettings&)
{
    if (mStage >= 1 && mStage <= 4)
        return;
    mStage = 1;
    mStart = mTarget = mCurrent;
    mRefresh = 0;
}

void FenmarAmpEnv::KeyOff(const EnvSettings&)
{
    if (mStage < 1 || mStage > 4)
        return;
    mStage = 5;
    if (mCurrent < kReleaseFloor)
        mCurrent = kReleaseFloor;
    mStart = mTarget = mCurrent;
    mRefresh = 0;
}

int32_t FenmarAmpEnv::StepFor(float rate, int32_t scaling, float multiplier) noexcept
{
    const int32_t ir = static_cast<int32_t>(rate);
    const float fr = rate - static_cast<float>(ir);
    float q = static_cast<float>((ir * 164) >> 8) * (1.0f - fr);
    if (ir < 99)
        q += fr * static_cast<float>((ir * 164 + 164) >> 8);
    q += static_cast<float>(scaling);

    const int32_t n = static_cast<int32_t>(q);
    float inc = static_cast<float>(RateIncrement(n));
    if (n < 90)
    {
        const float fq = q - static_cast<float>(n);
        inc = inc * (1.0f - fq) + fq * static_cast<float>(RateIncrement(n + 1));
    }
    float step = inc * multiplier;
    if (!(step < kMaxStep))
        step = kMaxStep;
    const int32_t result = static_cast<int32_t>(step);
    return result > 1 ? result : 1;
}

int32_t FenmarAmpEnv::TargetFor(float level, int32_t offset) noexcept
{
    const int32_t iv = static_cast<int32_t>(level);
    float a = static_cast<float>(OutputLevelTable[iv] >> 1);
    if (iv < 99)
    {
        const float fv = level - static_cast<float>(iv);
        a = a * (1.0f - fv) + fv * static_cast<float>(OutputLevelTable[iv + 1] >> 1);
    }
    const float target = (static_cast<float>(offset) + 64.0f * a) * 16384.0f;
    return target < static_cast<float>(kEnvSilent) ? static_cast<int32_t>(target) : kEnvSilent;
}

int32_t FenmarAmpEnv::AdvanceStep(const EnvSettings& settings, int32_t segment, int32_t pitch) noexcept
{
    return StepFor(settings.mRate[segment], RateScaleTable[settings.mRateScaling & 7][RateScaleColumn(pitch)],
                   settings.mRateMultiplier[kRateMulEffective]);
}

int32_t FenmarAmpEnv::SegmentTargetFor(const EnvSettings& settings, int32_t segment, int32_t offset) noexcept
{
    return TargetFor(settings.mLevel[segment], offset);
}

void FenmarAmpEnv::Process(const EnvSettings& settings, int32_t pitch, int32_t, float)
{
    const int32_t stage = mStage;
    if (stage == 0)
        return;
    // Stages 1, 2, 3 and 5 advance; a holding stage (4, 6) only runs to follow a level change,
    // and so does a moving stage with the refresh flag set, at a fixed step.
    const bool advancing = (stage <= 3 || stage == 5) && mRefresh == 0;
    if (!advancing && mRefresh == 0)
        return;

    const int32_t segment = SegmentOf(stage);
    int32_t step = kRefreshStep;
    if (advancing)
    {
        const float rate = settings.mRate[segment];
        const int32_t scaling = RateScaleTable[settings.mRateScaling & 7][RateScaleColumn(pitch)];
        const float multiplier = settings.mRateMultiplier[kRateMulEffective];
        if (rate != mStepRate || scaling != mStepScaling || multiplier != mStepMultiplier)
        {
            mStep = StepFor(rate, scaling, multiplier);
            mStepRate = rate;
            mStepScaling = scaling;
            mStepMultiplier = multiplier;
        }
        step = mStep;
    }
    const float level = settings.mLevel[segment];
    if (level != mTargetLevel || mLevelOffset != mTargetOffset)
    {
        mTargetValue = TargetFor(level, mLevelOffset);
        mTargetLevel = level;
        mTargetOffset = mLevelOffset;
    }
    int32_t target = mTargetValue;

    int32_t jump = kAttackJump;
    if (segment == 0 && target >= kAttackShortcutFrom)
    {
        int32_t plateau;
        if (target < 0x2AC0000)
            plateau = 0x26C0000;
        else if (target < 0x30C0000)
            plateau = 0x2AC0000;
        else if (target < 0x37C0000)
            plateau = 0x31C0000;
        else
            plateau = 0x37C0000;
        if (plateau < target)
            jump = kAttackJump + (((target - plateau) * 11) >> 2);
        target = plateau;
    }
    mTarget = target;
    if (advancing)
    {
        // Advance may repeat this step while these inputs stay.
        mShortStage = stage;
        mShortSegment = segment;
        mShortPitch = pitch;
        mShortRateScaling = settings.mRateScaling;
        mShortRate = settings.mRate[segment];
        mShortMultiplier = settings.mRateMultiplier[kRateMulEffective];
        mShortLevel = level;
        mShortOffset = mLevelOffset;
        mShortStep = step;
        mShortTarget = target;
        mShortJump = jump;
    }

    const int32_t current = mCurrent;
    if (current > target)
    {
        // Level rising: faster the deeper the attenuation.
        const int32_t c = current < jump ? current : jump;
        const int64_t next = static_cast<int64_t>(c) - static_cast<int64_t>(step) * ((((c >> 18) + 1) >> 4) + 1);
        if (next >= 0 && next > target)
        {
            mCurrent = static_cast<int32_t>(next);
            return;
        }
    }
    else if (current < target)
    {
        if (static_cast<int64_t>(current) + step < target)
        {
            mCurrent = current + step;
            return;
        }
    }

    mCurrent = mStart = target;
    if (!advancing)
        mRefresh = 0;
    else if (stage <= 4)
        mStage = stage + 1;
    else
        mStage = target < kEnvSilent ? 6 : 0;
}

} // namespace Ostrand::FenmarSynth
