#pragma once

#include "HalvornProcessor/SlotTransitionState.h"

#include <atomic>
#include <cstdint>

namespace Halvorn::WrapperLib
{

/**
 * The transition fields of one slot record: where the preset loader asks for a fade-out and the
 * swap requests ask for an engine swap, and what the audio thread answers.
 *
 * Threads: the two states are exchanged atomically between the message thread (or the preset
 * loader) and the audio thread; the tags are written by the requesting thread before it raises
 * the swap state and by the audio thread while it takes the request.
 */
struct SlotTransitionFields
{
    /** `mFadeState` values. */
    enum FadeState : int32_t
    {
        kSounding = 0,
        kFadeOutRequested = 1,
        kFadingOut = 2,
        kSilent = 3,
    };

    /** `mSwapState` values. */
    enum SwapState : int32_t
    {
        kIdle = 0,
        kSwapRequested = 1,
        kSwapTaken = 2,
        kTransitionFinished = 3,
    };

    std::atomic<int32_t> mFadeState { kSounding };
    std::atomic<int32_t> mSwapState { kIdle };
    int32_t mPreviousTag = 0;
    int32_t mCurrentTag = 0;
    int32_t mRequestedTag = 0;
    /** The slot's next preset load goes through an engine swap; written by the slot-loading code. */
    std::atomic<bool> mSwapOnLoad { false };
};

/**
 * The controller's record of the audio transition: the mixer's own record (SlotTransitionState,
 * handed to PlugInsMixer::Process) plus what only the controller's side of the machine keeps.
 *
 * The mixer's record carries, under its own names, the per-slot crossfade states (`mState`), the
 * fade gains, kinds and rates, the multi-core switch (`mParallel`), the watched-parameter flag
 * (`mRestartFade`), the ready and busy bytes (`mReady`, `mLoading`), the held notes and the host
 * family (`mOfflineReadBack`).
 *
 * Threads: written by the audio thread while it processes; by the main thread only while
 * processing is stopped (setupProcessing, setActive).
 */
struct AudioTransitionState
{
    static constexpr uint32_t kSlots = SlotTransitionState::kMaxSlots;

    SlotTransitionState mMixer;
    /** An engine swap was carried out on the slot in this block. */
    bool mSwappedThisBlock[kSlots] = {};
    /** Slot 0's fade-out reached silence in this block while a transition mode was on. */
    bool mSlot0FadeDone = false;

    AudioTransitionState()
    {
        // Until setupProcessing gives the real rate: a fast fade in 5 ms, a slow one in 2 s.
        SetFadeRates(44100.0);
    }

    /** Fade rates for a sample rate. Main thread, while processing is stopped. */
    void SetFadeRates(double sampleRate)
    {
        mMixer.mRateA = static_cast<float>(200.0 / sampleRate);
        mMixer.mRateB = static_cast<float>(0.5 / sampleRate);
    }
};

} // namespace Halvorn::WrapperLib
