// The whole plug-in (controller, bridge and engine) per host block as a host runs it: the built
// bundle opened by path, its VST3 processor set up for 48 kHz and blocks of 256 frames, the preset
// set through host parameter changes and the notes sent as note-on events. Against it, the engine
// alone: the same engine library bound through the bridge with the same preset, then driven
// directly in its own blocks, so that the difference is what the bridge and the controller cost.
//
// The preset: the init voice's algorithm (operator 2 on carrier 1, the stack 6 > 5 > 4 > 3 with
// feedback on 6 into carrier 3) with all six operators sounding (carriers at 99, modulators at
// 80), 32 voices of polyphony. The rack, when on: reverb, chorus, digital delay and EQ in slots 1-4.
//
// Counters: "rtf" is audio seconds per CPU second, "cpu%" the CPU share of one core
// (CPU time per block / block duration). Both use the measuring thread's CPU time.

#include "BundleInstrument.h"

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

using Halvorn::Bench::BundleInstrument;
using Halvorn::Bench::HostBlock;
using Halvorn::Tools::BridgeHost;
using Halvorn::Tools::HostNote;
using Halvorn::Tools::HostParamChange;

constexpr double kRate = 48000.0;
constexpr int32_t kFrames = 256;
constexpr int32_t kSettleBlocks = 40; // past the attacks, the smoothers and the delay's first echo

/** A parameter by its title and its normalised value. */
struct Setting
{
    const char* mTitle;
    double mValue;
};

constexpr double Item(int index, int count)
{
    return static_cast<double>(index) / static_cast<double>(count - 1);
}

const std::vector<Setting> kSixOperators = {
    { "Op 1 Output Level", Item(99, 100) }, { "Op 2 Output Level", Item(80, 100) },
    { "Op 3 Output Level", Item(99, 100) }, { "Op 4 Output Level", Item(80, 100) },
    { "Op 5 Output Level", Item(80, 100) }, { "Op 6 Output Level", Item(80, 100) },
};

constexpr int kFxTypes = 12;
const std::vector<Setting> kRack = {
    { "FX 1 Type", Item(5, kFxTypes) },  // Reverb
    { "FX 2 Type", Item(2, kFxTypes) },  // Chorus
    { "FX 3 Type", Item(3, kFxTypes) },  // Digital Delay
    { "FX 4 Type", Item(10, kFxTypes) }, // EQ
    { "FX 4 EQ Low Gain", 0.6 },         { "FX 4 EQ Mid Gain", 0.4 }, { "FX 4 EQ High Gain", 0.6 },
};

std::vector<Setting> PresetSettings(bool withRack)
{
    std::vector<Setting> settings = kSixOperators;
    if (withRack)
        settings.insert(settings.end(), kRack.begin(), kRack.end());
    return settings;
}

/**
 * Polyphony is not a host parameter (it is saved with the sound): 32 voices come in as a host
 * restoring a project brings them, through the state chunk, here with the polyphony raised to its
 * top. The chunk is a text archive of name/value pairs whose names carry their length.
 */
bool RaiseToThirtyTwoVoices(const BundleInstrument& instrument, std::string& error)
{
    static const std::string kKey = " 9 Polyphony ";
    std::string chunk;
    if (!instrument.GetState(chunk))
    {
        error = "the instrument gave no state";
        return false;
    }
    const size_t at = chunk.find(kKey);
    if (at == std::string::npos)
    {
        error = "the state holds no polyphony";
        return false;
    }
    const size_t from = at + kKey.size();
    const size_t end = chunk.find(' ', from);
    if (end == std::string::npos)
    {
        error = "the state's polyphony has no end";
        return false;
    }
    chunk = chunk.substr(0, from) + "1" + chunk.substr(end);
    std::string restored;
    if (!instrument.SetState(chunk) || !instrument.GetState(restored) ||
        restored.find(kKey + "1 ") == std::string::npos)
    {
        error = "the instrument did not take 32 voices of polyphony";
        return false;
    }
    return true;
}

/** The held notes: two octaves and more of whole tones from C2, one per voice. */
int16_t NotePitch(int64_t index)
{
    return static_cast<int16_t>(36 + 2 * index);
}

/** Audio seconds per CPU second and the CPU share of one core, from the benchmark's own clock. */
void SetLoadCounters(benchmark::State& state)
{
    const double audioSeconds = static_cast<double>(state.iterations()) * kFrames / kRate;
    state.counters["rtf"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.counters["cpu%"] =
        benchmark::Counter(audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

/** The whole plug-in with the preset and `voices` held notes, past their attacks; empty `mError` when ready. */
class PluginUnderTest
{
public:
    PluginUnderTest(int64_t voices, bool withRack) : mInstrument(kFrames, kRate), mBlock(kFrames)
    {
        mError = mInstrument.mError;
        if (!mError.empty() || !RaiseToThirtyTwoVoices(mInstrument, mError))
            return;
        mInstrument.mProcessor->process(mBlock.mData);
        for (const Setting& setting : PresetSettings(withRack))
        {
            const auto id = mInstrument.FindParamId(setting.mTitle);
            if (!id)
            {
                mError = std::string("no parameter titled ") + setting.mTitle + " among " +
                         std::to_string(mInstrument.ParameterCount()) + " parameters";
                return;
            }
            mBlock.mChanges.Add(*id, setting.mValue);
        }
        mInstrument.mProcessor->process(mBlock.mData);
        mBlock.mChanges.Clear();
        for (int64_t voice = 0; voice < voices; ++voice)
            mBlock.mEvents.AddNoteOn(NotePitch(voice));
        mInstrument.mProcessor->process(mBlock.mData);
        mBlock.mEvents.Clear();
        for (int32_t i = 0; i < kSettleBlocks; ++i)
            mInstrument.mProcessor->process(mBlock.mData);
        if (mBlock.Peak() == 0.0f)
            mError = "the held notes are silent in the plug-in";
    }

    /** One host block. */
    void Process()
    {
        mInstrument.mProcessor->process(mBlock.mData);
        benchmark::DoNotOptimize(mBlock.mLeft.data());
    }

    std::string mError;

private:
    BundleInstrument mInstrument;
    HostBlock mBlock;
};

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

/** The whole plug-in per host block with `range(0)` voices held and the rack on when `range(1)`. */
void BM_PluginBlock(benchmark::State& state)
{
    PluginUnderTest plugin(state.range(0), state.range(1) != 0);
    if (!plugin.mError.empty())
    {
        state.SkipWithError(plugin.mError.c_str());
        return;
    }
    for (auto _ : state)
        plugin.Process();
    SetLoadCounters(state);
}
BENCHMARK(BM_PluginBlock)
    ->ArgNames({ "voices", "rack" })
    ->ArgsProduct({ { 1, 8, 32 }, { 0, 1 } })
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
