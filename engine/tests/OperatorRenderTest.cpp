// Operator evaluation: sample values, carriers, bypass and mute, panning, filter, feedback, activity.
#include "operators/OperatorBank.h"
#include "operators/OperatorFilter.h"
#include "tables/CarrierGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Ostrand::FenmarSynth;

namespace
{
constexpr int32_t kPitch = 32768; // note 69 at tuning step 64

constexpr uint8_t Op(int32_t j)
{
    return static_cast<uint8_t>(1u << (j - 1));
}

/** One voice on an operator bank, with envelopes that can be held at a fixed output. */
struct Voice
{
    EnvelopeBank envelopes;
    OperatorBank bank { envelopes };
    OperatorVoice voice {};
    VoiceEnvelopes env {};
    int32_t activity = 3;

    explicit Voice(const AlgorithmRows& rows)
    {
        bank.AttachVoice(0, &voice, &env);
        envelopes.AttachVoice(0, &env);
        bank.SetRenderedVoiceCount(1);
        envelopes.SetRenderedVoiceCount(1);
        bank.SetAlgorithmMatrix(rows);
        for (int32_t k = 0; k < kOperatorCount; ++k)
            bank.SetFreqCoarse(k, 2); // ratio 1
    }
    Voice() : Voice(AlgorithmRows {}) {}

    /** Operator k's envelope running (stage 1) at a fixed output in envelope units (0 = full level). */
    void Hold(int32_t k, int32_t value = 0)
    {
        FenmarAmpEnv& e = env.mOperators[k].mKinds.mClassic;
        e.KeyOn(envelopes.Settings(k));
        e.SetValue(value);
    }
    /** Operator k's envelope idle (stage 0, silent). */
    void Idle(int32_t k) { env.mOperators[k].mKinds.mClassic.Reset(); }

    OperatorSample Render(int32_t panOffset = 0) { return bank.RenderOperators(voice, env, panOffset, activity); }
    void Advance() { bank.AdvancePhases(voice, kPitch, kPitch, 0, 0); }

    /** n samples of the left channel, stepping the phases. */
    std::vector<int32_t> Left(int32_t n)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < n; ++i)
        {
            out.push_back(Render().mLeft);
            Advance();
        }
        return out;
    }
};

AlgorithmRows Rows(uint8_t carriers, std::initializer_list<std::pair<int32_t, uint8_t>> modulators = {})
{
    AlgorithmRows rows {};
    rows[0] = carriers;
    for (const auto& [op, row] : modulators)
        rows[op] = row;
    return rows;
}

/** A plain sine from carrier 1 at full level: the reference for modulation that cancels out. */
std::vector<int32_t> PlainSine(int32_t n)
{
    Voice v(Rows(Op(1)));
    v.Hold(0);
    return v.Left(n);
}
} // namespace

TEST(OperatorRender, FullScaleSinePeaksAt32745AndMinus32746)
{
    Voice v(Rows(Op(1)));
    v.Hold(0);
    Voice inverted(Rows(Op(1)));
    inverted.Hold(0);
    inverted.bank.SetOscPolarity(0, true);
    int32_t highest = 0;
    int32_t lowest = 0;
    for (uint32_t i = 0; i < 4096; ++i)
    {
        v.voice.mOperators[0].mPhase = i << 20;
        inverted.voice.mOperators[0].mPhase = i << 20;
        const OperatorSample s = v.Render();
        EXPECT_EQ(s.mRight, s.mLeft);
        highest = std::max(highest, s.mLeft);
        lowest = std::min(lowest, s.mLeft);
        ASSERT_EQ(inverted.Render().mLeft, -(s.mLeft + 1)) << i; // polarity: the one's complement
    }
    EXPECT_EQ(highest, 32745);
    EXPECT_EQ(lowest, -32746);
}

TEST(OperatorRender, CarrierGainKeepsSixCarriersAtTheLevelOfOne)
{
    Voice v(Rows(0b111111));
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        v.Hold(k);
        v.voice.mOperators[k].mPhase = 1023u << 20; // the peak entry
    }
    const OperatorSample s = v.Render();
    ASSERT_EQ(s.mLeft % 6, 0);
    const double each = s.mLeft / 6.0;
    EXPECT_EQ(CarrierGain[5], 662);
    EXPECT_NEAR(20.0 * std::log10(32745.0 / each), 662 * 20.0 * std::log10(2.0) / 256.0, 0.01); // 15.6 dB
    EXPECT_NEAR(s.mLeft, 32745, 32745 * 0.01);
}

