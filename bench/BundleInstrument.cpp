#include "BundleInstrument.h"

#include <public.sdk/source/common/memorystream.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace Halvorn::Bench
{

using namespace Steinberg;
using namespace Steinberg::Vst;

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

// ---- BlockEvents ----

BlockEvents::BlockEvents() : mEvents(static_cast<size_t>(kCapacity)) {}

int32 PLUGIN_API BlockEvents::getEventCount()
{
    return mCount;
}

tresult PLUGIN_API BlockEvents::getEvent(int32 index, Event& e)
{
    if (index < 0 || index >= mCount)
        return kInvalidArgument;
    e = mEvents[static_cast<size_t>(index)];
    return kResultOk;
}

tresult PLUGIN_API BlockEvents::queryInterface(const TUID, void** obj)
{
    *obj = nullptr;
    return kNoInterface;
}

void BlockEvents::SetNoteOn(int16 pitch)
{
    mCount = 0;
    AddNoteOn(pitch);
}

bool BlockEvents::AddNoteOn(int16 pitch, int32 offset)
{
    Event* event = Append(Event::kNoteOnEvent, offset);
    if (event == nullptr)
        return false;
    event->noteOn.channel = 0;
    event->noteOn.pitch = pitch;
    event->noteOn.velocity = 0.8f;
    event->noteOn.noteId = -1;
    return true;
}

bool BlockEvents::AddNoteOff(int16 pitch, int32 offset)
{
    Event* event = Append(Event::kNoteOffEvent, offset);
    if (event == nullptr)
        return false;
    event->noteOff.channel = 0;
    event->noteOff.pitch = pitch;
    event->noteOff.velocity = 0.0f;
    event->noteOff.noteId = -1;
    return true;
}

Event* BlockEvents::Append(uint16 type, int32 offset)
{
    if (mCount >= kCapacity)
        return nullptr;
    Event& event = mEvents[static_cast<size_t>(mCount++)];
    event = {};
    event.type = type;
    event.sampleOffset = offset;
    return &event;
}

// ---- BlockParamChanges ----

BlockParamChanges::BlockParamChanges() : mQueues(static_cast<size_t>(kCapacity)) {}

int32 PLUGIN_API BlockParamChanges::getParameterCount()
{
    return mCount;
}

IParamValueQueue* PLUGIN_API BlockParamChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= mCount)
        return nullptr;
    return &mQueues[static_cast<size_t>(index)];
}

tresult PLUGIN_API BlockParamChanges::queryInterface(const TUID, void** obj)
{
    *obj = nullptr;
    return kNoInterface;
}

bool BlockParamChanges::Add(ParamID id, double value)
{
    if (mCount >= kCapacity)
        return false;
    Queue& queue = mQueues[static_cast<size_t>(mCount++)];
    queue.mId = id;
    queue.mValue = value;
    return true;
}

tresult PLUGIN_API BlockParamChanges::Queue::getPoint(int32 index, int32& offset, ParamValue& value)
{
    if (index != 0)
        return kInvalidArgument;
    offset = 0;
    value = mValue;
    return kResultOk;
}

tresult PLUGIN_API BlockParamChanges::Queue::queryInterface(const TUID, void** obj)
{
    *obj = nullptr;
    return kNoInterface;
}

// ---- HostBlock ----

HostBlock::HostBlock(int32 frames) : mLeft(static_cast<size_t>(frames)), mRight(static_cast<size_t>(frames))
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
    mData.inputParameterChanges = &mChanges;
}

float HostBlock::Peak() const
{
    float peak = 0.0f;
    for (size_t i = 0; i < mLeft.size(); ++i)
        peak = std::max({ peak, std::fabs(mLeft[i]), std::fabs(mRight[i]) });
    return peak;
}

// ---- EmptyHostContext ----

tresult PLUGIN_API EmptyHostContext::queryInterface(const TUID, void** obj)
{
    *obj = nullptr;
    return kNoInterface;
}

// ---- BundleInstrument ----

BundleInstrument::BundleInstrument(int32 frames, double rate)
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
    // The instrument is a single component: its edit controller is the same object.
    if (mComponent->queryInterface(IEditController::iid, reinterpret_cast<void**>(&mController)) != kResultOk)
        mController = nullptr;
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

BundleInstrument::~BundleInstrument()
{
    if (mActive)
    {
        mProcessor->setProcessing(false);
        mComponent->setActive(false);
    }
    if (mController != nullptr)
        mController->release();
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

std::optional<ParamID> BundleInstrument::FindParamId(const std::string& title) const
{
    if (mController == nullptr)
        return std::nullopt;
    const int32 count = mController->getParameterCount();
    for (int32 i = 0; i < count; ++i)
    {
        ParameterInfo info {};
        if (mController->getParameterInfo(i, info) != kResultOk)
            continue;
        std::string text;
        for (const char16 c : info.title)
        {
            if (c == 0)
                break;
            text.push_back(c < 128 ? static_cast<char>(c) : '?');
        }
        if (text == title)
            return info.id;
    }
    return std::nullopt;
}

bool BundleInstrument::GetState(std::string& chunk) const
{
    if (mComponent == nullptr)
        return false;
    auto* stream = new MemoryStream();
    const bool saved = mComponent->getState(stream) == kResultOk;
    if (saved)
        chunk.assign(stream->getData(), static_cast<size_t>(stream->getSize()));
    stream->release();
    return saved;
}

bool BundleInstrument::SetState(const std::string& chunk) const
{
    if (mComponent == nullptr)
        return false;
    auto* stream = new MemoryStream();
    int32 written = 0;
    stream->write(const_cast<char*>(chunk.data()), static_cast<int32>(chunk.size()), &written);
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    const bool restored = written == static_cast<int32>(chunk.size()) && mComponent->setState(stream) == kResultOk;
    stream->release();
    return restored;
}

} // namespace Halvorn::Bench
