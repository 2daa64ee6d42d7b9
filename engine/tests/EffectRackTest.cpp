#include "effects/rack/EffectRack.h"

#include "EngineParameterTable.h"
#include "FxTestSupport.h"
#include "ParamDecoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Ostrand::FenmarSynth;
using FxTest::Stereo;

namespace
{
using Local = EffectSlot::Local;

/** A rack set up at a rate and Reset, driven through the engine parameter indices like the processor. */
struct Rack
{
    explicit Rack(float sampleRate = 48000.0f) : rate(sampleRate), rack(std::make_unique<EffectRack>())
    {
        rack->SetSampleRate(rate);
        rack->Reset();
    }

    void Set(int slot, int local, float value)
    {
        ASSERT_TRUE(rack->SetParameter(
            EngineParameterTable::kFxFirst + uint32_t(slot) * EngineParameterTable::kFxSize + uint32_t(local), value));
    }
    void SetType(int slot, int type) { Set(slot, Local::kType, float(StepValue(type, FxType::kCount))); }

    /** Runs `in` through the rack in calls of `block` frames and returns the output. */
    Stereo Run(Stereo io, int block = kFxBlockFrames)
    {
        FxContext context;
        context.sampleRate = rate;
        for (size_t pos = 0; pos < io.Frames(); pos += size_t(block))
        {
            const int n = int(std::min<size_t>(size_t(block), io.Frames() - pos));
            rack->Process(io.left.data() + pos, io.right.data() + pos, n, context);
        }
        return io;
    }
    void Settle(double seconds) { Run(Stereo(size_t(seconds * rate))); }

    /**
     * Makes a slot a pure gain: a compressor at ratio 1 with its threshold at 0 dB (the signals
     * here stay far below it) and an output gain, fully wet.
     */
    void MakeGain(int slot, double gain)
    {
        SetType(slot, FxType::kCompressor);
        Set(slot, Local::kCompInGain, 0.5f);
        Set(slot, Local::kCompThresh, 1.0f);
        Set(slot, Local::kCompRatio, 0.0f);
        Set(slot, Local::kCompOutGain, float((std::log2(gain) + 3.9863138) / 11.958941));
        Set(slot, Local::kDryWet, 1.0f);
    }

    float rate;
    std::unique_ptr<EffectRack> rack;
};

Stereo Scaled(const Stereo& s, double gain)
{
    Stereo out(s.Frames());
    for (size_t i = 0; i < s.Frames(); ++i)
    {
        out.left[i] = float(s.left[i] * gain);
        out.right[i] = float(s.right[i] * gain);
    }
    return out;
}

void ExpectNearSignal(const Stereo& actual, const Stereo& expected, double relative)
{
    for (size_t i = 0; i < actual.Frames(); ++i)
    {
        ASSERT_NEAR(actual.left[i], expected.left[i], relative * std::fabs(expected.left[i]) + 1e-9) << i;
        ASSERT_NEAR(actual.right[i], expected.right[i], relative * std::fabs(expected.right[i]) + 1e-9) << i;
    }
}

/** Frames until the slot's crossfader is at 0 and stopped, running one frame per call. */
int FramesUntilFadedOut(Rack& r, int slot, int limit)
{
    const Stereo one = FxTest::Noise(1, 0.1f);
    for (int n = 1; n <= limit; ++n)
    {
        r.Run(one, 1);
        const ParamSmoother& fader = r.rack->GetSlot(slot).GetCrossfader();
        if (fader.GetCurrent() == 0.0 && !fader.IsMoving())
            return n;
    }
    return -1;
}
} // namespace

TEST(EffectRack, LevelCurveAndMasterVolume)
{
    struct Case
    {
        float v;
        double gain;
    };
    for (const Case& c : { Case { 0.0f, 0.0001 }, Case { 0.5f, 1.784 }, Case { 1.0f, 15.849 } })
    {
        SCOPED_TRACE(c.v);
        EXPECT_NEAR(EffectRack::LevelCurve(c.v), c.gain, 1e-3 * c.gain);

        Rack r;
        const Stereo in = FxTest::Noise(256, 0.01f);
        EXPECT_EQ(r.Run(in).left, in.left) << "Reset leaves the master volume at unity";
        ASSERT_TRUE(r.rack->SetParameter(EffectRack::kMasterVolIndex, c.v));
        r.Settle(0.05);
        EXPECT_FALSE(r.rack->GetMasterVolume().IsMoving());
        ExpectNearSignal(r.Run(in), Scaled(in, EffectRack::LevelCurve(c.v)), 1e-6);
    }
}

