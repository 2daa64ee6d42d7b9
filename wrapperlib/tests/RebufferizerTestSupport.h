#pragma once

// Drives a Rebufferizer directly: a scripted engine block callback that records what each engine
// block received and writes a recognisable output, and a host side that renders a stream of host
// blocks and collects what came back with stream positions.

#include "HalvornProcessor/Rebufferizer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Halvorn::WrapperLib::Testing
{

using Halvorn::Processor::Info_V6;
using Halvorn::Processor::Transport;

constexpr uint32_t kBlock = 32;

/** Input sample k of the stream on host channel c: unique, exact in float. */
inline float StreamInput(uint32_t channel, uint64_t k)
{
    return static_cast<float>(k + 1) + 0.25f * static_cast<float>(channel);
}

/** Output sample k of the engine's own stream on channel c (feedback is its negation on channel 0). */
inline float EngineOutput(uint32_t channel, uint64_t k)
{
    return static_cast<float>(k + 1) + 0.5f * static_cast<float>(channel);
}

/** The engine's current parameter values, as the read callback answers them. */
struct EngineValues
{
    std::vector<float> mValues = std::vector<float>(64, 0.0f);
    static float Read(void* context, uint32_t id)
    {
        auto* self = static_cast<EngineValues*>(context);
        return id < self->mValues.size() ? self->mValues[id] : 0.0f;
    }
};

/** What one engine block received. */
struct SeenBlock
{
    std::vector<ParameterPacket> mParams;
    std::vector<MIDIPacket> mMidi;
    float mFirstInput = 0.0f;
    float mFirstAux = 0.0f;
    uint32_t mNumAux = 0;
    uint32_t mNumFrames = 0;
    Transport mLegacy;
    Transport mTransport;
    float mPosition = 0.0f;
    int32_t mJumpFrame = 0;
    float mJumpPosition = 0.0f;
};

/** The engine-block callback: records, writes its output stream, and emits the scripted events. */
struct ScriptedEngine
{
    std::vector<SeenBlock> mSeen;
    std::vector<MIDIPacket> mEmitMidi;        // written into the block's MIDI output, every block
    std::vector<ParameterPacket> mEmitParams; // written into the block's output changes, every block
    std::vector<MIDIPacket> mEmitSlotMidi;    // written into slot MIDI output mEmitSlot
    uint32_t mEmitSlot = 0;
    bool mTagWithBlockIndex = false;  // emitted param values / MIDI data2 carry the block index
    EngineValues* mApplyTo = nullptr; // when set, takes each received change, as an engine would

    static bool Run(void* context, ProcessData& block)
    {
        auto* self = static_cast<ScriptedEngine*>(context);
        const uint64_t index = self->mSeen.size();
        SeenBlock seen;
        seen.mParams.assign(block.paramsIn.packets, block.paramsIn.packets + block.paramsIn.count);
        seen.mMidi.assign(block.midiIn.packets, block.midiIn.packets + block.midiIn.count);
        seen.mFirstInput = block.numInputs > 0 ? block.inputs[0][0] : 0.0f;
        seen.mNumAux = block.numAux;
        seen.mFirstAux = block.numAux > 0 ? block.aux[0][0] : 0.0f;
        seen.mNumFrames = block.numFrames;
        seen.mLegacy = block.legacyTransport;
        seen.mTransport = block.transport;
        seen.mPosition = block.positionQuarterNotes;
        seen.mJumpFrame = block.positionJumpFrame;
        seen.mJumpPosition = block.positionJumpQuarterNotes;
        self->mSeen.push_back(seen);
        if (self->mApplyTo != nullptr)
            for (const ParameterPacket& change : seen.mParams)
                if (change.id >= 0 && static_cast<size_t>(change.id) < self->mApplyTo->mValues.size())
                    self->mApplyTo->mValues[static_cast<size_t>(change.id)] = change.value;

        for (uint32_t k = 0; k < block.numFrames; ++k)
        {
            for (uint32_t c = 0; c < block.numOutputs; ++c)
                block.outputs[c][k] = EngineOutput(c, index * block.numFrames + k);
            for (uint32_t c = 0; c < block.numFeedback; ++c)
                block.feedback[c][k] = -EngineOutput(0, index * block.numFrames + k);
        }
        for (MIDIPacket event : self->mEmitMidi)
        {
            if (self->mTagWithBlockIndex)
                event.data2 = static_cast<uint8_t>(index);
            if (block.midiOut.count < kMaxMidiEvents)
                block.midiOut.packets[block.midiOut.count++] = event;
        }
        for (ParameterPacket change : self->mEmitParams)
        {
            if (self->mTagWithBlockIndex)
                change.value = static_cast<float>(index);
            if (block.paramsOut.count < kMaxOutputParameterChanges)
                block.paramsOut.packets[block.paramsOut.count++] = change;
        }
        if (!self->mEmitSlotMidi.empty() && self->mEmitSlot < block.numSlotMidiOut)
        {
            MIDIPacketList& list = *block.slotMidiOut[self->mEmitSlot];
            for (MIDIPacket event : self->mEmitSlotMidi)
            {
                if (self->mTagWithBlockIndex)
                    event.data2 = static_cast<uint8_t>(index);
                list.packets[list.count++] = event;
            }
        }
        return true;
    }
};

/** A host event handed back, with its position in the host stream. */
struct StreamEvent
{
    uint64_t mAt = 0;
    int32_t mId = 0;  // parameter id, or MIDI data1
    float mValue = 0; // parameter value, or MIDI data2
    bool operator==(const StreamEvent&) const = default;
};

/**
 * The host side: a record with two inputs, two aux inputs, two outputs and one feedback channel
 * for host blocks of up to 4096 frames, and a stream of host blocks rendered through a
 * Rebufferizer with the output, MIDI and output changes gathered at stream positions.
 */
struct HostSide
{
    std::vector<std::vector<float>> mIn = std::vector<std::vector<float>>(2, std::vector<float>(4096));
    std::vector<std::vector<float>> mAuxIn = std::vector<std::vector<float>>(2, std::vector<float>(4096));
    std::vector<std::vector<float>> mOut = std::vector<std::vector<float>>(2, std::vector<float>(4096));
    std::vector<float> mFeedback = std::vector<float>(4096);
    float* mInPtr[2] = { mIn[0].data(), mIn[1].data() };
    float* mAuxPtr[2] = { mAuxIn[0].data(), mAuxIn[1].data() };
    float* mOutPtr[2] = { mOut[0].data(), mOut[1].data() };
    float* mFeedbackPtr[1] = { mFeedback.data() };
    ProcessDataWithBuffers mRecord;

    uint64_t mStreamAt = 0;
    std::vector<std::vector<float>> mRendered = std::vector<std::vector<float>>(2);
    std::vector<float> mRenderedFeedback;
    std::vector<StreamEvent> mMidiBack;
    std::vector<StreamEvent> mSlotMidiBack;
    std::vector<StreamEvent> mParamsBack;

    HostSide()
    {
        mRecord.inputs = mInPtr;
        mRecord.numInputs = 2;
        mRecord.aux = mAuxPtr;
        mRecord.numAux = 2;
        mRecord.outputs = mOutPtr;
        mRecord.numOutputs = 2;
        mRecord.feedback = mFeedbackPtr;
        mRecord.numFeedback = 1;
    }

    /** Fills the inputs of the next `frames` stream samples, empties the output lists, runs one host block. */
    bool Render(Rebufferizer& rebufferizer, uint32_t frames, ScriptedEngine& engine, EngineValues* values = nullptr)
    {
        mRecord.numFrames = frames;
        for (uint32_t k = 0; k < frames; ++k)
            for (uint32_t c = 0; c < 2; ++c)
            {
                mIn[c][k] = StreamInput(c, mStreamAt + k);
                mAuxIn[c][k] = -StreamInput(c, mStreamAt + k);
            }
        mRecord.midiOut.count = 0;
        mRecord.paramsOut.count = 0;
        for (uint32_t s = 0; s < kMaxSlotMidiOutputs; ++s)
            mRecord.SlotMidiOut(s).count = 0;

        const bool result = rebufferizer.Process(mRecord, values, values != nullptr ? &EngineValues::Read : nullptr,
                                                 &engine, &ScriptedEngine::Run);
        if (result)
        {
            for (uint32_t c = 0; c < 2; ++c)
                mRendered[c].insert(mRendered[c].end(), mOut[c].begin(), mOut[c].begin() + frames);
            mRenderedFeedback.insert(mRenderedFeedback.end(), mFeedback.begin(), mFeedback.begin() + frames);
            for (uint32_t i = 0; i < mRecord.midiOut.count; ++i)
            {
                const MIDIPacket& event = mRecord.midiOut.packets[i];
                mMidiBack.push_back({ mStreamAt + static_cast<uint64_t>(event.sampleOffset), event.data1,
                                      static_cast<float>(event.data2) });
            }
            for (uint32_t s = 0; s < mRecord.numSlotMidiOut && s < kMaxSlotMidiOutputs; ++s)
                for (uint32_t i = 0; i < mRecord.SlotMidiOut(s).count; ++i)
                {
                    const MIDIPacket& event = mRecord.SlotMidiOut(s).packets[i];
                    mSlotMidiBack.push_back({ mStreamAt + static_cast<uint64_t>(event.sampleOffset),
                                              static_cast<int32_t>(s), static_cast<float>(event.data2) });
                }
            for (uint32_t i = 0; i < mRecord.paramsOut.count; ++i)
            {
                const ParameterPacket& change = mRecord.paramsOut.packets[i];
                mParamsBack.push_back(
                    { mStreamAt + static_cast<uint64_t>(change.sampleOffset), change.id, change.value });
            }
            mStreamAt += frames;
        }
        return result;
    }
};

/** Engine information of a version-5 engine with block size 32, two inputs and outputs, one feedback channel. */
inline Info_V6 MakeInfo(int32_t version = 5, int32_t aux = 2, int32_t slotMidiOutputs = 0)
{
    Info_V6 info;
    info.mParameterNumber = 64;
    info.mNumOutputs = 2;
    info.mNumInputs = 2;
    info.mNumFeedbackOutputs = 1;
    info.mBlockSize = static_cast<int32_t>(kBlock);
    info.mVersion = version;
    info.mNumAuxBuffers = aux;
    info.mNumSlotMidiOutputs = slotMidiOutputs;
    return info;
}

/** Configures `rebufferizer` the way the handler does: information, then the block size. */
inline void ConfigureLikeTheHandler(Rebufferizer& rebufferizer, const Info_V6& info)
{
    rebufferizer.Configure(info, 0);
    rebufferizer.SetBlockSize(static_cast<uint32_t>(info.mBlockSize));
}

} // namespace Halvorn::WrapperLib::Testing
