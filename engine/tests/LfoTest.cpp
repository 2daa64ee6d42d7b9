#include "lfo/LfoBank.h"
#include "tables/AmTable.h"
#include "tables/LfoTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Ostrand::FenmarSynth;

namespace
{

constexpr double kInternalRate = 49094.8;

/** The LFO value a wave gives at a phase (the phase is set, the rate is 0, one tick runs). */
int32_t ValueAt(int32_t wave, int32_t phase)
{
    LfoState lfo;
    lfo.SetWave(wave);
    lfo.mRateIncrement = 0;
    lfo.mPhase = phase;
    lfo.Tick(0);
    return lfo.mValue;
}

} // namespace

TEST(LfoTables, SineAmAndSyncTablesFollowTheirRules)
{
    for (int32_t i = 0; i < 64; ++i)
        EXPECT_EQ(LfoSineTable[i], std::lround(127.0 * std::sin((i + 0.5) / 64.0 * M_PI / 2.0))) << i;

    EXPECT_EQ(AmTable[0], 255);
    const std::vector<std::pair<int32_t, int32_t>> exceptions = {
        { 185, 15 }, { 206, 9 }, { 210, 8 }, { 215, 7 }, { 219, 6 }, { 224, 5 },
        { 229, 4 },  { 234, 3 }, { 239, 2 }, { 245, 1 }, { 250, 0 },
    };
    for (int32_t i = 1; i < 256; ++i)
    {
        int32_t expected = std::min(255, static_cast<int32_t>(std::floor(32.0 * std::log2(256.0 / i))));
        for (const auto& [index, value] : exceptions)
        {
            if (index == i)
                expected = value;
        }
        EXPECT_EQ(AmTable[i], expected) << i;
    }
    // The exceptions are one step off the rule.
    EXPECT_EQ(AmTable[185], static_cast<int32_t>(std::floor(32.0 * std::log2(256.0 / 185))) + 1);
    EXPECT_EQ(AmTable[250], static_cast<int32_t>(std::floor(32.0 * std::log2(256.0 / 250))) - 1);

    const uint8_t sync[] = { 2, 3, 4, 6, 8, 12, 16, 24, 32 };
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(LfoSyncTable[i], sync[i]);
    const int32_t sens[] = { 0, 10, 20, 33, 55, 92, 153, 255 };
    LfoBank bank;
    for (int32_t s = 0; s < 8; ++s)
    {
        bank.SetPitchModSens(s);
        EXPECT_EQ(bank.PitchModSensitivity(), sens[s]);
    }
}

TEST(LfoState, RateIncrementsInTwoRanges)
{
    struct Case
    {
        int32_t rate;
        int32_t increment;
    };
    const Case cases[] = {
        { 0, 11 }, { 1, 22 }, { 62, 159 * 11 }, { 63, 162 * 11 }, { 80, 206 * 22 }, { 99, 8670 }, { 150, 8670 },
    };
    for (const Case& c : cases)
    {
        LfoState lfo;
        lfo.SetRate(c.rate);
        EXPECT_EQ(lfo.mRateIncrement, c.increment) << c.rate;
    }
}

TEST(LfoState, FreePeriodAtRateZeroIsAbout16Seconds)
{
    LfoState lfo;
    lfo.SetWave(kLfoSawUp);
    lfo.SetRate(0);
    std::vector<int32_t> wraps;
    int32_t previous = 0;
    for (int32_t tick = 1; tick <= 3 * 65536 / 11; ++tick)
    {
        lfo.Tick(0);
        if (lfo.mPhase < previous)
            wraps.push_back(tick);
        previous = lfo.mPhase;
    }
    ASSERT_GE(wraps.size(), 2u);
    const int32_t period = wraps[1] - wraps[0];
    EXPECT_TRUE(period == 5957 || period == 5958) << period; // 65536 / 11 ticks
    // At 0x1F0A441 per sample a tick comes every 2^32 / 0x1F0A441 samples: about 16 s per cycle.
    const double seconds = period * (4294967296.0 / 0x1F0A441) / kInternalRate;
    EXPECT_NEAR(seconds, 16.0, 0.2);
}

