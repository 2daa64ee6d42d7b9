#include "Vst3TestHost.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <limits>
#include <chrono>
#include <thread>
#include <cmath>

namespace juce
{
// JUCE's Linux queue step (what its own loops call); not declared in its public headers.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Halvorn::Testing
{

namespace
{
HostedClassInfo ToInfo(const juce::PluginDescription& description)
{
    HostedClassInfo info;
    info.mName = description.name.toStdString();
    info.mCategory = description.category.toStdString();
    info.mManufacturer = description.manufacturerName.toStdString();
    info.mVersion = description.version.toStdString();
    info.mFormat = description.pluginFormatName.toStdString();
    info.mUniqueId = description.uniqueId;
    info.mDeprecatedUid = description.deprecatedUid;
    info.mIsInstrument = description.isInstrument;
    info.mInputChannels = description.numInputChannels;
    info.mOutputChannels = description.numOutputChannels;
    return info;
}
} // namespace

Vst3TestHost::Instance::Instance(std::unique_ptr<juce::AudioPluginInstance> plugin) : mPlugin(std::move(plugin)) {}

Vst3TestHost::Instance::~Instance()
{
    if (mPlugin != nullptr)
        mPlugin->releaseResources();
}

std::string Vst3TestHost::Instance::GetName() const
{
    return mPlugin->getName().toStdString();
}

int Vst3TestHost::Instance::GetOutputChannels() const
{
    return mPlugin->getTotalNumOutputChannels();
}

bool Vst3TestHost::Instance::AcceptsMidi() const
{
    return mPlugin->acceptsMidi();
}

void Vst3TestHost::Instance::Prepare(double sampleRate, int blockSize)
{
    // prepareToPlay sets the rate itself; setting it first would make JUCE skip a changed rate.
    mPlugin->prepareToPlay(sampleRate, blockSize);
}

void Vst3TestHost::Instance::Suspend()
{
    mPlugin->suspendProcessing(true);
    mPlugin->releaseResources();
}

void Vst3TestHost::Instance::Resume(double sampleRate, int blockSize)
{
    mPlugin->prepareToPlay(sampleRate, blockSize);
    mPlugin->suspendProcessing(false);
}

int Vst3TestHost::Instance::GetLatency() const
{
    return mPlugin->getLatencySamples();
}

void Vst3TestHost::Instance::NoteOn(int note, float velocity, int offset)
{
    mQueued.push_back({ note, velocity, offset });
}

void Vst3TestHost::Instance::NoteOff(int note, int offset)
{
    mQueued.push_back({ note, 0.0f, offset });
}

std::vector<std::vector<float>> Vst3TestHost::Instance::Render(int frames)
{
    const int channels = std::max(mPlugin->getTotalNumInputChannels(), mPlugin->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, frames);
    buffer.clear();
    juce::MidiBuffer midi;
    for (const QueuedNote& note : mQueued)
        midi.addEvent(note.mVelocity > 0.0f ? juce::MidiMessage::noteOn(1, note.mNote, note.mVelocity)
                                            : juce::MidiMessage::noteOff(1, note.mNote),
                      note.mOffset);
    mQueued.clear();
    ProcessBlock(buffer, midi);
    std::vector<std::vector<float>> samples;
    for (int channel = 0; channel < mPlugin->getTotalNumOutputChannels(); ++channel)
        samples.emplace_back(buffer.getReadPointer(channel), buffer.getReadPointer(channel) + frames);
    return samples;
}

std::vector<std::string> Vst3TestHost::Instance::GetAutomatableParameterNames() const
{
    std::vector<std::string> names;
    for (juce::AudioProcessorParameter* parameter : mPlugin->getParameters())
        if (parameter->isAutomatable())
            names.push_back(parameter->getName(1024).toStdString());
    return names;
}

float Vst3TestHost::Instance::RenderBlock(int frames)
{
    const int channels = std::max(mPlugin->getTotalNumInputChannels(), mPlugin->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, frames);
    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), 1.0f, frames);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
    ProcessBlock(buffer, midi);
    float largest = 0.0f;
    for (int channel = 0; channel < mPlugin->getTotalNumOutputChannels(); ++channel)
        largest = std::max(largest, buffer.getMagnitude(channel, 0, frames));
    return largest;
}

