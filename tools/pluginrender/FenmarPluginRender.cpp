// Renders a phrase through the installed plug-in, as a host plays it: the VST3 bundle is loaded
// by JUCE's own VST3 hosting, prepared, given note events and host parameter changes, and its
// output is written to a stereo WAV file:
//   fenmar-plugin-render [--plugin <Fenmar V.vst3>] [--rate <Hz>] [--block <frames>] [--out <file.wav>]
//                        [--notes "60@0.1:0.4,64@0.4:0.7"] [--preset <file>] [--set "Name=value"]...
//                        [--require-sound 1]
// Notes are pitch@start:end in seconds (velocity 100); without --notes the demo phrase plays.
// --preset loads a preset file into the instrument first (through the plug-in's preset-file
// commands, as a host script would); a file that cannot be loaded is an error (exit code 1).
// --set gives a host-visible parameter (by the name the host shows) a normalised value before the
// first block. With --require-sound 1 a silent or non-finite render is an error (exit code 2).
#include "IPresetFileCommands.h"
#include "NoteScript.h"
#include "NumberText.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using Halvorn::Tools::NoteEvent;

namespace
{

std::unique_ptr<juce::AudioPluginInstance> LoadPlugin(juce::VST3PluginFormat& format, const std::string& bundle,
                                                      double rate, int block, std::string& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, juce::String(bundle));
    if (found.isEmpty())
    {
        error = "no instrument found in " + bundle;
        return nullptr;
    }
    juce::String message;
    auto plugin = format.createInstanceFromDescription(*found[0], rate, block, message);
    if (plugin == nullptr)
        error = "cannot create " + found[0]->name.toStdString() + ": " + message.toStdString();
    return plugin;
}

/** Loads a preset file through the plug-in's own command on its component; false with `error` set. */
bool LoadPresetFile(juce::AudioPluginInstance& plugin, const std::string& path, std::string& error)
{
    struct ComponentVisitor : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override { mComponent = client.getIComponentPtr(); }
        void* mComponent = nullptr;
    };
    ComponentVisitor visitor;
    plugin.getExtensions(visitor);
    auto* component = static_cast<Steinberg::Vst::IComponent*>(visitor.mComponent);
    void* found = nullptr;
    if (component == nullptr ||
        component->queryInterface(Halvorn::WrapperLib::IPresetFileCommands::iid, &found) != Steinberg::kResultOk ||
        found == nullptr)
    {
        error = "the plug-in offers no preset-file commands";
        return false;
    }
    auto* commands = static_cast<Halvorn::WrapperLib::IPresetFileCommands*>(found);
    const Steinberg::tresult result = commands->loadPresetFile(path.c_str());
    commands->release();
    if (result != Steinberg::kResultOk)
        error = "cannot load the preset file " + path;
    return result == Steinberg::kResultOk;
}

bool SetParameter(juce::AudioPluginInstance& plugin, const std::string& name, float value)
{
    for (juce::AudioProcessorParameter* parameter : plugin.getParameters())
        if (parameter->getName(1024).toStdString() == name)
        {
            parameter->setValueNotifyingHost(value);
            return true;
        }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    std::string bundle = FENMAR_DEFAULT_BUNDLE_PATH;
    std::string outPath = "fenmar-demo.wav";
    std::string notes;
    std::string presetPath;
    std::vector<std::string> settings;
    double rate = 48000.0;
    int block = 512;
    bool requireSound = false;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--plugin")
            bundle = value;
        else if (key == "--out")
            outPath = value;
        else if (key == "--rate")
            rate = Halvorn::NumberText::ToDouble(value);
        else if (key == "--block")
            block = int(std::strtol(value.c_str(), nullptr, 10));
        else if (key == "--notes")
            notes = value;
        else if (key == "--preset")
            presetPath = value;
        else if (key == "--set")
            settings.push_back(value);
        else if (key == "--require-sound")
            requireSound = value == "1";
        else
        {
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return 1;
        }
    }
    if (!(rate >= 8000.0 && rate <= 384000.0) || block <= 0 || block > 65536)
    {
        std::fprintf(stderr, "the rate must be 8000..384000 Hz and the block 1..65536 frames\n");
        return 1;
    }
    std::vector<NoteEvent> events;
    if (notes.empty())
        events = Halvorn::Tools::DemoNotes();
    else if (!Halvorn::Tools::ParseNotes(notes, events))
    {
        std::fprintf(stderr, "malformed --notes \"%s\" (expected pitch@start:end,...)\n", notes.c_str());
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    std::string error;
    auto plugin = LoadPlugin(format, bundle, rate, block, error);
    if (plugin == nullptr)
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!presetPath.empty() && !LoadPresetFile(*plugin, presetPath, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (const std::string& setting : settings)
    {
        std::string name;
        float value = 0.0f;
        if (!Halvorn::Tools::ParseSetting(setting, name, value) || !SetParameter(*plugin, name, value))
        {
            std::fprintf(stderr, "cannot set \"%s\" (expected a parameter name=value)\n", setting.c_str());
            return 1;
        }
    }

    plugin->setRateAndBufferSizeDetails(rate, block);
    plugin->prepareToPlay(rate, block);
    const int channels = std::max(2, plugin->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, block);
    juce::MidiBuffer midi;
    const double seconds = events.back().seconds + 1.2;
    const int64_t totalFrames = int64_t(seconds * rate);
    std::vector<float> interleaved;
    interleaved.reserve(size_t(totalFrames + block) * 2);
    size_t next = 0;
    for (int64_t frame = 0; frame < totalFrames; frame += block)
    {
        midi.clear();
        while (next < events.size() && int64_t(events[next].seconds * rate) < frame + block)
        {
            const int64_t at = std::max<int64_t>(int64_t(events[next].seconds * rate) - frame, 0);
            const NoteEvent& event = events[next++];
            midi.addEvent(event.on ? juce::MidiMessage::noteOn(1, event.note, uint8_t(event.velocity))
                                   : juce::MidiMessage::noteOff(1, event.note),
                          int(at));
        }
        buffer.clear();
        plugin->processBlock(buffer, midi);
        const float* left = buffer.getReadPointer(0);
        const float* right = buffer.getReadPointer(plugin->getTotalNumOutputChannels() > 1 ? 1 : 0);
        for (int k = 0; k < block; ++k)
        {
            interleaved.push_back(left[k]);
            interleaved.push_back(right[k]);
        }
    }
    plugin->releaseResources();
    plugin.reset();
    return Halvorn::Tools::FinishRender(outPath, interleaved, rate, uint32_t(block), requireSound);
}
