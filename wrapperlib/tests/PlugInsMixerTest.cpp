#include "HalvornProcessor/PlugInsMixer.h"
#include "DescriptionTestSupport.h"
#include "HalvornProcessor/PlugInsMixerKernels.h"
#include "PlugInsMixerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::FakeMixerPlugIns;
using Testing::FakeMixerProcessData;
using Testing::LevelHandler;
using Testing::LineRecorder;
using Testing::TestHostBlock;

class PlugInsMixerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        mLog = std::make_unique<LineRecorder>(std::initializer_list<const char*> { "process", "init", "midi" });
    }
    void TearDown() override
    {
        mMixer.reset();
        mLog.reset();
        CLog::DestroyInstance();
    }

    /** A mixer over `slots` processor slots whose primaries are the three level handlers. */
    void Build(uint32_t slots)
    {
        mPlugIns.mSlotCount = slots;
        for (uint32_t i = 0; i < slots; ++i)
            mPlugIns.mPrimary[i] = &mPrimaries[i];
        mMixer = std::make_unique<PlugInsMixer>();
        ASSERT_TRUE(mMixer->Init(&mPlugIns, &mData));
    }

    bool Run(uint32_t frames) { return mMixer->Process(mHost.Block(frames), mState); }

    /** Whether the first `frames` samples of the host outputs are `left` and `right`. */
    ::testing::AssertionResult OutputIs(uint32_t frames, float left, float right)
    {
        for (uint32_t i = 0; i < frames; ++i)
            if (mHost.mLeft[i] != left || mHost.mRight[i] != right)
                return ::testing::AssertionFailure()
                       << "frame " << i << ": " << mHost.mLeft[i] << ", " << mHost.mRight[i];
        return ::testing::AssertionSuccess();
    }

    LevelHandler mPrimaries[3] = { LevelHandler(0.25f), LevelHandler(0.5f), LevelHandler(0.0625f) };
    LevelHandler mTransitionHandler { 0.125f };
    FakeMixerPlugIns mPlugIns;
    FakeMixerProcessData mData;
    SlotTransitionState mState;
    TestHostBlock mHost { 16384 };
    std::unique_ptr<LineRecorder> mLog;
    std::unique_ptr<PlugInsMixer> mMixer;
};

TEST_F(PlugInsMixerTest, OneSlotWithoutTransitionRendersStraightIntoTheHostBuffers)
{
    Build(1);
    ASSERT_TRUE(Run(512));
    EXPECT_TRUE(OutputIs(512, 0.25f, 0.5f));
    EXPECT_EQ(mPrimaries[0].mBlocks.load(), 1);
    EXPECT_EQ(mData.mTearDowns[0], 1);
    for (uint32_t k = 1; k < PlugInsMixer::kMixerSlotCount; ++k)
        EXPECT_FALSE(mMixer->GetMixerSlot(k).mActive.load()) << k;
    EXPECT_EQ(mPlugIns.mPrimaryFlags[0].GetValue(), MixerSlotFlag::kFree);
}

TEST_F(PlugInsMixerTest, HostBlocksAboveTheBufferSizeRenderFullyInPieces)
{
    Build(1);
    mHost.mEvents.AddNote(true, 60, 5000);
    mHost.mEvents.AddNote(true, 61, 9999);
    auto& queue = mHost.mChanges.Add(7);
    queue.mPoints = { { 100, 0.1 }, { 6000, 0.6 } };

    ASSERT_TRUE(Run(10000));
    EXPECT_TRUE(OutputIs(10000, 0.25f, 0.5f));
    EXPECT_EQ(mPrimaries[0].mBlocks.load(), 3);
    EXPECT_EQ(mPrimaries[0].mLastFrames, 10000u - 2 * 4096u);
    const std::vector<std::pair<int32_t, int32_t>> notes { { 2, 5000 - 4096 }, { 3, 9999 - 8192 } };
    EXPECT_EQ(mPrimaries[0].mNoteOnAt, notes);
    ASSERT_EQ(mPrimaries[0].mBlockParams.size(), 2u);
    EXPECT_EQ(mPrimaries[0].mBlockParams[0].first, 1);
    EXPECT_EQ(mPrimaries[0].mBlockParams[0].second.sampleOffset, 100);
    EXPECT_EQ(mPrimaries[0].mBlockParams[1].first, 2);
    EXPECT_EQ(mPrimaries[0].mBlockParams[1].second.sampleOffset, 6000 - 4096);
    EXPECT_FLOAT_EQ(mPrimaries[0].mBlockParams[1].second.value, 0.6f);

    // The largest block of the buffers is still one piece.
    ASSERT_TRUE(Run(4096));
    EXPECT_EQ(mPrimaries[0].mBlocks.load(), 4);
    EXPECT_FALSE(mLog->Contains("process", "too high"));
}

