// Operator setters and conversions: levels, level scaling, pitch and phase, filter coefficients.
#include "operators/LevelScaling.h"
#include "operators/OperatorBank.h"
#include "operators/OperatorConversions.h"
#include "operators/OperatorFilter.h"
#include "operators/OperatorPitch.h"
#include "tables/ExpTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Ostrand::FenmarSynth;

namespace
{
/** Pitch of note 69 (key pitch 23208) at tuning step 64 with no pitch envelope: 0x8000. */
constexpr int32_t kNote69Pitch = ((0x4000 + 23208) & 0xFFFF) - 0x1BA8 + 64 * 4;
static_assert(kNote69Pitch == 32768);

/** An operator bank with a few attached voices, the first `rendered` of them rendered. */
struct Rig
{
    static constexpr int32_t kVoices = 4;
    EnvelopeBank envelopes;
    OperatorBank bank { envelopes };
    std::array<OperatorVoice, kVoices> voices {};
    std::array<VoiceEnvelopes, kVoices> voiceEnvelopes {};

    explicit Rig(int32_t rendered = kVoices)
    {
        for (int32_t v = 0; v < kVoices; ++v)
        {
            bank.AttachVoice(v, &voices[v], &voiceEnvelopes[v]);
            envelopes.AttachVoice(v, &voiceEnvelopes[v]);
        }
        bank.SetRenderedVoiceCount(rendered);
        envelopes.SetRenderedVoiceCount(rendered);
    }

    int32_t Level(int32_t v, int32_t k) const { return voiceEnvelopes[v].mOperators[k].mLevel; }

    /** Phase increment of operator k of voice 0 after one AdvancePhases. */
    int32_t Increment(int32_t k, int32_t pitch, int32_t globalMod = 0, int32_t memberMod = 0,
                      int32_t pitchWithoutEnvelope = -1)
    {
        bank.AdvancePhases(voices[0], pitch, pitchWithoutEnvelope < 0 ? pitch : pitchWithoutEnvelope, globalMod,
                           memberMod);
        return voices[0].mOperators[k].mIncrement;
    }
};

double Hz(int32_t increment)
{
    return OperatorPitch::IncrementToHz(increment);
}

/** The filter coefficient h written out from its formula, at the internal rate 49094.8 Hz. */
double FormulaH(double cutoff, bool keyFollow, int32_t key, double rate = 49094.8)
{
    double fc = cutoff;
    if (keyFollow)
    {
        const double follow = key > 60 ? (key - 60) * 0.014925373 : key * 0.016666668 - 1;
        double u = std::cbrt(fc * 5.000025000125e-05 - 5.0000250001250005e-06) + 0.5 * follow;
        u = std::max(u, 0.0);
        fc = u * u * u * 19999.9 + 0.1;
    }
    const double g = std::min(fc / rate, 0.49);
    return ((1.68838575608521 - g) + 0.639659279381447 / (0.500035154727511 - g)) * g;
}
} // namespace

// --- Conversions ---------------------------------------------------------------------------------

TEST(OperatorConversions, VelocitySensitivityWordSplitsIntoScaleAndBase)
{
    for (int32_t s = 0; s <= 7; ++s)
    {
        const int32_t word = OperatorConversions::VelocitySensWord(s);
        EXPECT_EQ(word & 0xFF, 32 * s) << s;
        EXPECT_EQ((word >> 8) & 0xFF, 15 - 2 * s) << s;
    }
}

TEST(OperatorConversions, FeedbackDivisorHalvesPerStepAndZeroMeansNone)
{
    for (int32_t x = 1; x <= 7; ++x)
        EXPECT_EQ(OperatorConversions::FeedbackDivisor(static_cast<float>(x)), 512 >> x) << x;
    EXPECT_EQ(OperatorConversions::FeedbackDivisor(3.5f), 45); // 512 * 2^-3.5 = 45.25
    EXPECT_EQ(OperatorConversions::FeedbackDivisor(0.0f), 0);
    EXPECT_EQ(OperatorConversions::FeedbackDivisor(-1.0f), 0);
}

