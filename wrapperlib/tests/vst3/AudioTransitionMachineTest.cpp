#include "AudioTransitionMachine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Fields = SlotTransitionFields;

/** Engines as numbers in three lists; the swap lock and the calls are recorded. */
class FakeSlots : public ITransitionSlots
{
public:
    explicit FakeSlots(uint32_t count) : mCount(count)
    {
        for (uint32_t i = 0; i < 3; ++i)
        {
            mActive[i] = 10 + static_cast<int>(i);
            mIncoming[i] = 20 + static_cast<int>(i);
        }
    }

    uint32_t GetSlotCount() override { return mCount; }
    int32_t GetTransitionKind() override { return mKind; }
    bool GetWaitForAsyncLoad() override { return false; }
    void ExchangeActiveAndIncoming(uint32_t slot) override { std::swap(mActive[slot], mIncoming[slot]); }
    void ExchangeActiveAndOutgoing(uint32_t slot) override { std::swap(mActive[slot], mOutgoing[slot]); }
    bool TryTakeSwapLock(uint32_t slot, bool& takenHere) override
    {
        takenHere = !mSwapLockBusy[slot];
        return takenHere;
    }
    void ReleaseSwapLock(uint32_t slot) override { ++mSwapLockReleases[slot]; }
    void RaiseProcessingWaiting(uint32_t slot) override { mProcessingWaiting[slot] = true; }
    void CopyHeldNotes(uint64_t (&words)[2], int32_t& count) override
    {
        words[0] = 0x5;
        words[1] = 0;
        count = 2;
    }
    void EndSlot0Transition() override { ++mEndTransitionCalls; }
    void OnEngineSwapped(uint32_t slot) override { mSwapped.push_back(slot); }

    uint32_t mCount;
    int32_t mKind = 0;
    int mActive[3] {};
    int mOutgoing[3] {};
    int mIncoming[3] {};
    bool mSwapLockBusy[3] {};
    int mSwapLockReleases[3] {};
    bool mProcessingWaiting[3] {};
    int mEndTransitionCalls = 0;
    std::vector<uint32_t> mSwapped;
};

/** One block: the machine's two halves around a fake mixer. */
class AudioTransitionMachineTest : public ::testing::Test
{
protected:
    void Block(int32_t samples, const std::function<void(SlotTransitionState&)>& mixer = {})
    {
        mMachine.BeforeMixer(mState, mFields, 7, true, mBusy);
        if (mixer)
            mixer(mState.mMixer);
        mBusyAfter = mMachine.AfterMixer(mState, mFields, samples);
    }

    FakeSlots mSlots { 1 };
    AudioTransitionMachine mMachine { mSlots };
    AudioTransitionState mState;
    AudioTransitionMachine::SlotFields mFields;
    std::atomic<bool> mBusy { false };
    bool mBusyAfter = false;
};

TEST_F(AudioTransitionMachineTest, PerBlockSettingsAreCopiedAndDefaultRatesAre44100)
{
    Block(32);
    EXPECT_EQ(mState.mMixer.mOfflineReadBack, 7);
    EXPECT_TRUE(mState.mMixer.mParallel);
    EXPECT_FLOAT_EQ(mState.mMixer.mRateA, 200.0f / 44100.0f);
    EXPECT_FLOAT_EQ(mState.mMixer.mRateB, 0.5f / 44100.0f);
    EXPECT_FALSE(mBusyAfter);
}

TEST_F(AudioTransitionMachineTest, FadeOutWithoutTransitionRunsToSilence)
{
    mState.SetFadeRates(48000.0);
    mFields[0].mFadeState = Fields::kFadeOutRequested;
    Block(0);
    EXPECT_EQ(mFields[0].mFadeState, Fields::kFadingOut);
    EXPECT_EQ(mState.mMixer.mFade[0], SlotTransitionState::kFadeRateA);
    EXPECT_FLOAT_EQ(mState.mMixer.mGain[0], 1.0f);

    // 5 ms at 48 kHz is 240 samples: two blocks of 128 reach zero.
    Block(128);
    EXPECT_EQ(mFields[0].mFadeState, Fields::kFadingOut);
    EXPECT_NEAR(mState.mMixer.mGain[0], 1.0f - 128.0f * 200.0f / 48000.0f, 1e-6f);
    Block(128);
    EXPECT_EQ(mFields[0].mFadeState, Fields::kSilent);
    EXPECT_EQ(mState.mMixer.mGain[0], 0.0f);
    EXPECT_EQ(mSlots.mEndTransitionCalls, 0); // mode 0: no transition to finish

    // The loader applied the preset: sounding again, fade kind cleared.
    mFields[0].mFadeState = Fields::kSounding;
    Block(32);
    EXPECT_EQ(mState.mMixer.mFade[0], SlotTransitionState::kNoFade);
}

