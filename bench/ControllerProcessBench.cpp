// The controller's `process` per host block: its own work around the mixer (input protection, note
// notice, silence gate, soft clip), without a mixer and with a mixer that has no engine; then the
// whole instrument, the built bundle opened by path as a host opens it, with the real engine.

#include "BaseController.h"
#include "BundleInstrument.h"

#include <benchmark/benchmark.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;
using Halvorn::Bench::BundleInstrument;
using Halvorn::Bench::HostBlock;
using Halvorn::WrapperLib::BaseController;

/** The base controller as the audio path sees it; the "MidiEvent" parameter is known, nothing else. */
class BenchController : public BaseController
{
public:
    int32_t FindAudioParamId(AudioParam which) override { return which == AudioParam::kMidiEvent ? 1 : -1; }
    bool ForceAudioParamValue(uint32_t, const Halvorn::WrapperLib::ParamValue&, int) override { return true; }
    std::optional<Halvorn::WrapperLib::ParamValue> GetAudioParamValue(uint32_t) override { return std::nullopt; }

    using BaseController::mInitialised;

protected:
    ~BenchController() override = default;
};

void RunBaseController(benchmark::State& state, bool withMixer)
{
    const auto frames = static_cast<int32>(state.range(0));
    auto* controller = new BenchController();
    if (withMixer)
        controller->InitProcessing(); // no engine is described in this process: empty slots
    ProcessSetup setup { kRealtime, kSample32, frames, 48000.0 };
    controller->setupProcessing(setup);
    controller->setActive(true);
    controller->setProcessing(true);
    controller->mInitialised = true;
    HostBlock block(frames);
    int64_t count = 0;
    for (auto _ : state)
    {
        // A note every eighth block: the note notice is part of the cost.
        if ((count++ & 7) == 0)
            block.mEvents.SetNoteOn(60);
        else
            block.mEvents.Clear();
        controller->process(block.mData);
        benchmark::DoNotOptimize(block.mLeft.data());
    }
    controller->setProcessing(false);
    controller->setActive(false);
    controller->TerminateProcessing();
    controller->release();
    state.SetItemsProcessed(state.iterations() * frames);
}

void BM_ControllerProcessWithoutMixer(benchmark::State& state)
{
    RunBaseController(state, false);
}

void BM_ControllerProcessEmptyMixer(benchmark::State& state)
{
    RunBaseController(state, true);
}

/** The whole instrument per host block with `range(1)` notes held (the default voice). */
void BM_BundleProcess(benchmark::State& state)
{
    const auto frames = static_cast<int32>(state.range(0));
    BundleInstrument instrument(frames, 48000.0);
    if (!instrument.mError.empty())
    {
        state.SkipWithError(instrument.mError.c_str());
        return;
    }
    HostBlock block(frames);
    for (int64_t note = 0; note < state.range(1); ++note)
    {
        block.mEvents.SetNoteOn(static_cast<int16>(48 + 5 * note));
        instrument.mProcessor->process(block.mData);
    }
    block.mEvents.Clear();
    for (auto _ : state)
    {
        instrument.mProcessor->process(block.mData);
        benchmark::DoNotOptimize(block.mLeft.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

} // namespace

BENCHMARK(BM_ControllerProcessWithoutMixer)->Arg(32)->Arg(64)->Arg(512);
BENCHMARK(BM_ControllerProcessEmptyMixer)->Arg(32)->Arg(64)->Arg(512);
BENCHMARK(BM_BundleProcess)->Args({ 64, 0 })->Args({ 64, 1 })->Args({ 512, 0 })->Args({ 512, 1 })->Args({ 512, 8 });