TEST(OperatorConversions, GainPanDetuneAndFine)
{
    EXPECT_EQ(OperatorConversions::GainAttenuation(1.0), 0);
    EXPECT_EQ(OperatorConversions::GainAttenuation(0.5), 256 * 16384); // one octave down
    EXPECT_EQ(OperatorConversions::GainAttenuation(1.0e-6), 0x3FFFFFF);
    EXPECT_EQ(OperatorConversions::GainAttenuation(0.0), 0x3FFFFFF);
    EXPECT_EQ(OperatorConversions::PanWord(0.5), 32768);
    EXPECT_EQ(OperatorConversions::PanWord(1.0), 65536);
    EXPECT_EQ(OperatorConversions::DetuneWord(-3), 0x13);
    EXPECT_EQ(OperatorConversions::DetuneWord(7), 7);
    EXPECT_EQ(OperatorConversions::FineWord(1.0), 4096);
    EXPECT_EQ(OperatorConversions::FineWord(0.0), 0);
}

TEST(OperatorConversions, ModLevelReadsTheOutputLevelTableBothWays)
{
    struct Case
    {
        double x;
        int32_t offset;
    };
    const Case cases[] = {
        { 0.0, 0 },
        { 1.0, -127 * 0x80000 }, // d = table[99] = 0: modulators up by the whole table
        { -1.0, 127 * 0x80000 }, // d = table[0] = 127: modulators down
        { 0.5, -40632320 },      // b = 49.5, d = 49.5: -(127 - 49.5) * 0x80000
        { -0.5, 25952256 },      // b = 49.5, d = 49.5: 49.5 * 0x80000
        { 0.25, -27656192 },     // b = 24.75: d = 75 - 0.75, -(127 - 74.25) * 0x80000
        { -0.25, 12976128 },     // b = 74.25: d = 25 - 0.25, 24.75 * 0x80000
    };
    for (const Case& c : cases)
        EXPECT_EQ(OperatorConversions::ModLevelOffset(c.x), c.offset) << c.x;
}

// --- Operator level ------------------------------------------------------------------------------

TEST(OperatorLevel, FollowsOutputLevelVelocityAndMute)
{
    struct Case
    {
        const char* name;
        int32_t outputLevel;
        int32_t sensitivity;
        int32_t velocityWord;
        bool muted;
        int32_t level;
    };
    const Case cases[] = {
        { "full level, no velocity sensitivity: T = 15", 99, 0, 100, false, 240 },
        { "output level 0 is silent", 0, 0, 100, false, 4095 },
        { "muted", 99, 0, 100, true, 4095 },
        { "sensitivity 7, loudest velocity: T = (224 * 133 >> 8) + 1", 99, 7, 133, false, 16 * 117 },
        { "sensitivity 7, velocity word 0: T = 1 is held at 64", 99, 7, 0, false, 64 },
        { "output level 90: L = 9, T = 15 + 18", 90, 0, 0, false, 16 * 33 },
    };
    for (const Case& c : cases)
    {
        Rig rig(1);
        rig.bank.SetOutputLevel(0, c.outputLevel);
        rig.bank.SetVelocitySens(0, c.sensitivity);
        rig.voices[0].mVelocityWord = c.velocityWord;
        rig.voices[0].mKeyPitch = 23208;
        rig.bank.SetOperatorOn(0, c.muted);
        rig.bank.UpdateOperatorLevel(rig.voices[0], rig.voiceEnvelopes[0], 0);
        EXPECT_EQ(rig.Level(0, 0), c.level) << c.name;
    }
}

TEST(OperatorLevel, SettersUpdateOnlyTheRenderedVoices)
{
    Rig rig(2);
    rig.bank.SetOutputLevel(3, 99);
    EXPECT_EQ(rig.Level(0, 3), 240);
    EXPECT_EQ(rig.Level(1, 3), 240);
    EXPECT_EQ(rig.Level(2, 3), 4095); // not rendered: untouched
    rig.bank.SetOperatorOn(3, true);
    EXPECT_EQ(rig.Level(0, 3), 4095);
    rig.bank.SetOperatorOn(3, false);
    EXPECT_EQ(rig.Level(1, 3), 240);
}

// --- Level scaling -------------------------------------------------------------------------------

