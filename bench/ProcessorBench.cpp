// Full engine block speed: fenmarProcessor::Process of 32-frame blocks at 48 kHz, idle, with 1, 8
// and 32 voices of a six-operator patch, and with 32 voices plus reverb, chorus, digital delay and
// equaliser in the four effect slots. "core%" is the share of one core the engine takes to
// produce one second of audio (1500 blocks); the budget for 32 voices with the four heavy effects
// is 5 %.
#include "ProcessorBlockTiming.h"
#include "fenmarProcessor.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace
{
using namespace Halvorn::Processor;
using namespace Ostrand::FenmarSynth;

constexpr uint32_t OperatorIndex(int op, uint32_t local)
{
    return 18 + uint32_t(op) * 154 + local;
}

/** Two three-operator stacks (6 -> 5 -> 4, 3 -> 2 -> 1) with feedback, sustaining classic envelopes. */
std::unique_ptr<fenmarProcessor> MakeProcessor(bool heavyEffects)
{
    auto p = std::make_unique<fenmarProcessor>();
    p->Init(nullptr);
    const ProcessSetup setup { 48000.0f };
    p->Setup(&setup);
    p->SetParameterValue(1676, 0.5f);
    p->SetParameterValue(1677, 64.0f / 127.0f);
    p->SetParameterValue(1944, 0.5f);
    p->SetParameterValue(1679, 1.0f); // 32 voices
    p->SetParameterValue(0, 0.3f);    // feedback
    for (int op = 0; op < 6; ++op)
    {
        p->SetParameterValue(OperatorIndex(op, 0), 1.0f);
        p->SetParameterValue(OperatorIndex(op, 6), float(2 + op % 3) / 65.0f);
        p->SetParameterValue(OperatorIndex(op, 9), 0.5f);
        p->SetParameterValue(OperatorIndex(op, 150), op % 3 == 0 ? 0.9f : 0.7f);
        for (uint32_t i = 0; i < 4; ++i)
        {
            p->SetParameterValue(OperatorIndex(op, 16 + 4 + i), 0.8f);
            p->SetParameterValue(OperatorIndex(op, 16 + 8 + i), i < 3 ? 0.95f : 0.0f);
        }
    }
    // Rows: carriers 1 and 4; 2 -> 1, 3 -> 2, 5 -> 4, 6 -> 5; 6 feeds itself.
    const uint8_t rows[8] = { 0x09, 0x02, 0x04, 0x00, 0x10, 0x20, 0x20, 0x00 };
    uint64_t packed = 0;
    for (int i = 0; i < 7; ++i)
        packed |= uint64_t(rows[i] & 0x3F) << (6 * i);
    uint8_t block[6];
    for (int i = 0; i < 6; ++i)
        block[i] = uint8_t(packed >> (8 * i));
    int32_t size = 6;
    p->SetParameterData(1962, block, &size);
    if (heavyEffects)
    {
        const int types[4] = { 5, 2, 3, 10 }; // reverb, chorus, digital delay, equaliser
        for (uint32_t slot = 0; slot < 4; ++slot)
        {
            p->SetParameterValue(1690 + slot * 63, float(types[slot]) / 11.0f);
            p->SetParameterValue(1690 + slot * 63 + 2, 0.5f);
        }
    }
    return p;
}

void BM_ProcessorBlock(benchmark::State& state)
{
    const int voices = int(state.range(0));
    auto p = MakeProcessor(state.range(1) != 0);
    std::array<float, 32> left {};
    std::array<float, 32> right {};
    float* outputs[] = { left.data(), right.data() };
    std::array<MIDIPacket, 32> notes {};
    for (int v = 0; v < voices; ++v)
    {
        notes[v].status = 0x90;
        notes[v].data1 = uint8_t(36 + v);
        notes[v].data2 = 100;
        notes[v].length = 3;
    }
    ProcessData data {};
    data.outputs = outputs;
    data.numOutputs = 2;
    data.numFrames = 32;
    data.midiIn.count = uint32_t(voices);
    data.midiIn.packets = notes.data();
    p->Process(&data);
    data.midiIn.count = 0;
    for (int b = 0; b < 300; ++b) // past the attacks
        p->Process(&data);

    Halvorn::Bench::TimeProcessorBlocks(state, *p, data, left.data());
}
BENCHMARK(BM_ProcessorBlock)
    ->ArgNames({ "voices", "heavyfx" })
    ->Args({ 0, 0 })
    ->Args({ 1, 0 })
    ->Args({ 8, 0 })
    ->Args({ 32, 0 })
    ->Args({ 32, 1 });

} // namespace
