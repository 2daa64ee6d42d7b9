#include "envelopes/EnvelopeBank.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

using namespace Ostrand::FenmarSynth;

namespace
{

/** A bank with four attached voices of which the first two are rendered. */
class EnvelopeBankTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mBank = std::make_unique<EnvelopeBank>();
        for (int32_t i = 0; i < 4; ++i)
            mBank->AttachVoice(i, &mVoices[i]);
        mBank->SetRenderedVoiceCount(2);
        for (int32_t e = 0; e < kEnvCount; ++e)
        {
            mBank->SetEnvRateMultiplier(e, false, kRateMulBase, 1.0f);
            mBank->SetEnvRateMultiplier(e, false, kRateMulEffective, 1.0f);
            mBank->SetEnvRateMultiplier(e, true, kRateMulBase, 1.0f);
            mBank->SetEnvRateMultiplier(e, true, kRateMulEffective, 1.0f);
        }
    }

    /** Envelope e as a multi-segment envelope: points 0, .2, .4, .6, .8, 1, each segment 4 samples. */
    void MakeMseg(int32_t e)
    {
        mBank->SetEnvMode(e, kEnvMseg);
        mBank->SetMsegPointCount(e, kMsegFree, 6);
        for (int32_t i = 0; i < 6; ++i)
            mBank->SetMsegLevel(e, kMsegFree, i, 0.2f * i);
        for (int32_t i = 0; i < 5; ++i)
            mBank->SetMsegRate(e, kMsegFree, i, 4.0 / EnvelopeBank::kInternalRate);
    }

    MsegEnv& VoiceMseg(int32_t voice, int32_t op = 0) { return mVoices[voice].mOperators[op].mKinds.mMseg; }

    /** Runs operator 0's multi-segment envelope of a voice for n samples. */
    void RunMseg(int32_t voice, int32_t samples)
    {
        for (int32_t i = 0; i < samples; ++i)
            VoiceMseg(voice).Process(mBank->Settings(0), 0, 1, 1.0f);
    }

    std::unique_ptr<EnvelopeBank> mBank;
    std::array<VoiceEnvelopes, 4> mVoices {};
};

} // namespace

TEST_F(EnvelopeBankTest, SwitchingKindResetsTheNewKindInRenderedVoicesAndTheEngineCopy)
{
    mBank->SetEnvMode(0, kEnvAdsr);
    for (VoiceEnvelopes& v : mVoices)
        mBank->TriggerOperatorEnvelopes(v);
    mBank->TriggerEngineEnvelopes();
    mBank->SetEnvMode(0, kEnvClassic);
    mBank->SetEnvMode(0, kEnvClassic); // unchanged: nothing happens
    for (VoiceEnvelopes& v : mVoices)
        ASSERT_EQ(v.mOperators[0].mKinds.mAdsr.GetStage(), 1); // the old kind keeps its state

    mBank->SetEnvMode(0, kEnvAdsr);
    EXPECT_EQ(mVoices[0].mOperators[0].mKinds.mAdsr.GetStage(), 0);
    EXPECT_EQ(mVoices[1].mOperators[0].mKinds.mAdsr.GetStage(), 0);
    EXPECT_EQ(mVoices[2].mOperators[0].mKinds.mAdsr.GetStage(), 1); // not rendered
    EXPECT_EQ(mBank->EngineEnvelope(0).mAdsr.GetStage(), 0);
    EXPECT_EQ(mVoices[0].mOperators[1].mKinds.mClassic.StageWord(), 1); // other envelopes untouched

    // The pitch envelope (6) lives in the voices too; 7 and 8 only in the engine.
    mBank->SetEnvMode(kPitchEnvelope, kEnvAdsr);
    mBank->TriggerPitchEnvelope(mVoices[0]);
    mBank->TriggerEngineEnvelopes();
    mBank->SetEnvMode(kPitchEnvelope, kEnvMseg);
    mBank->SetEnvMode(kPitchEnvelope, kEnvAdsr);
    EXPECT_EQ(mVoices[0].mPitch.mAdsr.GetStage(), 0);
    EXPECT_EQ(mBank->EngineEnvelope(kPitchEnvelope).mAdsr.GetStage(), 0);
}

