// Renders a short demo through the engine library, loaded by path as the plug-in loads it, into
// a stereo WAV file:
//   fenmar-render [--engine <libfenmarProcessor.so>] [--rate <Hz>] [--out <file.wav>] [--require-sound 1]
// With --require-sound 1 a silent or non-finite render is an error (exit code 2).
#include "ProcessorInterface.h"
#include "WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <string>
#include <vector>

using namespace Halvorn::Processor;

namespace
{
constexpr uint32_t kBlock = 32;

/** Prints the engine's log messages on standard error. */
class StderrHandler final : public IProcessorHandler
{
public:
    void Log(const char* message, int32_t type) override
    {
        std::fprintf(stderr, "[engine %s] %s\n", type == 2 ? "error" : type == 1 ? "warning" : "notice", message);
    }
    void DumpDataToFile(const void*, uint64_t) override {}
};

struct NoteEvent
{
    double seconds;
    uint8_t status;
    uint8_t note;
    uint8_t velocity;
};

/** Two-operator electric-piano-like voice: operator 2 modulates operator 1, the carrier. */
const std::vector<std::pair<const char*, float>> kPatch = {
    { "KeyTranspose", 0.5f },        // transpose 24: A4 = note 69 sounds at 440 Hz
    { "Tuning", 64.0f / 127.0f },    // centre of the master tuning
    { "Op1Mute", 1.0f },             // "Mute" switches the operator on
    { "Op2Mute", 1.0f },
    { "Op1FreqCoarse", 2.0f / 65.0f }, // ratio 1
    { "Op2FreqCoarse", 2.0f / 65.0f },
    { "Op1Detune", 0.5f },           // no detune
    { "Op2Detune", 0.5f },
    { "Op1OutputLevel", 96.0f / 99.0f },
    { "Op2OutputLevel", 72.0f / 99.0f },
    { "Op1FenmarRate1", 0.95f }, { "Op1FenmarRate2", 0.40f }, { "Op1FenmarRate3", 0.30f }, { "Op1FenmarRate4", 0.55f },
    { "Op1FenmarLevel1", 1.0f }, { "Op1FenmarLevel2", 0.90f }, { "Op1FenmarLevel3", 0.75f }, { "Op1FenmarLevel4", 0.0f },
    { "Op2FenmarRate1", 0.95f }, { "Op2FenmarRate2", 0.50f }, { "Op2FenmarRate3", 0.35f }, { "Op2FenmarRate4", 0.60f },
    { "Op2FenmarLevel1", 1.0f }, { "Op2FenmarLevel2", 0.70f }, { "Op2FenmarLevel3", 0.50f }, { "Op2FenmarLevel4", 0.0f },
    { "Op1CarrierPan", 0.5f },     // centre (0 is hard left)
    { "NumPoly", 1.0f },
    { "MasterVol", 0.4376f }, // unity gain of the master volume curve
    { "Fx1Type", 5.0f / 11.0f }, // a touch of reverb in the first effect slot
    { "Fx1DryWet", 0.25f },
};

/** C major arpeggio and a final chord. */
std::vector<NoteEvent> DemoNotes()
{
    std::vector<NoteEvent> events;
    const uint8_t arpeggio[] = { 60, 64, 67, 72, 67, 64 };
    double t = 0.1;
    for (uint8_t note : arpeggio)
    {
        events.push_back({ t, 0x90, note, 100 });
        events.push_back({ t + 0.28, 0x80, note, 0 });
        t += 0.3;
    }
    for (uint8_t note : { 60, 64, 67, 71 })
        events.push_back({ t, 0x90, note, 90 });
    for (uint8_t note : { 60, 64, 67, 71 })
        events.push_back({ t + 1.6, 0x80, note, 0 });
    return events;
}
} // namespace

