// The VST2 effect around a VST3 class: buses, activation, MIDI, transport and the process blocks.
#include "Vst2Wrapper.h"

#include "Log.h"
#include "LogMacros.h"
#include "Vst2Constants.h"

#include <algorithm>
#include <exception>

namespace Halvorn::WrapperLib::Vst2
{

using namespace Steinberg;

namespace
{
constexpr const char* kCategory = "vst2";

int32_t CountChannels(Vst::IComponent& component, Vst::BusDirection direction, std::vector<int32_t>& perBus)
{
    perBus.clear();
    int32_t total = 0;
    const int32 buses = component.getBusCount(Vst::kAudio, direction);
    for (int32 i = 0; i < buses; ++i)
    {
        Vst::BusInfo info {};
        const int32_t channels = component.getBusInfo(Vst::kAudio, direction, i, info) == kResultOk
                                     ? std::max<int32>(info.channelCount, 0)
                                     : 0;
        perBus.push_back(channels);
        total += channels;
    }
    return total;
}
} // namespace

void Wrapper::ReadBuses()
{
    mEffect.numInputs = CountChannels(*mComponent, Vst::kInput, mInputBusChannels);
    mEffect.numOutputs = CountChannels(*mComponent, Vst::kOutput, mOutputBusChannels);
    // A VST2 host sees every channel of every bus in one list: all buses take part.
    for (size_t i = 0; i < mInputBusChannels.size(); ++i)
        mComponent->activateBus(Vst::kAudio, Vst::kInput, static_cast<int32>(i), true);
    for (size_t i = 0; i < mOutputBusChannels.size(); ++i)
        mComponent->activateBus(Vst::kAudio, Vst::kOutput, static_cast<int32>(i), true);
    if (mComponent->getBusCount(Vst::kEvent, Vst::kInput) > 0)
        mComponent->activateBus(Vst::kEvent, Vst::kInput, 0, true);

    mInputPointers.assign(static_cast<size_t>(mEffect.numInputs), nullptr);
    mOutputPointers.assign(static_cast<size_t>(mEffect.numOutputs), nullptr);
    mInputBuses.assign(mInputBusChannels.size(), Vst::AudioBusBuffers {});
    mOutputBuses.assign(mOutputBusChannels.size(), Vst::AudioBusBuffers {});
    size_t first = 0;
    for (size_t i = 0; i < mInputBuses.size(); ++i)
    {
        mInputBuses[i].numChannels = mInputBusChannels[i];
        mInputBuses[i].channelBuffers32 = mInputPointers.data() + first;
        first += static_cast<size_t>(mInputBusChannels[i]);
    }
    first = 0;
    for (size_t i = 0; i < mOutputBuses.size(); ++i)
    {
        mOutputBuses[i].numChannels = mOutputBusChannels[i];
        mOutputBuses[i].channelBuffers32 = mOutputPointers.data() + first;
        first += static_cast<size_t>(mOutputBusChannels[i]);
    }
}

void Wrapper::ReadMidiMapping()
{
    constexpr size_t kEntries = static_cast<size_t>(kMidiChannels * kControllerCount);
    if (mControllerParams == nullptr)
    {
        mControllerParams = std::make_unique<std::atomic<Vst::ParamID>[]>(kEntries);
        // Program changes go to the program-change parameters, one per channel in the controller's order.
        int32_t channel = 0;
        std::fill(std::begin(mProgramChangeIds), std::end(mProgramChangeIds), Vst::kNoParamId);
        for (int32_t i = 0; i < mSlotCount && channel < kMidiChannels; ++i)
        {
            const Vst::ParameterInfo& info = mSlots[static_cast<size_t>(i)].mInfo;
            if ((info.flags & Vst::ParameterInfo::kIsProgramChange) == 0 || info.id == Vst::kNoParamId)
                continue;
            mProgramChangeIds[channel] = info.id;
            mProgramChangeSteps[channel] = info.stepCount;
            ++channel;
        }
    }
    for (int32_t channel = 0; channel < kMidiChannels; ++channel)
        for (int32_t controller = 0; controller < kControllerCount; ++controller)
        {
            Vst::ParamID id = Vst::kNoParamId;
            if (mMidiMapping == nullptr ||
                mMidiMapping->getMidiControllerAssignment(0, static_cast<int16>(channel),
                                                          static_cast<Vst::CtrlNumber>(controller), id) != kResultOk)
                id = Vst::kNoParamId;
            mControllerParams[static_cast<size_t>(channel * kControllerCount + controller)].store(
                id, std::memory_order_relaxed);
        }
}

void Wrapper::SetMainsOn(bool on)
{
    if (on == mActive)
        return;
    if (!on)
    {
        mProcessor->setProcessing(false);
        mComponent->setActive(false);
        mActive = false;
        return;
    }
    Vst::ProcessSetup setup {};
    setup.processMode = Vst::kRealtime;
    setup.symbolicSampleSize = Vst::kSample32;
    setup.maxSamplesPerBlock = mMaxBlock;
    setup.sampleRate = mSampleRate;
    if (mProcessor->setupProcessing(setup) != kResultOk)
        HLOG_ERROR(kCategory, "the processor refused its set-up", HLOG_VAR(mSampleRate), HLOG_VAR(mMaxBlock));
    if (mComponent->setActive(true) != kResultOk)
    {
        HLOG_ERROR(kCategory, "the component refused to become active");
        return;
    }
    mEffect.initialDelay = static_cast<int32_t>(mProcessor->getLatencySamples());
    mAccumulateScratch.assign(static_cast<size_t>(mEffect.numOutputs),
                              std::vector<float>(static_cast<size_t>(mMaxBlock)));
    mScratchPointers.assign(static_cast<size_t>(mEffect.numOutputs), nullptr);
    mAccumulateInputs.assign(static_cast<size_t>(mEffect.numInputs), nullptr);
    mSilentInput.assign(static_cast<size_t>(mMaxBlock), 0.0f);
    mProcessor->setProcessing(true);
    mActive = true;
}

void Wrapper::TakePendingParameters()
{
    if (!mAnyPendingForProcess.exchange(false, std::memory_order_acq_rel))
        return;
    for (int32_t i = 0; i < mSlotCount; ++i)
    {
        ParamSlot& slot = mSlots[static_cast<size_t>(i)];
        if (slot.mPendingForProcess.exchange(false, std::memory_order_acq_rel))
            mInputChanges.Add(slot.mInfo.id, 0, slot.mPendingValue.load(std::memory_order_relaxed));
    }
}

void Wrapper::ReadTransport()
{
    mProcessContext = Vst::ProcessContext {};
    mProcessContext.sampleRate = mSampleRate;
    mHasProcessContext = true;
    if (mHost == nullptr)
        return;
    const intptr_t wanted =
        kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid | kVstTimeSigValid;
    const auto* time =
        reinterpret_cast<const VstTimeInfo*>(mHost(&mEffect, audioMasterGetTime, 0, wanted, nullptr, 0.0f));
    if (time == nullptr)
        return;
    using Vst::ProcessContext;
    mProcessContext.projectTimeSamples = static_cast<Vst::TSamples>(time->samplePos);
    if ((time->flags & kVstTransportPlaying) != 0)
        mProcessContext.state |= ProcessContext::kPlaying;
    if ((time->flags & kVstTransportRecording) != 0)
        mProcessContext.state |= ProcessContext::kRecording;
    if ((time->flags & kVstNanosValid) != 0)
    {
        mProcessContext.systemTime = static_cast<int64>(time->nanoSeconds);
        mProcessContext.state |= ProcessContext::kSystemTimeValid;
    }
    if ((time->flags & kVstPpqPosValid) != 0)
    {
        mProcessContext.projectTimeMusic = time->ppqPos;
        mProcessContext.state |= ProcessContext::kProjectTimeMusicValid;
    }
    if ((time->flags & kVstTempoValid) != 0)
    {
        mProcessContext.tempo = time->tempo;
        mProcessContext.state |= ProcessContext::kTempoValid;
    }
    if ((time->flags & kVstBarsValid) != 0)
    {
        mProcessContext.barPositionMusic = time->barStartPos;
        mProcessContext.state |= ProcessContext::kBarPositionValid;
    }
    if ((time->flags & kVstCyclePosValid) != 0)
    {
        mProcessContext.cycleStartMusic = time->cycleStartPos;
        mProcessContext.cycleEndMusic = time->cycleEndPos;
        mProcessContext.state |= ProcessContext::kCycleValid;
        if ((time->flags & kVstTransportCycleActive) != 0)
            mProcessContext.state |= ProcessContext::kCycleActive;
    }
    if ((time->flags & kVstTimeSigValid) != 0)
    {
        mProcessContext.timeSigNumerator = time->timeSigNumerator;
        mProcessContext.timeSigDenominator = time->timeSigDenominator;
        mProcessContext.state |= ProcessContext::kTimeSigValid;
    }
}

void Wrapper::ProcessReplacing(float** inputs, float** outputs, int32_t frames)
{
    mAudioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    if (!mActive || frames <= 0 || outputs == nullptr)
    {
        for (int32_t c = 0; outputs != nullptr && frames > 0 && c < mEffect.numOutputs; ++c)
            if (outputs[c] != nullptr)
                std::fill(outputs[c], outputs[c] + frames, 0.0f);
        mEvents.Clear();
        return;
    }
    TakePendingParameters();
    ReadTransport();
    // A block longer than the set-up promised goes in pieces; the parameter changes go with the first.
    for (int32_t start = 0; start < frames; start += mMaxBlock)
    {
        const int32_t piece = std::min(mMaxBlock, frames - start);
        if (piece < frames)
            mEvents.SetWindow(start, piece);
        mInputChanges.SetOffsetLimit(piece);
        ProcessPiece(inputs, outputs, start, piece);
        if (start == 0)
            mInputChanges.Clear();
        mProcessContext.projectTimeSamples += piece;
    }
    mEvents.Clear();
    mInputChanges.Clear();
}

void Wrapper::ProcessPiece(float** inputs, float** outputs, int32_t start, int32_t frames)
{
    for (size_t c = 0; c < mInputPointers.size(); ++c)
        mInputPointers[c] = inputs != nullptr && inputs[c] != nullptr ? inputs[c] + start : mSilentInput.data();
    for (size_t c = 0; c < mOutputPointers.size(); ++c)
        mOutputPointers[c] = outputs[c] != nullptr ? outputs[c] + start : nullptr;
    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = frames;
    data.numInputs = static_cast<int32>(mInputBuses.size());
    data.numOutputs = static_cast<int32>(mOutputBuses.size());
    data.inputs = mInputBuses.empty() ? nullptr : mInputBuses.data();
    data.outputs = mOutputBuses.empty() ? nullptr : mOutputBuses.data();
    data.inputParameterChanges = &mInputChanges;
    data.inputEvents = &mEvents;
    data.processContext = mHasProcessContext ? &mProcessContext : nullptr;
    for (auto& bus : mOutputBuses)
        bus.silenceFlags = 0;
    mProcessor->process(data);
}

void Wrapper::ProcessAccumulating(float** inputs, float** outputs, int32_t frames)
{
    // The old accumulating entry: rendered into the scratch buffers of the activation, then added.
    if (!mActive || outputs == nullptr || mAccumulateScratch.empty())
        return;
    for (int32_t start = 0; start < frames; start += mMaxBlock)
    {
        const int32_t piece = std::min(mMaxBlock, frames - start);
        for (size_t c = 0; c < mScratchPointers.size(); ++c)
            mScratchPointers[c] = mAccumulateScratch[c].data();
        for (size_t c = 0; c < mAccumulateInputs.size(); ++c)
            mAccumulateInputs[c] = inputs != nullptr && inputs[c] != nullptr ? inputs[c] + start : nullptr;
        ProcessReplacing(mAccumulateInputs.data(), mScratchPointers.data(), piece);
        for (size_t c = 0; c < mScratchPointers.size(); ++c)
            if (outputs[c] != nullptr)
                for (int32_t i = 0; i < piece; ++i)
                    outputs[c][start + i] += mAccumulateScratch[c][static_cast<size_t>(i)];
    }
}

intptr_t Wrapper::ProcessEvents(const VstEvents* events)
{
    mAudioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    if (events == nullptr)
        return 0;
    for (int i = 0; i < events->numEvents; ++i)
    {
        const VstEvent* event = events->events[i];
        if (event != nullptr && event->type == kVstMidiType)
            TakeMidiEvent(*reinterpret_cast<const VstMidiEvent*>(event));
    }
    return 1;
}

void Wrapper::TakeMidiEvent(const VstMidiEvent& midi)
{
    const int32_t status = midi.midiData[0] & 0xF0;
    const int16 channel = static_cast<int16>(midi.midiData[0] & 0x0F);
    const int32_t data1 = midi.midiData[1] & 0x7F;
    const int32_t data2 = midi.midiData[2] & 0x7F;
    const int32_t offset = std::max(midi.deltaFrames, 0);
    Vst::Event event {};
    event.busIndex = 0;
    event.sampleOffset = offset;
    event.flags = Vst::Event::kIsLive;
    switch (status)
    {
    case 0x90:
        if (data2 > 0)
        {
            event.type = Vst::Event::kNoteOnEvent;
            event.noteOn = { channel, static_cast<int16>(data1), 0.0f, data2 / 127.0f, 0, -1 };
            mEvents.addEvent(event);
            break;
        }
        [[fallthrough]]; // a note-on of velocity 0 ends the note
    case 0x80:
        event.type = Vst::Event::kNoteOffEvent;
        event.noteOff = { channel, static_cast<int16>(data1), data2 / 127.0f, -1, 0.0f };
        mEvents.addEvent(event);
        break;
    case 0xA0:
        event.type = Vst::Event::kPolyPressureEvent;
        event.polyPressure = { channel, static_cast<int16>(data1), data2 / 127.0f, -1 };
        mEvents.addEvent(event);
        break;
    case 0xB0:
        TakeMappedController(channel, data1, data2 / 127.0, offset);
        break;
    case 0xD0:
        TakeMappedController(channel, kControllerAftertouch, data1 / 127.0, offset);
        break;
    case 0xE0:
        TakeMappedController(channel, kControllerPitchBend, ((data2 << 7) | data1) / 16383.0, offset);
        break;
    case 0xC0:
    {
        const Vst::ParamID id = mProgramChangeIds[channel];
        if (id == Vst::kNoParamId)
            break;
        const int32_t steps = mProgramChangeSteps[channel];
        const double value = steps > 0 ? std::min(data1, steps) / static_cast<double>(steps) : data1 / 127.0;
        mInputChanges.Add(id, offset, value);
        PushToController(id, value);
        break;
    }
    default:
        break;
    }
}

void Wrapper::TakeMappedController(int32_t channel, int32_t controller, double value, int32_t offset)
{
    if (mControllerParams == nullptr)
        return;
    const Vst::ParamID id =
        mControllerParams[static_cast<size_t>(channel * kControllerCount + controller)].load(std::memory_order_relaxed);
    if (id == Vst::kNoParamId)
        return;
    // The processor hears it with this block; the controller (whose mapping logic lives in its
    // parameter changes) through the feeder, message after message in arrival order.
    mInputChanges.Add(id, offset, value);
    PushToController(id, value);
}

float Wrapper::GetParameterEntry(AEffect* effect, int index)
{
    try
    {
        return static_cast<Wrapper*>(effect->object)->GetParameter(index);
    }
    catch (...)
    {
        return 0.0f;
    }
}

void Wrapper::SetParameterEntry(AEffect* effect, int index, float value)
{
    try
    {
        static_cast<Wrapper*>(effect->object)->SetParameter(index, value);
    }
    catch (...)
    {
    }
}

void Wrapper::ProcessReplacingEntry(AEffect* effect, float** inputs, float** outputs, int frames)
{
    static_cast<Wrapper*>(effect->object)->ProcessReplacing(inputs, outputs, frames);
}

void Wrapper::ProcessEntry(AEffect* effect, float** inputs, float** outputs, int frames)
{
    static_cast<Wrapper*>(effect->object)->ProcessAccumulating(inputs, outputs, frames);
}

} // namespace Halvorn::WrapperLib::Vst2
