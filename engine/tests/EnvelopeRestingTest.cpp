// The pitch and engine-wide envelopes leave out the steps of a resting envelope: the same
// operations into a bank that steps everything and one that skips must give the same envelopes.
#include "envelopes/EnvelopeBank.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace Ostrand::FenmarSynth;

namespace
{

constexpr int32_t kVoices = 2;
constexpr int32_t kPitch = 0x4000;

uint64_t Bits(double x)
{
    uint64_t u;
    std::memcpy(&u, &x, sizeof(u));
    return u;
}

/** A bank with its voices; `reference` steps every envelope every time. */
struct Bank
{
    explicit Bank(bool reference)
    {
        bank = std::make_unique<EnvelopeBank>();
        for (int32_t i = 0; i < kVoices; ++i)
            bank->AttachVoice(i, &voices[i]);
        bank->SetRenderedVoiceCount(kVoices);
        bank->SetReferenceStepping(reference);
        for (int32_t e = 0; e < kEnvCount; ++e)
        {
            for (const bool synced : { false, true })
            {
                bank->SetEnvRateMultiplier(e, synced, kRateMulBase, 1.0f);
                bank->SetEnvRateMultiplier(e, synced, kRateMulEffective, 1.0f);
            }
        }
    }

    /** One internal sample as the engine runs it: the control-tick kinds every 264 samples. */
    void Sample(int32_t n)
    {
        const float tempo = 0.125f;
        if (n % 264 == 0)
        {
            if (bank->GetEnvType(kPitchEnvelope) == kEnvClassic)
            {
                for (VoiceEnvelopes& v : voices)
                    bank->AdvancePitchEnvelope(v, kPitch, tempo);
            }
            bank->AdvanceClassicEngineEnvelopes(kPitch, tempo);
        }
        if (bank->GetEnvType(kPitchEnvelope) != kEnvClassic)
        {
            for (VoiceEnvelopes& v : voices)
                bank->AdvancePitchEnvelope(v, kPitch, tempo);
        }
        bank->AdvanceEngineEnvelopesEverySample(kPitch, tempo);
    }

    std::unique_ptr<EnvelopeBank> bank;
    std::array<VoiceEnvelopes, kVoices> voices {};
};

/** Everything the three kinds of one envelope show, bit for bit. */
using Snapshot = std::array<uint64_t, 16>;

Snapshot Describe(const PitchEnvelopes& env)
{
    return { uint32_t(env.mClassic.GetValue()), uint32_t(env.mClassic.StageWord()), env.mClassic.IsRefreshPending(),
             uint32_t(env.mAdsr.GetValue()),    uint32_t(env.mAdsr.StageWord()),    Bits(env.mAdsr.GetPosition()),
             Bits(env.mAdsr.Level()),           Bits(env.mAdsr.SmoothedLevel()),    env.mAdsr.IsRefreshPending(),
             uint32_t(env.mMseg.GetValue()),    uint32_t(env.mMseg.State()),        uint32_t(env.mMseg.StageWord()),
             Bits(env.mMseg.GetPosition()),     Bits(env.mMseg.HeldLevel()),        Bits(env.mMseg.SmoothedLevel()),
             env.mMseg.IsRefreshPending() };
}

/** ADSR for the modulation envelope 1 and operator 6's engine copy, a short multi-segment set elsewhere. */
void Configure(EnvelopeBank& b)
{
    for (const int32_t e : { 5, 7 })
    {
        b.SetEnvMode(e, kEnvAdsr);
        b.SetAdsrTime(e, 1, 0.002);
        b.SetAdsrTime(e, 2, 0.01);
        b.SetAdsrTime(e, 3, 0.005);
        b.SetAdsrLevel(e, 0, 1.0f);
        b.SetAdsrLevel(e, 1, 0.6f);
    }
    for (const int32_t e : { kPitchEnvelope, 8 })
    {
        b.SetEnvMode(e, kEnvMseg);
        b.SetMsegPointCount(e, kMsegFree, 3);
        b.SetMsegLevel(e, kMsegFree, 0, 0.1f);
        b.SetMsegLevel(e, kMsegFree, 1, 0.8f);
        b.SetMsegLevel(e, kMsegFree, 2, 0.4f);
        b.SetMsegRate(e, kMsegFree, 0, 0.004);
        b.SetMsegRate(e, kMsegFree, 1, 0.006);
        b.SetMsegCurve(e, kMsegFree, 1, -2.0f);
        b.SetMsegLoopPoint(e, kMsegFree, false, 0);
        b.SetMsegLoopPoint(e, kMsegFree, true, 1);
    }
    b.SetMsegBipolar(kPitchEnvelope, true);
}

} // namespace