TEST_F(EnvelopeBankTest, MsegSyncResetsOnlyInMsegKind)
{
    MakeMseg(0);
    mBank->TriggerOperatorEnvelopes(mVoices[0]);
    RunMseg(0, 2);
    mBank->SetMsegSync(0, true);
    EXPECT_TRUE(mBank->IsMsegSynced(0));
    EXPECT_EQ(VoiceMseg(0).State(), 0);

    mBank->SetMsegSync(1, true); // classic kind: stored only
    EXPECT_TRUE(mBank->IsMsegSynced(1));
    EXPECT_EQ(mBank->GetEnvType(1), kEnvClassic);
}

TEST_F(EnvelopeBankTest, OperatorLevelSmoothingFeedsTheLevelOffset)
{
    for (int32_t k = 0; k < kEnvOperatorCount; ++k)
    {
        for (int32_t i = 0; i < 4; ++i)
            mBank->SetFenmarEnvRate(k, i, 99.0f);
        mBank->SetFenmarEnvLevel(k, 0, 99.0f);
        mBank->SetFenmarEnvLevel(k, 1, 99.0f);
        mBank->SetFenmarEnvLevel(k, 2, 99.0f);
        mBank->SetFenmarEnvLevel(k, 3, 0.0f);
        mVoices[0].mOperators[k].mLevel = 240;
    }
    VoiceEnvelopes& v = mVoices[0];
    mBank->TriggerOperatorEnvelopes(v);
    EXPECT_EQ(v.mOperators[0].mSmoothedLevel, 240.0);
    int32_t flags = 3;
    for (int32_t i = 0; i < 200; ++i)
        mBank->AdvanceOperatorEnvelopes(v, 0x4000, 1.0f, flags);
    ASSERT_EQ(mBank->OperatorStageWord(v, 0), 4);
    EXPECT_EQ(mBank->OperatorOutput(v, 0), 240 * 16384);
    EXPECT_EQ(v.mOperators[0].mKinds.mClassic.LevelOffset(), 240);

    // A new level is approached one-pole; the holding envelope follows every step.
    v.mOperators[0].mLevel = 4095;
    mBank->AdvanceOperatorEnvelopes(v, 0x4000, 1.0f, flags);
    const double first = 240.0 + (4095.0 - 240.0) * EnvelopeBank::kLevelSmoothing;
    EXPECT_DOUBLE_EQ(v.mOperators[0].mSmoothedLevel, first);
    EXPECT_EQ(v.mOperators[0].mKinds.mClassic.LevelOffset(), static_cast<int32_t>(first));
    EXPECT_EQ(mBank->OperatorOutput(v, 0), 240 * 16384 + 8192);

    // It lands exactly on the level, from below as well, and then stops asking for refreshes.
    for (int32_t i = 0; i < 20000; ++i)
        mBank->AdvanceOperatorEnvelopes(v, 0x4000, 1.0f, flags);
    EXPECT_EQ(v.mOperators[0].mSmoothedLevel, 4095.0);
    EXPECT_EQ(v.mOperators[0].mKinds.mClassic.LevelOffset(), 4095);
    EXPECT_FALSE(v.mOperators[0].mKinds.mClassic.IsRefreshPending());
    EXPECT_EQ(mBank->OperatorOutput(v, 0), 0x3FFC000);
    EXPECT_EQ(mBank->OperatorOutput(v, 1), 240 * 16384);

    // A voice start takes the level as it is, without smoothing.
    v.mOperators[1].mLevel = 64;
    mBank->ReleaseOperatorEnvelopes(v);
    mBank->TriggerOperatorEnvelopes(v);
    EXPECT_EQ(v.mOperators[1].mSmoothedLevel, 64.0);
}

TEST_F(EnvelopeBankTest, ActivityBitClearsWhenEveryOperatorEnvelopeIsIdle)
{
    for (int32_t k = 0; k < kEnvOperatorCount; ++k)
    {
        for (int32_t i = 0; i < 4; ++i)
            mBank->SetFenmarEnvRate(k, i, 99.0f);
        for (int32_t i = 0; i < 3; ++i)
            mBank->SetFenmarEnvLevel(k, i, 99.0f);
        mBank->SetFenmarEnvLevel(k, 3, 0.0f);
        for (VoiceEnvelopes& v : mVoices)
            v.mOperators[k].mLevel = 64;
    }
    mBank->SetFenmarEnvLevel(5, 3, 99.0f); // operator 6 keeps sounding after its release (stage 6)

    for (const bool operatorSixHolds : { true, false })
    {
        if (!operatorSixHolds)
            mBank->SetFenmarEnvLevel(5, 3, 0.0f);
        VoiceEnvelopes& v = mVoices[operatorSixHolds ? 0 : 1];
        int32_t flags = 3;
        mBank->TriggerOperatorEnvelopes(v);
        for (int32_t i = 0; i < 100; ++i)
            mBank->AdvanceOperatorEnvelopes(v, 0x4000, 1.0f, flags);
        mBank->ReleaseOperatorEnvelopes(v);
        for (int32_t i = 0; i < 3000; ++i)
            mBank->AdvanceOperatorEnvelopes(v, 0x4000, 1.0f, flags);
        EXPECT_EQ(flags, operatorSixHolds ? 3 : 2) << operatorSixHolds;
    }
}

