// The processor's control path leaves out work that cannot change anything (a matrix whose inputs
// stayed, smoothers at rest, a sequencer clock without gates run ahead, settled amplitude
// smoothing, resting envelopes): the same session through a processor on the reference path must
// sound the same, bit for bit, and leave the same state.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Halvorn::Processor;
using namespace Ostrand::FenmarSynth;
using namespace Ostrand::FenmarSynth::Testing;

constexpr uint32_t kModEnv1 = 1070;
constexpr uint32_t kModEnv2 = 1070 + 127;
constexpr uint32_t kModSource = 1324;
constexpr uint32_t kModDest = 1348;
constexpr uint32_t kModAmount = 1372;

float Item(int32_t i, int32_t n)
{
    return float(i) / float(n - 1);
}

uint64_t Bits(double x)
{
    uint64_t u;
    std::memcpy(&u, &x, sizeof(u));
    return u;
}

/** One routing: source slot `slot` (1..24) drives destination slot `slot` of the same group. */
void Route(fenmarProcessor& p, int32_t slot, int32_t source, int32_t dest, float amount)
{
    const int32_t group = (slot - 1) / 8;
    const int32_t k = (slot - 1) % 8;
    p.SetParameterValue(kModSource + uint32_t(slot - 1), Item(source, 30));
    p.SetParameterValue(kModDest + uint32_t(slot - 1), Item(dest, 154));
    p.SetParameterValue(kModAmount + uint32_t(64 * group + 8 * k + k), amount);
}

/** The simple patch with moving modulation: LFOs, both modulation envelopes and eight routings. */
void SetModulatedPatch(fenmarProcessor& p)
{
    SetSimplePatch(p);
    for (uint32_t n = 0; n < 192; ++n)
        p.SetParameterValue(kModAmount + n, 0.5f);
    p.SetParameterValue(1 + 1, 0.7f);                // LFO 1 rate
    p.SetParameterValue(8 + 1, 0.4f);                // LFO 2 rate
    p.SetParameterValue(8 + 0, Item(4, 6));          // LFO 2 sine
    p.SetParameterValue(OperatorIndex(0, 11), 1.0f); // operator 1's filter on
    // Modulation envelope 1: ADSR; 2: three multi-segment points, holding at the second.
    p.SetParameterValue(kModEnv1 + 0, Item(1, 3));
    p.SetParameterValue(kModEnv1 + 15, 0.001f);
    p.SetParameterValue(kModEnv1 + 16, 0.002f);
    p.SetParameterValue(kModEnv1 + 17, 0.003f);
    p.SetParameterValue(kModEnv1 + 18, 1.0f);
    p.SetParameterValue(kModEnv1 + 19, 0.5f);
    p.SetParameterValue(kModEnv2 + 0, Item(2, 3));
    p.SetParameterValue(kModEnv2 + 22, 0.125f); // three points
    p.SetParameterValue(kModEnv2 + 27, Item(1, 16));
    p.SetParameterValue(kModEnv2 + 31, 0.0005f);
    p.SetParameterValue(kModEnv2 + 32, 0.0008f);
    p.SetParameterValue(kModEnv2 + 61, 0.2f);
    p.SetParameterValue(kModEnv2 + 62, 0.9f);
    p.SetParameterValue(kModEnv2 + 63, 0.5f);
    p.SetParameterValue(1956, 0.3f); // Macro 1

    Route(p, 1, 8, 3, 0.6f);    // LFO 1 on the tuning
    Route(p, 2, 9, 10, 0.3f);   // LFO 2 on operator 2's level
    Route(p, 3, 11, 152, 0.7f); // modulation envelope 1 on the carriers' envelope rates
    Route(p, 4, 4, 129, 0.4f);  // velocity on operator 1's filter
    Route(p, 5, 12, 145, 0.8f); // modulation envelope 2 on LFO 1's amount
    Route(p, 17, 26, 3, 0.9f);  // macro 1, alone in its group, on the tuning, which a set-up sets back
    Route(p, 9, 26, 151, 0.9f); // macro 1 on the modulation level
    Route(p, 10, 6, 39, 0.2f);  // key on operator 1's pan
}