TEST(LevelScaling, ClassicTableFillsKeyGroupsFromTheBreakpoint)
{
    // Breakpoint 39: group b = 58 / 3 = 19 (keys 54..56). Left: linear attenuation at full depth
    // (99 * 165 >> 6 = 255); right: exponential boost at depth 50 (50 * 165 >> 6 = 128).
    const LevelScaleTable t = LevelScaling::BuildClassic(39, 99, 50, 0, 2);
    const std::pair<int32_t, int32_t> cases[] = {
        { 0, 127 },   // group 1, distance 18: linear 144 * 255 >> 8 = 143, limited to 127
        { 51, 7 },    // group 18, distance 1: linear 8 * 255 >> 8
        { 54, 0 },    // the breakpoint group reads the right curve at distance 0
        { 57, 0 },    // group 20, distance 1: exponential 1 * 128 >> 8
        { 84, -5 },   // group 29, distance 10: exponential 11 * 128 >> 8, boosting
        { 127, -67 }, // group 43, distance 24: exponential 134 * 128 >> 8
    };
    for (const auto& [key, value] : cases)
        EXPECT_EQ(t[key], value) << key;
    for (int32_t key = 0; key < 126; key += 3)
    {
        EXPECT_EQ(t[key + 1], t[key]) << key;
        EXPECT_EQ(t[key + 2], t[key]) << key;
    }
    EXPECT_EQ(t[126], t[127]); // group 43 holds only keys 126 and 127

    // Linear curve, distance 22 reads the 178 of the data (not 176): 178 * 255 >> 8 = 177 -> 127,
    // so check it at a depth where it stays below the limit: depth 40 -> 103, 178 * 103 >> 8 = 71.
    const LevelScaleTable u = LevelScaling::BuildClassic(0, 0, 40, 0, 0); // b = 6
    EXPECT_EQ(u[3 * (6 + 22 - 1)], 178 * 103 >> 8);
}

TEST(LevelScaling, KeyIndexPerMode)
{
    EXPECT_EQ(LevelScaling::KeyIndex(kLevelScaleClassic, 23208), 67); // note 69: 23208 * 3 >> 10
    EXPECT_EQ(LevelScaling::KeyIndex(kLevelScaleCurve, 23208), 69);   // 23208 / 341 + 1
    EXPECT_EQ(LevelScaling::KeyIndex(kLevelScaleCurve, 1000), 3);     // 1000 / 340 + 1
    EXPECT_EQ(LevelScaling::KeyIndex(kLevelScaleCurve, 0), 1);
    EXPECT_EQ(LevelScaling::KeyIndex(kLevelScaleCurve, 60000), 127);
    EXPECT_EQ(LevelScaling::KeyIndex(kLevelScaleClassic, 60000), 127);
}

TEST(LevelScaling, CurveTableSamplesTheSegmentsAndRepeatsTheLastEntry)
{
    // Flat at 1 up to x = 0.5, then straight down to 0 at x = 1.
    LevelScaleCurveData data;
    data.mCount = 2;
    data.mX[0] = 0.5f;
    data.mY[0] = 1.0f;
    data.mX[1] = 1.0f;
    data.mY[1] = 0.0f;
    const LevelScaleTable t = LevelScaling::BuildCurve(data);
    for (int32_t i = 0; i < 64; ++i) // u = i / 127 < 0.5
        EXPECT_EQ(t[i], 127) << i;   // |1 - 0.5| * 255 + 0.5 = 128 does not fit: held to 127
    for (int32_t i = 64; i < 127; ++i)
    {
        const double u = i * 0.007874016;
        const double g = 1.0 - (u - 0.5) / 0.5;
        const int32_t magnitude = static_cast<int32_t>(std::fabs(g - 0.5) * 255.0 + 0.5);
        EXPECT_EQ(t[i], g >= 0.5 ? magnitude : -magnitude) << i;
    }
    EXPECT_EQ(t[127], t[126]); // the points end at u = 1 after 127 entries

    // A bent segment: y0 + (y1 - y0) * (e^(c t) - 1) / (e^c - 1).
    LevelScaleCurveData bent;
    bent.mCount = 2;
    bent.mX = { 0.0f, 1.0f };
    bent.mY = { 0.0f, 1.0f };
    bent.mCurvature[0] = 2.0f;
    const LevelScaleTable b = LevelScaling::BuildCurve(bent);
    for (int32_t i = 0; i < 127; ++i)
    {
        const double u = i * 0.007874016;
        const double g = (std::exp(2.0 * u) - 1.0) / (std::exp(2.0) - 1.0);
        const int32_t magnitude = static_cast<int32_t>(std::fabs(g - 0.5) * 255.0 + 0.5);
        EXPECT_EQ(b[i], g >= 0.5 ? std::min(magnitude, 127) : -magnitude) << i;
    }
}