TEST(EffectRack, ResetPutsChainLevelsAndMasterVolumeAtRestStopped)
{
    Rack r;
    ASSERT_TRUE(r.rack->SetParameter(EffectRack::kFxMix1Index, 1.0f));
    ASSERT_TRUE(r.rack->SetParameter(EffectRack::kMasterVolIndex, 0.2f));
    r.Settle(0.001);
    r.rack->Reset();
    const double rest[3] = { 0.5, 0.5, 1.0 };
    const ParamSmoother* smoothers[3] = { &r.rack->GetChainLevel(0), &r.rack->GetChainLevel(1),
                                          &r.rack->GetMasterVolume() };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(smoothers[i]->GetCurrent(), rest[i]) << i;
        EXPECT_EQ(smoothers[i]->GetTarget(), rest[i]) << i;
        EXPECT_FALSE(smoothers[i]->IsMoving()) << i;
    }
    // Split with both chains empty: 0.5 + 0.5 of the same signal.
    ASSERT_TRUE(r.rack->SetParameter(EffectRack::kFxModeIndex, 1.0f));
    const Stereo in = FxTest::Noise(128, 0.1f);
    ExpectNearSignal(r.Run(in), in, 1e-6);
}

TEST(EffectRack, SerialAndSplitRoutingWithChainLevels)
{
    // Slots as gains 2, 0.5, 3 and 0.25: serial gives their product, split gives
    // g(FxMix1)·(slot 1 · slot 4) + g(FxMix2)·(slot 2 · slot 3).
    const double gains[4] = { 2.0, 0.5, 3.0, 0.25 };
    Rack r;
    for (int s = 0; s < 4; ++s)
        r.MakeGain(s, gains[s]);
    r.Settle(1.0);
    const Stereo in = FxTest::Noise(256, 0.01f, 3);
    ExpectNearSignal(r.Run(in), Scaled(in, 0.75), 2e-4);

    struct Case
    {
        float mix1, mix2;
    };
    for (const Case& c : { Case { 1.0f, 0.0f }, Case { 0.0f, 1.0f }, Case { 0.5f, 0.5f }, Case { 0.3f, 0.8f } })
    {
        SCOPED_TRACE(testing::Message() << c.mix1 << " " << c.mix2);
        ASSERT_TRUE(r.rack->SetParameter(EffectRack::kFxModeIndex, 0.0f));
        const ParamSmoother level1Before = r.rack->GetChainLevel(0);
        ASSERT_TRUE(r.rack->SetParameter(EffectRack::kFxMix1Index, c.mix1));
        ASSERT_TRUE(r.rack->SetParameter(EffectRack::kFxMix2Index, c.mix2));

        // In serial routing the new levels change nothing and do not move.
        ExpectNearSignal(r.Run(in), Scaled(in, 0.75), 2e-4);
        EXPECT_EQ(r.rack->GetChainLevel(0).GetCurrent(), level1Before.GetCurrent());

        // Switching to split uses them at once.
        ASSERT_TRUE(r.rack->SetParameter(EffectRack::kFxModeIndex, 1.0f));
        EXPECT_TRUE(r.rack->IsSplit());
        const double expected =
            EffectRack::LevelCurve(c.mix1) * gains[0] * gains[3] + EffectRack::LevelCurve(c.mix2) * gains[1] * gains[2];
        ExpectNearSignal(r.Run(in), Scaled(in, expected), 2e-4);
    }

    // With FxMix1 at 1 and FxMix2 at 0, chain B is at -80 dB: take its slots away and nothing
    // audible changes, while chain A plays at +24 dB.
    ASSERT_TRUE(r.rack->SetParameter(EffectRack::kFxMix1Index, 1.0f));
    ASSERT_TRUE(r.rack->SetParameter(EffectRack::kFxMix2Index, 0.0f));
    r.Settle(0.05);
    r.MakeGain(1, 8.0);
    r.MakeGain(2, 8.0);
    r.Settle(1.0);
    const Stereo out = r.Run(in);
    ExpectNearSignal(out, Scaled(in, 15.849 * 0.5 + 0.0001 * 64.0), 2e-4);
}