TEST_F(PlugInsMixerTest, ABusySlotIsSkippedAndTheHostOutputCleared)
{
    Build(1);
    MixerSlotFlag& flag = mPlugIns.mPrimaryFlags[0];

    ASSERT_TRUE(flag.TryTakeForWriter());
    EXPECT_FALSE(Run(256));
    EXPECT_TRUE(OutputIs(256, 0.0f, 0.0f));
    EXPECT_EQ(mPrimaries[0].mBlocks.load(), 0);
    EXPECT_EQ(flag.GetValue(), MixerSlotFlag::kWriter);
    flag.ReleaseFromWriter();

    // A writer that only announced itself is already respected.
    flag.AnnounceWriter();
    EXPECT_FALSE(Run(256));
    EXPECT_TRUE(OutputIs(256, 0.0f, 0.0f));
    flag.WaitForWriter();
    flag.ReleaseFromWriter();

    ASSERT_TRUE(Run(256));
    EXPECT_TRUE(OutputIs(256, 0.25f, 0.5f));
    EXPECT_EQ(mMixer->GetSilencedBlockCount(), 2u);
}

TEST_F(PlugInsMixerTest, AnEngineExceptionLeavesWithTheSlotFlagsReleased)
{
    Build(1);
    mPrimaries[0].mThrow = true;
    EXPECT_THROW(Run(64), std::runtime_error);
    EXPECT_EQ(mPlugIns.mPrimaryFlags[0].GetValue(), MixerSlotFlag::kFree);
    mPrimaries[0].mThrow = false;
    EXPECT_TRUE(Run(64));
}

TEST_F(PlugInsMixerTest, WithTheTransitionInstanceAloneOnlyItRendersAndThePrimaryGetsItsParameters)
{
    Build(1);
    mPlugIns.mTransition[0] = &mTransitionHandler;
    mState.mMode = SlotTransitionState::kReleaseOldNotes;
    mState.mState[0] = SlotTransitionState::kTransitionAlone;
    mData.mUiValues[0] = { { 7, 0, 0.5f } };
    mData.mUiData[0] = { 11 };

    ASSERT_TRUE(Run(256));
    EXPECT_TRUE(OutputIs(256, 0.125f, 0.25f));
    EXPECT_EQ(mPrimaries[0].mBlocks.load(), 0);
    EXPECT_EQ(mTransitionHandler.mBlocks.load(), 1);
    ASSERT_EQ(mPrimaries[0].mDelivered.size(), 1u);
    EXPECT_EQ(mPrimaries[0].mDelivered[0].id, 7);
    EXPECT_EQ(mPrimaries[0].mDataDelivered, std::vector<uint32_t> { 11 });
    EXPECT_EQ(mData.mReturnedData[0], 1u); // the UI's data buffer goes back to be freed
    EXPECT_EQ(mData.mSilentTearDowns[0], 1);
    EXPECT_EQ(mState.mState[0], SlotTransitionState::kTransitionAlone);

    // The first note is held back by the gate, and both instances then run.
    mHost.mEvents.AddNote(true, 60, 3);
    ASSERT_TRUE(Run(256));
    EXPECT_EQ(mState.mState[0], SlotTransitionState::kBothRunning);
    EXPECT_EQ(mTransitionHandler.mNoteOns.load(), 0);
}

TEST_F(PlugInsMixerTest, WithBothInstancesRunningTheOldOneOnlyHearsReleasesAndIsAddedToTheOutput)
{
    Build(1);
    mPlugIns.mTransition[0] = &mTransitionHandler;
    mState.mMode = SlotTransitionState::kReleaseOldNotes;
    mState.mState[0] = SlotTransitionState::kBothRunning;
    mState.AddHeldNote(60);
    mHost.mEvents.AddNote(true, 64, 10);
    mHost.mEvents.AddNote(false, 60, 20);

    ASSERT_TRUE(Run(256));
    EXPECT_TRUE(OutputIs(256, 0.25f + 0.125f, 0.5f + 0.25f));
    EXPECT_EQ(mPrimaries[0].mNoteOns.load(), 1);
    EXPECT_EQ(mTransitionHandler.mNoteOns.load(), 0);
    EXPECT_EQ(mTransitionHandler.mReleases.load(), 1);
    EXPECT_EQ(mState.mHeldNoteCount, 0);
    EXPECT_FALSE(mState.IsNoteHeld(60));
    // With no note held any more the old instance fades out with rate B from full gain.
    EXPECT_EQ(mState.mFade[0], SlotTransitionState::kFadeRateB);
    EXPECT_FLOAT_EQ(mState.mGain[0], 1.0f);

    mState.mRateB = 0.001f;
    mHost.mEvents.mEvents.clear();
    ASSERT_TRUE(Run(256));
    for (uint32_t i : { 0u, 1u, 5u, 100u, 255u })
        EXPECT_FLOAT_EQ(mHost.mLeft[i], 0.25f + 0.125f * (1.0f - 0.001f * static_cast<float>(i))) << i;
}