TEST(LevelScaling, CurveTableEdgeCases)
{
    LevelScaleCurveData none;
    EXPECT_EQ(LevelScaling::BuildCurve(none), LevelScaleTable {});

    LevelScaleCurveData early; // one point at x = 0.25: 32 entries, then the last one repeats
    early.mCount = 1;
    early.mX[0] = 0.25f;
    early.mY[0] = 0.75f;
    const LevelScaleTable e = LevelScaling::BuildCurve(early);
    for (int32_t i = 0; i < kLevelScaleKeys; ++i)
        EXPECT_EQ(e[i], 64) << i; // 0.25 * 255 + 0.5

    LevelScaleCurveData backwards = early; // a segment whose x does not increase is skipped
    backwards.mCount = 2;
    backwards.mX[1] = 0.1f;
    backwards.mY[1] = 0.0f;
    EXPECT_EQ(LevelScaling::BuildCurve(backwards), e);
}

TEST(LevelScaling, PointCountLargerThanTheTableIsClamped)
{
    // A corrupt preset block claims 1000 points: read as 32, never past the arrays.
    LevelScaleCurveData full;
    full.mCount = kLevelScalePoints;
    for (int32_t i = 0; i < kLevelScalePoints; ++i)
    {
        full.mX[i] = (i + 1) / 32.0f;
        full.mY[i] = (i % 2) != 0 ? 1.0f : 0.0f;
    }
    uint8_t block[LevelScaling::kDataBlockSize] = {};
    const int32_t huge = 1000;
    std::memcpy(block, &huge, 4);
    std::memcpy(block + 4, full.mX.data(), 4 * kLevelScalePoints);
    std::memcpy(block + 4 + 4 * kLevelScalePoints, full.mY.data(), 4 * kLevelScalePoints);
    const LevelScaleCurveData parsed = LevelScaling::Parse(block);
    EXPECT_EQ(parsed.mCount, kLevelScalePoints);
    EXPECT_EQ(parsed.mX, full.mX);
    EXPECT_EQ(parsed.mY, full.mY);

    LevelScaleCurveData unparsed = full;
    unparsed.mCount = huge;
    EXPECT_EQ(LevelScaling::BuildCurve(unparsed), LevelScaling::BuildCurve(full));

    const int32_t negative = -5;
    std::memcpy(block, &negative, 4);
    EXPECT_EQ(LevelScaling::Parse(block).mCount, 0);
}

TEST(LevelScaling, SettersRebuildAndFeedTheLevelAndDisplay)
{
    Rig rig(1);
    rig.voices[0].mKeyPitch = 0; // lowest key: classic index 0, curve index 1
    rig.bank.SetOutputLevel(0, 99);
    ASSERT_EQ(rig.Level(0, 0), 240);

    rig.bank.SetLevelScaleBreakPoint(0, 39);
    rig.bank.SetLevelScaleDepth(0, 0, 10); // 10 * 165 >> 6 = 25; group 1 at distance 18: 144 * 25 >> 8 = 14
    EXPECT_EQ(rig.bank.Patch(0).mLevelScaleTable[kLevelScaleClassic][0], 14);
    EXPECT_EQ(rig.Level(0, 0), 16 * (15 + 2 * 14));
    EXPECT_FLOAT_EQ(rig.bank.LevelScalingValue(0, 0), -14.0f / 128.0f);

    LevelScaleCurveData data;
    data.mCount = 1;
    data.mX[0] = 1.0f;
    data.mY[0] = 0.25f; // boost: -(0.25 * 255 + 0.5) = -64
    rig.bank.SetLevelScaleData(0, data);
    EXPECT_EQ(rig.Level(0, 0), 16 * (15 + 2 * 14)); // classic mode still in force
    rig.bank.SetLevelScaleMode(0, kLevelScaleCurve);
    EXPECT_EQ(rig.Level(0, 0), 16 * 15); // L = 0 - 64, held at 0
    EXPECT_FLOAT_EQ(rig.bank.LevelScalingValue(0, 5), 64.0f / 128.0f);
}

// --- Pitch and phase -----------------------------------------------------------------------------

