#pragma once

#include "EnginePatchSupport.h"
#include "fenmarProcessor.h"

#include <array>
#include <memory>
#include <vector>

namespace Ostrand::FenmarSynth::Testing
{

/** One engine block with optional MIDI input and feedback channels; keeps its own buffers. */
struct BlockRunner
{
    std::array<float, 32> left {};
    std::array<float, 32> right {};
    std::array<std::array<float, 32>, 2> feedback {};
    std::vector<Halvorn::Processor::MIDIPacket> midi;

    /** Runs one block of `frames` frames with `feedbackCount` feedback channels. */
    void Run(fenmarProcessor& p, uint32_t frames = 32, uint32_t feedbackCount = 0, float tempo = 120.0f)
    {
        float* outputs[] = { left.data(), right.data() };
        float* fb[] = { feedback[0].data(), feedback[1].data() };
        Halvorn::Processor::ProcessData data {};
        data.outputs = outputs;
        data.numOutputs = 2;
        data.numFrames = frames;
        data.feedback = feedbackCount > 0 ? fb : nullptr;
        data.numFeedback = feedbackCount;
        data.midiIn.count = uint32_t(midi.size());
        data.midiIn.packets = midi.empty() ? nullptr : midi.data();
        data.transport.tempo = tempo;
        p.Process(&data);
        midi.clear();
    }

    void Note(uint8_t note, uint8_t velocity, int32_t offset = 0)
    {
        Halvorn::Processor::MIDIPacket e;
        e.status = 0x90;
        e.data1 = note;
        e.data2 = velocity;
        e.sampleOffset = offset;
        e.length = 3;
        midi.push_back(e);
    }
};

} // namespace Ostrand::FenmarSynth::Testing