TEST_F(EnvelopeBankTest, OperatorEnvelopesUseTheEffectiveMultiplier)
{
    mBank->SetEnvMode(2, kEnvAdsr);
    mBank->SetAdsrTime(2, 0, 10.0 / EnvelopeBank::kInternalRate); // delay of 10 samples
    mBank->SetEnvRateMultiplier(2, false, kRateMulBase, 0.0f);
    mBank->SetEnvRateMultiplier(2, false, kRateMulEffective, 2.0f);
    VoiceEnvelopes& v = mVoices[0];
    mBank->TriggerOperatorEnvelopes(v);
    int32_t flags = 3;
    mBank->AdvanceOperatorEnvelopes(v, 0x4000, 1.0f, flags);
    EXPECT_NEAR(mBank->GetEnvelopeDisplayState(v, 2).mPosition, 0.2, 1e-6);
    EXPECT_EQ(mBank->GetEnvelopeDisplayState(v, 2).mKind, kEnvAdsr);
    EXPECT_EQ(mBank->GetEnvelopeDisplayState(v, 2).mStage, 1);
}

TEST_F(EnvelopeBankTest, SettingsAreStoredConvertedAndHeldToTheirRanges)
{
    mBank->SetAdsrTime(3, 1, 2.0);
    mBank->SetAdsrTime(3, 2, 0.0);
    mBank->SetMsegRate(3, kMsegSynced, 14, 0.5);
    mBank->SetMsegRate(3, kMsegFree, 0, 0.0);
    mBank->SetEnvRateMultiplier(3, true, kRateMulEffective, 4.0f);
    mBank->SetFenmarEnvRate(3, 0, 150.0f);
    mBank->SetFenmarEnvLevel(3, 1, -3.0f);
    mBank->SetEnvRateScale(3, 12);
    mBank->SetMsegPointCount(3, kMsegFree, 40);
    mBank->SetMsegPointCount(3, kMsegSynced, 0);
    mBank->SetMsegLoopPoint(3, kMsegFree, true, 20);
    mBank->SetMsegLoopPoint(3, kMsegSynced, false, 4);
    mBank->SetMsegCurve(3, kMsegFree, 0, 1e-20f); // e^x - 1 is 0: straight
    mBank->SetMsegCurve(3, kMsegFree, 1, -7.5f);
    mBank->SetMsegBipolar(3, true); // operator envelopes have no bipolar output
    mBank->SetMsegBipolar(7, true);
    mBank->SetEnvMode(3, 9);

    const EnvSettings& s = mBank->Settings(3);
    EXPECT_FLOAT_EQ(s.mAdsrIncrement[1], static_cast<float>(1.0 / (2.0 * 49094.8)));
    EXPECT_EQ(s.mAdsrIncrement[2], 0.0f);
    EXPECT_FLOAT_EQ(s.mMsegRate[kMsegSynced][14], static_cast<float>(1.0 / (0.5 * 49094.8)));
    EXPECT_EQ(s.mMsegRate[kMsegFree][0], 0.0f);
    EXPECT_EQ(s.mRateMultiplier[3], 4.0f);
    EXPECT_EQ(s.mRate[0], 99.0f);
    EXPECT_EQ(s.mLevel[1], 0.0f);
    EXPECT_EQ(s.mRateScaling, 7);
    EXPECT_EQ(s.mMsegPointCount[kMsegFree], 16);
    EXPECT_EQ(s.mMsegPointCount[kMsegSynced], 1);
    EXPECT_EQ(s.mMsegLoopPoint[kMsegFree][1], 16);
    EXPECT_EQ(s.mMsegLoopPoint[kMsegSynced][0], 5);
    EXPECT_EQ(s.mMsegCurve[kMsegFree][0], 0.0f);
    EXPECT_EQ(s.mMsegCurve[kMsegFree][1], -7.5f);
    EXPECT_EQ(s.mMsegBipolar, 0);
    EXPECT_EQ(mBank->Settings(7).mMsegBipolar, 1);
    EXPECT_EQ(s.mMode, kEnvMseg);

    // Out-of-range envelope numbers are ignored.
    mBank->SetEnvMode(9, kEnvAdsr);
    mBank->SetMsegLevel(-1, 0, 0, 1.0f);
    mBank->SetMsegLevel(0, 2, 0, 1.0f);
    EXPECT_EQ(mBank->GetEnvType(8), kEnvClassic);
}