TEST(EffectRack, MixersEqualPowerForTheDelayFamilyLinearForTheOthers)
{
    for (float wet : { 0.5f, 0.8f })
    {
        SCOPED_TRACE(wet);
        // An analog delay writes silence for its first 12 ms after a clear, so the output there
        // is the dry signal times 1 - a².
        Rack delay;
        delay.SetType(0, FxType::kAnalogDelay);
        delay.Set(0, Local::kAnalogDelayTime, 0.5f);
        delay.Set(0, Local::kDryWet, wet);
        delay.Settle(0.1);
        ASSERT_NEAR(delay.rack->GetSlot(0).GetCrossfader().GetCurrent(), wet, 1e-6);
        const Stereo in = FxTest::Noise(256, 0.5f, 4);
        ExpectNearSignal(delay.Run(in), Scaled(in, 1.0 - double(wet) * wet), 1e-5);

        // A gain stage of 2 through the linear mixer: 2·a + (1 - a).
        Rack gain;
        gain.MakeGain(0, 2.0);
        gain.Set(0, Local::kDryWet, wet);
        gain.Settle(1.0);
        ExpectNearSignal(gain.Run(in), Scaled(in, 2.0 * wet + 1.0 - wet), 2e-4);
    }
}

TEST(EffectRack, TypeSwitchingSnapsTheCrossfaderAndClearsTheNewUnitOnly)
{
    Rack r;
    // Slot 3 holds a reverb that has heard a signal.
    r.SetType(2, FxType::kReverb);
    r.Set(2, Local::kReverbSize, 1.0f);
    r.Set(2, Local::kDryWet, 1.0f);
    r.Run(FxTest::Noise(24000, 0.5f));
    EXPECT_EQ(r.rack->GetSlot(2).GetTypeWord(), 2 * FxType::kReverb);
    EXPECT_GT(FxTest::Peak(r.Run(Stereo(256)).left), 1e-3f) << "the tail rings on";

    // The same type again does nothing: the tail is still there.
    r.SetType(2, FxType::kReverb);
    EXPECT_GT(FxTest::Peak(r.Run(Stereo(256)).left), 1e-3f);

    // To an analog delay: the wet amount is kept (snapped to the stored dry/wet, not ramping).
    r.SetType(2, FxType::kAnalogDelay);
    const ParamSmoother& fader = r.rack->GetSlot(2).GetCrossfader();
    EXPECT_EQ(fader.GetCurrent(), 1.0);
    EXPECT_FALSE(fader.IsMoving());
    EXPECT_EQ(r.rack->GetSlot(2).GetTypeWord(), 2 * FxType::kAnalogDelay);
    EXPECT_EQ(FxTest::Peak(r.Run(Stereo(4800)).left), 0.0f) << "a fresh delay is silent";

    // Back to the reverb: it starts from a cleared state.
    r.SetType(2, FxType::kReverb);
    EXPECT_EQ(fader.GetCurrent(), 1.0);
    const Stereo tail = r.Run(Stereo(4800));
    EXPECT_EQ(FxTest::Peak(tail.left), 0.0f);
    EXPECT_EQ(FxTest::Peak(tail.right), 0.0f);

    // A type change re-reads the bypass: a bypassed slot stays bypassed and faded out.
    r.Set(2, Local::kBypass, 1.0f);
    r.Settle(0.1);
    r.SetType(2, FxType::kPhaser);
    EXPECT_EQ(r.rack->GetSlot(2).GetTypeWord(), 2 * FxType::kPhaser + 1);
    EXPECT_EQ(fader.GetCurrent(), 0.0);
    EXPECT_FALSE(fader.IsMoving());
    const Stereo in = FxTest::Noise(256, 0.5f, 8);
    EXPECT_EQ(r.Run(in).left, in.left) << "a bypassed, faded-out slot leaves the signal alone";

    // While bypassed, DryWet is only stored; switching the bypass off ramps to it.
    r.Set(2, Local::kDryWet, 0.3f);
    EXPECT_EQ(fader.GetTarget(), 0.0);
    r.Set(2, Local::kBypass, 0.0f);
    EXPECT_EQ(fader.GetTarget(), 0.3f);
    EXPECT_TRUE(fader.IsMoving());
}

