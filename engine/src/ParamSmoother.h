#pragma once

#include <cmath>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * One-pole ramp that softens level, pan, crossfade and mix changes.
 *
 * A new target starts a ramp whose progress approaches 1 / (1 - e^-5) exponentially, so it
 * crosses 1 and lands exactly on the target after ceil(5 * rate / k) steps; the smoother then
 * reports itself moving for one more step. While moving the countdown is not 0: receivers that
 * only listen to a moving smoother get every value up to and including the landed one. An even
 * countdown (set by SnapAndRun) keeps the smoother delivering its landed value for that many
 * steps; the parity rules of SetTarget and Snap preserve that.
 *
 * The coefficient is always computed from the host rate, whatever rate the smoother is stepped at.
 * Set and stepped only on the processor's thread; no locks, no allocation.
 */
class ParamSmoother
{
public:
    /** Ramp speed: coefficient = 1 - exp(-k / hostRate). Set-up only (processor thread). */
    void SetCoefficient(double k, double hostRate) noexcept { mCoefficient = 1.0 - std::exp(-k / hostRate); }

    /** New target x. Starts (or restarts) a ramp from the current value; see the class comment. */
    void SetTarget(double x) noexcept
    {
        if (mCurrent != x)
        {
            if (mCountdown == 0)
            {
                StartRamp(x);
                mCountdown = 1;
            }
            else if (x != mTo)
            {
                StartRamp(x);
            }
        }
        else if (mCountdown != 0)
        {
            mTo = x;
            if (mCountdown & 1)
                mCountdown = 0;
            else
                mProgress = 1.0;
        }
    }

    /** Advances one sample of the loop that uses the smoother. Returns the current value. */
    double Step() noexcept
    {
        if (mCountdown != 0)
        {
            if (mProgress < 1.0)
            {
                mProgress += (kProgressGoal - mProgress) * mCoefficient;
                mCurrent = mProgress >= 1.0 ? mTo : mFrom + (mTo - mFrom) * mProgress;
            }
            else
            {
                --mCountdown;
            }
        }
        return mCurrent;
    }

    /** Jumps to the target at once; an odd countdown stops, an even one keeps delivering the target. */
    void Snap() noexcept
    {
        mCurrent = mTo;
        if (mCountdown & 1)
            mCountdown = 0;
        else if (mCountdown != 0)
            mProgress = 1.0;
    }

    /** Sets target and current to x at once, with the countdown rule of Snap. */
    void SnapTo(double x) noexcept
    {
        mTo = x;
        Snap();
    }

    /**
     * Jumps to the target and keeps the smoother moving (without change) for `steps` more steps,
     * so that receivers fed only while it moves pick up the landed value. Use an even count to
     * keep the delivery going through later SetTarget/Snap calls at that value.
     */
    void SnapAndRun(int32_t steps) noexcept
    {
        mCurrent = mTo;
        mProgress = 1.0;
        mCountdown = steps;
    }

    /** Whether Step still changes or delivers the value (countdown not 0). */
    bool IsMoving() const noexcept { return mCountdown != 0; }

    double GetCurrent() const noexcept { return mCurrent; }
    double GetTarget() const noexcept { return mTo; }
    double GetFrom() const noexcept { return mFrom; }
    double GetProgress() const noexcept { return mProgress; }
    double GetCoefficient() const noexcept { return mCoefficient; }
    int32_t GetCountdown() const noexcept { return mCountdown; }

    /** 1 / (1 - e^-5): the progress reaches 1 exactly after five time constants. */
    static constexpr double kProgressGoal = 1.0067836549063043;

private:
    void StartRamp(double x) noexcept
    {
        mProgress = 0.0;
        mFrom = mCurrent;
        mTo = x;
    }

    double mProgress = 0.0;
    double mCoefficient = 0.0;
    double mFrom = 0.0;
    double mTo = 0.0;
    double mCurrent = 0.0;
    int32_t mCountdown = 0;
};

} // namespace Ostrand::FenmarSynth