TEST_F(EnvelopeBankTest, HoldLevelChangesRefreshHoldingEnvelopes)
{
    // Classic: L3 and L4 refresh, L1 and L2 do not.
    for (int32_t i = 0; i < 4; ++i)
        mBank->SetFenmarEnvRate(0, i, 99.0f);
    mBank->TriggerOperatorEnvelopes(mVoices[0]);
    mBank->TriggerOperatorEnvelopes(mVoices[1]);
    int32_t flags = 3;
    for (int32_t i = 0; i < 100; ++i)
    {
        mBank->AdvanceOperatorEnvelopes(mVoices[0], 0x4000, 1.0f, flags);
        mBank->AdvanceOperatorEnvelopes(mVoices[1], 0x4000, 1.0f, flags);
    }
    FenmarAmpEnv& held = mVoices[0].mOperators[0].mKinds.mClassic;
    ASSERT_EQ(held.StageWord(), 4);
    mBank->SetFenmarEnvLevel(0, 0, 50.0f);
    EXPECT_FALSE(held.IsRefreshPending());
    mBank->SetFenmarEnvLevel(0, 2, 50.0f);
    EXPECT_TRUE(held.IsRefreshPending());
    EXPECT_TRUE(mVoices[1].mOperators[0].mKinds.mClassic.IsRefreshPending());

    // ADSR: the sustain level refreshes.
    mBank->SetEnvMode(1, kEnvAdsr);
    mBank->SetAdsrLevel(1, 0, 1.0f);
    mBank->TriggerOperatorEnvelopes(mVoices[0]);
    for (int32_t i = 0; i < 3; ++i)
        mBank->AdvanceOperatorEnvelopes(mVoices[0], 0x4000, 1.0f, flags);
    mBank->SetAdsrLevel(1, 0, 0.5f);
    EXPECT_FALSE(mVoices[0].mOperators[1].mKinds.mAdsr.IsRefreshPending());
    mBank->SetAdsrLevel(1, 1, 0.3f);
    EXPECT_TRUE(mVoices[0].mOperators[1].mKinds.mAdsr.IsRefreshPending());

    // Multi-segment: only the hold point of the active set refreshes.
    MakeMseg(2);
    mBank->SetMsegLoopPoint(2, kMsegFree, true, 2); // E = 3: holds point 2
    mBank->TriggerOperatorEnvelopes(mVoices[0]);
    MsegEnv& mseg = mVoices[0].mOperators[2].mKinds.mMseg;
    for (int32_t i = 0; i < 8; ++i)
        mseg.Process(mBank->Settings(2), 0, 1, 1.0f);
    ASSERT_EQ(mseg.State(), 3);
    mBank->SetMsegLevel(2, kMsegFree, 1, 0.9f);
    mBank->SetMsegLevel(2, kMsegSynced, 2, 0.9f);
    EXPECT_FALSE(mseg.IsRefreshPending());
    mBank->SetMsegLevel(2, kMsegFree, 2, 0.9f);
    EXPECT_TRUE(mseg.IsRefreshPending());
    mseg.Process(mBank->Settings(2), 0, 1, 1.0f);
    EXPECT_FLOAT_EQ(mseg.HeldLevel(), 0.9f);
}