TEST(LfoState, SyncedCycleFollowsTempo)
{
    LfoState lfo;
    lfo.SetSync(true);
    lfo.SetSyncLength(7); // one bar
    EXPECT_DOUBLE_EQ(lfo.mSyncIncrement, (1.0 / 240.0) / kInternalRate);
    std::vector<int32_t> wraps;
    for (int32_t n = 1; n <= 3 * 98190; ++n)
    {
        lfo.AdvanceSyncPhase(120.0f);
        if (lfo.mWrapped)
        {
            wraps.push_back(n);
            lfo.mWrapped = 0;
        }
    }
    ASSERT_GE(wraps.size(), 2u);
    // One bar at 120 BPM: 2 s = 98189.6 samples.
    EXPECT_NEAR(wraps[1] - wraps[0], 98189.6, 1.0);

    struct Case
    {
        int32_t index;
        double bars;
    };
    const Case lengths[] = { { 0, 8.0 }, { 6, 2.0 }, { 8, 0.5 }, { 12, 1.0 / 8 }, { 16, 1.0 / 32 } };
    for (const Case& c : lengths)
    {
        lfo.SetSyncLength(c.index);
        EXPECT_DOUBLE_EQ(lfo.mSyncIncrement, (1.0 / 240.0) / (c.bars * kInternalRate)) << c.index;
    }
    lfo.SetSyncLength(0.25, kInternalRate);
    EXPECT_DOUBLE_EQ(lfo.mSyncIncrement, (1.0 / 240.0) / (0.25 * kInternalRate));
}

TEST(LfoState, SyncValueComesFromThePhaseBeforeTheStep)
{
    LfoState lfo;
    lfo.SetSync(true);
    lfo.SetWave(kLfoSawUp);
    lfo.mSyncIncrement = 0.25 / 120.0;
    lfo.mSyncPhase = 0.5;
    const int32_t syncValue = lfo.AdvanceSyncPhase(120.0f);
    EXPECT_EQ(syncValue, 0x8000 ^ 0x8000);
    EXPECT_DOUBLE_EQ(lfo.mSyncPhase, 0.75);
    lfo.Tick(syncValue);
    EXPECT_EQ(lfo.mValue, 0); // saw up at p = 0
    EXPECT_DOUBLE_EQ(lfo.Phase(), 0.75);

    LfoState free;
    EXPECT_EQ(free.AdvanceSyncPhase(120.0f), 0);
    EXPECT_EQ(free.mSyncPhase, 0.0);
}

TEST(LfoState, Waves)
{
    struct Case
    {
        int32_t wave;
        int32_t phase;
        int32_t value;
    };
    const Case cases[] = {
        // Triangle: signed -128 rising to 127 over the first half, falling back over the second.
        { kLfoTriangle, 0x0000, 0x80 },
        { kLfoTriangle, 0x4000, 0x00 },
        { kLfoTriangle, 0x7FFF, 0x7F },
        { kLfoTriangle, 0x8000, 0x7F },
        { kLfoTriangle, 0xC000, 0xFF },
        { kLfoTriangle, 0xFFFF, 0x80 },
        { kLfoSawDown, 0x0000, 255 },
        { kLfoSawDown, 0x8000, 127 },
        { kLfoSawDown, 0xFFFF, 0 },
        { kLfoSawUp, 0x0000, 0 },
        { kLfoSawUp, 0x8000, 128 },
        { kLfoSawUp, 0xFFFF, 255 },
        { kLfoSquare, 0x0000, 127 },
        { kLfoSquare, 0x7FFF, 127 },
        { kLfoSquare, 0x8000, 128 },
        { kLfoSquare, 0xFFFF, 128 },
        // Sine: the quarter table, mirrored in the second quarter, inverted in the second half.
        { kLfoSine, 0x0000, 2 },
        { kLfoSine, 0x3F00, 127 },
        { kLfoSine, 0x4000, 127 },
        { kLfoSine, 0x7F00, 2 },
        { kLfoSine, 0x2000, 91 },
        { kLfoSine, 0x8000, 2 ^ 0xFF },
        { kLfoSine, 0xC000, 127 ^ 0xFF },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueAt(c.wave, c.phase), c.value) << "wave " << c.wave << " phase " << c.phase;
}