void Vst3TestHost::Instance::ProcessBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (mBeforeProcess)
        mBeforeProcess();
    mPlugin->processBlock(buffer, midi);
    if (mAfterProcess)
        mAfterProcess();
}

void Vst3TestHost::Instance::SetAroundProcess(std::function<void()> before, std::function<void()> after)
{
    mBeforeProcess = std::move(before);
    mAfterProcess = std::move(after);
}

std::vector<int> Vst3TestHost::Instance::GetAutomatableParameterIndices() const
{
    std::vector<int> indices;
    for (juce::AudioProcessorParameter* parameter : mPlugin->getParameters())
        if (parameter->isAutomatable())
            indices.push_back(parameter->getParameterIndex());
    return indices;
}

std::string Vst3TestHost::Instance::GetParameterName(int index) const
{
    return mPlugin->getParameters()[index]->getName(1024).toStdString();
}

void Vst3TestHost::Instance::SetParameterAt(int index, float value)
{
    mPlugin->getParameters()[index]->setValue(value);
}

float Vst3TestHost::Instance::GetParameterAt(int index) const
{
    return mPlugin->getParameters()[index]->getValue();
}

std::string Vst3TestHost::Instance::GetStateInformation()
{
    juce::MemoryBlock block;
    mPlugin->getStateInformation(block);
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

void Vst3TestHost::Instance::SetStateInformation(const std::string& state)
{
    mPlugin->setStateInformation(state.data(), static_cast<int>(state.size()));
}

bool Vst3TestHost::Instance::SetParameter(const std::string& name, float value)
{
    for (juce::AudioProcessorParameter* parameter : mPlugin->getParameters())
    {
        if (parameter->getName(1024).toStdString() != name)
            continue;
        parameter->setValueNotifyingHost(value);
        return true;
    }
    return false;
}

std::optional<float> Vst3TestHost::Instance::GetParameter(const std::string& name) const
{
    for (juce::AudioProcessorParameter* parameter : mPlugin->getParameters())
        if (parameter->getName(1024).toStdString() == name)
            return parameter->getValue();
    return std::nullopt;
}

void Vst3TestHost::Instance::HandleMessages(int milliseconds)
{
    // Modal loops are off in our JUCE build: the host's queue is drained by hand, as its loop would.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do
    {
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
}

void* Vst3TestHost::Instance::GetComponent() const
{
    struct ComponentVisitor : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override { mComponent = client.getIComponentPtr(); }
        void* mComponent = nullptr;
    };
    ComponentVisitor visitor;
    mPlugin->getExtensions(visitor);
    return visitor.mComponent;
}

Vst3TestHost::Vst3TestHost()
    : mJuce(std::make_unique<juce::ScopedJuceInitialiser_GUI>()), mFormat(std::make_unique<juce::VST3PluginFormat>())
{
}

Vst3TestHost::~Vst3TestHost()
{
    mScans.clear();
    mFormat.reset();
    mJuce.reset();
}

std::map<std::string, size_t> Vst3TestHost::StateChunks(const std::string& state)
{
    std::map<std::string, size_t> chunks;
    const std::unique_ptr<juce::XmlElement> head =
        juce::AudioProcessor::getXmlFromBinary(state.data(), static_cast<int>(state.size()));
    if (head == nullptr)
        return chunks;
    for (const juce::XmlElement* chunk : head->getChildIterator())
    {
        juce::MemoryBlock bytes;
        if (bytes.fromBase64Encoding(chunk->getAllSubText()))
            chunks[chunk->getTagName().toStdString()] = bytes.getSize();
    }
    return chunks;
}

std::string Vst3TestHost::MixStateChunks(const std::string& componentFrom, const std::string& controllerFrom)
{
    const auto chunkOf = [](const std::string& state, const char* name) -> std::unique_ptr<juce::XmlElement>
    {
        const std::unique_ptr<juce::XmlElement> head =
            juce::AudioProcessor::getXmlFromBinary(state.data(), static_cast<int>(state.size()));
        const juce::XmlElement* chunk = head != nullptr ? head->getChildByName(name) : nullptr;
        return chunk != nullptr ? std::make_unique<juce::XmlElement>(*chunk) : nullptr;
    };
    std::unique_ptr<juce::XmlElement> component = chunkOf(componentFrom, "IComponent");
    std::unique_ptr<juce::XmlElement> controller = chunkOf(controllerFrom, "IEditController");
    if (component == nullptr || controller == nullptr)
        return {};
    // The layout of JUCE's getStateInformation: the component's chunk, then the controller's.
    juce::XmlElement head("VST3PluginState");
    head.addChildElement(component.release());
    head.addChildElement(controller.release());
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary(head, bytes);
    return std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
}

std::vector<HostedClassInfo> Vst3TestHost::ListClasses(const std::string& bundlePath)
{
    juce::OwnedArray<juce::PluginDescription> found;
    mFormat->findAllTypesForFile(found, juce::String(bundlePath));
    std::vector<HostedClassInfo> classes;
    for (const juce::PluginDescription* description : found)
        classes.push_back(ToInfo(*description));
    return classes;
}

const std::vector<std::unique_ptr<juce::PluginDescription>>& Vst3TestHost::Scan(const std::string& bundlePath)
{
    auto scanned = mScans.find(bundlePath);
    if (scanned != mScans.end())
        return scanned->second;
    juce::OwnedArray<juce::PluginDescription> found;
    mFormat->findAllTypesForFile(found, juce::String(bundlePath));
    std::vector<std::unique_ptr<juce::PluginDescription>> descriptions;
    for (const juce::PluginDescription* description : found)
        descriptions.push_back(std::make_unique<juce::PluginDescription>(*description));
    // A bundle that could not be scanned is scanned again next time.
    if (descriptions.empty())
    {
        static const std::vector<std::unique_ptr<juce::PluginDescription>> kNone;
        return kNone;
    }
    return mScans.emplace(bundlePath, std::move(descriptions)).first->second;
}

std::unique_ptr<Vst3TestHost::Instance> Vst3TestHost::Create(const std::string& bundlePath, const std::string& name,
                                                             std::string& error)
{
    for (const std::unique_ptr<juce::PluginDescription>& description : Scan(bundlePath))
    {
        if (description->name.toStdString() != name)
            continue;
        juce::String message;
        auto plugin = mFormat->createInstanceFromDescription(*description, 44100.0, 512, message);
        if (plugin == nullptr)
        {
            error = message.toStdString();
            return nullptr;
        }
        return std::make_unique<Instance>(std::move(plugin));
    }
    error = "no class named " + name;
    return nullptr;
}

std::vector<float> RenderSettledNote(Vst3TestHost::Instance& instance, int frames)
{
    for (int block = 0; block < 40; ++block)
        instance.Render(frames);
    std::vector<float> samples;
    for (int block = 0; block < 24; ++block)
    {
        if (block == 0)
            instance.NoteOn(60, 0.8f, 0);
        if (block == 12)
            instance.NoteOff(60, 0);
        for (const std::vector<float>& channel : instance.Render(frames))
            samples.insert(samples.end(), channel.begin(), channel.end());
    }
    return samples;
}

double Fundamental(const std::vector<float>& x, double rate)
{
    const size_t minLag = static_cast<size_t>(rate / 2000.0);
    const size_t maxLag = static_cast<size_t>(rate / 50.0);
    if (x.size() < 2 * maxLag + 2)
        return 0.0;
    const size_t window = x.size() - maxLag - 1;
    std::vector<double> r(maxLag + 2, 0.0);
    const auto energy = [&](size_t from)
    {
        double e = 0.0;
        for (size_t i = 0; i < window; ++i)
            e += double(x[from + i]) * x[from + i];
        return e;
    };
    const double e0 = energy(0);
    double best = 0.0;
    for (size_t lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0;
        for (size_t i = 0; i < window; ++i)
            sum += double(x[i]) * x[i + lag];
        const double norm = std::sqrt(e0 * energy(lag));
        r[lag] = norm > 0.0 ? sum / norm : 0.0;
        if (lag >= minLag && lag <= maxLag)
            best = std::max(best, r[lag]);
    }
    for (size_t lag = minLag; lag <= maxLag; ++lag)
    {
        if (r[lag] < 0.9 * best || r[lag] < r[lag - 1] || r[lag] < r[lag + 1])
            continue;
        const double denominator = r[lag - 1] - 2.0 * r[lag] + r[lag + 1];
        const double shift = denominator != 0.0 ? 0.5 * (r[lag - 1] - r[lag + 1]) / denominator : 0.0;
        return rate / (double(lag) + shift);
    }
    return 0.0;
}

float LargestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return std::numeric_limits<float>::infinity();
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

} // namespace Halvorn::Testing
