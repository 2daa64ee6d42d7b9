// The whole plug-in (controller, bridge and engine) per host block as a host runs it: the built
// bundle opened by path, its VST3 processor set up for 48 kHz and blocks of 256 frames, the preset
// set through host parameter changes and the notes sent as note-on events. Against it, the engine
// alone: the same engine library bound through the bridge with the same preset, then driven
// directly in its own blocks, so that the difference is what the bridge and the controller cost.
// The preset and the notes are those of PluginUnderTest.h.
//
// Counters: "rtf" is audio seconds per CPU second, "cpu%" the CPU share of one core
// (CPU time per block / block duration). Both use the measuring thread's CPU time.

#include "PluginUnderTest.h"

#include "BridgeHost.h"
#include "DirectEngineBlock.h"
#include "ProcessorInterface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Halvorn::Bench::kFrames;
using Halvorn::Bench::kRate;
using Halvorn::Bench::kSettleBlocks;
using Halvorn::Bench::NotePitch;
using Halvorn::Bench::PluginUnderTest;
using Halvorn::Bench::PresetSettings;
using Halvorn::Bench::Setting;
using Halvorn::Tools::BridgeHost;
using Halvorn::Tools::HostNote;
using Halvorn::Tools::HostParamChange;

/** Audio seconds per CPU second and the CPU share of one core, from the benchmark's own clock. */
void SetLoadCounters(benchmark::State& state)
{
    const double audioSeconds = static_cast<double>(state.iterations()) * kFrames / kRate;
    state.counters["rtf"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.counters["cpu%"] =
        benchmark::Counter(audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

/**
 * The engine alone: the engine library (the bundle's own copy) bound through the bridge, the same
 * preset and notes sent through it, then the bound engine driven directly in its own blocks for
 * the frames of one host block. Empty `mError` when ready.
 */
class EngineUnderTest
{
public:
    EngineUnderTest(int64_t voices, bool withRack) : mLeft(kFrames), mRight(kFrames)
    {
        BridgeHost::Options options;
        options.mDescriptionPath = FENMAR_DESCRIPTION_PATH;
        const std::string module = Halvorn::Bench::BundleModulePath();
        options.mEnginePath = module.substr(0, module.rfind('/') + 1) + "libfenmarProcessor.so";
        options.mSampleRate = static_cast<float>(kRate);
        options.mMaxBlockSize = kFrames;
        if (!mHost.Start(options, mError))
            return;
        if (!mHost.SetParamValueByName("Polyphony", 1.0f))
        {
            mError = "the bridge did not take 32 voices of polyphony";
            return;
        }
        std::vector<HostParamChange> changes;
        for (const Setting& setting : PresetSettings(withRack))
        {
            const auto id = mHost.FindParamId(setting.mTitle);
            if (!id)
            {
                mError = std::string("no parameter named ") + setting.mTitle;
                return;
            }
            changes.push_back({ *id, 0, setting.mValue });
        }
        std::vector<HostNote> notes;
        for (int64_t voice = 0; voice < voices; ++voice)
            notes.push_back({ 0, static_cast<uint8_t>(NotePitch(voice)), 0.8f, true });
        mHost.Render(kFrames, {}, changes, mLeft.data(), mRight.data());
        mHost.Render(kFrames, notes, {}, mLeft.data(), mRight.data());
        for (int32_t i = 0; i < kSettleBlocks; ++i)
            mHost.Render(kFrames, {}, {}, mLeft.data(), mRight.data());

        Halvorn::WrapperLib::PlugInHandler& handler = *mHost.GetPlugInsManager().GetSlotHandler(0);
        mEngine = static_cast<Halvorn::Processor::IProcessor_V5*>(handler.GetProcessor());
        const auto& info = handler.GetInfo();
        mEngineBlock = static_cast<uint32_t>(info.mBlockSize);
        mDirect = std::make_unique<Halvorn::Tools::DirectEngineBlock>(info.mNumOutputs, info.mNumFeedbackOutputs,
                                                                      mEngineBlock);
        Halvorn::Processor::ProcessData& data = mDirect->mData;
        data.transport.sampleRate = static_cast<float>(kRate);
        data.transport.tempo = 120.0f;
        data.transport.playing = 1;
        data.legacyTransport = data.transport;
        mEngine->Process(&data);
        float peak = 0.0f;
        for (const float sample : mDirect->mOutputs[0])
            peak = std::max(peak, std::abs(sample));
        if (peak == 0.0f)
            mError = "the held notes are silent in the engine";
    }

    /** The engine blocks of one host block. */
    void Process()
    {
        for (uint32_t done = 0; done < static_cast<uint32_t>(kFrames); done += mEngineBlock)
            mEngine->Process(&mDirect->mData);
        benchmark::DoNotOptimize(mDirect->mOutputs[0].data());
    }

    std::string mError;

private:
    BridgeHost mHost;
    std::vector<float> mLeft;
    std::vector<float> mRight;
    Halvorn::Processor::IProcessor_V5* mEngine = nullptr;
    uint32_t mEngineBlock = 32;
    std::unique_ptr<Halvorn::Tools::DirectEngineBlock> mDirect;
};

/**
 * The whole plug-in per host block with `range(0)` voices held and the rack on when `range(1)`;
 * 0 voices is an instance at rest (a note played and released, every tail run out).
 */
void BM_PluginBlock(benchmark::State& state)
{
    PluginUnderTest plugin(state.range(0), state.range(1) != 0);
    if (!plugin.mError.empty())
    {
        state.SkipWithError(plugin.mError.c_str());
        return;
    }
    for (auto _ : state)
    {
        plugin.Process();
        benchmark::DoNotOptimize(plugin.Left());
    }
    SetLoadCounters(state);
}
BENCHMARK(BM_PluginBlock)
    ->ArgNames({ "voices", "rack" })
    ->ArgsProduct({ { 0, 1, 8, 32 }, { 0, 1 } })
    ->Unit(benchmark::kMicrosecond);

/** The engine alone per host block, as BM_PluginBlock. */
void BM_EngineAloneBlock(benchmark::State& state)
{
    EngineUnderTest engine(state.range(0), state.range(1) != 0);
    if (!engine.mError.empty())
    {
        state.SkipWithError(engine.mError.c_str());
        return;
    }
    for (auto _ : state)
        engine.Process();
    SetLoadCounters(state);
}
BENCHMARK(BM_EngineAloneBlock)
    ->ArgNames({ "voices", "rack" })
    ->ArgsProduct({ { 8 }, { 0, 1 } })
    ->Unit(benchmark::kMicrosecond);

/** CPU time of the calling thread in seconds. */
double ThreadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

/**
 * The bridge and controller overhead measured in pairs: each iteration runs one host block of the
 * whole plug-in and one of the engine alone, each timed on the thread's CPU clock, so that both
 * see the same load of a shared machine. "overhead%" is (plug-in - engine) / engine.
 */
void BM_OverheadPaired(benchmark::State& state)
{
    PluginUnderTest plugin(state.range(0), state.range(1) != 0);
    EngineUnderTest engine(state.range(0), state.range(1) != 0);
    const std::string& error = !plugin.mError.empty() ? plugin.mError : engine.mError;
    if (!error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }
    double pluginSeconds = 0.0;
    double engineSeconds = 0.0;
    for (auto _ : state)
    {
        const double start = ThreadCpuSeconds();
        plugin.Process();
        benchmark::DoNotOptimize(plugin.Left());
        const double middle = ThreadCpuSeconds();
        engine.Process();
        const double end = ThreadCpuSeconds();
        pluginSeconds += middle - start;
        engineSeconds += end - middle;
    }
    const auto blocks = static_cast<double>(state.iterations());
    state.counters["plugin_us"] = 1e6 * pluginSeconds / blocks;
    state.counters["engine_us"] = 1e6 * engineSeconds / blocks;
    state.counters["overhead%"] = engineSeconds > 0.0 ? 100.0 * (pluginSeconds - engineSeconds) / engineSeconds : 0.0;
}
BENCHMARK(BM_OverheadPaired)
    ->ArgNames({ "voices", "rack" })
    ->ArgsProduct({ { 8 }, { 0, 1 } })
    ->Unit(benchmark::kMicrosecond);

} // namespace
