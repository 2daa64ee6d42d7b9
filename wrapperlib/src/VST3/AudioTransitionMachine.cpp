#include "AudioTransitionMachine.h"

#include <algorithm>

namespace Halvorn::WrapperLib
{

namespace
{
using Fields = SlotTransitionFields;
constexpr int32_t kAutoKind = 3;
} // namespace

uint32_t AudioTransitionMachine::SlotCount() const
{
    return std::min<uint32_t>(mCount, AudioTransitionState::kSlots);
}

void AudioTransitionMachine::BeforeMixer(AudioTransitionState& state, SlotFields& fields, int32_t hostKind,
                                         bool multiCore, std::atomic<bool>& transitionBusy)
{
    SlotTransitionState& mixer = state.mMixer;
    mCount = mSlots.GetSlotCount();
    mixer.mOfflineReadBack = hostKind;
    mixer.mParallel = multiCore;
    mixer.mWaitForAsyncLoad = mSlots.GetWaitForAsyncLoad();
    const int32_t kind = mSlots.GetTransitionKind();
    if (kind == 0)
        mixer.mMode = 0;
    else
    {
        if (kind != kAutoKind)
            mixer.mMode = kind;
        std::fill(std::begin(state.mSwappedThisBlock), std::end(state.mSwappedThisBlock), false);
        TakeSwapRequests(state, fields, kind, transitionBusy);
    }
    TakeFadeRequests(state, fields);
}

void AudioTransitionMachine::SwapSlot(AudioTransitionState& state, SlotTransitionFields& slot, uint32_t j)
{
    bool takenHere = false;
    if (mSlots.TryTakeSwapLock(j, takenHere))
    {
        mSlots.ExchangeActiveAndOutgoing(j);
        mSlots.RaiseProcessingWaiting(j);
        slot.mPreviousTag = slot.mCurrentTag;
        if (takenHere)
            mSlots.ReleaseSwapLock(j);
        state.mSwappedThisBlock[j] = true;
        mSlots.OnEngineSwapped(j);
    }
    mSlots.ExchangeActiveAndIncoming(j);
    slot.mCurrentTag = slot.mRequestedTag;
}

void AudioTransitionMachine::TakeSwapRequests(AudioTransitionState& state, SlotFields& fields, int32_t kind,
                                              std::atomic<bool>& transitionBusy)
{
    SlotTransitionState& mixer = state.mMixer;
    const uint32_t n = SlotCount();
    for (uint32_t j = 0; j < n; ++j)
    {
        if (fields[j].mSwapState.load(std::memory_order_acquire) != Fields::kSwapRequested)
            continue;
        mixer.mRestartFade = 0;
        transitionBusy.store(true, std::memory_order_release);

        // A slot still rendering both engines must first finish: hurry its fade, take the request later.
        for (uint32_t k = 0; k < AudioTransitionState::kSlots; ++k)
        {
            if (mixer.mState[k] != SlotTransitionState::kBothRunning)
                continue;
            if (mixer.mFade[k] != SlotTransitionState::kFadeRateA)
            {
                fields[k].mFadeState.store(Fields::kFadingOut, std::memory_order_release);
                mixer.mRestartFade = 0;
                mixer.StartFade(k);
            }
            return;
        }

        // Slot 0 carries every slot's request with it.
        const auto taking = [&](uint32_t i)
        { return i == j || (j == 0 && fields[i].mSwapState.load(std::memory_order_acquire) == Fields::kSwapRequested); };
        if (mixer.mState[j] != SlotTransitionState::kPrimaryAlone)
        {
            // A transition still runs: the new engine replaces the one that was coming in.
            for (uint32_t i = j; i < n; ++i)
                if (taking(i))
                {
                    mSlots.ExchangeActiveAndIncoming(i);
                    fields[i].mCurrentTag = fields[i].mRequestedTag;
                }
        }
        else
        {
            for (uint32_t i = j; i < n; ++i)
                if (taking(i))
                    SwapSlot(state, fields[i], i);
        }

        if (kind == kAutoKind)
        {
            int32_t previous = 0;
            int32_t current = 0;
            for (const SlotTransitionFields& slot : fields)
            {
                previous += slot.mPreviousTag != 0 ? 1 : 0;
                current += slot.mCurrentTag != 0 ? 1 : 0;
            }
            mixer.mMode = previous < 3 && current < 3 ? SlotTransitionState::kReleaseOldNotes
                                                      : SlotTransitionState::kSwitchAtFirstNote;
        }

        for (uint32_t i = (j == 0 ? 0 : j); i < (j == 0 ? n : j + 1); ++i)
        {
            fields[i].mSwapState.store(Fields::kSwapTaken, std::memory_order_release);
            mixer.mState[i] = SlotTransitionState::kTransitionAlone;
        }
        if (mixer.mMode == SlotTransitionState::kReleaseOldNotes)
            mSlots.CopyHeldNotes(mixer.mHeldNotes, mixer.mHeldNoteCount);
    }
}

void AudioTransitionMachine::TakeFadeRequests(AudioTransitionState& state, SlotFields& fields)
{
    SlotTransitionState& mixer = state.mMixer;
    const uint32_t n = SlotCount();
    for (uint32_t j = 0; j < n; ++j)
    {
        SlotTransitionFields& slot = fields[j];
        if (slot.mFadeState.load(std::memory_order_acquire) == Fields::kFadeOutRequested)
        {
            if (mixer.mMode != SlotTransitionState::kNoTransition &&
                mixer.mState[j] == SlotTransitionState::kTransitionAlone)
            {
                // The engine that would fade is not sounding yet: exchange instead of fading.
                for (uint32_t i = j; i < (j == 0 ? n : j + 1); ++i)
                {
                    fields[i].mFadeState.store(Fields::kSounding, std::memory_order_release);
                    mSlots.ExchangeActiveAndIncoming(i);
                }
            }
            else
                slot.mFadeState.store(Fields::kFadingOut, std::memory_order_release);
        }
        const int32_t fadeState = slot.mFadeState.load(std::memory_order_acquire);
        if (fadeState == Fields::kFadingOut && mixer.mFade[j] == SlotTransitionState::kNoFade)
        {
            mixer.mRestartFade = 0;
            mixer.mGain[j] = 1.0f;
            mixer.mFade[j] = SlotTransitionState::kFadeRateA;
        }
        else if (fadeState == Fields::kSounding)
            mixer.mFade[j] = SlotTransitionState::kNoFade;
    }
}

bool AudioTransitionMachine::AfterMixer(AudioTransitionState& state, SlotFields& fields, int32_t numSamples)
{
    SlotTransitionState& mixer = state.mMixer;
    state.mSlot0FadeDone = false;
    const uint32_t n = SlotCount();
    for (uint32_t j = 0; j < n; ++j)
    {
        SlotTransitionFields& slot = fields[j];
        if (slot.mFadeState.load(std::memory_order_acquire) != Fields::kFadingOut &&
            mixer.mFade[j] != SlotTransitionState::kNoFade)
            slot.mFadeState.store(Fields::kFadingOut, std::memory_order_release);
        if (slot.mFadeState.load(std::memory_order_acquire) != Fields::kFadingOut)
            continue;
        const float rate = mixer.mFade[j] == SlotTransitionState::kFadeRateA ? mixer.mRateA : mixer.mRateB;
        mixer.mGain[j] = std::max(mixer.mGain[j] - rate * static_cast<float>(numSamples), 0.0f);
        if (mixer.mGain[j] != 0.0f)
            continue;
        slot.mFadeState.store(Fields::kSilent, std::memory_order_release);
        if (mixer.mMode == SlotTransitionState::kNoTransition)
            continue;
        if (j > 0)
        {
            mixer.mState[j] = SlotTransitionState::kPrimaryAlone;
            mixer.mFade[j] = SlotTransitionState::kNoFade;
            if (slot.mSwapState.load(std::memory_order_acquire) != Fields::kSwapRequested &&
                fields[0].mSwapState.load(std::memory_order_acquire) != Fields::kSwapRequested)
                slot.mSwapState.store(Fields::kTransitionFinished, std::memory_order_release);
            continue;
        }
        const int32_t slot0Swap = fields[0].mSwapState.load(std::memory_order_acquire);
        mSlots.EndSlot0Transition();
        state.mSlot0FadeDone = true;
        for (uint32_t i = 0; i < n; ++i)
        {
            mixer.mState[i] = SlotTransitionState::kPrimaryAlone;
            mixer.mFade[i] = SlotTransitionState::kNoFade;
            if (slot0Swap != Fields::kSwapRequested)
                fields[i].mSwapState.store(Fields::kTransitionFinished, std::memory_order_release);
        }
    }
    bool busy = false;
    for (const bool loading : mixer.mLoading)
        busy = busy || loading;
    return busy;
}

} // namespace Halvorn::WrapperLib