int main(int argc, char** argv)
{
    std::string enginePath = FENMAR_DEFAULT_ENGINE_PATH;
    std::string outPath = "fenmar-demo.wav";
    float rate = 48000.0f;
    bool requireSound = false;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string key = argv[i];
        if (key == "--engine")
            enginePath = argv[i + 1];
        else if (key == "--out")
            outPath = argv[i + 1];
        else if (key == "--rate")
            rate = std::strtof(argv[i + 1], nullptr);
        else if (key == "--require-sound")
            requireSound = std::string(argv[i + 1]) == "1";
    }

    void* library = dlopen(enginePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::fprintf(stderr, "cannot load the engine %s: %s\n", enginePath.c_str(), dlerror());
        return 1;
    }
    auto getFactory = reinterpret_cast<IProcessorFactory* (*)()>(dlsym(library, "GetProcessorFactory"));
    IProcessorFactory* factory = getFactory != nullptr ? getFactory() : nullptr;
    IProcessor* created = factory != nullptr ? factory->CreateProcessor() : nullptr;
    if (created == nullptr || created->GetInfo() == nullptr
        || static_cast<const Info_V2*>(created->GetInfo())->mVersion < 4)
    {
        std::fprintf(stderr, "the engine library gave no usable processor\n");
        return 1;
    }
    auto* processor = static_cast<IProcessor_V5*>(created);

    StderrHandler handler;
    processor->Init(&handler);
    const ProcessSetup setup { rate };
    if (!processor->Setup(&setup))
    {
        std::fprintf(stderr, "the engine refused the sample rate %g\n", double(rate));
        return 1;
    }

    // Parameters are bound by name, as the plug-in binds them.
    std::map<std::string, uint32_t> indexOf;
    for (int32_t i = 0; i < processor->GetParameterCount(); ++i)
    {
        ParamInfo info {};
        info.max = 1.0f;
        info.kind = 1;
        if (processor->GetParameterInfo(uint32_t(i), &info))
            indexOf[info.name] = uint32_t(i);
    }
    processor->BeginBlock();
    for (const auto& [name, value] : kPatch)
    {
        const auto found = indexOf.find(name);
        if (found == indexOf.end())
            std::fprintf(stderr, "unknown engine parameter %s\n", name);
        else
            processor->SetParameterValue(found->second, value);
    }
    processor->EndParameterChanges();
    // Operator 1 is the only carrier, operator 2 modulates it.
    const uint8_t algorithm[6] = { 0x01 | (0x02 << 6), 0, 0, 0, 0, 0 };
    int32_t algorithmSize = sizeof(algorithm);
    if (const auto found = indexOf.find("AlgMatrix"); found != indexOf.end())
        processor->SetParameterData(found->second, algorithm, &algorithmSize);

    const std::vector<NoteEvent> events = DemoNotes();
    const double seconds = events.back().seconds + 1.2;
    const uint64_t totalFrames = uint64_t(seconds * rate);
    std::vector<float> interleaved;
    interleaved.reserve(totalFrames * 2);

    float left[kBlock];
    float right[kBlock];
    float feedbackBuffer[kBlock];
    float* outputs[2] = { left, right };
    float* feedback[1] = { feedbackBuffer };
    ProcessData data {};
    data.outputs = outputs;
    data.numOutputs = 2;
    data.numFrames = kBlock;
    data.feedback = feedback;
    data.numFeedback = 1;
    data.transport.sampleRate = rate;
    data.transport.tempo = 120.0f;
    data.transport.playing = 1;
    data.legacyTransport = data.transport;

    size_t next = 0;
    std::vector<MIDIPacket> blockEvents;
    blockEvents.reserve(events.size());
    for (uint64_t frame = 0; frame < totalFrames; frame += kBlock)
    {
        // The block's MIDI events, with their offsets inside the block.
        blockEvents.clear();
        while (next < events.size() && uint64_t(events[next].seconds * rate) < frame + kBlock)
        {
            const uint64_t at = uint64_t(events[next].seconds * rate);
            MIDIPacket packet;
            packet.status = events[next].status;
            packet.data1 = events[next].note;
            packet.data2 = events[next].velocity;
            packet.sampleOffset = int32_t(at > frame ? at - frame : 0);
            packet.length = 3;
            blockEvents.push_back(packet);
            ++next;
        }
        data.midiIn.count = uint32_t(blockEvents.size());
        data.midiIn.packets = blockEvents.empty() ? nullptr : blockEvents.data();
        processor->Process(&data);
        for (uint32_t k = 0; k < kBlock; ++k)
        {
            interleaved.push_back(left[k]);
            interleaved.push_back(right[k]);
        }
    }

    float peak = 0.0f;
    bool finite = true;
    for (float v : interleaved)
    {
        finite = finite && std::isfinite(v);
        peak = std::max(peak, std::fabs(v));
    }

    processor->Terminate();
    delete processor;
    delete factory;
    dlclose(library);

    if (!Halvorn::Tools::WriteStereoFloatWav(outPath, interleaved, uint32_t(rate)))
    {
        std::fprintf(stderr, "cannot write %s\n", outPath.c_str());
        return 1;
    }
    std::printf("Rendered %.1f s at %g Hz to %s (peak %.3f)\n", seconds, double(rate), outPath.c_str(), double(peak));
    if (requireSound && (!finite || peak < 1e-3f || peak > 4.0f))
    {
        std::fprintf(stderr, "the demo is silent, clipped far beyond full scale or not finite\n");
        return 2;
    }
    return 0;
}
