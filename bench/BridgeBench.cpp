// Cost of one host block through the whole engine bridge (mixer, process-data manager,
// rebufferizer and the engine) with the shipped description, against the engine alone rendering
// the same frames in its own 32-frame blocks. The difference is the bridge's overhead per block.
// Both sustain a four-note chord so that the engine does comparable work.

#include "BridgeHost.h"
#include "DirectEngineBlock.h"

#include "ProcessorInterface.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using Halvorn::Tools::BridgeHost;
using Halvorn::Tools::HostNote;

constexpr float kRate = 48000.0f;

/** A started host, or null with the reason in `error`. */
std::unique_ptr<BridgeHost> StartHost(uint32_t block, std::string& error)
{
    auto host = std::make_unique<BridgeHost>();
    BridgeHost::Options options;
    options.mDescriptionPath = FENMAR_DESCRIPTION_PATH;
    options.mEnginePath = FENMAR_ENGINE_LIBRARY;
    options.mSampleRate = kRate;
    options.mMaxBlockSize = block;
    if (!host->Start(options, error))
        return nullptr;
    return host;
}

const std::vector<HostNote> kChord = { { 0, 60, 0.8f, true }, { 0, 64, 0.8f, true }, { 0, 67, 0.8f, true },
                                       { 0, 71, 0.8f, true } };

void BM_BridgeBlock(benchmark::State& state)
{
    const auto block = static_cast<uint32_t>(state.range(0));
    std::string error;
    std::unique_ptr<BridgeHost> host = StartHost(block, error);
    if (!host)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<float> left(block);
    std::vector<float> right(block);
    host->Render(block, kChord, {}, left.data(), right.data());
    for (auto _ : state)
    {
        host->Render(block, {}, {}, left.data(), right.data());
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_BridgeBlock)->Arg(32)->Arg(512)->Arg(4096);

void BM_EngineAlone(benchmark::State& state)
{
    const auto block = static_cast<uint32_t>(state.range(0));
    std::string error;
    std::unique_ptr<BridgeHost> host = StartHost(block, error);
    if (!host)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    // The bound engine of the host, driven directly in its own block size.
    Halvorn::WrapperLib::PlugInHandler& handler = *host->GetPlugInsManager().GetSlotHandler(0);
    auto* engine = static_cast<Halvorn::Processor::IProcessor_V5*>(handler.GetProcessor());
    const auto& info = handler.GetInfo();
    const uint32_t engineBlock = static_cast<uint32_t>(info.mBlockSize);
    Halvorn::Tools::DirectEngineBlock direct(info.mNumOutputs, info.mNumFeedbackOutputs, engineBlock);
    Halvorn::Processor::ProcessData& data = direct.mData;
    data.transport.sampleRate = kRate;
    data.transport.tempo = 120.0f;
    data.transport.playing = 1;
    data.legacyTransport = data.transport;
    std::vector<Halvorn::Processor::MIDIPacket> chord;
    for (const HostNote& note : kChord)
    {
        Halvorn::Processor::MIDIPacket packet;
        packet.status = 0x90;
        packet.data1 = note.mPitch;
        packet.data2 = 100;
        packet.sampleOffset = 0;
        packet.length = 3;
        chord.push_back(packet);
    }
    data.midiIn.packets = chord.data();
    data.midiIn.count = static_cast<uint32_t>(chord.size());
    engine->Process(&data);
    data.midiIn.count = 0;
    data.midiIn.packets = nullptr;
    for (auto _ : state)
    {
        for (uint32_t done = 0; done < block; done += engineBlock)
            engine->Process(&data);
        benchmark::DoNotOptimize(direct.mOutputs[0].data());
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_EngineAlone)->Arg(32)->Arg(512)->Arg(4096);

} // namespace