TEST(LfoState, SampleAndHoldDrawsOnCrossingOrWrap)
{
    LfoState lfo;
    lfo.SetWave(kLfoSampleAndHold);
    lfo.mRateIncrement = 0x4000;
    const int32_t draws[] = { 17, (17 * 179 + 17) & 0xFF, ((((17 * 179 + 17) & 0xFF) * 179) + 17) & 0xFF };
    std::vector<int32_t> values;
    for (int32_t i = 0; i < 12; ++i)
    {
        lfo.Tick(0);
        values.push_back(lfo.mValue);
    }
    // Phases 0x4000, 0x8000 (draw), 0xC000, 0, 0x4000, 0x8000 (draw), ...
    const std::vector<int32_t> expected = { 0,        draws[0], draws[0], draws[0], draws[0], draws[1],
                                            draws[1], draws[1], draws[1], draws[2], draws[2], draws[2] };
    EXPECT_EQ(values, expected);

    // Synced: a new value only after the sync phase wrapped.
    LfoState synced;
    synced.SetWave(kLfoSampleAndHold);
    synced.SetSync(true);
    synced.mSyncIncrement = 0.3 / 120.0;
    std::vector<int32_t> syncedValues;
    for (int32_t i = 0; i < 5; ++i)
    {
        synced.Tick(synced.AdvanceSyncPhase(120.0f));
        syncedValues.push_back(synced.mValue);
    }
    // Phase 0.3, 0.6, 0.9, 0.2 (wrapped), 0.5.
    EXPECT_EQ(syncedValues, (std::vector<int32_t> { 0, 0, 0, draws[0], draws[0] }));
}

TEST(LfoState, DelayRampAfterConstructionAndNoteStart)
{
    LfoState lfo;
    lfo.SetDelay(0); // fastest: increment 19 << 8
    EXPECT_EQ(lfo.mDelayIncrement, 4864);
    std::vector<int32_t> ramp;
    for (int32_t tick = 1; tick <= 28; ++tick)
    {
        lfo.Tick(0);
        ramp.push_back(lfo.mDelayRamp);
    }
    EXPECT_EQ(ramp[12], 0);   // tick 13: counter 63232
    EXPECT_EQ(ramp[13], 19);  // tick 14 fills the counter
    EXPECT_EQ(ramp[25], 247); // tick 26
    EXPECT_EQ(ramp[26], 255); // tick 27: full
    EXPECT_EQ(ramp[27], 255);

    // Delay 0 never restarts at a note start; a real delay does.
    lfo.NoteStart();
    EXPECT_EQ(lfo.mDelayRamp, 255);
    lfo.SetDelay(50); // e = 49: 17 << 5
    EXPECT_EQ(lfo.mDelayIncrement, 544);
    lfo.NoteStart();
    EXPECT_EQ(lfo.mDelayRamp, 0);
    EXPECT_EQ(lfo.mDelayCounter, 0);
    for (int32_t tick = 1; tick <= 120; ++tick)
        lfo.Tick(0);
    EXPECT_EQ(lfo.mDelayRamp, 0);
    lfo.Tick(0);
    EXPECT_EQ(lfo.mDelayRamp, 2); // 544 >> 8
    lfo.SetDelay(99);             // e = 0: 16 << 2, growth at least 1
    lfo.Tick(0);
    EXPECT_EQ(lfo.mDelayRamp, 3);
}

TEST(LfoState, KeySyncStartsTheSquareNegative)
{
    LfoState lfo;
    lfo.SetWave(kLfoSquare);
    lfo.SetRate(50);
    lfo.SetRetrig(true);
    for (int32_t i = 0; i < 37; ++i)
        lfo.Tick(0);
    lfo.NoteStart();
    EXPECT_EQ(lfo.mPhase, 0x7FFF);
    EXPECT_EQ(lfo.mSyncPhase, 0.0);
    lfo.Tick(0);
    EXPECT_EQ(lfo.Bipolar(), -128);

    // Without key sync the phase runs on.
    LfoState free;
    free.SetRate(50);
    free.Tick(0);
    const int32_t phase = free.mPhase;
    free.NoteStart();
    EXPECT_EQ(free.mPhase, phase);

    free.ResetPhase();
    EXPECT_EQ(free.mPhase, 0x7FFF);
    EXPECT_NEAR(free.Phase(), 65535.0 / 65536.0, 1e-12);
}

TEST(LfoState, OutputAsModulationSource)
{
    struct Case
    {
        int32_t value;
        int32_t ramp;
        float depth;
        bool bipolar;
        float output;
    };
    const Case cases[] = {
        { 127, 255, 1.0f, true, 127 * 255 * 3.0637257e-05f },
        { 128, 255, 1.0f, true, -128 * 255 * 3.0637257e-05f },
        { 128, 255, 0.5f, true, -0.5f * 128 * 255 * 3.0637257e-05f },
        { 127, 0, 1.0f, true, 0.0f },
        { 127, 0, 1.0f, false, 1.0f + (65025 * 3.07574e-05f - 2.0f) },   // about 1 while the ramp is 0
        { 127, 255, 1.0f, false, 1.0f + (65025 * 3.07574e-05f - 2.0f) }, // u = 255: top
        { 128, 255, 1.0f, false, -1.0f },                                // u = 0: bottom
    };
    for (const Case& c : cases)
    {
        LfoState lfo;
        lfo.mValue = c.value;
        lfo.mDelayRamp = c.ramp;
        lfo.SetAmplitude(c.depth);
        EXPECT_NEAR(lfo.Output(c.bipolar), c.output, 1e-6f) << c.value << " " << c.ramp << " " << c.bipolar;
    }
}