TEST_F(PlugInsMixerTest, FadeGainsFallPerFrameAndClampAtZero)
{
    alignas(16) float samples[12];
    const std::vector<float> expected { 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f };
    std::fill(std::begin(samples), std::end(samples), 1.0f);
    MixerKernels::ApplyFade(samples, 8, 1.0f, 0.25f);
    EXPECT_EQ(std::vector<float>(samples, samples + 8), expected);

    // A buffer that starts off a 16-byte boundary: the partial first group keeps the per-frame ramp.
    std::fill(std::begin(samples), std::end(samples), 2.0f);
    MixerKernels::ApplyFade(samples + 1, 9, 0.9f, 0.1f);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(samples[1 + i], 2.0f * std::clamp(0.9f - 0.1f * static_cast<float>(i), 0.0f, 1.0f), 1e-6f) << i;
    EXPECT_EQ(samples[0], 2.0f);
    EXPECT_EQ(samples[10], 2.0f);
}

TEST_F(PlugInsMixerTest, OtherSlotsAreMixedIntoSlotZerosInputs)
{
    Build(3);
    LevelHandler withInputs(0.25f, 2);
    mPlugIns.mPrimary[0] = &withInputs;
    ASSERT_TRUE(Run(128));
    // Slot 1 (0.5) is slot 0's first input pair; slot 2 is its second.
    EXPECT_TRUE(OutputIs(128, 0.25f + 0.5f, 0.5f + 0.5f));
    EXPECT_EQ(mPrimaries[1].mBlocks.load(), 1);
    EXPECT_EQ(mPrimaries[2].mBlocks.load(), 1);
    EXPECT_EQ(mData.mTearDowns[1], 1);
    EXPECT_EQ(mData.mTearDowns[2], 1);
}

TEST_F(PlugInsMixerTest, ATransitionInstanceThatCannotRunIsSilenced)
{
    Build(3);
    mState.mState[1] = SlotTransitionState::kTransitionAlone; // no transition instance in slot 1
    ASSERT_TRUE(Run(128));
    EXPECT_EQ(mState.mFade[1], SlotTransitionState::kFadeRateA);
    EXPECT_EQ(mState.mGain[1], 0.0f);
    EXPECT_EQ(mPrimaries[1].mBlocks.load(), 0);
    EXPECT_EQ(mPrimaries[2].mBlocks.load(), 1);
}

TEST_F(PlugInsMixerTest, AnIdleSlotReceivesItsParametersAndATriggerRestartsTheFade)
{
    Build(3);
    mPlugIns.mTransition[1] = &mTransitionHandler;
    mState.mMode = SlotTransitionState::kSwitchAtFirstNote;
    mState.mState[1] = SlotTransitionState::kTransitionAlone;
    mPrimaries[1].mTransitionTriggerId = 9;
    mData.mUiValues[1] = { { 9, 0, 1.0f }, { 3, 0, 0.5f } };
    mData.mUiData[1] = { 4 };

    ASSERT_TRUE(Run(128));
    EXPECT_EQ(mPrimaries[1].mBlocks.load(), 0);
    EXPECT_EQ(mTransitionHandler.mBlocks.load(), 1);
    ASSERT_EQ(mPrimaries[1].mDelivered.size(), 2u);
    EXPECT_EQ(mPrimaries[1].mDataDelivered, std::vector<uint32_t> { 4 });
    EXPECT_EQ(mData.mReturnedData[1], 1u);
    EXPECT_TRUE(mState.mReady[1]);
    // The trigger asked for a fade restart; every slot was ready, so the slot's fade starts.
    EXPECT_EQ(mState.mRestartFade, 0);
    EXPECT_EQ(mState.mFade[1], SlotTransitionState::kFadeRateA);
    EXPECT_FLOAT_EQ(mState.mGain[1], 1.0f);
}

