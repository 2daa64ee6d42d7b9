// The controller's `process` per host block: its own work around the mixer (input protection, note
// notice, silence gate, soft clip), without a mixer and with a mixer that has no engine; then the
// whole instrument, the built bundle opened by path as a host opens it, with the real engine.

#include "BaseController.h"

#include <benchmark/benchmark.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;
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

/** The events of one block: a note-on at its start, or none. */
class BlockEvents : public IEventList
{
public:
    int32 PLUGIN_API getEventCount() override { return mCount; }
    tresult PLUGIN_API getEvent(int32 index, Event& e) override
    {
        if (index < 0 || index >= mCount)
            return kInvalidArgument;
        e = mEvent;
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Event&) override { return kResultFalse; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    void SetNoteOn(int16 pitch)
    {
        mEvent = {};
        mEvent.type = Event::kNoteOnEvent;
        mEvent.noteOn.channel = 0;
        mEvent.noteOn.pitch = pitch;
        mEvent.noteOn.velocity = 0.8f;
        mEvent.noteOn.noteId = -1;
        mCount = 1;
    }
    void Clear() { mCount = 0; }

private:
    Event mEvent {};
    int32 mCount = 0;
};

/** A host block with a stereo output bus and no input. */
struct HostBlock
{
    explicit HostBlock(int32 frames) : mLeft(static_cast<size_t>(frames)), mRight(static_cast<size_t>(frames))
    {
        mChannels[0] = mLeft.data();
        mChannels[1] = mRight.data();
        mBus.numChannels = 2;
        mBus.channelBuffers32 = mChannels;
        mData.processMode = kRealtime;
        mData.symbolicSampleSize = kSample32;
        mData.numSamples = frames;
        mData.numOutputs = 1;
        mData.outputs = &mBus;
        mData.inputEvents = &mEvents;
    }
    std::vector<float> mLeft;
    std::vector<float> mRight;
    float* mChannels[2] = {};
    AudioBusBuffers mBus {};
    BlockEvents mEvents;
    ProcessData mData {};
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

/**
 * The module of the built bundle: FENMAR_VST3_MODULE when set, else the bundle that the build
 * puts beside this benchmark's folder.
 */
std::string BundleModulePath()
{
    if (const char* path = std::getenv("FENMAR_VST3_MODULE"); path != nullptr && *path != 0)
        return path;
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0)
        return {};
    self.resize(static_cast<size_t>(length));
    const std::string buildFolder = self.substr(0, self.rfind('/', self.rfind('/') - 1));
    return buildFolder + "/fenmar/Fenmar V.vst3/Contents/x86_64-linux/Fenmar V.so";
}

/** A host context that offers nothing. */
class EmptyHostContext : public FUnknown
{
public:
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

/** The instrument from the bundle, initialised, set up and active; empty `mError` on success. */
class BundleInstrument
{
public:
    BundleInstrument(int32 frames, double rate)
    {
        const std::string path = BundleModulePath();
        mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (mHandle == nullptr)
        {
            mError = "cannot open " + path + " (set FENMAR_VST3_MODULE): " + dlerror();
            return;
        }
        auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(mHandle, "ModuleEntry"));
        mExit = reinterpret_cast<bool (*)()>(dlsym(mHandle, "ModuleExit"));
        auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(mHandle, "GetPluginFactory"));
        if (entry == nullptr || mExit == nullptr || getFactory == nullptr || !entry(mHandle))
        {
            mError = "the module's entries failed";
            mExit = nullptr;
            return;
        }
        mFactory = getFactory();
        TUID classId;
        std::memcpy(classId, "HlvnAVISFnm1Proc", sizeof classId);
        void* created = nullptr;
        if (mFactory == nullptr || mFactory->createInstance(classId, IComponent::iid, &created) != kResultOk)
        {
            mError = "the factory did not create the instrument";
            return;
        }
        mComponent = static_cast<IComponent*>(created);
        if (mComponent->initialize(&mHostContext) != kResultOk)
        {
            mError = "initialize failed";
            return;
        }
        mInitialised = true;
        if (mComponent->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor)) != kResultOk)
        {
            mError = "no IAudioProcessor";
            return;
        }
        ProcessSetup setup { kRealtime, kSample32, frames, rate };
        if (mProcessor->setupProcessing(setup) != kResultOk)
        {
            mError = "setupProcessing failed";
            return;
        }
        mComponent->activateBus(kAudio, kOutput, 0, true);
        mComponent->activateBus(kEvent, kInput, 0, true);
        mComponent->setActive(true);
        mProcessor->setProcessing(true);
        mActive = true;
    }

    ~BundleInstrument()
    {
        if (mActive)
        {
            mProcessor->setProcessing(false);
            mComponent->setActive(false);
        }
        if (mProcessor != nullptr)
            mProcessor->release();
        if (mInitialised)
            mComponent->terminate();
        if (mComponent != nullptr)
            mComponent->release();
        if (mFactory != nullptr)
            mFactory->release();
        if (mExit != nullptr)
            mExit();
        if (mHandle != nullptr)
            dlclose(mHandle);
    }

    std::string mError;
    IAudioProcessor* mProcessor = nullptr;

private:
    EmptyHostContext mHostContext;
    void* mHandle = nullptr;
    bool (*mExit)() = nullptr;
    IPluginFactory* mFactory = nullptr;
    IComponent* mComponent = nullptr;
    bool mInitialised = false;
    bool mActive = false;
};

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