TEST_F(EnvelopeBankTest, PointCountChangeMovesFinishedEnvelopes)
{
    MakeMseg(0);
    mBank->TriggerOperatorEnvelopes(mVoices[0]);
    mBank->TriggerOperatorEnvelopes(mVoices[1]);
    mBank->ReleaseOperatorEnvelopes(mVoices[0]); // releases from E = 1 to the last point
    RunMseg(0, 40);
    RunMseg(1, 2);
    ASSERT_EQ(VoiceMseg(0).State(), 5);
    ASSERT_EQ(VoiceMseg(0).GetStage(), 5);

    mBank->SetMsegPointCount(0, kMsegSynced, 3); // inactive set
    EXPECT_EQ(VoiceMseg(0).GetStage(), 5);
    mBank->SetMsegPointCount(0, kMsegFree, 4);
    EXPECT_EQ(VoiceMseg(0).GetStage(), 3);
    EXPECT_TRUE(VoiceMseg(0).IsRefreshPending());
    RunMseg(0, 1);
    EXPECT_FLOAT_EQ(VoiceMseg(0).HeldLevel(), 0.6f);
    EXPECT_EQ(VoiceMseg(1).State(), 1); // running copies are left alone
    EXPECT_EQ(VoiceMseg(1).GetStage(), 1);
}

TEST_F(EnvelopeBankTest, LiveLoopChanges)
{
    MakeMseg(0);
    mBank->SetMsegLoopPoint(0, kMsegFree, false, 1); // S = 2
    mBank->SetMsegLoopPoint(0, kMsegFree, true, 4);  // E = 5

    // Loop off: voice 0 holds at point 4 (state 3); turning the loop on makes it loop.
    mBank->TriggerOperatorEnvelopes(mVoices[0]);
    RunMseg(0, 16);
    ASSERT_EQ(VoiceMseg(0).State(), 3);
    ASSERT_EQ(VoiceMseg(0).GetStage(), 4);
    mBank->SetMsegLoop(0, true);
    EXPECT_EQ(VoiceMseg(0).State(), 2);
    mBank->SetMsegLoop(0, false); // turning it off changes nothing at once
    EXPECT_EQ(VoiceMseg(0).State(), 2);
    mBank->SetMsegLoop(0, true);

    // Loop on, voice 0 looping at index 2 after its jump back; voice 1 releasing at index 2.
    RunMseg(0, 1); // the held point 4 counts as reached: back to S
    ASSERT_EQ(VoiceMseg(0).State(), 2);
    ASSERT_EQ(VoiceMseg(0).GetStage(), 2);
    RunMseg(0, 1);
    ASSERT_EQ(VoiceMseg(0).GetPosition(), 0.5);
    mBank->TriggerOperatorEnvelopes(mVoices[1]);
    mBank->SetMsegLoopPoint(0, kMsegFree, true, 1); // E = 2 (temporarily) so the release starts early
    mBank->ReleaseOperatorEnvelopes(mVoices[1]);
    ASSERT_EQ(VoiceMseg(1).State(), 4);
    ASSERT_EQ(VoiceMseg(1).GetStage(), 2);

    // The E = 2 change also released voice 0 (looping at index 2 >= 2), keeping index and progress.
    EXPECT_EQ(VoiceMseg(0).State(), 4);
    EXPECT_EQ(VoiceMseg(0).GetStage(), 2);
    EXPECT_EQ(VoiceMseg(0).GetPosition(), 0.5);

    // Moving the end past a release restarts it there as a loop-end release.
    mBank->SetMsegLoopPoint(0, kMsegFree, true, 3); // E = 4
    EXPECT_EQ(VoiceMseg(1).State(), 4);
    EXPECT_EQ(VoiceMseg(1).GetStage(), 4);
    EXPECT_EQ(VoiceMseg(1).GetPosition(), 0.0);

    // A loop start change does nothing live.
    mBank->SetMsegLoopPoint(0, kMsegFree, false, 0);
    EXPECT_EQ(VoiceMseg(1).GetStage(), 4);
}

