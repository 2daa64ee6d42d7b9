// Golden output: a fixed patch and note sequence rendered sample by sample and compared exactly
// with a reference rendered by this engine and checked in. It guards every later change of the
// rendering (optimisations must keep the output bit for bit). After a deliberate change of the
// sound, review it and rewrite the reference by running this test with FENMAR_WRITE_SYNTH_GOLDEN=1.
#include "SynthTestSupport.h"

#include "synth/Portamento.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

using namespace SynthTest;

namespace
{
constexpr int32_t kSectionLength = 2048;

struct Event
{
    int32_t sample;
    std::function<void(SynthEngine&)> apply;
};

/** Two stacks (6 -> 5 -> 4 and 3 -> 2 -> 1), carriers 1 and 4, feedback loop on operator 6. */
void TwoStackPatch(SynthEngine& s)
{
    s.SetKeyTranspose(24);
    s.SetMasterTuning(64 * 4);
    AlgorithmRows rows {};
    rows[0] = Op(1) | Op(4);
    rows[1] = Op(2);
    rows[2] = Op(3);
    rows[4] = Op(5);
    rows[5] = Op(6);
    rows[6] = Op(6);
    OperatorBank& ops = s.Operators();
    ops.SetAlgorithmMatrix(rows);
    ops.FeedbackScale(3.5f);
    const int32_t coarse[kOperatorCount] = { 2, 3, 4, 2, 5, 2 };
    const int32_t level[kOperatorCount] = { 99, 80, 72, 95, 77, 70 };
    const int32_t detune[kOperatorCount] = { 0, 3, -5, 7, 0, -2 };
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        ops.SetFreqCoarse(k, coarse[k]);
        ops.SetOutputLevel(k, level[k]);
        ops.SetDetune(k, detune[k]);
        ops.SetVelocitySens(k, k % 4);
        EnvelopeBank& env = s.Envelopes();
        FastClassicEnvelope(env, k, 0.0f, 70.0f);
        env.SetFenmarEnvRate(k, 0, 80.0f + k);
        env.SetFenmarEnvRate(k, 1, 60.0f);
        env.SetFenmarEnvLevel(k, 1, 90.0f - 3 * k);
        env.SetFenmarEnvLevel(k, 2, 80.0f);
        env.SetEnvRateScale(k, k % 3);
    }
    ops.SetFreqFine(1, 0.03);
    ops.SetOscFixedMode(2, true);
    ops.SetFreqFixed(2, 310.0);
    ops.SetOscRetrig(0, true);
    ops.SetOscRetrig(3, true);
    ops.SetOscWave(4, WaveTables::Get(2));
    ops.SetAmpModSens(0, 2);
    ops.SetAmpModSens(3, 3);
    ops.SetOperatorFeedback(1, 2.0f);
    ops.SetOpFilterMode(1, 1);
    ops.SetOpFilterCutoff(1, 2500.0f);
    ops.SetOpFilterQ(1, 2.0f);
    ops.SetOpFilterOn(1, true);
    ops.SetLevelScaleBreakPoint(3, 40);
    ops.SetLevelScaleDepth(3, 1, 60);
    ops.SetLevelScaleCurve(3, 1, 1);
    ops.SetCarrierPan(0, 0.3);
    ops.SetCarrierPan(3, 0.8);

    // Pitch envelope and LFO 1 with pitch and amplitude modulation.
    FastClassicEnvelope(s.Envelopes(), kPitchEnvelope, 50.0f, 40.0f);
    s.Envelopes().SetFenmarEnvLevel(kPitchEnvelope, 0, 70.0f);
    s.Envelopes().SetFenmarEnvLevel(kPitchEnvelope, 1, 45.0f);
    s.Envelopes().SetFenmarEnvLevel(kPitchEnvelope, 2, 50.0f);
    s.Envelopes().SetFenmarEnvRate(kPitchEnvelope, 0, 70.0f);
    s.Envelopes().SetFenmarEnvRate(kPitchEnvelope, 1, 60.0f);
    s.SetPitchEnvAmount(0.6f);
    s.Lfos().SetLfoWave(0, kLfoSine);
    s.Lfos().SetLfoRate(0, 90);
    s.Lfos().SetLfoDelay(0, 20);
    s.Lfos().SetLfoPitchModDepth(30);
    s.Lfos().SetLfoAmpModDepth(60);
    s.Lfos().SetPitchModSens(4);
}

/** Polyphonic unison stacks, pedal, bend and overlapping notes; DAC mode off. */
std::vector<Event> PolyphonicSection()
{
    return {
        { 0,
          [](SynthEngine& s)
          {
              s.SetPortaTime(0);
              s.SetPolyphony(4);
              s.SetUnisonCount(3);
              s.SetUnisonDetune(0.02f);
              s.SetUnisonDetuneSmoothed(0.7f);
              s.NoteOn(60, 100);
          } },
        { 150, [](SynthEngine& s) { s.NoteOn(64, 70); } },
        { 300, [](SynthEngine& s) { s.NoteOn(67, 120); } },
        { 500, [](SynthEngine& s) { s.SetSustain(127); } },
        { 520, [](SynthEngine& s) { s.NoteOff(60); } },
        { 700, [](SynthEngine& s) { s.NoteOn(72, 90); } },
        { 800,
          [](SynthEngine& s)
          {
              s.SetBendRange(7);
              s.SetPitchBend(100);
          } },
        { 900, [](SynthEngine& s) { s.NoteOn(55, 110); } }, // takes a sustained group over
        { 1100, [](SynthEngine& s) { s.SetSustain(0); } },
        { 1200, [](SynthEngine& s) { s.SetKeyTranspose(26); } },
        { 1300, [](SynthEngine& s) { s.RetriggerEnvelopes(); } },
        { 1400,
          [](SynthEngine& s)
          {
              s.NoteOff(64);
              s.NoteOff(67);
          } },
        { 1600, [](SynthEngine& s) { s.SetUnisonDetuneSmoothed(0.2f); } },
        { 1700,
          [](SynthEngine& s)
          {
              s.NoteOff(72);
              s.NoteOff(55);
              s.SetPitchBend(64);
          } },
        { 1900, [](SynthEngine& s) { s.NoteOn(62, 64); } },
    };
}