TEST(OperatorPitch, RatioOneAtNote69Runs440Hz)
{
    Rig rig(1);
    rig.bank.SetFreqCoarse(0, 2); // ratio 1
    rig.bank.SetFreqFine(0, 0.0);
    EXPECT_NEAR(Hz(rig.Increment(0, kNote69Pitch)), 440.1, 0.05);
    rig.bank.SetFreqCoarse(0, 0); // ratio 0.25: two octaves down
    EXPECT_NEAR(Hz(rig.Increment(0, kNote69Pitch)), 110.0, 0.05);
    rig.bank.SetFreqCoarse(0, 2);
    rig.bank.SetFreqFine(0, 1.0); // one octave up
    EXPECT_NEAR(Hz(rig.Increment(0, kNote69Pitch)), 880.2, 0.1);
}

TEST(OperatorPitch, FixedWordFor440HzIsTheNote69RatioOneWord)
{
    const int32_t ratioWord = kNote69Pitch + kRatioWordOffset; // 41772
    const int32_t fixedWord = OperatorPitch::FixedWordFromHz(440.0);
    EXPECT_NEAR(fixedWord, ratioWord, 3);
    EXPECT_EQ(OperatorPitch::FixedWordFromHz(0.0), 0);
    EXPECT_EQ(OperatorPitch::FixedWordFromHz(-5.0), 0);
    EXPECT_EQ(OperatorPitch::FixedWordFromHz(1.0e9), 65532);
    // The inverse of the increment formula: the increment reads the pitch in steps of four, and
    // every such step maps back to itself through its frequency.
    const uint16_t* expTable = GetExpTable().data();
    for (int32_t word = 4; word < 65532; word += 4 * 37)
        EXPECT_EQ(OperatorPitch::FixedWordFromHz(Hz(OperatorPitch::PhaseIncrement(expTable, word))), word) << word;
    // and any frequency lands on the step nearest to it.
    for (double hz = 20.0; hz < 20000.0; hz *= 1.0137)
    {
        const int32_t word = OperatorPitch::FixedWordFromHz(hz);
        const double error = std::fabs(Hz(OperatorPitch::PhaseIncrement(expTable, word)) - hz);
        EXPECT_LE(error, std::fabs(Hz(OperatorPitch::PhaseIncrement(expTable, word - 4)) - hz)) << hz;
        EXPECT_LE(error, std::fabs(Hz(OperatorPitch::PhaseIncrement(expTable, word + 4)) - hz)) << hz;
    }

    Rig rig(1);
    rig.bank.SetFreqFixed(0, 440.0);
    rig.bank.SetOscFixedMode(0, true);
    EXPECT_EQ(rig.bank.Patch(0).mFrequencyWord, fixedWord | 1);
    const int32_t at440 = rig.Increment(0, kNote69Pitch);
    EXPECT_NEAR(Hz(at440), 440.1, 0.05); // the same step as note 69 at ratio 1
    // Fixed mode ignores the key, the pitch envelope and the member's (unison, portamento) pitch...
    EXPECT_EQ(rig.Increment(0, 12000, 0, 0, 20000), at440);
    EXPECT_EQ(rig.Increment(0, kNote69Pitch, 0, 777), at440);
    // ... but follows the global pitch modulation (bend, LFO): one octave up.
    EXPECT_NEAR(Hz(rig.Increment(0, kNote69Pitch, 4096)), 880.2, 0.1);
}

TEST(OperatorPitch, FrequencyWordRecomputesOnlyForTheActiveMode)
{
    Rig rig(1);
    rig.bank.SetFreqCoarse(0, 3); // ratio 2
    EXPECT_EQ(rig.bank.Patch(0).mFrequencyWord, 4096 + kRatioWordOffset);
    rig.bank.SetFreqFixed(0, 440.0); // ratio mode: the fixed word waits
    EXPECT_EQ(rig.bank.Patch(0).mFrequencyWord, 4096 + kRatioWordOffset);
    rig.bank.SetOperatorPitchOffset(0, -0.5);
    EXPECT_EQ(rig.bank.Patch(0).mFrequencyWord, 4096 - 2048 + kRatioWordOffset);
    rig.bank.SetOscFixedMode(0, true);
    const int32_t fixedWord = rig.bank.Patch(0).mFrequencyWord;
    EXPECT_EQ(fixedWord, (OperatorPitch::FixedWordFromHz(440.0) - 2048) | 1);
    rig.bank.SetFreqCoarse(0, 5); // fixed mode: the ratio word waits
    EXPECT_EQ(rig.bank.Patch(0).mFrequencyWord, fixedWord);
    rig.bank.SetOscFixedMode(0, false);
    EXPECT_EQ(rig.bank.Patch(0).mFrequencyWord, (8192 - 2048 + kRatioWordOffset) & ~1);
}