TEST_F(EnvelopeBankTest, LiveLoopEndChangesWithLoopOff)
{
    MakeMseg(0);
    mBank->SetMsegLoopPoint(0, kMsegFree, true, 3); // E = 4

    // Voice 0 holds at point 3; voice 1 runs at index 3.
    mBank->TriggerOperatorEnvelopes(mVoices[0]);
    mBank->TriggerOperatorEnvelopes(mVoices[1]);
    RunMseg(0, 12);
    RunMseg(1, 9);
    ASSERT_EQ(VoiceMseg(0).State(), 3);
    ASSERT_EQ(VoiceMseg(0).GetStage(), 3);
    ASSERT_EQ(VoiceMseg(1).State(), 1);
    ASSERT_EQ(VoiceMseg(1).GetStage(), 3);

    mBank->SetMsegLoopPoint(0, kMsegFree, true, 1); // E = 2
    EXPECT_EQ(VoiceMseg(0).State(), 3);
    EXPECT_EQ(VoiceMseg(0).GetStage(), 1);
    EXPECT_TRUE(VoiceMseg(0).IsRefreshPending());
    EXPECT_EQ(VoiceMseg(1).State(), 3);
    EXPECT_EQ(VoiceMseg(1).GetStage(), 1);
    EXPECT_EQ(VoiceMseg(1).GetPosition(), 1.0);
    RunMseg(0, 1);
    EXPECT_FLOAT_EQ(VoiceMseg(0).HeldLevel(), 0.2f); // the new hold point

    // A release before the new end starts again from the end.
    mBank->ReleaseOperatorEnvelopes(mVoices[0]);
    ASSERT_EQ(VoiceMseg(0).GetStage(), 2);
    mBank->SetMsegLoopPoint(0, kMsegFree, true, 4); // E = 5
    EXPECT_EQ(VoiceMseg(0).State(), 4);
    EXPECT_EQ(VoiceMseg(0).GetStage(), 5);
}

TEST_F(EnvelopeBankTest, RestartSyncedMsegsRestartsLoopingCopies)
{
    MakeMseg(kPitchEnvelope);
    mBank->SetMsegLoop(kPitchEnvelope, true);
    mBank->SetMsegLoopPoint(kPitchEnvelope, kMsegFree, false, 1); // S = 2
    mBank->SetMsegLoopPoint(kPitchEnvelope, kMsegFree, true, 3);  // E = 4
    mBank->TriggerPitchEnvelope(mVoices[0]);
    mBank->TriggerEngineEnvelopes();
    for (int32_t i = 0; i < 10; ++i)
    {
        mBank->AdvancePitchEnvelope(mVoices[0], 0x4000, 1.0f);
        mBank->AdvanceEngineEnvelopesEverySample(0x4000, 1.0f);
    }
    ASSERT_EQ(mVoices[0].mPitch.mMseg.State(), 2);
    ASSERT_EQ(mVoices[0].mPitch.mMseg.GetStage(), 3);
    MakeMseg(1); // loop off: untouched
    mBank->TriggerOperatorEnvelopes(mVoices[0]);

    mBank->RestartSyncedMsegs();
    EXPECT_EQ(mVoices[0].mPitch.mMseg.GetStage(), 2);
    EXPECT_EQ(mVoices[0].mPitch.mMseg.GetPosition(), 0.0);
    EXPECT_EQ(mBank->EngineEnvelope(kPitchEnvelope).mMseg.GetStage(), 2);
    mBank->AdvancePitchEnvelope(mVoices[0], 0x4000, 1.0f);
    EXPECT_FLOAT_EQ(mVoices[0].mPitch.mMseg.HeldLevel(), 0.2f + 0.2f * 0.25f); // from point 1's level
    EXPECT_EQ(mVoices[0].mOperators[1].mKinds.mMseg.GetStage(), 1);
}

TEST_F(EnvelopeBankTest, EnvelopeOutputAsModulationSource)
{
    struct Case
    {
        int32_t e;
        int32_t mode;
        bool bipolarFlag;
        bool bipolar;
        float value; // of an idle envelope (centre 0x4000)
    };
    const Case cases[] = {
        { 6, kEnvClassic, false, true, 0.0f },  // the classic pitch envelope is bipolar
        { 7, kEnvClassic, false, false, 0.5f }, // other classic envelopes are not
        { 2, kEnvClassic, false, false, 0.5f }, { 7, kEnvAdsr, false, false, 0.0f }, // ADSR: 0..1 from the centre up
        { 8, kEnvMseg, true, true, 0.0f },      { 8, kEnvMseg, false, false, 0.5f },
    };
    for (const Case& c : cases)
    {
        mBank->SetEnvMode(c.e, c.mode);
        mBank->SetMsegBipolar(c.e, c.bipolarFlag);
        bool bipolar = !c.bipolar;
        EXPECT_FLOAT_EQ(mBank->EnvelopeOutput(c.e, bipolar), c.value) << c.e << " " << c.mode;
        EXPECT_EQ(bipolar, c.bipolar) << c.e << " " << c.mode;
    }

    // A running ADSR modulation envelope at its peak of 1 reads 1.
    mBank->SetEnvMode(7, kEnvAdsr);
    mBank->SetAdsrLevel(7, 0, 1.0f);
    mBank->SetAdsrLevel(7, 1, 1.0f);
    mBank->TriggerEngineEnvelopes();
    for (int32_t i = 0; i < 2000; ++i)
        mBank->AdvanceEngineEnvelopesEverySample(0x4000, 1.0f);
    bool bipolar = true;
    EXPECT_NEAR(mBank->EnvelopeOutput(7, bipolar), 1.0f, 1e-4f);
}