TEST_F(PlugInsMixerTest, PendingParametersReachEverySlotThatCanBeTaken)
{
    Build(3);
    for (uint32_t slot = 0; slot < 3; ++slot)
        mData.mUiValues[slot] = { { static_cast<int32_t>(slot), 0, 0.5f } };
    ASSERT_TRUE(mPlugIns.mPrimaryFlags[1].TryTakeForWriter());

    mMixer->SendPendingParametersToAllSlots(&mHost.mChanges);
    EXPECT_EQ(mPrimaries[0].mDelivered.size(), 1u);
    EXPECT_EQ(mPrimaries[1].mDelivered.size(), 0u);
    EXPECT_EQ(mPrimaries[2].mDelivered.size(), 1u);
    EXPECT_EQ(mPlugIns.mPrimaryFlags[0].GetValue(), MixerSlotFlag::kFree);
    mPlugIns.mPrimaryFlags[1].ReleaseFromWriter();
}

TEST_F(PlugInsMixerTest, TheLoadIsReportedEveryHalfSecondOfAudio)
{
    Build(1);
    mMixer->SetSampleRate(48000.0f, {});
    for (int block = 1; block <= 46; ++block)
        ASSERT_TRUE(Run(512));
    EXPECT_TRUE(mData.mOutputs.empty()); // no "CPU" parameter yet
    mMixer->SetLoadParamId(42);
    ASSERT_TRUE(Run(512)); // the 47th block: 24,064 frames
    ASSERT_EQ(mData.mOutputs.size(), 1u);
    EXPECT_EQ(mData.mOutputs[0].mSlot, 0u);
    EXPECT_EQ(mData.mOutputs[0].mPacket.id, 42);
    EXPECT_EQ(mData.mOutputs[0].mPacket.sampleOffset, 0);
    EXPECT_GE(mData.mOutputs[0].mPacket.value, 0.0f);
    for (int block = 1; block <= 46; ++block)
        ASSERT_TRUE(Run(512));
    EXPECT_EQ(mData.mOutputs.size(), 1u);
    ASSERT_TRUE(Run(512));
    EXPECT_EQ(mData.mOutputs.size(), 2u);
}

TEST_F(PlugInsMixerTest, TheSampleRateSetsTheReadBackPeriodAndTheMeasureName)
{
    Build(1);
    mMixer->SetSampleRate(48000.0f, { 512, true });
    EXPECT_EQ(mMixer->GetReadBackPeriod(), 1440);
    EXPECT_EQ(mPlugIns.mSetUpRate, 48000.0f);
    EXPECT_EQ(mPlugIns.mSetUpBlock.mSize, 512u);
    EXPECT_EQ(mMixer->GetMeasures()->GetColumn(PlugInsMixer::kColumnProcess).mName, "process@48000.000000");
    EXPECT_TRUE(mLog->Contains("init", "PlugInsMixer : set sample rate to 48000"));

    // A rate that would stop the cadence is refused.
    mMixer->SetSampleRate(0.0f, {});
    EXPECT_EQ(mMixer->GetSampleRate(), 48000.0f);
    EXPECT_EQ(mMixer->GetReadBackPeriod(), 1440);
}

TEST_F(PlugInsMixerTest, TheReadBackIsDueEveryThirtyMillisecondsAndRetriedUntilItSucceeds)
{
    Build(1);
    mMixer->SetSampleRate(48000.0f, {});
    ASSERT_TRUE(Run(512));
    ASSERT_TRUE(Run(512));
    EXPECT_EQ(mPlugIns.mReadBacks[0].load(), 0);
    mPlugIns.mReadBackSucceeds = false;
    ASSERT_TRUE(Run(512)); // 1,536 frames > 1,440
    EXPECT_EQ(mPlugIns.mReadBacks[0].load(), 1);
    EXPECT_TRUE(mMixer->IsReadBackDue(0));
    mPlugIns.mReadBackSucceeds = true;
    ASSERT_TRUE(Run(512));
    EXPECT_EQ(mPlugIns.mReadBacks[0].load(), 2);
    EXPECT_FALSE(mMixer->IsReadBackDue(0));

    // Offline, the cadence only counts when the controller asks for it.
    mHost.mData.processMode = Steinberg::Vst::kOffline;
    for (int block = 0; block < 10; ++block)
        ASSERT_TRUE(Run(512));
    EXPECT_EQ(mPlugIns.mReadBacks[0].load(), 2);
    mState.mOfflineReadBack = 4;
    for (int block = 0; block < 3; ++block)
        ASSERT_TRUE(Run(512));
    EXPECT_EQ(mPlugIns.mReadBacks[0].load(), 3);
}