TEST(EnvelopeResting, SkippedStepsChangeNothingThroughLiveChanges)
{
    Bank plain(true);
    Bank skipping(false);
    // Each change comes after the envelopes it touches have rested for a while.
    const std::vector<std::pair<int32_t, std::function<void(Bank&)>>> changes = {
        { 0,
          [](Bank& b)
          {
              Configure(*b.bank);
              b.bank->TriggerEngineEnvelopes();
              for (VoiceEnvelopes& v : b.voices)
                  b.bank->TriggerPitchEnvelope(v);
          } },
        { 6000, [](Bank& b) { b.bank->SetAdsrLevel(7, 1, 0.3f); } },             // sustain moves: refresh
        { 9000, [](Bank& b) { b.bank->SetMsegLevel(8, kMsegFree, 1, 0.5f); } },  // the hold point moves
        { 12000, [](Bank& b) { b.bank->ReleaseEngineEnvelopes(); } },            // releases, then finishes
        { 18000, [](Bank& b) { b.bank->SetMsegPointCount(8, kMsegFree, 2); } },  // finished: new last point
        { 21000, [](Bank& b) { b.bank->SetMsegLevel(8, kMsegFree, 1, 0.9f); } }, // finished: its level
        { 24000, [](Bank& b) { b.bank->TriggerEngineEnvelopes(); } },            // retriggered after resting
        { 24000, [](Bank& b) { b.bank->ReleasePitchEnvelope(b.voices[1]); } },
        { 30000, [](Bank& b) { b.bank->SetMsegLoop(8, true); } }, // holding: starts looping
        { 33000, [](Bank& b) { b.bank->RestartSyncedMsegs(); } },
        { 36000, [](Bank& b) { b.bank->SetMsegLoop(8, false); } },
        { 36000, [](Bank& b) { b.bank->SetMsegLoopPoint(8, kMsegFree, true, 1); } }, // ends the loop
        { 42000, [](Bank& b) { b.bank->SetEnvMode(7, kEnvMseg); } },                 // resting kind switched
        { 45000, [](Bank& b) { b.bank->SetEnvMode(7, kEnvAdsr); } },
        { 45000, [](Bank& b) { b.bank->TriggerEngineEnvelopes(8); } },
        { 48000, [](Bank& b) { b.bank->SetMsegLevel(kPitchEnvelope, kMsegFree, 1, 0.2f); } },
        { 51000, [](Bank& b) { b.bank->ResetVoiceEnvelopes(b.voices[0], true); } },
        { 54000, [](Bank& b) { b.bank->SetEnvMode(kPitchEnvelope, kEnvAdsr); } },
        { 54000, [](Bank& b) { b.bank->TriggerPitchEnvelope(b.voices[0]); } },
        { 57000, [](Bank& b) { b.bank->SetAdsrLevel(kPitchEnvelope, 1, 0.9f); } },
        { 60000, [](Bank& b) { b.bank->SetEnvMode(kPitchEnvelope, kEnvClassic); } },
        { 60000, [](Bank& b) { b.bank->TriggerPitchEnvelope(b.voices[1]); } },
        { 63000, [](Bank& b) { b.bank->ResetEngineEnvelopes(false); } },
    };
    bool engineSlept = false;
    bool pitchRested = false;
    size_t next = 0;
    for (int32_t n = 0; n < 66000; ++n)
    {
        while (next < changes.size() && changes[next].first == n)
        {
            changes[next].second(plain);
            changes[next].second(skipping);
            ++next;
        }
        plain.Sample(n);
        skipping.Sample(n);
        for (int32_t e = 0; e < kEnvCount; ++e)
        {
            ASSERT_EQ(Describe(skipping.bank->EngineEnvelope(e)), Describe(plain.bank->EngineEnvelope(e)))
                << "engine-wide envelope " << e << " at sample " << n;
        }
        for (int32_t v = 0; v < kVoices; ++v)
        {
            ASSERT_EQ(Describe(skipping.voices[v].mPitch), Describe(plain.voices[v].mPitch))
                << "pitch envelope of voice " << v << " at sample " << n;
        }
        engineSlept = engineSlept || (n > 5000 && n < 6000 && !skipping.bank->IsEngineEnvelopeAwake(7) &&
                                      !skipping.bank->IsEngineEnvelopeAwake(8));
        pitchRested = pitchRested || skipping.bank->PitchEnvelopeResting(skipping.voices[0]);
    }
    EXPECT_TRUE(engineSlept) << "the engine-wide envelopes never went to sleep";
    EXPECT_TRUE(pitchRested) << "the pitch envelope never rested";
    EXPECT_TRUE(plain.bank->IsEngineEnvelopeAwake(7)) << "reference stepping keeps every copy awake";
}

TEST(EnvelopeResting, RestingMeansTheNextStepIsTheIdentity)
{
    // Straight from the rules of each kind: idle, sustaining and finished envelopes rest once the
    // smoothing has stopped moving; a pending refresh or a running stage never rests.
    EnvelopeBank bank;
    bank.SetEnvMode(7, kEnvAdsr);
    bank.SetAdsrLevel(7, 0, 1.0f);
    bank.SetAdsrLevel(7, 1, 0.5f);
    bank.SetEnvRateMultiplier(7, false, kRateMulBase, 1.0f);
    bank.SetAdsrTime(7, 1, 0.001);
    bank.SetAdsrTime(7, 2, 0.001);
    const AdsrPitchEnv& adsr = bank.EngineEnvelope(7).mAdsr;
    EXPECT_TRUE(bank.IsEngineEnvelopeAwake(7)) << "awake from the start";
    bank.TriggerEngineEnvelopes();
    EXPECT_FALSE(adsr.IsResting()) << "delay stage";
    int32_t steps = 0;
    while (bank.IsEngineEnvelopeAwake(7) && steps < 100000)
    {
        bank.AdvanceEngineEnvelopesEverySample(kPitch, 1.0f);
        ++steps;
    }
    ASSERT_LT(steps, 100000);
    EXPECT_EQ(adsr.StageWord(), 4) << "asleep in its sustain";
    EXPECT_TRUE(adsr.IsResting());
    const int32_t value = adsr.GetValue();
    bank.AdvanceEngineEnvelopesEverySample(kPitch, 1.0f);
    EXPECT_EQ(adsr.GetValue(), value);

    bank.SetAdsrLevel(7, 1, 0.25f); // the refresh wakes it
    EXPECT_TRUE(bank.IsEngineEnvelopeAwake(7));
    EXPECT_FALSE(adsr.IsResting());
    bank.AdvanceEngineEnvelopesEverySample(kPitch, 1.0f);
    EXPECT_NE(adsr.GetValue(), value) << "moves toward the new sustain";
}