TEST(OperatorRender, AttenuationsOfTheCarrier)
{
    struct Case
    {
        const char* name;
        int32_t unisonCorrection;
        int32_t ampModSens;
        int32_t amAttenuation;
        int32_t envelope;
        int32_t levelUnits; // expected total attenuation in level units
    };
    const Case cases[] = {
        { "full level", 0, 0, 0, 0, 0 },
        { "unison correction", 256, 0, 0, 0, 256 },
        { "envelope", 0, 0, 0, 100 * 16384, 100 },
        { "AM sensitivity 3 takes half the AM attenuation", 0, 3, 64, 0, 32 },
        { "AM sensitivity 1 takes an eighth", 0, 1, 64, 0, 8 },
        { "AM sensitivity 0 ignores it", 0, 0, 64, 0, 0 },
    };
    for (const Case& c : cases)
    {
        Voice v(Rows(Op(1)));
        v.Hold(0, c.envelope);
        v.bank.SetUnisonGainCorrection(c.unisonCorrection);
        v.bank.SetAmpModSens(0, c.ampModSens);
        v.bank.SetAmAttenuation(c.amAttenuation);
        v.voice.mOperators[0].mPhase = 1023u << 20;
        EXPECT_NEAR(v.Render().mLeft, 32745.0 * std::exp2(-c.levelUnits / 256.0), 12.0) << c.name;
    }
}

TEST(OperatorRender, CarrierBeyondTheThresholdIsExactlySilent)
{
    // At 4075 level units a negative sample still reads as -1 (the one's complement of 0); from
    // 4076 on a carrier is cut to exact zeros, so it adds no offset.
    for (int32_t level : { 4075, 4076, 4095 })
    {
        Voice v(Rows(Op(1)));
        v.Hold(0, level * 16384);
        bool sawMinusOne = false;
        for (uint32_t i = 0; i < 4096; i += 16)
        {
            v.voice.mOperators[0].mPhase = i << 20;
            const int32_t y = v.Render().mLeft;
            ASSERT_TRUE(y == 0 || y == -1) << level;
            sawMinusOne |= y == -1;
        }
        EXPECT_EQ(sawMinusOne, level < 4076) << level;
    }
}

TEST(OperatorRender, NoAlgorithmMeansSilence)
{
    Voice v; // no AlgMatrix ever received: all control bytes 0, no carriers
    for (int32_t k = 0; k < kOperatorCount; ++k)
        v.Hold(k);
    for (int32_t i = 0; i < 200; ++i)
    {
        const OperatorSample s = v.Render();
        ASSERT_EQ(s.mLeft, 0);
        ASSERT_EQ(s.mRight, 0);
        v.Advance();
    }
    EXPECT_EQ(v.activity & 2, 0); // and the voice stops rendering
}

TEST(OperatorRender, BypassPassesTheInputAndMuteWins)
{
    const int32_t n = 300;
    // Stack 3 -> 2 -> 1 with operator 2 bypassed sounds like the two-operator stack 2 -> 1
    // (every operator runs the same sine from the same phase, so 3 passed on equals 2 itself).
    Voice bypassed(Rows(Op(1), { { 1, Op(2) }, { 2, Op(3) } }));
    bypassed.Hold(0);
    bypassed.Hold(1);
    bypassed.Hold(2);
    bypassed.bank.SetOscBypass(1, true);
    Voice direct(Rows(Op(1), { { 1, Op(2) } }));
    direct.Hold(0);
    direct.Hold(1);
    EXPECT_EQ(bypassed.Left(n), direct.Left(n));

    // Muted and bypassed: operator 2 is rendered (silent), so operator 1 plays unmodulated.
    Voice muted(Rows(Op(1), { { 1, Op(2) }, { 2, Op(3) } }));
    muted.Hold(0);
    muted.Hold(1, kEnvSilent); // what a muted operator's envelope settles at
    muted.Hold(2);
    muted.bank.SetOscBypass(1, true);
    muted.bank.SetOperatorOn(1, true);
    EXPECT_EQ(muted.Left(n), PlainSine(n));
}

