#include "SizeUpdaterTimer.h"

#include <gtest/gtest.h>

namespace Halvorn::WrapperLib
{
namespace
{

class CountingTarget : public ISizePollTarget
{
public:
    void PollSize() override { ++mPolls; }
    int mPolls = 0;
};

/** The test thread is the message thread; no dispatch loop runs, so timers fire only when called. */
class SizeUpdaterTimerTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI mJuce;
    CountingTarget mTarget;
    SizeUpdaterTimer mTimer;

    void SetUp() override { mTimer.SetOwner(&mTarget); }
};

TEST_F(SizeUpdaterTimerTest, OrdinaryHostPollsEveryHundredMillisecondsAtOnce)
{
    mTimer.StartPolling(false);
    EXPECT_TRUE(mTimer.isTimerRunning(SizeUpdaterTimer::kPollTimer));
    EXPECT_FALSE(mTimer.isTimerRunning(SizeUpdaterTimer::kStartDelayTimer));
    EXPECT_EQ(mTimer.getTimerInterval(SizeUpdaterTimer::kPollTimer), 100);
    mTimer.timerCallback(SizeUpdaterTimer::kPollTimer);
    mTimer.timerCallback(SizeUpdaterTimer::kPollTimer);
    EXPECT_EQ(mTarget.mPolls, 2);
}

TEST_F(SizeUpdaterTimerTest, NksHostWaitsOneSecondThenSwitchesToPolling)
{
    mTimer.StartPolling(true);
    EXPECT_FALSE(mTimer.isTimerRunning(SizeUpdaterTimer::kPollTimer));
    EXPECT_EQ(mTimer.getTimerInterval(SizeUpdaterTimer::kStartDelayTimer), 1000);

    mTimer.timerCallback(SizeUpdaterTimer::kStartDelayTimer);
    EXPECT_EQ(mTarget.mPolls, 0); // the delay itself does not poll
    EXPECT_FALSE(mTimer.isTimerRunning(SizeUpdaterTimer::kStartDelayTimer));
    EXPECT_EQ(mTimer.getTimerInterval(SizeUpdaterTimer::kPollTimer), 100);

    mTimer.timerCallback(SizeUpdaterTimer::kPollTimer);
    EXPECT_EQ(mTarget.mPolls, 1);
}

TEST_F(SizeUpdaterTimerTest, WithoutOwnerAFiringDoesNothing)
{
    mTimer.SetOwner(nullptr);
    mTimer.timerCallback(SizeUpdaterTimer::kPollTimer);
    EXPECT_EQ(mTarget.mPolls, 0);
}

} // namespace
} // namespace Halvorn::WrapperLib