/** Monophonic play with portamento, glissando, a growing stack and ADSR operators; DAC mode on. */
std::vector<Event> MonophonicSection()
{
    return {
        { 0,
          [](SynthEngine& s)
          {
              s.SetMonoMode(true);
              s.SetDacMode(true);
              s.SetPortaTime(75);
              s.SetPortaMode(false);
              s.SetUnisonCount(1);
              EnvelopeBank& env = s.Envelopes();
              env.SetEnvMode(0, kEnvAdsr);
              env.SetAdsrTime(0, 1, 0.005);
              env.SetAdsrTime(0, 2, 0.05);
              env.SetAdsrTime(0, 3, 0.02);
              env.SetAdsrLevel(0, 0, 1.0f);
              env.SetAdsrLevel(0, 1, 0.6f);
              env.SetEnvMode(kPitchEnvelope, kEnvMseg);
              env.SetMsegPointCount(kPitchEnvelope, 0, 3);
              env.SetMsegLevel(kPitchEnvelope, 0, 0, 0.5f);
              env.SetMsegLevel(kPitchEnvelope, 0, 1, 0.6f);
              env.SetMsegLevel(kPitchEnvelope, 0, 2, 0.45f);
              env.SetMsegRate(kPitchEnvelope, 0, 0, 0.01);
              env.SetMsegRate(kPitchEnvelope, 0, 1, 0.02);
              env.SetMsegBipolar(kPitchEnvelope, true);
              s.NoteOn(57, 100);
          } },
        { 200, [](SynthEngine& s) { s.NoteOn(64, 40); } }, // legato: glides
        { 400, [](SynthEngine& s) { s.SetUnisonCount(3); } },
        { 450, [](SynthEngine& s) { s.SetUnisonDetune(0.01f); } },
        { 600, [](SynthEngine& s) { s.SetGlissando(true); } },
        { 620, [](SynthEngine& s) { s.NoteOn(69, 90); } },
        { 900, [](SynthEngine& s) { s.NoteOn(60, 90); } }, // below the last note: high priority ignores it
        { 1000, [](SynthEngine& s) { s.NoteOff(69); } },
        { 1200, [](SynthEngine& s) { s.SetUnisonCount(2); } },
        { 1300, [](SynthEngine& s) { s.SetSustain(1); } },
        { 1350,
          [](SynthEngine& s)
          {
              s.NoteOff(57);
              s.NoteOff(64);
              s.NoteOff(60);
          } },
        { 1500, [](SynthEngine& s) { s.NoteOn(50, 127); } }, // restarts without a phase reset
        { 1700, [](SynthEngine& s) { s.NoteOff(50); } },
        { 1800, [](SynthEngine& s) { s.SetSustain(0); } },
    };
}

/** The golden sequence; reference rendering takes the scalar path a CPU without AVX2 takes. */
std::vector<float> RenderGolden(bool reference)
{
    auto synth = std::make_unique<SynthEngine>();
    synth->SetReferenceRendering(reference);
    TwoStackPatch(*synth);
    std::vector<float> out;
    out.reserve(2 * 2 * kSectionLength);
    for (const auto& section : { PolyphonicSection(), MonophonicSection() })
    {
        size_t next = 0;
        for (int32_t i = 0; i < kSectionLength; ++i)
        {
            while (next < section.size() && section[next].sample == i)
                section[next++].apply(*synth);
            float frame[2];
            synth->RenderSample(frame);
            out.push_back(frame[0]);
            out.push_back(frame[1]);
        }
    }
    return out;
}

bool WriteReference(const std::vector<float>& samples)
{
    std::ofstream file(FENMAR_SYNTH_GOLDEN_PATH, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
    return static_cast<bool>(file);
}

std::vector<float> ReadReference()
{
    std::ifstream file(FENMAR_SYNTH_GOLDEN_PATH, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}
} // namespace

TEST(SynthGolden, RenderingMatchesTheReferenceBitForBit)
{
    static_assert(sizeof(float) == 4);
    const std::vector<float> rendered = RenderGolden(false);
    ASSERT_EQ(rendered.size(), 4u * kSectionLength);
    ASSERT_GT(Peak(rendered), 0.05f);
    EXPECT_EQ(RenderGolden(false), rendered); // deterministic
    EXPECT_EQ(RenderGolden(true), rendered);  // and the same on the scalar path

    const char* write = std::getenv("FENMAR_WRITE_SYNTH_GOLDEN");
    if (write != nullptr && std::strcmp(write, "1") == 0)
    {
        ASSERT_TRUE(WriteReference(rendered));
        GTEST_SKIP() << "reference written to " << FENMAR_SYNTH_GOLDEN_PATH;
    }

    const std::vector<float> reference = ReadReference();
    ASSERT_EQ(reference.size(), rendered.size()) << "missing or truncated " << FENMAR_SYNTH_GOLDEN_PATH;
    for (size_t i = 0; i < rendered.size(); ++i)
    {
        uint32_t a;
        uint32_t b;
        std::memcpy(&a, &rendered[i], 4);
        std::memcpy(&b, &reference[i], 4);
        ASSERT_EQ(a, b) << "first difference at sample " << i / 2 << (i % 2 == 0 ? " left" : " right") << ": "
                        << rendered[i] << " instead of " << reference[i];
    }
}