TEST_F(EnvelopeBankTest, EngineCopiesAdvanceByKind)
{
    mBank->SetEnvMode(7, kEnvAdsr);
    mBank->SetAdsrLevel(7, 0, 1.0f);
    mBank->SetFenmarEnvRate(8, 0, 99.0f);
    mBank->SetFenmarEnvLevel(8, 0, 99.0f);
    mBank->TriggerEngineEnvelopes();
    const int32_t classicStart = mBank->EngineEnvelope(8).mClassic.GetValue();
    mBank->AdvanceEngineEnvelopesEverySample(0x4000, 1.0f);
    EXPECT_EQ(mBank->EngineEnvelope(8).mClassic.GetValue(), classicStart);
    EXPECT_EQ(mBank->EngineEnvelope(7).mAdsr.GetStage(), 2);
    mBank->AdvanceClassicEngineEnvelopes(0x4000, 1.0f);
    EXPECT_EQ(mBank->EngineEnvelope(8).mClassic.GetValue(), classicStart + 255);
    EXPECT_EQ(mBank->EngineEnvelope(7).mAdsr.GetStage(), 2);

    mBank->ReleaseEngineEnvelopes();
    EXPECT_EQ(mBank->EngineEnvelope(7).mAdsr.GetStage(), 5);
    EXPECT_EQ(mBank->EngineEnvelope(8).mClassic.StageWord(), 5);
    EXPECT_EQ(mBank->GetEnvelopeDisplayState(8).mStage, 5);
    EXPECT_EQ(mBank->GetEnvelopeDisplayState(7).mKind, kEnvAdsr);

    mBank->ResetEngineEnvelopes(false); // soft: only ADSR and multi-segment
    EXPECT_EQ(mBank->EngineEnvelope(7).mAdsr.GetStage(), 0);
    EXPECT_EQ(mBank->EngineEnvelope(8).mClassic.StageWord(), 5);
    mBank->ResetEngineEnvelopes(true);
    EXPECT_EQ(mBank->EngineEnvelope(8).mClassic.StageWord(), 0);
    EXPECT_EQ(mBank->EngineEnvelope(8).mClassic.GetValue(), 0x4000);

    // Retriggering only the operator copies (0..5) leaves 6..8 alone.
    mBank->TriggerEngineEnvelopes(6);
    EXPECT_EQ(mBank->EngineEnvelope(5).mClassic.StageWord(), 1);
    EXPECT_EQ(mBank->EngineEnvelope(8).mClassic.StageWord(), 0);
}

TEST_F(EnvelopeBankTest, VoiceResetHardAndSoft)
{
    for (int32_t k = 0; k < kEnvOperatorCount; ++k)
    {
        mBank->SetFenmarEnvLevel(k, 0, 99.0f);
        mBank->SetFenmarEnvRate(k, 0, 60.0f);
        mVoices[0].mOperators[k].mLevel = 64;
    }
    mBank->SetEnvMode(1, kEnvAdsr);
    VoiceEnvelopes& v = mVoices[0];
    mBank->TriggerOperatorEnvelopes(v);
    mBank->TriggerPitchEnvelope(v);
    int32_t flags = 3;
    for (int32_t i = 0; i < 50; ++i)
        mBank->AdvanceOperatorEnvelopes(v, 0x4000, 1.0f, flags);
    const int32_t level = mBank->OperatorOutput(v, 0);
    ASSERT_LT(level, 0x2530000);

    mBank->ResetVoiceEnvelopes(v, false);
    EXPECT_EQ(v.mOperators[0].mLevel, 4095);
    EXPECT_EQ(v.mOperators[0].mSmoothedLevel, 4095.0);
    EXPECT_EQ(mBank->OperatorStageWord(v, 0), 5); // released from where it stood
    EXPECT_EQ(mBank->OperatorOutput(v, 0), level);
    EXPECT_EQ(mBank->OperatorStageWord(v, 1), 0); // other kinds are reset
    EXPECT_EQ(mBank->OperatorOutput(v, 1), 0x3FFC000);
    EXPECT_EQ(v.mPitch.mClassic.StageWord(), 5);

    mBank->ResetVoiceEnvelopes(v, true);
    EXPECT_EQ(mBank->OperatorStageWord(v, 0), 0);
    EXPECT_EQ(mBank->OperatorOutput(v, 0), 0x3FFC000);
    EXPECT_EQ(mBank->PitchEnvelopeValue(v), 0x4000);
    EXPECT_EQ(mBank->GetEnvelopeDisplayState(v).mStage, 0);
}

