#include "Vst2TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>

namespace Halvorn::Fenmar::Testing
{

Vst2HostAnswers*& Vst2HostAnswers::Current()
{
    static Vst2HostAnswers* current = nullptr;
    return current;
}

intptr_t Vst2HostAnswers::Callback(AEffect*, int opcode, int index, intptr_t, void* ptr, float)
{
    Vst2HostAnswers* host = Current();
    if (host == nullptr)
        return 0;
    switch (opcode)
    {
    case audioMasterVersion:
        return host->version;
    case audioMasterCanDo:
    {
        const auto found = host->canDo.find(static_cast<const char*>(ptr));
        return found != host->canDo.end() ? found->second : 0;
    }
    case audioMasterGetProductString:
        std::strcpy(static_cast<char*>(ptr), "Fenmar Test Host");
        return 1;
    case audioMasterAutomate:
        host->automated.push_back(index);
        return 0;
    default:
        return 0;
    }
}

Vst2Effect::~Vst2Effect()
{
    if (mEffect != nullptr)
        Dispatch(effClose);
}

intptr_t Vst2Effect::Dispatch(int opcode, int index, intptr_t value, void* ptr, float opt)
{
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
}

std::string Vst2Effect::Text(int opcode, int index)
{
    char buffer[256] = {};
    Dispatch(opcode, index, 0, buffer);
    return buffer;
}

int Vst2Effect::IndexOf(const std::string& name)
{
    for (int i = 0; i < mEffect->numParams; ++i)
        if (Text(effGetParamName, i) == name)
            return i;
    return -1;
}

bool Vst2Effect::Set(const std::string& name, float value)
{
    const int index = IndexOf(name);
    if (index < 0)
        return false;
    mEffect->setParameter(mEffect, index, value);
    return true;
}

float Vst2Effect::Get(const std::string& name)
{
    const int index = IndexOf(name);
    return index < 0 ? -1.0f : mEffect->getParameter(mEffect, index);
}

void Vst2Effect::Prepare(float sampleRate, int blockSize)
{
    mBlock = blockSize;
    Dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    Dispatch(effSetBlockSize, 0, blockSize);
    Dispatch(effMainsChanged, 0, 1);
}

std::vector<float> Vst2Effect::Render(std::vector<std::array<uint8_t, 3>> messages)
{
    std::vector<Vst2Midi> timed;
    for (const auto& message : messages)
        timed.push_back({ message, 0 });
    SendMidi(timed);
    std::vector<float> left(static_cast<size_t>(mBlock), 1.0f), right(static_cast<size_t>(mBlock), 1.0f);
    RenderInto(left.data(), right.data(), mBlock);
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

void Vst2Effect::SendMidi(const std::vector<Vst2Midi>& messages)
{
    if (messages.empty())
        return;
    if (mMidiEvents.size() < messages.size())
    {
        mMidiEvents.resize(messages.size());
        mMidiList.resize(sizeof(VstEvents) + messages.size() * sizeof(VstEvent*));
    }
    auto* list = reinterpret_cast<VstEvents*>(mMidiList.data());
    list->numEvents = static_cast<int>(messages.size());
    for (size_t i = 0; i < messages.size(); ++i)
    {
        VstMidiEvent& event = mMidiEvents[i];
        event = VstMidiEvent {};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.deltaFrames = messages[i].mFrame;
        std::copy(messages[i].mData.begin(), messages[i].mData.end(), event.midiData);
        list->events[i] = reinterpret_cast<VstEvent*>(&event);
    }
    Dispatch(effProcessEvents, 0, 0, list);
}

void Vst2Effect::RenderInto(float* left, float* right, int frames)
{
    float* outputs[] = { left, right };
    mEffect->processReplacing(mEffect, nullptr, outputs, frames);
}

std::vector<float> Vst2Effect::RenderSettledNote()
{
    for (int block = 0; block < 40; ++block)
        Render();
    std::vector<float> samples;
    for (int block = 0; block < 24; ++block)
    {
        std::vector<std::array<uint8_t, 3>> messages;
        if (block == 0)
            messages.push_back({ 0x90, 60, 100 });
        if (block == 12)
            messages.push_back({ 0x80, 60, 0 });
        const std::vector<float> rendered = Render(messages);
        samples.insert(samples.end(), rendered.begin(), rendered.end());
    }
    return samples;
}

std::string Vst2Effect::Chunk()
{
    void* data = nullptr;
    const intptr_t size = Dispatch(effGetChunk, 0, 0, &data);
    return size > 0 && data != nullptr ? std::string(static_cast<const char*>(data), static_cast<size_t>(size))
                                       : std::string();
}

Vst2Module::Vst2Module(const std::string& path)
{
    mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mHandle == nullptr)
    {
        mError = dlerror();
        return;
    }
    mMain = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(mHandle, "VSTPluginMain"));
    if (mMain == nullptr)
        mError = "no VSTPluginMain";
}

Vst2Module::~Vst2Module()
{
    if (mHandle != nullptr)
        dlclose(mHandle);
}

AEffect* Vst2Module::MakeRecord()
{
    return mMain != nullptr ? mMain(&Vst2HostAnswers::Callback) : nullptr;
}

std::unique_ptr<Vst2Effect> Vst2Module::Make(float sampleRate, int blockSize)
{
    AEffect* effect = MakeRecord();
    EXPECT_NE(effect, nullptr);
    if (effect == nullptr)
        return nullptr;
    auto made = std::make_unique<Vst2Effect>(effect);
    made->Prepare(sampleRate, blockSize);
    // Digital silence between notes: the output stage's faint analogue noise is switched off.
    EXPECT_TRUE(made->Set("DAC Resolution", 1.0f));
    made->Render();
    return made;
}

float Loudest(const std::vector<float>& samples)
{
    float loudest = 0.0f;
    for (float sample : samples)
        loudest = std::max(loudest, std::abs(sample));
    return loudest;
}

float LargestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return INFINITY;
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

} // namespace Halvorn::Fenmar::Testing
