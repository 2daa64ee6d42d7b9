// The control path's share of an engine block: fenmarProcessor::Process of 32-frame blocks at
// 48 kHz with the routings of the bundle's default sound (LFO 2 on the tuning, the mod wheel on
// LFO 2's amount, the macros on four filters, the modulation level and both envelope-rate passes),
// a running sequencer without gates, at rest and with one voice, on the reference control path
// (everything evaluated and stepped every block and sample) and on the skipping one. The
// difference is what the skips save; "core%" is the share of one core for one second of audio.
#include "ProcessorBlockTiming.h"
#include "fenmarProcessor.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace
{
using namespace Halvorn::Processor;
using namespace Ostrand::FenmarSynth;

constexpr uint32_t kModSource = 1324;
constexpr uint32_t kModDest = 1348;
constexpr uint32_t kModAmount = 1372;

float Item(int i, int n)
{
    return float(i) / float(n - 1);
}

std::unique_ptr<fenmarProcessor> MakeProcessor(bool reference)
{
    auto p = std::make_unique<fenmarProcessor>();
    p->Init(nullptr);
    const ProcessSetup setup { 48000.0f };
    p->Setup(&setup);
    p->SetReferenceControl(reference);
    p->SetParameterValue(1676, 0.5f);
    p->SetParameterValue(1677, 64.0f / 127.0f);
    p->SetParameterValue(1944, 0.5f);
    for (int op = 0; op < 6; ++op)
    {
        const uint32_t base = 18 + uint32_t(op) * 154;
        p->SetParameterValue(base + 0, 1.0f);
        p->SetParameterValue(base + 6, 2.0f / 65.0f);
        p->SetParameterValue(base + 9, 0.5f);
        p->SetParameterValue(base + 14, 1.0f);
        p->SetParameterValue(base + 150, op == 0 ? 0.99f : 0.8f);
        for (uint32_t i = 0; i < 4; ++i)
        {
            p->SetParameterValue(base + 16 + 4 + i, 0.8f);
            p->SetParameterValue(base + 16 + 8 + i, i < 3 ? 0.95f : 0.0f);
        }
    }
    // Modulation envelopes of the multi-segment kind, as the default sound has them.
    p->SetParameterValue(1070, 1.0f);
    p->SetParameterValue(1070 + 127, 1.0f);
    for (uint32_t n = 0; n < 192; ++n)
        p->SetParameterValue(kModAmount + n, 0.5f);
    const int sources[24] = { 0, 0, 0, 0, 0, 0, 9, 2, 0, 0, 0, 0, 0, 0, 0, 0, 26, 27, 28, 29, 0, 0, 0, 0 };
    const int dests[24] = { 0, 0, 0, 0, 0, 0, 3, 146, 0, 0, 0, 0, 0, 0, 0, 0, 129, 130, 131, 132, 133, 151, 152, 153 };
    for (uint32_t slot = 0; slot < 24; ++slot)
    {
        p->SetParameterValue(kModSource + slot, Item(sources[slot], 30));
        p->SetParameterValue(kModDest + slot, Item(dests[slot], 154));
    }
    return p;
}

void BM_ControlPath(benchmark::State& state)
{
    const bool voice = state.range(0) != 0;
    auto p = MakeProcessor(state.range(1) != 0);
    std::array<float, 32> left {};
    std::array<float, 32> right {};
    float* outputs[] = { left.data(), right.data() };
    MIDIPacket note {};
    note.status = 0x90;
    note.data1 = 60;
    note.data2 = 100;
    note.length = 3;
    ProcessData data {};
    data.outputs = outputs;
    data.numOutputs = 2;
    data.numFrames = 32;
    data.midiIn.count = 1;
    data.midiIn.packets = &note;
    p->Process(&data);
    data.midiIn.count = 0;
    for (int b = 0; b < 500; ++b)
        p->Process(&data);
    if (!voice)
    {
        note.data2 = 0;
        data.midiIn.count = 1;
        p->Process(&data);
        data.midiIn.count = 0;
        for (int b = 0; b < 3000; ++b) // the release and the smoothing run out
            p->Process(&data);
    }

    Halvorn::Bench::TimeProcessorBlocks(state, *p, data, left.data());
}
BENCHMARK(BM_ControlPath)
    ->ArgNames({ "voice", "reference" })
    ->Args({ 0, 1 })
    ->Args({ 0, 0 })
    ->Args({ 1, 1 })
    ->Args({ 1, 0 });

} // namespace