TEST(OperatorRender, BypassedCarrierIsScaledByTheCarrierGain)
{
    const int32_t n = 300;
    Voice modulatorHeard(Rows(Op(2))); // operator 2 as the carrier: its plain output
    modulatorHeard.Hold(1);
    const std::vector<int32_t> y = modulatorHeard.Left(n);

    Voice v(Rows(Op(1), { { 1, Op(2) } }));
    v.Hold(0);
    v.Hold(1);
    v.bank.SetOscBypass(0, true);
    EXPECT_EQ(v.Left(n), y); // one carrier: gain 1

    Voice half(Rows(Op(1), { { 1, Op(2) } }));
    half.Hold(0);
    half.Hold(1);
    half.bank.SetOscBypass(0, true);
    half.bank.SetUnisonGainCorrection(256); // 2^(-256 / 256) = 0.5
    const std::vector<int32_t> scaled = half.Left(n);
    for (int32_t i = 0; i < n; ++i)
        ASSERT_EQ(scaled[i], static_cast<int32_t>(y[i] * 0.5)) << i;
}

TEST(OperatorRender, ModulationShiftsTheTableIndexByHalfTheInput)
{
    // y1 = sine entry ((y2 / 2, truncated toward zero) + (phase1 >> 20)) & 0xFFF.
    Voice heard(Rows(Op(2))); // operator 2 on its own, as a carrier at full level: its raw output
    heard.Hold(1);
    Voice single(Rows(Op(1))); // operator 1 on its own: the sine at a given entry
    single.Hold(0);
    Voice stack(Rows(Op(1), { { 1, Op(2) } }));
    stack.Hold(0);
    stack.Hold(1);
    for (uint32_t i = 0; i < 4096; i += 7)
    {
        const uint32_t phase2 = i << 20;
        const uint32_t phase1 = ((i * 13) & 0xFFF) << 20;
        heard.voice.mOperators[1].mPhase = phase2;
        const int32_t y2 = heard.Render().mLeft;
        single.voice.mOperators[0].mPhase =
            static_cast<uint32_t>(((y2 / 2) + static_cast<int32_t>(phase1 >> 20)) & 0xFFF) << 20;
        stack.voice.mOperators[1].mPhase = phase2;
        stack.voice.mOperators[0].mPhase = phase1;
        ASSERT_EQ(stack.Render().mLeft, single.Render().mLeft) << i;
    }
}

TEST(OperatorRender, CarrierPassesItsInputOnToTheNextOperator)
{
    // 3 modulates carriers 2 and 1: carrier 2 hands its input (not its output) on, so both
    // carriers play the same modulated wave. Panned apart, each channel shows one of them.
    Voice v(Rows(static_cast<uint8_t>(Op(1) | Op(2)), { { 1, Op(3) }, { 2, Op(3) } }));
    v.Hold(0);
    v.Hold(1);
    v.Hold(2);
    v.bank.SetCarrierPan(1, 0.0); // operator 2 left
    v.bank.SetCarrierPan(0, 1.0); // operator 1 right
    for (int32_t i = 0; i < 300; ++i)
    {
        const OperatorSample s = v.Render();
        ASSERT_EQ(s.mLeft, s.mRight) << i;
        v.Advance();
    }
}

TEST(OperatorRender, ModLevelMovesModulatorsButNotCarriers)
{
    const int32_t n = 300;
    Voice alone(Rows(Op(1)));
    alone.Hold(0);
    alone.bank.SetModLevel(-1.0);
    EXPECT_EQ(alone.Left(n), PlainSine(n));

    Voice stack(Rows(Op(1), { { 1, Op(2) } }));
    stack.Hold(0);
    stack.Hold(1);
    const std::vector<int32_t> modulated = stack.Left(n);
    EXPECT_NE(modulated, PlainSine(n));

    Voice quiet(Rows(Op(1), { { 1, Op(2) } }));
    quiet.Hold(0);
    quiet.Hold(1);
    quiet.bank.SetModLevel(-1.0); // modulators 127 * 32 level units down: silent
    EXPECT_EQ(quiet.Left(n), PlainSine(n));
}