TEST(LfoBank, PitchAndAmplitudeModulation)
{
    LfoBank bank;
    bank.SetLfoPitchModDepth(99);
    bank.SetLfoAmpModDepth(50);
    EXPECT_EQ(bank.PitchModDepth(), 255);
    EXPECT_EQ(bank.AmpModDepth(), 128);
    bank.SetPitchModSens(7);
    LfoState& lfo = bank.Lfo(0);
    lfo.mDelayRamp = 255;

    struct PmCase
    {
        int32_t value;
        int32_t bend;
        int32_t pm;
    };
    const PmCase pmCases[] = {
        { 127, 0, 4000 },  // m = 126, depth 254: (126 * 254) >> 1 = 16002, low bits cleared, / 4
        { 128, 0, -4034 }, // m = -127: -16129 -> -16136 / 4
        { 0, 0, 0 },
        { 0, 8000, 2000 },      // the bend alone
        { 127, 0x7FFF, -4192 }, // 16002 + 32767 wraps to -16767 -> -16768 / 4
    };
    for (const PmCase& c : pmCases)
    {
        lfo.mValue = c.value;
        EXPECT_EQ(bank.PitchModulation(c.bend), c.pm) << c.value << " " << c.bend;
    }

    // Amplitude: depth 0 gives index 255 and no attenuation; full depth at the negative peak is deepest.
    bank.SetLfoAmpModDepth(0);
    lfo.mValue = 128;
    EXPECT_EQ(bank.AmGainTarget(), 1.0);
    bank.SetLfoAmpModDepth(99);
    // da = 254, (254 * 255) >> 8 = 253, index ~253 & 0xFF = 2: AmTable 224 -> 2^-7.
    EXPECT_NEAR(bank.AmGainTarget(), std::pow(2.0, -7.0), 1e-12);
    lfo.mValue = 127; // positive peak: index 255
    EXPECT_EQ(bank.AmGainTarget(), 1.0);
    lfo.mDelayRamp = 0; // the delay ramp scales the depth too
    lfo.mValue = 128;
    EXPECT_EQ(bank.AmGainTarget(), 1.0);
    bank.SetLfoAmplitude(0, 0.5f);
    lfo.mDelayRamp = 255;
    // da = (int(127.5) * 255) >> 8 = 126, (126 * 255) >> 8 = 125, index 130: AmTable 31.
    EXPECT_NEAR(bank.AmGainTarget(), std::pow(2.0, -31.0 / 32.0), 1e-12);

    // The smoothed attenuation settles at -ln(gain) * 738.66, i.e. 512 per octave.
    bank.UpdateAmTarget();
    int32_t attenuation = 0;
    for (int32_t i = 0; i < 5000; ++i)
        attenuation = bank.StepAmSmoothing();
    EXPECT_NEAR(attenuation, 31.0 / 32.0 * 512.0, 1.0);
}

TEST(LfoBank, AdvanceSampleTicksBothLfos)
{
    LfoBank bank;
    bank.SetLfoRate(0, 99);
    bank.SetLfoRate(1, 0);
    bank.SetLfoSync(1, true);
    bank.SetLfoSyncLength(1, 16);
    bank.AdvanceSample(120.0f, false);
    EXPECT_EQ(bank.Lfo(0).mPhase, 0);
    EXPECT_GT(bank.Lfo(1).mSyncPhase, 0.0);
    bank.AdvanceSample(120.0f, true);
    EXPECT_EQ(bank.Lfo(0).mPhase, 8670);
    EXPECT_EQ(bank.Lfo(1).mPhase, 11); // the free phase still runs
    EXPECT_EQ(bank.LfoPhase(1), bank.Lfo(1).mSyncPhase);
    EXPECT_DOUBLE_EQ(bank.LfoPhase(0), ((8670 + 0x8000) & 0xFFFF) / 65536.0);

    bank.SetLfoRetrig(0, true);
    bank.NoteStart();
    EXPECT_EQ(bank.Lfo(0).mPhase, 0x7FFF);
    bank.ResetLfoPhase(1);
    EXPECT_EQ(bank.Lfo(1).mSyncPhase, 0.0);
    EXPECT_EQ(bank.Lfo(1).mPhase, 0x7FFF);
}

