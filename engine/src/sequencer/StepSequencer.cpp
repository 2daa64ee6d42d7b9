#include "sequencer/StepSequencer.h"

#include "ParamDecoding.h"
#include "sequencer/MinimalStandardRandom.h"

#include <bit>
#include <cmath>

namespace Ostrand::FenmarSynth
{

namespace
{

/** Step lengths in whole notes of the ratio items 0..8: 1 / kShortDivisor[k]; items 9..16 are k - 8. */
constexpr double kShortDivisor[9] = { 32.0, 24.0, 16.0, 12.0, 8.0, 6.0, 4.0, 3.0, 2.0 };

constexpr int32_t kRatioItems = 17;
constexpr int32_t kStepsItems = 31;
constexpr int32_t kModeItems = 4;

int32_t ClampStepIndex(int32_t step) noexcept
{
    return step < 0 ? 0 : (step >= StepSequencer::kMaxSteps ? StepSequencer::kMaxSteps - 1 : step);
}

} // namespace

double StepSequencer::FreeIncrement(double v) noexcept
{
    return 1.0 / (516645.83883858816 - 516154.8908385882 * std::exp(-3.0 * v));
}

double StepSequencer::SyncedIncrement(int32_t k, double bpm) noexcept
{
    k = k < 0 ? 0 : (k >= kRatioItems ? kRatioItems - 1 : k);
    const double wholeNotes = k <= 8 ? 1.0 / kShortDivisor[k] : static_cast<double>(k - 8);
    return bpm / (wholeNotes * kSamplesPerWholeNoteAtOneBpm);
}

void StepSequencer::RecomputeIncrement() noexcept
{
    mIncrement = mSynced ? SyncedIncrement(Steps(mRatioValue, kRatioItems), mTempo) : FreeIncrement(mRateValue);
    mIncrementModulated = false;
}

void StepSequencer::SetSync(float v) noexcept
{
    mSynced = Switch(v);
    RecomputeIncrement();
}

void StepSequencer::SetRate(float v) noexcept
{
    mRateValue = v;
    RecomputeIncrement();
}

void StepSequencer::SetRatio(float v) noexcept
{
    mRatioValue = v;
    RecomputeIncrement();
}

void StepSequencer::SetTempo(double bpm) noexcept
{
    // The processor passes the tempo every block: the same tempo over an increment already made
    // from the stored values would make it again, bit for bit.
    if (std::bit_cast<uint64_t>(bpm) == std::bit_cast<uint64_t>(mTempo) && !mIncrementModulated)
        return;
    mTempo = bpm;
    if (mSynced)
        RecomputeIncrement();
}

void StepSequencer::SetMode(float v) noexcept
{
    const auto mode = static_cast<uint32_t>(Steps(v, kModeItems));
    if (mode == (mFlags & kModeMask))
        return;
    mFlags = (mFlags & ~kModeMask) | mode;
    switch (mode)
    {
    case kBackward:
        mFlags |= kGoingDownFlag | kEndRepeatFlag;
        break;
    case kForward:
        mFlags = (mFlags & ~kGoingDownFlag) | kEndRepeatFlag;
        break;
    default:
        mFlags |= kEndRepeatFlag;
        break;
    }
}

void StepSequencer::SetFreeRun(float v) noexcept
{
    mFlags = Switch(v) ? (mFlags | kFreeRunFlag) : (mFlags & ~kFreeRunFlag);
}

void StepSequencer::SetSteps(float v) noexcept
{
    mStepCount = Steps(v, kStepsItems) + 2;
}

void StepSequencer::SetStepCount(int32_t count) noexcept
{
    mStepCount = count < 2 ? 2 : (count > kMaxSteps ? kMaxSteps : count);
}

void StepSequencer::SetStepValue(int32_t step, float v) noexcept
{
    mValues[ClampStepIndex(step)] = v;
}

void StepSequencer::SetStepRamp(int32_t step, float v) noexcept
{
    uint8_t& f = mStepFlags[ClampStepIndex(step)];
    f = Switch(v) ? (f | kRampStep) : (f & ~kRampStep);
}

void StepSequencer::SetStepGate(int32_t step, float v) noexcept
{
    const int32_t i = ClampStepIndex(step);
    uint8_t& f = mStepFlags[i];
    f = Switch(v) ? (f | kGateStep) : (f & ~kGateStep);
    mGateSteps = (f & kGateStep) != 0 ? (mGateSteps | 1u << i) : (mGateSteps & ~(1u << i));
}

void StepSequencer::ApplyRateValue(float x, bool straight) noexcept
{
    mIncrementModulated = true;
    if (!mSynced)
    {
        mIncrement = FreeIncrement(x);
        return;
    }
    int32_t k = Steps(x, kRatioItems);
    if (straight && k < 9 && (k & 1) != 0)
        --k; // the triplet lengths sit on the odd items below 9
    mIncrement = SyncedIncrement(k, mTempo);
}

int32_t StepSequencer::RandomStep() noexcept
{
    const int32_t n = mStepCount;
    const uint32_t state = MinimalStandardRandom::Advance(mRandom);
    if (n < 2)
        return 0;
    auto d = static_cast<int32_t>(state % static_cast<uint32_t>(n));
    // Only with more than two steps: with two, moving away from a repeat would make the order fixed.
    if (n > 2 && d == mStep)
    {
        if ((state & 1) != 0)
            d = d == 0 ? n - 1 : d - 1;
        else
            d = d + 1 >= n ? 0 : d + 1;
    }
    return d;
}

void StepSequencer::EnterStep(int32_t step) noexcept
{
    mStep = ClampStepIndex(step);
    mPreviousOutput = mOutput;
    mOutput = mValues[mStep];
}

void StepSequencer::Restart() noexcept
{
    mPhase = 0.0;
    const int32_t n = mStepCount;
    int32_t step = 0;
    switch (GetMode())
    {
    case kBackward:
        // A count not yet applied (0) starts at step 0 rather than before the table.
        step = n > 0 ? n - 1 : 0;
        break;
    case kPingPong:
        mFlags &= ~kGoingDownFlag;
        break;
    case kRandom:
        step = RandomStep();
        break;
    default:
        break;
    }
    EnterStep(step);
}

int32_t StepSequencer::NextStep() noexcept
{
    const int32_t n = mStepCount;
    if (n < 2)
        return 0;
    const int32_t step = mStep;
    switch (GetMode())
    {
    case kForward:
        return step + 1 >= n ? 0 : step + 1;
    case kBackward:
        // Below 0 wraps to the last step; a step beyond a shortened count continues from the last one.
        return step - 1 < 0 ? n - 1 : (step - 1 > n - 1 ? n - 1 : step - 1);
    case kPingPong:
        if ((mFlags & kGoingDownFlag) == 0)
        {
            if (step + 1 < n)
                return step + 1;
            mFlags |= kGoingDownFlag;
            return (mFlags & kEndRepeatFlag) != 0 ? n - 1 : n - 2;
        }
        if (step >= 1)
            return step - 1 > n - 1 ? n - 1 : step - 1;
        mFlags &= ~kGoingDownFlag;
        return (mFlags & kEndRepeatFlag) != 0 ? 0 : 1;
    default:
        return RandomStep();
    }
}

void StepSequencer::TickClock() noexcept
{
    if ((mStepFlags[mStep] & kRampStep) != 0)
        mOutput = mPreviousOutput + (static_cast<double>(mValues[mStep]) - mPreviousOutput) * mPhase;

    double phase = mPhase + mIncrement;
    if (phase >= 1.0 || phase < 0.0)
        phase -= std::floor(phase);
    mPhase = phase;

    if (phase < mIncrement)
        EnterStep(NextStep());
}

bool StepSequencer::Tick() noexcept
{
    TickClock();
    return (mFlags & kGateCheckFlag) != 0 && (mStepFlags[mStep] & kGateStep) != 0 && mPhase < mIncrement && !mBypassed;
}

void StepSequencer::AdvanceWithoutGates(int32_t samples) noexcept
{
    while (samples > 0)
    {
        const double increment = mIncrement;
        double phase = mPhase;
        double before = phase; // the phase the last tick of the run started from
        int32_t run = 0;
        if (increment > 0.0 && phase >= 0.0)
        {
            // Sums that stay below 1 neither wrap nor fall below the increment (the phase is not
            // negative), so these ticks change neither the step nor anything but the phase.
            while (run + 4 <= samples)
            {
                const double p1 = phase + increment;
                const double p2 = p1 + increment;
                const double p3 = p2 + increment;
                const double p4 = p3 + increment;
                if (!(p4 < 1.0))
                    break;
                before = p3;
                phase = p4;
                run += 4;
            }
            while (run < samples)
            {
                const double p1 = phase + increment;
                if (!(p1 < 1.0))
                    break;
                before = phase;
                phase = p1;
                ++run;
            }
        }
        if (run > 0)
        {
            // A ramp step's output follows the phase each tick starts from; the last one stands.
            if ((mStepFlags[mStep] & kRampStep) != 0)
                mOutput = mPreviousOutput + (static_cast<double>(mValues[mStep]) - mPreviousOutput) * before;
            mPhase = phase;
            samples -= run;
        }
        if (samples > 0)
        {
            TickClock();
            --samples;
        }
    }
}

void StepSequencer::Reset() noexcept
{
    mPreviousOutput = 0.0;
    mPhase = 0.0;
    mStep = 0;
    mRandom = kInitialRandomState;
}

} // namespace Ostrand::FenmarSynth