struct Session
{
    std::unique_ptr<fenmarProcessor> processor;
    std::array<float, 32> left {};
    std::array<float, 32> right {};
    std::vector<MIDIPacket> midi;
    float tempo = 120.0f;
    uint8_t playing = 0;

    explicit Session(bool reference)
    {
        processor = std::make_unique<fenmarProcessor>();
        processor->Init(nullptr);
        const ProcessSetup setup { 48000.0f };
        processor->Setup(&setup);
        processor->SetReferenceControl(reference);
        SetModulatedPatch(*processor);
    }

    void Note(uint8_t note, uint8_t velocity, int32_t offset)
    {
        MIDIPacket e;
        e.status = 0x90;
        e.data1 = note;
        e.data2 = velocity;
        e.sampleOffset = offset;
        e.length = 3;
        midi.push_back(e);
    }

    void Run()
    {
        float* outputs[] = { left.data(), right.data() };
        ProcessData data {};
        data.outputs = outputs;
        data.numOutputs = 2;
        data.numFrames = 32;
        data.midiIn.count = uint32_t(midi.size());
        data.midiIn.packets = midi.empty() ? nullptr : midi.data();
        data.transport.tempo = tempo;
        data.transport.playing = playing;
        processor->Process(&data);
        midi.clear();
    }
};

/** The state the skips could leave behind, bit for bit. */
std::string StateOf(const fenmarProcessor& p)
{
    std::string s;
    const auto add = [&s](uint64_t v) { s += std::to_string(v) + " "; };
    const StepSequencer& seq = p.GetSequencer();
    add(Bits(seq.Phase()));
    add(Bits(seq.Output()));
    add(uint32_t(seq.CurrentStep()));
    add(seq.RandomState());
    add(Bits(p.GetModLevelSmoother().GetCurrent()));
    add(uint32_t(p.GetModLevelSmoother().GetCountdown()));
    add(Bits(p.GetUnisonDetuneSmoother().GetCurrent()));
    for (int32_t op = 0; op < 6; ++op)
    {
        add(Bits(p.GetOperatorPanSmoother(op).GetCurrent()));
        add(uint32_t(p.GetOperatorPanSmoother(op).GetCountdown()));
    }
    const LfoBank& lfos = p.GetSynth().Lfos();
    add(uint32_t(lfos.AmAttenuation()));
    for (int32_t n = 0; n < 2; ++n)
    {
        add(Bits(lfos.Lfo(n).mSyncPhase));
        add(uint32_t(lfos.Lfo(n).mValue));
        add(Bits(lfos.Lfo(n).mDepthFactor));
    }
    for (int32_t e = 0; e < 9; ++e)
    {
        bool bipolar = false;
        add(Bits(p.GetSynth().Envelopes().EnvelopeOutput(e, bipolar)));
    }
    return s;
}

} // namespace