TEST(LfoState, SyncPhaseKeepsOnlyItsFractionalPart)
{
    // The phase after a step is the sum less its whole part, exactly: checked against the sum and
    // floor worked out here, for sums below 1, landing on 1, beyond 1 and 2, at 0 and below 0.
    struct Case
    {
        double phase;
        double increment;
        float tempo;
    };
    const Case cases[] = {
        { 0.0, 1e-6, 120.0f },
        { 0.5, 0.25 / 120.0, 120.0f },
        { 0.75, 0.25 / 120.0, 120.0f },
        { 0.9999999, 1e-6, 120.0f },
        { 0.3, 1.7 / 120.0, 120.0f },
        { 0.3, 2.5 / 120.0, 120.0f },
        { 0.0, 0.0, 120.0f },
        { 0.2, 0.5 / 120.0, -120.0f },
        { 0.0, 1e-6, -1.0f },
        { 1.0 - 0x1p-53, 0x1p-60, 1.0f },
        { 1.0 - 0x1p-53, 0x1p-54, 1.0f }, // the sum rounds up to 1
    };
    for (const Case& c : cases)
    {
        LfoState lfo;
        lfo.SetSync(true);
        lfo.mSyncPhase = c.phase;
        lfo.mSyncIncrement = c.increment;
        const double step = c.increment * c.tempo;
        const double sum = c.phase + step;
        const double expected = sum - std::floor(sum);
        const int32_t syncValue = lfo.AdvanceSyncPhase(c.tempo);
        EXPECT_EQ(std::signbit(lfo.mSyncPhase), std::signbit(expected)) << c.phase << " + " << step;
        EXPECT_EQ(lfo.mSyncPhase, expected) << c.phase << " + " << step;
        EXPECT_EQ(lfo.mWrapped, expected < step ? 1 : 0) << c.phase << " + " << step;
        EXPECT_EQ(syncValue, (static_cast<int32_t>(c.phase * 65536.0) & 0xFFFF) ^ 0x8000);
    }
}

TEST(LfoBank, AmSmoothingLeavesOutOnlyStepsThatChangeNothing)
{
    // The same LFO and depth changes into a bank that steps every sample and one that skips
    // settled steps: every attenuation matches, through long rests (the depth at 0, then a slow
    // LFO), targets that move after a rest, and a delay ramp restarted by a note.
    LfoBank plain;
    LfoBank skipping;
    plain.SetReferenceStepping(true);
    for (LfoBank* bank : { &plain, &skipping })
    {
        bank->SetLfoRate(0, 40);
        bank->SetLfoWave(0, kLfoSquare);
        bank->SetLfoDelay(0, 60);
    }
    struct Change
    {
        int32_t sample;
        void (*apply)(LfoBank&);
    };
    const Change changes[] = {
        { 20000, [](LfoBank& b) { b.SetLfoAmpModDepth(70); } }, // the target moves after a long rest
        { 60000, [](LfoBank& b) { b.NoteStart(); } },           // the fade-in starts again
        { 90000, [](LfoBank& b) { b.SetLfoRate(0, 0); } },      // a square that barely moves: rests
        { 180000, [](LfoBank& b) { b.SetLfoAmplitude(0, 0.25f); } },
        { 200000, [](LfoBank& b) { b.SetLfoAmpModDepth(0); } },
    };
    bool restedBeforeFirstChange = false;
    bool restedOnSquare = false;
    size_t next = 0;
    uint32_t counter = 0;
    for (int32_t sample = 0; sample < 240000; ++sample)
    {
        while (next < std::size(changes) && changes[next].sample == sample)
        {
            changes[next].apply(plain);
            changes[next].apply(skipping);
            ++next;
        }
        // The engine's order: phases and ticks, the target on a tick, then the smoothing.
        const bool tick = counter < 0x1F0A441u;
        counter += 0x1F0A441u;
        for (LfoBank* bank : { &plain, &skipping })
        {
            bank->AdvanceSample(120.0f, tick);
            if (tick)
                bank->UpdateAmTarget();
        }
        const int32_t expected = plain.StepAmSmoothing();
        ASSERT_EQ(skipping.StepAmSmoothing(), expected) << "sample " << sample;
        restedBeforeFirstChange = restedBeforeFirstChange || (sample < 20000 && skipping.AmSmoothingSettled());
        restedOnSquare = restedOnSquare || (sample > 170000 && skipping.AmSmoothingSettled());
    }
    EXPECT_TRUE(restedBeforeFirstChange) << "the skip was never taken";
    EXPECT_TRUE(restedOnSquare);
    EXPECT_FALSE(plain.AmSmoothingSettled()) << "reference stepping never settles";
}
