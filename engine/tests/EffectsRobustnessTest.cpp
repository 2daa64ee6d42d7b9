// Property checks shared by all effect units: loud noise, extreme settings, odd block sizes and
// sample rates from very low to far above what any host uses keep every output finite.

#include "effects/AnalogDelayFx.h"
#include "effects/ChorusFx.h"
#include "effects/DigiDelayFx.h"
#include "effects/FlangerFx.h"
#include "effects/PhaserFx.h"

#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Ostrand::FenmarSynth;
using FxTest::Stereo;

namespace
{
const float kRates[] = { 8000.0f, 44100.0f, 96000.0f, 192000.0f, 768000.0f, 2.0e6f };
const int kBlocks[] = { 1, 7, 32, 100 };

/** Every unit of one slot, set to one extreme (knob) value. */
struct Units
{
    AnalogDelayFx analog;
    DigiDelayFx digital;
    ChorusFx chorus;
    FlangerFx flanger;
    PhaserFx phaser;

    void Set(float x, float rate)
    {
        for (auto set : { &AnalogDelayFx::SetTime, &AnalogDelayFx::SetFeedback, &AnalogDelayFx::SetTone,
                          &AnalogDelayFx::SetRate, &AnalogDelayFx::SetDepth })
            (analog.*set)(x);
        for (auto set : { &DigiDelayFx::SetTime, &DigiDelayFx::SetRatio, &DigiDelayFx::SetFeedback,
                          &DigiDelayFx::SetSync, &DigiDelayFx::SetPingPong })
            (digital.*set)(x);
        for (auto set : { &ChorusFx::SetType, &ChorusFx::SetRate, &ChorusFx::SetAmount, &ChorusFx::SetDelay,
                          &ChorusFx::SetStereoWidth })
            (chorus.*set)(x);
        for (auto set : { &FlangerFx::SetRate, &FlangerFx::SetDepth, &FlangerFx::SetDelay, &FlangerFx::SetFeedback,
                          &FlangerFx::SetMix })
            (flanger.*set)(x);
        for (int i = 0; i < 2; ++i)
        {
            phaser.SetRate(i, x);
            phaser.SetRatio(i, x);
            phaser.SetDepth(i, x);
        }
        phaser.SetFeedback(x);
        phaser.SetSync(x);
        phaser.SetDualMode(x);
        analog.SetSampleRate(rate);
        digital.SetSampleRate(rate);
        chorus.SetSampleRate(rate);
        flanger.SetSampleRate(rate);
        phaser.SetSampleRate(rate);
    }
};

Stereo FlangeInPlace(FlangerFx& fx, Stereo io, int block)
{
    for (size_t pos = 0; pos < io.Frames(); pos += size_t(block))
        fx.Process(io.left.data() + pos, io.right.data() + pos,
                   int(std::min<size_t>(size_t(block), io.Frames() - pos)));
    return io;
}
} // namespace

TEST(EffectUnits, ExtremeInputsAndSettingsKeepOutputsFinite)
{
    auto units = std::make_unique<Units>();
    const Stereo loud = FxTest::Noise(6000, 1e4f, 7);
    for (float rate : kRates)
        for (float knob : { 0.0f, 1.0f, 1e9f, -1e9f })
            for (int block : kBlocks)
            {
                SCOPED_TRACE(testing::Message() << "rate " << rate << " knob " << knob << " block " << block);
                units->Set(knob, rate);
                const float tempos[] = { 120.0f, 999.0f, 0.0f };
                const float tempo = tempos[size_t(block) % 3];
                ASSERT_TRUE(FxTest::AllFinite(FxTest::Render(units->analog, loud, rate, block, tempo)));
                ASSERT_TRUE(FxTest::AllFinite(FxTest::Render(units->digital, loud, rate, block, tempo)));
                ASSERT_TRUE(FxTest::AllFinite(FxTest::Render(units->chorus, loud, rate, block, tempo)));
                ASSERT_TRUE(FxTest::AllFinite(FxTest::Render(units->phaser, loud, rate, block, tempo)));
                ASSERT_TRUE(FxTest::AllFinite(FlangeInPlace(units->flanger, loud, block)));
            }
}

TEST(EffectUnits, UnusableRatesGiveSilenceAndHarmNothing)
{
    auto units = std::make_unique<Units>();
    units->Set(0.5f, 48000.0f);
    const Stereo in = FxTest::Noise(256, 1.0f);
    for (float bad : { 0.0f, -44100.0f, std::nanf(""), INFINITY })
    {
        for (const Stereo& out : { FxTest::Render(units->analog, in, bad), FxTest::Render(units->digital, in, bad),
                                   FxTest::Render(units->chorus, in, bad), FxTest::Render(units->phaser, in, bad) })
        {
            EXPECT_EQ(FxTest::Peak(out.left), 0.0f) << bad;
            EXPECT_EQ(FxTest::Peak(out.right), 0.0f) << bad;
        }
    }
    // The units still work at a good rate afterwards.
    EXPECT_GT(FxTest::Peak(FxTest::Render(units->phaser, in, 48000.0f).left), 0.0f);
    EXPECT_GT(FxTest::Peak(FxTest::Render(units->chorus, in, 48000.0f).left), 0.0f);
}