TEST(OperatorPitch, PitchEnvelopeBypassAndMemberModulation)
{
    Rig rig(1);
    rig.bank.SetFreqCoarse(0, 2);
    const int32_t base = rig.Increment(0, kNote69Pitch, 0, 0, kNote69Pitch - 4096);
    rig.bank.SetPitchEnvBypass(0, true);
    EXPECT_NEAR(Hz(rig.Increment(0, kNote69Pitch, 0, 0, kNote69Pitch - 4096)), Hz(base) / 2.0, 0.1);
    rig.bank.SetPitchEnvBypass(0, false);
    EXPECT_NEAR(Hz(rig.Increment(0, kNote69Pitch, 0, 4096)), Hz(base) * 2.0, 0.4); // unison/detuned member
    EXPECT_EQ(rig.Increment(0, kNote69Pitch, 999, 0), base); // ratio operators take the member's modulation only
}

TEST(OperatorPitch, DetuneShiftsByTheTableColumnOfTheVoicePitch)
{
    Rig rig(1);
    rig.bank.SetFreqCoarse(0, 2);
    const uint16_t* expTable = GetExpTable().data();
    const int32_t f = kNote69Pitch + kRatioWordOffset;
    // Pitch 0x8000 reads column 23: row 15 has 14 there, row 8 has 7, row 1 already 0.
    const std::pair<int32_t, int32_t> cases[] = { { 15, 4 * 14 }, { -15, -4 * 14 }, { 1, 0 }, { 8, 4 * 7 }, { 0, 0 } };
    for (const auto& [detune, offset] : cases)
    {
        rig.bank.SetDetune(0, detune);
        EXPECT_EQ(rig.Increment(0, kNote69Pitch), OperatorPitch::PhaseIncrement(expTable, f + offset)) << detune;
    }
}

TEST(OperatorPitch, PhaseAdvancesByTheIncrementAndWraps)
{
    Rig rig(1);
    rig.bank.SetFreqCoarse(0, 2);
    rig.voices[0].mOperators[0].mPhase = 0xFFFFFFF0u;
    const int32_t increment = rig.Increment(0, kNote69Pitch);
    EXPECT_EQ(rig.voices[0].mOperators[0].mPhase, 0xFFFFFFF0u + static_cast<uint32_t>(increment));
}

TEST(OperatorPitch, KeySyncedOperatorsStartFromThePresetPhase)
{
    Rig rig(1);
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        rig.bank.SetFreqCoarse(k, 2);
        rig.voices[0].mOperators[k].mPhase = 0x12345678u;
    }
    rig.bank.SetOscRetrig(1, true);
    rig.bank.ResetOperatorPhases(rig.voices[0], kNote69Pitch, 64);
    const int32_t l = kNote69Pitch + kRatioWordOffset + 64;
    const int32_t v = ((l >> 2) & 0x3FFF) + 0x235;
    const uint32_t expected = static_cast<uint32_t>(((0xC000 - 32 * (v & 0x3FF)) >> (v >> 10)) & 0xFFF) << 3;
    EXPECT_EQ(rig.voices[0].mOperators[1].mPhase, expected);
    EXPECT_EQ(rig.voices[0].mOperators[0].mPhase, 0x12345678u); // not key-synced: keeps running
}

TEST(OperatorPitch, VoiceOperatorFrequenciesForTheDisplay)
{
    Rig rig(1);
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        rig.bank.SetFreqCoarse(k, 3); // ratio 2
        rig.bank.SetOutputLevel(k, 99);
    }
    rig.bank.SetOperatorOn(1, true); // muted
    rig.bank.SetOutputLevel(2, 0);   // output level 0
    rig.voices[0].mKeyPitch = 23208;
    rig.envelopes.TriggerOperatorEnvelopes(rig.voiceEnvelopes[0]);
    rig.voiceEnvelopes[0].mOperators[3].mKinds.mClassic.Reset(); // idle envelope
    float out[kOperatorCount];
    rig.bank.GetVoiceOperatorFrequencies(rig.voices[0], rig.voiceEnvelopes[0], 64 * 4, out);
    EXPECT_NEAR(out[0] * 49094.8, 880.2, 0.1);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[4], out[0]);
    EXPECT_EQ(out[5], out[0]);
}

// --- Filter --------------------------------------------------------------------------------------