TEST_F(AudioTransitionMachineTest, SwapRequestsWaitWhileTransitionKindIsNone)
{
    mFields[0].mSwapState = Fields::kSwapRequested;
    Block(32);
    EXPECT_EQ(mFields[0].mSwapState, Fields::kSwapRequested);
    EXPECT_EQ(mSlots.mActive[0], 10);
    EXPECT_FALSE(mBusy);
}

TEST_F(AudioTransitionMachineTest, SwitchAtFirstNoteScriptRotatesFadesAndFinishes)
{
    mSlots.mKind = 1;
    mFields[0].mCurrentTag = 4;
    mFields[0].mRequestedTag = 9;
    mFields[0].mSwapState = Fields::kSwapRequested;
    mState.mMixer.mRestartFade = 1;

    // Block 1: the request is taken - incoming active, old active outgoing.
    Block(32);
    EXPECT_EQ(mState.mMixer.mMode, 1);
    EXPECT_EQ(mSlots.mActive[0], 20);
    EXPECT_EQ(mSlots.mOutgoing[0], 10);
    EXPECT_EQ(mSlots.mIncoming[0], 0);
    EXPECT_TRUE(mSlots.mProcessingWaiting[0]);
    EXPECT_EQ(mSlots.mSwapLockReleases[0], 1);
    EXPECT_EQ(mSlots.mSwapped, std::vector<uint32_t> { 0 });
    EXPECT_TRUE(mState.mSwappedThisBlock[0]);
    EXPECT_EQ(mFields[0].mPreviousTag, 4);
    EXPECT_EQ(mFields[0].mCurrentTag, 9);
    EXPECT_EQ(mFields[0].mSwapState, Fields::kSwapTaken);
    EXPECT_EQ(mState.mMixer.mState[0], SlotTransitionState::kTransitionAlone);
    EXPECT_EQ(mState.mMixer.mRestartFade, 0);
    EXPECT_TRUE(mBusy);
    EXPECT_EQ(mFields[0].mFadeState, Fields::kSounding);

    // Block 2: the mixer sees the first note and starts the fade of the old engine.
    Block(32, [](SlotTransitionState& s) { s.StartFade(0); });
    EXPECT_FALSE(mState.mSwappedThisBlock[0]);
    EXPECT_EQ(mFields[0].mFadeState, Fields::kFadingOut);
    EXPECT_NEAR(mState.mMixer.mGain[0], 1.0f - 32.0f * 200.0f / 44100.0f, 1e-6f);

    // Blocks until silence: the transition ends for every slot.
    for (int i = 0; i < 10 && mFields[0].mFadeState != Fields::kSilent; ++i)
        Block(32);
    EXPECT_EQ(mFields[0].mFadeState, Fields::kSilent);
    EXPECT_EQ(mSlots.mEndTransitionCalls, 1);
    EXPECT_TRUE(mState.mSlot0FadeDone);
    EXPECT_EQ(mState.mMixer.mState[0], SlotTransitionState::kPrimaryAlone);
    EXPECT_EQ(mState.mMixer.mFade[0], SlotTransitionState::kNoFade);
    EXPECT_EQ(mFields[0].mSwapState, Fields::kTransitionFinished);

    Block(32);
    EXPECT_FALSE(mState.mSlot0FadeDone);
}

TEST_F(AudioTransitionMachineTest, AutoKindChoosesPlayBothForTheFirstSwapAndCopiesHeldNotes)
{
    mSlots.mKind = 3;
    mFields[0].mRequestedTag = 5;
    mFields[0].mSwapState = Fields::kSwapRequested;
    Block(32);
    EXPECT_EQ(mState.mMixer.mMode, 2);
    EXPECT_EQ(mState.mMixer.mHeldNotes[0], 0x5u);
    EXPECT_EQ(mState.mMixer.mHeldNoteCount, 2);

    // All three records tagged: switch at first note.
    for (Fields& f : mFields)
        f.mCurrentTag = f.mPreviousTag = 1;
    mState.mMixer.mState[0] = SlotTransitionState::kPrimaryAlone;
    mFields[0].mSwapState = Fields::kSwapRequested;
    Block(32);
    EXPECT_EQ(mState.mMixer.mMode, 1);
}

