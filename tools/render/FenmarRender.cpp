// Renders a short phrase through the engine bridge - the instrument description and the engine
// library bound by the plug-ins manager, host blocks through the mixer and the process-data
// manager, exactly as the plug-in renders - into a stereo WAV file:
//   fenmar-render [--engine <libfenmarProcessor.so>] [--description <Fenmar V.xml>] [--rate <Hz>]
//                 [--block <frames>] [--out <file.wav>] [--notes "60@0.1:0.4,64@0.4:0.7"]
//                 [--set "Name=value"]... [--require-sound 1]
// Notes are pitch@start:end in seconds (velocity 100). Without --notes the demo phrase plays with
// the demo patch; --set gives a plug-in parameter (by its description name) a normalised value.
// With --require-sound 1 a silent or non-finite render is an error (exit code 2).
#include "BridgeHost.h"
#include "NoteScript.h"
#include "NumberText.h"

#include "Params/InstrumentParamDescArray.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using Halvorn::Tools::BridgeHost;
using Halvorn::Tools::HostNote;
using Halvorn::Tools::NoteEvent;

namespace
{

/** Two-operator electric-piano-like voice as engine values: operator 2 modulates operator 1. */
const std::vector<std::pair<const char*, float>> kPatch = {
    { "KeyTranspose", 0.5f },        // transpose 24: A4 = note 69 sounds at 440 Hz
    { "Op1Mute", 1.0f },             // "Mute" switches the operator on
    { "Op2Mute", 1.0f },
    { "Op1FreqCoarse", 2.0f / 65.0f }, // ratio 1
    { "Op2FreqCoarse", 2.0f / 65.0f },
    { "Op1OutputLevel", 96.0f / 99.0f },
    { "Op2OutputLevel", 72.0f / 99.0f },
    { "Op1FenmarRate1", 0.95f }, { "Op1FenmarRate2", 0.40f }, { "Op1FenmarRate3", 0.30f }, { "Op1FenmarRate4", 0.55f },
    { "Op1FenmarLevel1", 1.0f }, { "Op1FenmarLevel2", 0.90f }, { "Op1FenmarLevel3", 0.75f }, { "Op1FenmarLevel4", 0.0f },
    { "Op2FenmarRate1", 0.95f }, { "Op2FenmarRate2", 0.50f }, { "Op2FenmarRate3", 0.35f }, { "Op2FenmarRate4", 0.60f },
    { "Op2FenmarLevel1", 1.0f }, { "Op2FenmarLevel2", 0.70f }, { "Op2FenmarLevel3", 0.50f }, { "Op2FenmarLevel4", 0.0f },
    { "Fx1DryWet", 0.25f },
};

/** Gives the demo patch to the plug-in parameters bound to those engine parameters. */
void ApplyDemoPatch(BridgeHost& host)
{
    const auto* set = Halvorn::WrapperLib::InstrumentParamDescArray::FindInstrumentDescriptors(BridgeHost::kInstrumentId);
    if (set == nullptr)
        return;
    for (const auto& [engineName, value] : kPatch)
    {
        bool applied = false;
        for (const auto& descriptor : set->GetVstParamDescriptors())
            if (descriptor.mProcessorParamName == engineName)
            {
                applied = host.SetParamValueByName(descriptor.mName, value);
                break;
            }
        if (!applied)
            std::fprintf(stderr, "the description has no parameter for %s\n", engineName);
    }
    // Operator 1 is the only carrier, operator 2 modulates it.
    const uint8_t algorithm[6] = { 0x01 | (0x02 << 6), 0, 0, 0, 0, 0 };
    if (const auto id = host.FindParamId("Algorithm Matrix"))
        host.SetParamData(*id, algorithm, sizeof algorithm);
}

} // namespace

int main(int argc, char** argv)
{
    BridgeHost::Options options;
    options.mEnginePath = FENMAR_DEFAULT_ENGINE_PATH;
    options.mDescriptionPath = FENMAR_DEFAULT_DESCRIPTION_PATH;
    std::string outPath = "fenmar-demo.wav";
    std::string notes;
    std::vector<std::string> settings;
    bool requireSound = false;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--engine")
            options.mEnginePath = value;
        else if (key == "--description")
            options.mDescriptionPath = value;
        else if (key == "--out")
            outPath = value;
        else if (key == "--rate")
            options.mSampleRate = Halvorn::NumberText::ToFloat(value.c_str());
        else if (key == "--block")
            options.mMaxBlockSize = uint32_t(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "--notes")
            notes = value;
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
    if (!(options.mSampleRate >= 8000.0f && options.mSampleRate <= 384000.0f) || options.mMaxBlockSize == 0 ||
        options.mMaxBlockSize > 65536)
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

    BridgeHost host;
    std::string error;
    if (!host.Start(options, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (notes.empty())
        ApplyDemoPatch(host);
    for (const std::string& setting : settings)
    {
        std::string name;
        float value = 0.0f;
        if (!Halvorn::Tools::ParseSetting(setting, name, value) || !host.SetParamValueByName(name, value))
        {
            std::fprintf(stderr, "cannot set \"%s\" (expected a parameter name=value)\n", setting.c_str());
            return 1;
        }
    }

    const double rate = options.mSampleRate;
    const uint32_t block = options.mMaxBlockSize;
    const double seconds = events.back().seconds + 1.2;
    const uint64_t totalFrames = uint64_t(seconds * rate);
    const uint64_t timerFrames = uint64_t(rate * 0.02);
    std::vector<float> interleaved;
    interleaved.reserve(totalFrames * 2 + block * 2);
    std::vector<float> left(block);
    std::vector<float> right(block);
    std::vector<HostNote> blockNotes;
    blockNotes.reserve(events.size());

    size_t next = 0;
    uint64_t sinceTimer = 0;
    for (uint64_t frame = 0; frame < totalFrames; frame += block)
    {
        blockNotes.clear();
        while (next < events.size() && uint64_t(events[next].seconds * rate) < frame + block)
        {
            const uint64_t at = uint64_t(events[next].seconds * rate);
            HostNote note;
            note.mOffset = int32_t(at > frame ? at - frame : 0);
            note.mPitch = events[next].note;
            note.mVelocity = float(events[next].velocity) / 127.0f;
            note.mOn = events[next].on;
            blockNotes.push_back(note);
            ++next;
        }
        host.Render(block, blockNotes, {}, left.data(), right.data());
        for (uint32_t k = 0; k < block; ++k)
        {
            interleaved.push_back(left[k]);
            interleaved.push_back(right[k]);
        }
        // The message thread's 20 ms timer, driven by the rendered time.
        sinceTimer += block;
        if (sinceTimer >= timerFrames)
        {
            host.RunTimer();
            sinceTimer = 0;
        }
    }
    host.RunTimer();

    return Halvorn::Tools::FinishRender(outPath, interleaved, rate, block, requireSound);
}