TEST(EffectRack, BypassFadesTheWetSignalOutAtTheTypesSpeed)
{
    struct Case
    {
        int type;
        float rate;
        double seconds; // 5·T
    };
    const Case cases[] = {
        { FxType::kAnalogDelay, 48000.0f, 0.05 }, { FxType::kReverb, 48000.0f, 0.05 },
        { FxType::kPhaser, 96000.0f, 0.05 },      { FxType::kFilter, 48000.0f, 0.0165 },
        { FxType::kOverdrive, 44100.0f, 0.0165 }, { FxType::kBitCrusher, 48000.0f, 0.0165 },
        { FxType::kEqualizer, 96000.0f, 0.0165 }, { FxType::kCompressor, 48000.0f, 0.0165 },
        { FxType::kChorus, 44100.0f, 0.05 },      { FxType::kDigiDelay, 48000.0f, 0.05 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.rate);
        Rack r(c.rate);
        r.SetType(1, c.type);
        r.Set(1, Local::kDryWet, 1.0f);
        r.Settle(0.2);
        r.Set(1, Local::kBypass, 1.0f);
        const int expected = int(std::ceil(c.seconds * c.rate));
        const int frames = FramesUntilFadedOut(r, 1, 2 * expected);
        EXPECT_GE(frames, expected);
        EXPECT_LE(frames, expected + 2);
    }
}

TEST(EffectRack, BypassedSlotIsClearedOnceFadedOut)
{
    // An echo half a second after a burst; the slot is bypassed right after the burst and
    // switched on again before the echo is due.
    auto run = [](bool bypassBetween)
    {
        Rack r;
        r.SetType(0, FxType::kAnalogDelay);
        r.Set(0, Local::kAnalogDelayTime, 0.7f); // 0.988·0.49 + 0.012 = 0.496 s
        r.Set(0, Local::kDryWet, 1.0f);
        r.Settle(0.1);
        r.Run(FxTest::Noise(480, 0.5f, 5));
        if (bypassBetween)
            r.Set(0, Local::kBypass, 1.0f);
        r.Settle(0.1);
        EXPECT_EQ(r.rack->GetSlot(0).GetCrossfader().GetCurrent(), bypassBetween ? 0.0 : 1.0);
        r.Set(0, Local::kBypass, 0.0f);
        return r.Run(Stereo(24000));
    };
    EXPECT_GT(FxTest::Peak(run(false).left), 0.02f);
    EXPECT_EQ(FxTest::Peak(run(true).left), 0.0f);
}

TEST(EffectRack, FlangerMixesItselfAndKeepsRunningWhenBypassed)
{
    Rack r;
    r.SetType(0, FxType::kFlanger);
    r.Set(0, Local::kFlangerDepth, 1.0f);
    r.Set(0, Local::kDryWet, 0.7f);
    r.Settle(0.3);
    const FlangerFx& flanger = r.rack->GetSlot(0).Units().flanger;
    EXPECT_NEAR(flanger.GetMixControl(), 0.7f, 1e-6f);
    EXPECT_EQ(r.rack->GetSlot(0).GetCrossfader().GetTarget(), 0.0) << "the flanger has no crossfader";

    r.Set(0, Local::kBypass, 1.0f);
    r.Settle(0.3);
    EXPECT_EQ(flanger.GetMixControl(), 0.0f);
    // Still running: the dry tap delays the signal by one sample.
    const Stereo in = FxTest::Noise(256, 0.5f, 6);
    const Stereo out = r.Run(in);
    for (size_t i = 1; i < in.Frames(); ++i)
        ASSERT_EQ(out.left[i], in.left[i - 1]) << i;
}

TEST(EffectRack, CompMeterIsPublishedForCompressorSlotsOnly)
{
    Rack r;
    float store[EngineParameterTable::kValueCount] = {};
    const uint32_t meterIndex[4] = { 1752, 1815, 1878, 1941 }; // "Fx1CompMeter" .. "Fx4CompMeter"
    for (uint32_t index : meterIndex)
        store[index] = 0.77f;
    r.rack->BindCompMeters(store);

    r.SetType(0, FxType::kCompressor);
    r.Set(0, Local::kCompThresh, 1.0f); // 0 dB
    r.Set(0, Local::kCompRatio, 1.0f);  // 20:1
    r.Set(0, Local::kCompInGain, 0.5f);
    r.Set(0, Local::kCompOutGain, 1.0f / 3.0f);
    r.Set(0, Local::kDryWet, 1.0f);
    r.SetType(1, FxType::kReverb);
    r.SetType(3, FxType::kChorus);
    Stereo full(48000);
    std::fill(full.left.begin(), full.left.end(), 1.0f);
    std::fill(full.right.begin(), full.right.end(), 1.0f);
    r.Run(full);

    // |l| + |r| = 2 is 6.02 dB over the threshold; at 20:1 the reduction is 6.02·0.95 dB.
    EXPECT_NEAR(store[meterIndex[0]], 20.0 * std::log10(2.0) * 0.95 / 60.0, 1e-3);
    EXPECT_EQ(r.rack->GetSlot(0).GetCompMeter(), store[meterIndex[0]]);
    EXPECT_EQ(r.rack->GetSlot(0).Units().compressor.GetMeter(), store[meterIndex[0]]);
    for (int s = 1; s < 4; ++s)
        EXPECT_EQ(store[meterIndex[s]], 0.77f) << "never written for slot " << s + 1;

    // While the bypass fades, the meter still shows; once faded out it reads 0.
    r.Set(0, Local::kBypass, 1.0f);
    r.Run(Stereo(32));
    EXPECT_GT(store[meterIndex[0]], 0.0f);
    r.Run(Stereo(1600));
    EXPECT_EQ(store[meterIndex[0]], 0.0f);
}