TEST(OperatorRender, ModulatorsIntoOneOperatorAreSummed)
{
    // Operators 2 and 3 both modulate 1; 3 is 2 with its polarity inverted, so the sum is
    // y + (-(y + 1)) = -1, which reads as no modulation at all.
    const int32_t n = 300;
    Voice v(Rows(Op(1), { { 1, static_cast<uint8_t>(Op(2) | Op(3)) } }));
    v.Hold(0);
    v.Hold(1);
    v.Hold(2);
    v.bank.SetOscPolarity(2, true);
    EXPECT_EQ(v.Left(n), PlainSine(n));

    v.bank.SetOscPolarity(2, false); // now they add up
    EXPECT_NE(v.Left(n), PlainSine(n));
}

TEST(OperatorRender, CarrierPanIsLinear)
{
    struct Case
    {
        double pan;
        int32_t panOffset;
        int32_t q;
    };
    const Case cases[] = {
        { 0.5, 0, 32768 },  { 0.0, 0, 0 },         { 1.0, 0, 65536 },
        { 0.25, 0, 16384 }, { 0.5, 40000, 65536 }, { 0.5, -8192, 24576 },
    };
    for (const Case& c : cases)
    {
        Voice v(Rows(Op(1)));
        v.Hold(0);
        v.bank.SetCarrierPan(0, c.pan);
        v.voice.mOperators[0].mPhase = 3071u << 20; // the trough: -32746
        const OperatorSample s = v.Render(c.panOffset);
        EXPECT_EQ(s.mLeft, std::max(((65536 - c.q) * -32746LL) / 32768, -65536LL)) << c.pan << " " << c.panOffset;
        EXPECT_EQ(s.mRight, std::max((c.q * -32746LL) / 32768, -65536LL)) << c.pan << " " << c.panOffset;
    }
}

TEST(OperatorRender, FilterRunsOnTheOperatorOutput)
{
    const int32_t n = 400;
    Voice plain(Rows(Op(1)));
    plain.Hold(0);
    plain.bank.SetFreqCoarse(0, 12); // ratio 11: 4.8 kHz
    const std::vector<int32_t> y = plain.Left(n);

    for (int32_t mode : { 0, 1, 2 })
    {
        Voice filtered(Rows(Op(1)));
        filtered.Hold(0);
        filtered.bank.SetFreqCoarse(0, 12);
        filtered.bank.SetOpFilterCutoff(0, 800.0f);
        filtered.bank.SetOpFilterQ(0, 2.0f);
        filtered.bank.SetOpFilterMode(0, mode);
        filtered.bank.SetOpFilterOn(0, true);
        filtered.bank.UpdateFilterKeyTracking(filtered.voice, 69);
        VoiceOperator reference = filtered.voice.mOperators[0];
        const std::vector<int32_t> out = filtered.Left(n);
        for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(out[i], OperatorFilter::Process(reference, y[i], mode + 1)) << mode << " " << i;
    }
}

TEST(OperatorRender, FeedbackPairs)
{
    // Carrier 1 feeds back on itself through the voice feedback pair: y / 256 at amount 1.
    Voice loop(Rows(Op(1), { { 1, Op(1) } }));
    loop.Hold(0);
    loop.bank.FeedbackScale(1.0f);
    ASSERT_EQ(loop.bank.Algorithm().mControl[0], kAlgNoInput | kAlgFeedbackIn | kAlgCarrier | kAlgFeedbackSource);
    int32_t previous = 0;
    for (int32_t i = 0; i < 50; ++i)
    {
        const int32_t y = loop.Render().mLeft;
        EXPECT_EQ(loop.voice.mFeedback[0], y / 256) << i;
        EXPECT_EQ(loop.voice.mFeedback[1], previous) << i;
        previous = loop.voice.mFeedback[0];
        loop.Advance();
    }
    loop.bank.FeedbackScale(0.0f); // no divisor: the pair receives 0
    loop.Render();
    EXPECT_EQ(loop.voice.mFeedback[0], 0);

    // Without a feedback loop the pair shifts zeros in.
    Voice none(Rows(Op(1)));
    none.voice.mFeedback = { 5, 7 };
    none.Render();
    EXPECT_EQ(none.voice.mFeedback, (std::array<int32_t, 2> { 0, 5 }));

    // Self-feedback: the raw output divided by the operator's divisor, and it changes the sound.
    Voice self(Rows(Op(1)));
    self.Hold(0);
    self.bank.SetOperatorFeedback(0, 2.0f); // divisor 128
    EXPECT_EQ(self.bank.Patch(0).mSelfFeedbackDivisor, 128);
    const std::vector<int32_t> out = self.Left(200);
    EXPECT_NE(out, PlainSine(200));
    self.voice.mOperators[0].mPhase = 1023u << 20;
    self.voice.mOperators[0].mSelfFeedback = { 0, 0 };
    const int32_t y = self.Render().mLeft;
    EXPECT_EQ(self.voice.mOperators[0].mSelfFeedback[0], y / 128);
}

