#include "HostBlock.h"

namespace Halvorn::Tools
{

using namespace Steinberg;

HostBlock::HostBlock(double sampleRate)
{
    mOutputEvents.mEvents.clear();
    mOutputBus.numChannels = 2;
    mOutputBus.channelBuffers32 = mChannels;
    mContext.sampleRate = sampleRate;
    mContext.tempo = 120.0;
    mContext.timeSigNumerator = 4;
    mContext.timeSigDenominator = 4;
    mContext.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid |
                     Vst::ProcessContext::kTimeSigValid | Vst::ProcessContext::kProjectTimeMusicValid;
    mData.processMode = Vst::kRealtime;
    mData.symbolicSampleSize = Vst::kSample32;
    mData.numInputs = 0;
    mData.inputs = nullptr;
    mData.numOutputs = 1;
    mData.outputs = &mOutputBus;
    mData.inputEvents = &mEvents;
    mData.outputEvents = &mOutputEvents;
    mData.inputParameterChanges = &mChanges;
    mData.outputParameterChanges = &mOutputChanges;
    mData.processContext = &mContext;
}

void HostBlock::Begin(uint32_t frames, float* left, float* right)
{
    mChannels[0] = left;
    mChannels[1] = right;
    mOutputBus.silenceFlags = 0;
    mData.numSamples = static_cast<int32>(frames);
    mEvents.mEvents.clear();
    mOutputEvents.mEvents.clear();
    mChanges.mCount = 0;
    mOutputChanges.mCount = 0;
}

bool HostBlock::AddEvent(const Vst::Event& event)
{
    Vst::Event copy = event;
    if (mEvents.addEvent(copy) == kResultOk)
        return true;
    ++mDropped;
    return false;
}

bool HostBlock::AddParameterPoint(Vst::ParamID id, int32_t offset, double value)
{
    int32 index = 0;
    Vst::IParamValueQueue* queue = mChanges.addParameterData(id, index);
    if (queue != nullptr && queue->addPoint(offset, value, index) == kResultOk)
        return true;
    ++mDropped;
    return false;
}

void HostBlock::Advance()
{
    const double frames = mData.numSamples;
    mContext.projectTimeSamples += static_cast<int64>(frames);
    mContext.continousTimeSamples += static_cast<int64>(frames);
    mContext.projectTimeMusic += frames / mContext.sampleRate * mContext.tempo / 60.0;
}

int32 PLUGIN_API HostBlock::EventList::getEventCount()
{
    return static_cast<int32>(mEvents.size());
}

tresult PLUGIN_API HostBlock::EventList::getEvent(int32 index, Vst::Event& event)
{
    if (index < 0 || index >= getEventCount())
        return kInvalidArgument;
    event = mEvents[static_cast<size_t>(index)];
    return kResultOk;
}

tresult PLUGIN_API HostBlock::EventList::addEvent(Vst::Event& event)
{
    // Never grow: the audio thread may add output events.
    if (mEvents.size() >= mEvents.capacity())
        return kResultFalse;
    mEvents.push_back(event);
    return kResultOk;
}

tresult PLUGIN_API HostBlock::ParamQueue::getPoint(int32 index, int32& offset, Vst::ParamValue& value)
{
    if (index < 0 || index >= getPointCount())
        return kInvalidArgument;
    offset = mPoints[static_cast<size_t>(index)].first;
    value = mPoints[static_cast<size_t>(index)].second;
    return kResultOk;
}

tresult PLUGIN_API HostBlock::ParamQueue::addPoint(int32 offset, Vst::ParamValue value, int32& index)
{
    if (mCount >= mPoints.size())
        return kResultFalse;
    mPoints[mCount] = { offset, value };
    index = static_cast<int32>(mCount++);
    return kResultOk;
}

Vst::IParamValueQueue* PLUGIN_API HostBlock::ParameterChanges::getParameterData(int32 index)
{
    return index >= 0 && static_cast<size_t>(index) < mCount ? &mQueues[static_cast<size_t>(index)] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API HostBlock::ParameterChanges::addParameterData(const Vst::ParamID& id, int32& index)
{
    for (size_t q = 0; q < mCount; ++q)
    {
        if (mQueues[q].mId == id)
        {
            index = static_cast<int32>(q);
            return &mQueues[q];
        }
    }
    if (mCount >= mQueues.size())
        return nullptr;
    ParamQueue& queue = mQueues[mCount];
    queue.mId = id;
    queue.mCount = 0;
    index = static_cast<int32>(mCount++);
    return &queue;
}

} // namespace Halvorn::Tools
