#pragma once

#include <juce_events/juce_events.h>

namespace Halvorn::WrapperLib
{

/** What the size timer drives: the editor root component's periodic size check. Message thread. */
class ISizePollTarget
{
public:
    virtual ~ISizePollTarget() = default;
    virtual void PollSize() = 0;
};

/**
 * Drives the periodic size check of the editor's root component, which owns the timer: every
 * 100 ms while an editor exists, starting one second later in NKS hosts (whose editors settle
 * their size late). Message thread only.
 */
class SizeUpdaterTimer : public juce::MultiTimer
{
public:
    /** The timer identifiers. */
    enum TimerId : int
    {
        kPollTimer = 0,
        kStartDelayTimer = 1,
    };

    static constexpr int kPollIntervalMs = 100;
    static constexpr int kNksStartDelayMs = 1000;

    SizeUpdaterTimer() = default;
    ~SizeUpdaterTimer() override;

    /** The component whose size is polled (not owned; it owns the timer). Message thread. */
    void SetOwner(ISizePollTarget* owner) { mOwner = owner; }

    /** Starts polling: after the NKS start delay in an NKS host, at once otherwise. Message thread. */
    void StartPolling(bool nksHost);

    /** The start delay ends by switching to the poll timer; the poll timer polls the owner's size. */
    void timerCallback(int timerId) override;

private:
    ISizePollTarget* mOwner = nullptr;
};

} // namespace Halvorn::WrapperLib