TEST(ProcessorControlPath, SkippingGivesTheReferenceSoundAndState)
{
    Session reference(true);
    Session fast(false);
    const std::vector<std::pair<int32_t, std::function<void(Session&)>>> script = {
        { 10, [](Session& s) { s.Note(60, 100, 5); } },
        { 10, [](Session& s) { s.Note(64, 70, 20); } },
        { 400, [](Session& s) { s.Note(60, 0, 0); } },
        { 600, [](Session& s) { s.processor->SetParameterValue(16, 0.6f); } }, // AM depth after a long rest
        { 800, [](Session& s) { s.Note(64, 0, 3); } },
        { 1000, [](Session& s) { s.processor->SetParameterValue(OperatorIndex(1, 152), 0.2f); } }, // pan ramp
        { 1000, [](Session& s) { s.processor->SetParameterValue(1681, 0.4f); } },                  // unison detune
        { 1100, [](Session& s) { Route(*s.processor, 1, 8, 27, 0.3f); } }, // another destination, amount
        { 1150, [](Session& s) { s.processor->SetParameterValue(1956, 0.8f); } },
        { 1200, [](Session& s) { s.processor->SetParameterValue(1566, 0.0f); } }, // free sequencer rate
        { 1200, [](Session& s) { s.processor->SetParameterValue(1567, 0.0f); } },
        { 1200, [](Session& s) { s.processor->SetParameterValue(1636 + 1, 1.0f); } }, // a gate on step 2 of 2
        { 1210, [](Session& s) { s.Note(67, 90, 11); } },
        { 1500, [](Session& s) { s.processor->SetParameterValue(1669, 1.0f); } }, // the arpeggiator on
        { 1501, [](Session& s) { s.Note(60, 100, 0); } },
        { 1501, [](Session& s) { s.Note(64, 100, 17); } },
        { 1700, [](Session& s) { s.processor->SetParameterValue(1669, 0.0f); } },
        { 1710, [](Session& s) { s.Note(60, 0, 0); } },
        { 1710, [](Session& s) { s.Note(64, 0, 0); } },
        { 1710, [](Session& s) { s.Note(67, 0, 0); } },
        { 1800, [](Session& s) { s.processor->SetParameterValue(1565, 1.0f); } }, // sequencer bypassed
        { 2000, [](Session& s) { s.Note(72, 127, 30); } }, // envelopes triggered again after resting
        { 2200, [](Session& s) { s.tempo = 133.0f; } },
        { 2300, [](Session& s) { s.playing = 1; } },
        { 2350, [](Session& s) { s.playing = 0; } },
        { 2500, [](Session& s) { s.processor->SetParameterValue(1 + 5, 1.0f); } }, // LFO 1 synced
        { 2600,
          [](Session& s)
          {
              // Only the macros still act: nothing moves by itself in the matrix any more.
              for (const uint32_t slot : { 1u, 2u, 3u, 4u, 5u, 10u })
                  s.processor->SetParameterValue(kModSource + slot - 1, 0.0f);
          } },
        { 2700,
          [](Session& s)
          {
              const ProcessSetup setup { 44100.0f };
              s.processor->Setup(&setup); // every parameter applied again over the modulated ones
          } },
        { 2750, [](Session& s) { s.Note(74, 100, 0); } }, // the set-up stopped every note
        { 2900, [](Session& s) { s.processor->Reset(); } },
        { 3000, [](Session& s) { s.Note(74, 0, 0); } },
    };
    bool asleep = false;
    bool settled = false;
    size_t next = 0;
    for (int32_t block = 0; block < 3300; ++block)
    {
        while (next < script.size() && script[next].first == block)
        {
            script[next].second(reference);
            script[next].second(fast);
            ++next;
        }
        reference.Run();
        fast.Run();
        ASSERT_EQ(std::memcmp(fast.left.data(), reference.left.data(), sizeof(fast.left)), 0) << "block " << block;
        ASSERT_EQ(std::memcmp(fast.right.data(), reference.right.data(), sizeof(fast.right)), 0) << "block " << block;
        ASSERT_EQ(StateOf(*fast.processor), StateOf(*reference.processor)) << "block " << block;
        const SynthEngine& synth = fast.processor->GetSynth();
        asleep = asleep || (!synth.Envelopes().IsEngineEnvelopeAwake(7) && !synth.Envelopes().IsEngineEnvelopeAwake(8));
        settled = settled || synth.Lfos().AmSmoothingSettled();
    }
    EXPECT_TRUE(asleep) << "the modulation envelopes never rested";
    EXPECT_TRUE(settled) << "the amplitude smoothing never settled";
}