TEST(EffectRack, PanicClearsTheCurrentUnits)
{
    Rack r;
    for (int s = 0; s < 4; ++s)
    {
        r.SetType(s, s % 2 == 0 ? FxType::kAnalogDelay : FxType::kDigiDelay);
        r.Set(s, Local::kDryWet, 0.5f);
    }
    r.Settle(0.1);
    r.Run(FxTest::Noise(4800, 0.5f));
    EXPECT_GT(FxTest::Peak(r.Run(Stereo(4800)).left), 1e-3f);
    r.rack->Panic();
    EXPECT_EQ(FxTest::Peak(r.Run(Stereo(48000)).left), 0.0f);
}

TEST(EffectRack, ParameterDispatchAndOddBlockLengths)
{
    Rack r;
    EXPECT_FALSE(r.rack->SetParameter(1688, 0.5f));
    EXPECT_FALSE(r.rack->SetParameter(1945, 0.5f));
    EXPECT_FALSE(r.rack->SetSlotParameter(4, 0, 0.5f));
    EXPECT_FALSE(r.rack->SetSlotParameter(0, 63, 0.5f));
    EXPECT_TRUE(EffectRack::HandlesIndex(1689));
    EXPECT_TRUE(EffectRack::HandlesIndex(1944));
    EXPECT_FALSE(EffectRack::HandlesIndex(1945));

    // "Fx3Type" (1690 + 2·63) selects slot 3; "Fx3OverdriveLevel" reaches its overdrive.
    ASSERT_TRUE(r.rack->SetParameter(1690 + 126, float(StepValue(FxType::kOverdrive, 12))));
    ASSERT_TRUE(r.rack->SetParameter(1690 + 126 + Local::kOverdriveLevel, 0.25f));
    EXPECT_EQ(r.rack->GetSlot(2).GetType(), FxType::kOverdrive);
    r.Set(2, Local::kDryWet, 1.0f);
    r.Settle(0.3);
    EXPECT_FLOAT_EQ(r.rack->GetSlot(2).Units().overdrive.GetOutputGain(), 0.25f * 0.9783966f);

    // Calls longer than a block are sliced into blocks: with slots whose work does not depend on
    // the slicing, any call length gives the same result.
    auto run = [](int block)
    {
        Rack rack;
        rack.SetType(0, FxType::kChorus);
        rack.Set(0, Local::kDryWet, 0.6f);
        rack.SetType(1, FxType::kFilter);
        rack.Set(1, Local::kDryWet, 1.0f);
        rack.rack->SetParameter(EffectRack::kMasterVolIndex, 0.3f);
        return rack.Run(FxTest::Noise(3200, 0.5f, 2), block);
    };
    const Stereo sliced = run(32);
    EXPECT_EQ(run(100).left, sliced.left);
    EXPECT_EQ(run(1000).right, sliced.right);
}

TEST(EffectRack, EveryTypeAtExtremeSettingsKeepsTheOutputFinite)
{
    Rack r;
    const Stereo loud = FxTest::Noise(4800, 1e3f, 12);
    for (int type = 1; type < FxType::kCount; ++type)
        for (float knob : { 0.0f, 1.0f })
        {
            SCOPED_TRACE(testing::Message() << "type " << type << " knob " << knob);
            for (int s = 0; s < 4; ++s)
            {
                for (int local = Local::kAnalogDelayTime; local < Local::kCompMeter; ++local)
                    r.Set(s, local, knob);
                r.SetType(s, type);
                r.Set(s, Local::kDryWet, 1.0f);
            }
            ASSERT_TRUE(FxTest::AllFinite(r.Run(loud)));
        }
}