TEST_F(AudioTransitionMachineTest, BusySwapLockStillBringsTheNewEngineWithoutOutgoing)
{
    mSlots.mKind = 1;
    mSlots.mSwapLockBusy[0] = true;
    mFields[0].mCurrentTag = 4;
    mFields[0].mRequestedTag = 9;
    mFields[0].mSwapState = Fields::kSwapRequested;
    Block(32);
    EXPECT_EQ(mSlots.mActive[0], 20);
    EXPECT_EQ(mSlots.mIncoming[0], 10);
    EXPECT_EQ(mSlots.mOutgoing[0], 0);
    EXPECT_FALSE(mState.mSwappedThisBlock[0]);
    EXPECT_EQ(mFields[0].mPreviousTag, 0);
    EXPECT_EQ(mFields[0].mCurrentTag, 9);
    EXPECT_EQ(mFields[0].mSwapState, Fields::kSwapTaken);
}

TEST(AudioTransitionMachineSlots, RequestWhileASlotRendersBothForcesItsFadeAndWaits)
{
    FakeSlots slots(3);
    slots.mKind = 2;
    AudioTransitionMachine machine(slots);
    AudioTransitionState state;
    AudioTransitionMachine::SlotFields fields;
    std::atomic<bool> busy { false };
    state.mMixer.mState[1] = SlotTransitionState::kBothRunning;
    fields[0].mSwapState = Fields::kSwapRequested;
    machine.BeforeMixer(state, fields, 0, false, busy);
    EXPECT_EQ(fields[0].mSwapState, Fields::kSwapRequested);
    EXPECT_EQ(fields[1].mFadeState, Fields::kFadingOut);
    EXPECT_EQ(state.mMixer.mFade[1], SlotTransitionState::kFadeRateA);
    EXPECT_FLOAT_EQ(state.mMixer.mGain[1], 1.0f);
    EXPECT_EQ(slots.mActive[0], 10);
    EXPECT_TRUE(busy);
}

TEST(AudioTransitionMachineSlots, Slot0RequestCarriesTheOtherSlotsAndFadeRequestDuringTransitionExchanges)
{
    FakeSlots slots(3);
    slots.mKind = 1;
    AudioTransitionMachine machine(slots);
    AudioTransitionState state;
    AudioTransitionMachine::SlotFields fields;
    std::atomic<bool> busy { false };
    fields[0].mSwapState = Fields::kSwapRequested;
    fields[2].mSwapState = Fields::kSwapRequested;
    machine.BeforeMixer(state, fields, 0, false, busy);
    EXPECT_EQ(slots.mActive[0], 20);
    EXPECT_EQ(slots.mActive[1], 11); // not requested: not rotated
    EXPECT_EQ(slots.mActive[2], 22);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(fields[i].mSwapState, Fields::kSwapTaken) << i;
        EXPECT_EQ(state.mMixer.mState[i], SlotTransitionState::kTransitionAlone) << i;
    }
    machine.AfterMixer(state, fields, 32);

    // A fade request while the new engine is not sounding yet: exchanged back instead of fading.
    fields[0].mFadeState = Fields::kFadeOutRequested;
    machine.BeforeMixer(state, fields, 0, false, busy);
    EXPECT_EQ(fields[0].mFadeState, Fields::kSounding);
    EXPECT_EQ(slots.mActive[0], 0);
    EXPECT_EQ(slots.mIncoming[0], 20);
    EXPECT_EQ(state.mMixer.mFade[0], SlotTransitionState::kNoFade);

    // Slot 1's fade reaching silence finishes slot 1 only.
    state.mMixer.mFade[1] = SlotTransitionState::kFadeRateA;
    state.mMixer.mGain[1] = 0.001f;
    machine.AfterMixer(state, fields, 32);
    EXPECT_EQ(fields[1].mFadeState, Fields::kSilent);
    EXPECT_EQ(fields[1].mSwapState, Fields::kTransitionFinished);
    EXPECT_EQ(state.mMixer.mState[1], SlotTransitionState::kPrimaryAlone);
    EXPECT_EQ(fields[2].mSwapState, Fields::kSwapTaken);
}

TEST(AudioTransitionMachineSlots, BusyBytesAreOredAfterTheBlock)
{
    FakeSlots slots(3);
    AudioTransitionMachine machine(slots);
    AudioTransitionState state;
    AudioTransitionMachine::SlotFields fields;
    state.mMixer.mLoading[2] = true;
    EXPECT_TRUE(machine.AfterMixer(state, fields, 32));
    state.mMixer.mLoading[2] = false;
    EXPECT_FALSE(machine.AfterMixer(state, fields, 32));
}

} // namespace
} // namespace Halvorn::WrapperLib