class CountingController : public IMixerController
{
public:
    void ResetTransportTables() override { ++mResets; }
    int mResets = 0;
};

TEST_F(PlugInsMixerTest, TheTransportTablesAreResetOncePerStart)
{
    Build(1);
    CountingController controller;
    mMixer->SetController(&controller);
    using Steinberg::Vst::ProcessContext;
    const std::vector<std::pair<bool, int>> steps { { true, 1 }, { true, 1 }, { false, 1 }, { false, 1 }, { true, 2 } };
    for (const auto& [playing, resets] : steps)
    {
        mHost.mContext.state = ProcessContext::kTempoValid | (playing ? ProcessContext::kPlaying : 0);
        ASSERT_TRUE(Run(64));
        EXPECT_EQ(controller.mResets, resets);
    }
    // Offline rendering counts as running, playing or not.
    mHost.mContext.state = ProcessContext::kTempoValid;
    ASSERT_TRUE(Run(64));
    mHost.mData.processMode = Steinberg::Vst::kOffline;
    ASSERT_TRUE(Run(64));
    ASSERT_TRUE(Run(64));
    EXPECT_EQ(controller.mResets, 3);
}

class FullRecorder : public IPerformanceManager, public IAudioTimingRecorder
{
public:
    bool IsRecording() override { return true; }
    void AddDataPoint(const std::string&, const std::string&, float) override {}
    bool AddAudioTiming(const AudioTimingRecord& record) override
    {
        mRecords.push_back(record);
        return false;
    }
    std::vector<AudioTimingRecord> mRecords;
};

TEST_F(PlugInsMixerTest, TimingRecordsGoToTheRecorderAndAFullQueueIsReportedOnce)
{
    Build(1);
    FullRecorder recorder;
    mMixer->SetPerformanceRecorder(&recorder);
    mMixer->SetSampleRate(48000.0f, {});
    ASSERT_TRUE(Run(300));
    ASSERT_TRUE(Run(300));
    ASSERT_EQ(recorder.mRecords.size(), 2u);
    EXPECT_EQ(recorder.mRecords[0].mFrames, 300);
    EXPECT_EQ(recorder.mRecords[0].mSampleRate, 48000.0f);
    EXPECT_EQ(recorder.mRecords[0].mMicrosecondsPerFrame[3], 0.0f);
    const auto warnings = mLog->Messages("process", "warning");
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "PlugInsMixer: Statistics queue is full."), 1);
}

TEST_F(PlugInsMixerTest, WithOneSlotNoThreadStartsAndStoppingReleasesSlotZero)
{
    Build(1);
    mMixer->SetSlotThreadsActive(true);
    EXPECT_TRUE(mMixer->AreSlotThreadsRunning());
    EXPECT_FALSE(mMixer->IsSlotThreadStarted());
    ASSERT_TRUE(Run(64));
    EXPECT_TRUE(mMixer->GetMixerSlot(0).mActive.load());
    mMixer->SetSlotThreadsActive(false);
    EXPECT_FALSE(mMixer->GetMixerSlot(0).mActive.load());
    EXPECT_EQ(mPlugIns.mPrimaryFlags[0].GetValue(), MixerSlotFlag::kFree);
    EXPECT_EQ(mMixer->GetMixerSlot(0).mProcessData->numFrames, 0u);
}

TEST_F(PlugInsMixerTest, InParallelModeSlotTwoRunsOnTheSlotThread)
{
    Build(3);
    mMixer->SetSlotThreadsActive(true);
    ASSERT_TRUE(mMixer->IsSlotThreadStarted());

    mState.mParallel = true;
    ASSERT_TRUE(Run(256));
    EXPECT_EQ(mPrimaries[1].mLastThread, std::this_thread::get_id());
    EXPECT_NE(mPrimaries[2].mLastThread, std::this_thread::get_id());
    EXPECT_EQ(mPrimaries[2].mBlocks.load(), 1);
    EXPECT_TRUE(OutputIs(256, 0.25f + 0.5f, 0.5f + 0.5f)); // slot 1 reaches slot 0 as its first input

    mState.mParallel = false;
    ASSERT_TRUE(Run(256));
    EXPECT_EQ(mPrimaries[2].mLastThread, std::this_thread::get_id());

    mMixer->SetSlotThreadsActive(false);
    EXPECT_FALSE(mMixer->IsSlotThreadStarted());
    for (uint32_t slot = 0; slot < 3; ++slot)
        EXPECT_EQ(mPlugIns.mPrimaryFlags[slot].GetValue(), MixerSlotFlag::kFree);
}

} // namespace
} // namespace Halvorn::WrapperLib