TEST(OperatorRender, ActivityFollowsTheEnvelopesAndFilters)
{
    struct Case
    {
        const char* name;
        AlgorithmRows rows;
        std::vector<int32_t> held; // operators (0-based) with a running envelope
        bool bypassCarrier;
        bool sounding;
    };
    const Case cases[] = {
        { "carrier running", Rows(Op(1)), { 0 }, false, true },
        { "everything idle", Rows(Op(1)), {}, false, false },
        { "only a modulator running", Rows(Op(1), { { 1, Op(2) } }), { 1 }, false, false },
        { "bypassed carrier passing a running modulator", Rows(Op(1), { { 1, Op(2) } }), { 0, 1 }, true, true },
        { "bypassed carrier with an idle modulator", Rows(Op(1), { { 1, Op(2) } }), { 0 }, true, false },
    };
    for (const Case& c : cases)
    {
        Voice v(c.rows);
        for (int32_t k : c.held)
            v.Hold(k);
        v.bank.SetOscBypass(0, c.bypassCarrier);
        v.Render();
        EXPECT_EQ((v.activity & 2) != 0, c.sounding) << c.name;
        EXPECT_EQ(v.activity & 1, 1) << c.name; // bit 0 belongs to the envelopes
    }
}

TEST(OperatorRender, RingingFiltersKeepTheVoiceSounding)
{
    // Two filtered carriers still ringing after their envelopes ended: each marks the voice as
    // sounding. (Adding the marks instead would carry two of them into the modulator bit and cut
    // the voice off mid-ring.)
    Voice v(Rows(static_cast<uint8_t>(Op(1) | Op(2))));
    for (int32_t k : { 0, 1 })
    {
        v.bank.SetOpFilterMode(k, 0);
        v.bank.SetOpFilterOn(k, true);
        v.bank.SetOpFilterCutoff(k, 200.0f);
        v.bank.UpdateFilterKeyTracking(v.voice, 60);
        v.voice.mOperators[k].mFilterS1 = 3000.0;
        v.voice.mOperators[k].mFilterS2 = 3000.0;
    }
    const OperatorSample s = v.Render();
    EXPECT_NE(s.mLeft, 0);
    EXPECT_EQ(v.activity & 2, 2);
}

TEST(OperatorRender, MutedOperatorFallsSilentThroughItsLevel)
{
    Voice v(Rows(Op(1)));
    EnvelopeBank& e = v.envelopes;
    e.SetEnvRateMultiplier(0, false, kRateMulEffective, 1.0f);
    for (int32_t i = 0; i < 4; ++i)
    {
        e.SetFenmarEnvRate(0, i, 99.0f);
        e.SetFenmarEnvLevel(0, i, 99.0f);
    }
    v.bank.SetOutputLevel(0, 99);
    v.voice.mKeyPitch = 23208;
    v.bank.UpdateOperatorLevels(v.voice, v.env);
    e.TriggerOperatorEnvelopes(v.env);
    auto run = [&](int32_t n)
    {
        int32_t loudest = 0;
        for (int32_t i = 0; i < n; ++i)
        {
            e.AdvanceOperatorEnvelopes(v.env, kPitch, 0.125f, v.activity);
            loudest = std::max(loudest, std::abs(v.Render().mLeft));
            v.Advance();
        }
        return loudest;
    };
    run(4000);
    EXPECT_NEAR(run(500), 32745 * std::exp2(-240 / 256.0), 20); // level 240 at output level 99
    v.bank.SetOperatorOn(0, true);
    EXPECT_EQ(v.env.mOperators[0].mLevel, 4095);
    run(8000);
    EXPECT_EQ(run(500), 0);
}