TEST(OperatorFilter, StartValuesStandFor20000HzAt49096Hz)
{
    // The constructor's constants were computed at 49096 Hz; computed coefficients use 49094.8 Hz.
    const VoiceOperator op;
    EXPECT_DOUBLE_EQ(op.mFilterH, FormulaH(20000.0, false, 0, 49096.0));
    EXPECT_DOUBLE_EQ(op.mFilterR, 2.0);
    EXPECT_DOUBLE_EQ(op.mFilterG, 1.0 / ((op.mFilterH + 2.0) * op.mFilterH + 1.0));
    EXPECT_NE(OperatorFilter::FrequencyCoefficient(20000.0), op.mFilterH);
}

TEST(OperatorFilter, KeyTrackingComputesCoefficientsFromTheFormula)
{
    struct Case
    {
        float cutoff;
        float q;
        bool keyFollow;
        int32_t key;
    };
    const Case cases[] = {
        { 20000.0f, 0.5f, false, 60 }, { 1000.0f, 2.0f, false, 60 }, { 1000.0f, 2.0f, true, 60 },
        { 1000.0f, 2.0f, true, 96 },   { 1000.0f, 10.0f, true, 20 }, { 0.1f, 0.5f, true, 0 },
        { 30000.0f, 1.0f, false, 0 },  { 5000.0f, 5.0f, true, 127 },
    };
    for (const Case& c : cases)
    {
        Rig rig(1);
        rig.bank.SetOpFilterCutoff(2, c.cutoff);
        rig.bank.SetOpFilterQ(2, c.q);
        rig.bank.SetOpFilterKeyFollow(2, c.keyFollow);
        rig.bank.UpdateFilterKeyTracking(rig.voices[0], c.key);
        const VoiceOperator& op = rig.voices[0].mOperators[2];
        const double h = FormulaH(c.cutoff, c.keyFollow, c.key);
        const double r = 1.0 / c.q;
        EXPECT_EQ(op.mFilterH, h) << c.cutoff << " " << c.key;
        EXPECT_EQ(op.mFilterR, r);
        EXPECT_EQ(op.mFilterG, 1.0 / ((h + r) * h + 1.0));
        EXPECT_EQ(rig.voices[0].mFilterKey, c.key);
    }
}

TEST(OperatorFilter, SettersReachTheRenderedVoicesWithTheirOwnKeys)
{
    Rig rig(2);
    rig.bank.UpdateFilterKeyTracking(rig.voices[0], 36);
    rig.bank.UpdateFilterKeyTracking(rig.voices[1], 84);
    rig.bank.SetOpFilterKeyFollow(0, true);
    rig.bank.SetOpFilterCutoff(0, 2000.0f);
    EXPECT_EQ(rig.voices[0].mOperators[0].mFilterH, FormulaH(2000.0f, true, 36));
    EXPECT_EQ(rig.voices[1].mOperators[0].mFilterH, FormulaH(2000.0f, true, 84));
    EXPECT_EQ(rig.voices[2].mOperators[0].mFilterH, VoiceOperator {}.mFilterH); // not rendered

    rig.bank.SetOpFilterQ(0, 4.0f);
    const VoiceOperator& op = rig.voices[1].mOperators[0];
    EXPECT_EQ(op.mFilterR, 0.25);
    EXPECT_EQ(op.mFilterG, 1.0 / ((op.mFilterH + 0.25) * op.mFilterH + 1.0));

    // Switching the filter on clears operator 0's state in every attached voice, rendered or not.
    for (OperatorVoice& voice : rig.voices)
    {
        voice.mOperators[0].mFilterS1 = 5.0;
        voice.mOperators[1].mFilterS1 = 5.0;
    }
    rig.bank.SetOpFilterMode(0, 1);
    EXPECT_EQ(rig.bank.Patch(0).mFilterWord, 2);
    rig.bank.SetOpFilterOn(0, true);
    EXPECT_EQ(rig.bank.Patch(0).mFilterWord, 6);
    for (const OperatorVoice& voice : rig.voices)
    {
        EXPECT_EQ(voice.mOperators[0].mFilterS1, 0.0);
        EXPECT_EQ(voice.mOperators[1].mFilterS1, 5.0);
    }
    rig.bank.SetOpFilterMode(0, 2);
    EXPECT_EQ(rig.bank.Patch(0).mFilterWord, 7);
    rig.bank.SetOpFilterOn(0, false);
    EXPECT_EQ(rig.bank.Patch(0).mFilterWord, 3);
}