TEST_F(EnvelopeBankTest, ExtremeRatesKeepEveryKindInRange)
{
    for (const float multiplier : { 0.0f, 1e-30f, 1e30f })
    {
        for (int32_t mode : { kEnvClassic, kEnvAdsr, kEnvMseg })
        {
            for (int32_t e = 0; e < kEnvCount; ++e)
            {
                mBank->SetEnvMode(e, mode);
                mBank->SetEnvRateScale(e, 7);
                for (int32_t i = 0; i < 4; ++i)
                {
                    mBank->SetEnvRateMultiplier(e, i >= 2, i & 1, multiplier);
                    mBank->SetFenmarEnvRate(e, i, 99.0f);
                    mBank->SetFenmarEnvLevel(e, i, i == 3 ? 0.0f : 99.0f);
                    mBank->SetAdsrTime(e, i, 1e-30);
                }
                mBank->SetAdsrLevel(e, 0, 1.0f);
                mBank->SetMsegPointCount(e, kMsegFree, 16);
                mBank->SetMsegLoop(e, true);
                mBank->SetMsegLoopPoint(e, kMsegFree, true, 15);
                for (int32_t i = 0; i < 15; ++i)
                {
                    mBank->SetMsegRate(e, kMsegFree, i, 1e-30);
                    mBank->SetMsegCurve(e, kMsegFree, i, 10.0f);
                    mBank->SetMsegLevel(e, kMsegFree, i, (i & 1) != 0 ? 1.0f : 0.0f);
                }
            }
            VoiceEnvelopes& v = mVoices[0];
            for (OperatorEnvelope& op : v.mOperators)
                op.mLevel = 64;
            mBank->ResetVoiceEnvelopes(v, true);
            for (OperatorEnvelope& op : v.mOperators)
                op.mLevel = 64;
            mBank->TriggerOperatorEnvelopes(v);
            mBank->TriggerPitchEnvelope(v);
            mBank->TriggerEngineEnvelopes();
            int32_t flags = 3;
            for (int32_t n = 0; n < 300; ++n)
            {
                if (n == 150)
                {
                    mBank->ReleaseOperatorEnvelopes(v);
                    mBank->ReleasePitchEnvelope(v);
                    mBank->ReleaseEngineEnvelopes();
                }
                mBank->AdvanceOperatorEnvelopes(v, 0xFFFF, 1e30f, flags);
                mBank->AdvancePitchEnvelope(v, 0xFFFF, 1e30f);
                mBank->AdvanceEngineEnvelopesEverySample(0xFFFF, 1e30f);
                mBank->AdvanceClassicEngineEnvelopes(0xFFFF, 1e30f);
                for (int32_t k = 0; k < kEnvOperatorCount; ++k)
                {
                    const int32_t out = mBank->OperatorOutput(v, k);
                    ASSERT_TRUE(out >= 0 && out <= 0x3FFC000) << out;
                    const double position = mBank->GetEnvelopeDisplayState(v, k).mPosition;
                    ASSERT_TRUE(position >= 0.0 && position <= 1.0) << position;
                }
                const int32_t pitch = mBank->PitchEnvelopeValue(v);
                ASSERT_TRUE(pitch >= 0 && pitch <= 0x8000) << pitch;
                for (int32_t e = 0; e < kEnvCount; ++e)
                {
                    bool bipolar = false;
                    const float value = mBank->EnvelopeOutput(e, bipolar);
                    ASSERT_TRUE(value >= -1.0f && value <= 1.0f) << value;
                }
            }
        }
    }
}
