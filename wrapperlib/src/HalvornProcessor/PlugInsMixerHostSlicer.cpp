#include "HalvornProcessor/PlugInsMixerHostSlicer.h"

#include <algorithm>
#include <cstring>

namespace Halvorn::WrapperLib
{

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
tresult NoInterface(void** obj)
{
    if (obj != nullptr)
        *obj = nullptr;
    return kNoInterface;
}

/** Whether an offset belongs to the piece [start, end), the first piece also taking earlier ones, the last later ones.
 */
bool InPiece(int32_t offset, int32_t start, int32_t end, bool first, bool last)
{
    return (first || offset >= start) && (last || offset < end);
}
} // namespace

// ---- PieceQueue ----------------------------------------------------------------------------

void PlugInsMixerHostSlicer::PieceQueue::Set(IParamValueQueue* host, int32_t first, int32_t count, int32_t start)
{
    mHost = host;
    mFirst = first;
    mCount = count;
    mStart = start;
}

tresult PLUGIN_API PlugInsMixerHostSlicer::PieceQueue::queryInterface(const TUID, void** obj)
{
    return NoInterface(obj);
}

ParamID PLUGIN_API PlugInsMixerHostSlicer::PieceQueue::getParameterId()
{
    return mHost->getParameterId();
}

tresult PLUGIN_API PlugInsMixerHostSlicer::PieceQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= mCount)
        return kInvalidArgument;
    const tresult result = mHost->getPoint(mFirst + index, sampleOffset, value);
    if (result == kResultOk)
        sampleOffset = std::max(0, sampleOffset - mStart);
    return result;
}

tresult PLUGIN_API PlugInsMixerHostSlicer::PieceQueue::addPoint(int32, ParamValue, int32& index)
{
    index = -1;
    return kResultFalse;
}

// ---- PieceChanges --------------------------------------------------------------------------

tresult PLUGIN_API PlugInsMixerHostSlicer::PieceChanges::queryInterface(const TUID, void** obj)
{
    return NoInterface(obj);
}

IParamValueQueue* PLUGIN_API PlugInsMixerHostSlicer::PieceChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= mCount)
        return nullptr;
    return &mQueues[static_cast<size_t>(index)];
}

IParamValueQueue* PLUGIN_API PlugInsMixerHostSlicer::PieceChanges::addParameterData(const ParamID&, int32& index)
{
    index = -1;
    return nullptr;
}

// ---- PieceEvents ---------------------------------------------------------------------------

tresult PLUGIN_API PlugInsMixerHostSlicer::PieceEvents::queryInterface(const TUID, void** obj)
{
    return NoInterface(obj);
}

tresult PLUGIN_API PlugInsMixerHostSlicer::PieceEvents::getEvent(int32 index, Event& e)
{
    if (mHost == nullptr || index < 0 || index >= mCount)
        return kInvalidArgument;
    const tresult result = mHost->getEvent(mIndices[static_cast<size_t>(index)], e);
    if (result == kResultOk)
        e.sampleOffset = std::max(0, e.sampleOffset - mStart);
    return result;
}

tresult PLUGIN_API PlugInsMixerHostSlicer::PieceEvents::addEvent(Event& e)
{
    if (mHost == nullptr)
        return kResultFalse;
    Event shifted = e;
    shifted.sampleOffset += mStart;
    return mHost->addEvent(shifted);
}

// ---- Slicer --------------------------------------------------------------------------------

int32_t PlugInsMixerHostSlicer::SliceBuses(const AudioBusBuffers* source, int32_t count,
                                           std::array<AudioBusBuffers, kMaxBuses>& target,
                                           std::array<std::array<float*, kMaxChannels>, kMaxBuses>& channels,
                                           int32_t start)
{
    if (source == nullptr || count <= 0)
        return 0;
    if (count > kMaxBuses)
    {
        mDropped += static_cast<uint32_t>(count - kMaxBuses);
        count = kMaxBuses;
    }
    for (int32_t b = 0; b < count; ++b)
    {
        const AudioBusBuffers& bus = source[b];
        AudioBusBuffers& piece = target[static_cast<size_t>(b)];
        piece.silenceFlags = bus.silenceFlags;
        piece.numChannels = std::clamp(bus.numChannels, 0, kMaxChannels);
        if (bus.numChannels > kMaxChannels)
            mDropped += static_cast<uint32_t>(bus.numChannels - kMaxChannels);
        if (bus.channelBuffers32 == nullptr)
        {
            piece.channelBuffers32 = nullptr;
            continue;
        }
        auto& pointers = channels[static_cast<size_t>(b)];
        for (int32_t c = 0; c < piece.numChannels; ++c)
        {
            float* channel = bus.channelBuffers32[c];
            pointers[static_cast<size_t>(c)] = channel != nullptr ? channel + start : nullptr;
        }
        piece.channelBuffers32 = pointers.data();
    }
    return count;
}

void PlugInsMixerHostSlicer::SliceChanges(IParameterChanges* host, int32_t start, int32_t end, bool first, bool last)
{
    int32_t queues = host->getParameterCount();
    if (queues > kMaxQueues)
    {
        mDropped += static_cast<uint32_t>(queues - kMaxQueues);
        queues = kMaxQueues;
    }
    int32_t used = 0;
    for (int32_t q = 0; q < queues; ++q)
    {
        IParamValueQueue* queue = host->getParameterData(q);
        if (queue == nullptr)
            continue;
        // Points are sorted by offset: the piece's points are one run of the queue.
        const int32_t points = queue->getPointCount();
        int32_t begin = -1;
        int32_t count = 0;
        for (int32_t p = 0; p < points; ++p)
        {
            int32 offset = 0;
            ParamValue value = 0.0;
            if (queue->getPoint(p, offset, value) != kResultOk)
                continue;
            if (!InPiece(offset, start, end, first, last))
            {
                if (begin >= 0)
                    break;
                continue;
            }
            if (begin < 0)
                begin = p;
            count = p - begin + 1;
        }
        if (count == 0)
            continue;
        mChanges.mQueues[static_cast<size_t>(used++)].Set(queue, begin, count, start);
    }
    mChanges.mCount = used;
}

void PlugInsMixerHostSlicer::SliceEvents(IEventList* host, int32_t start, int32_t end, bool first, bool last)
{
    mEvents.mHost = host;
    mEvents.mStart = start;
    mEvents.mCount = 0;
    const int32_t count = host->getEventCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Event e {};
        if (host->getEvent(i, e) != kResultOk || !InPiece(e.sampleOffset, start, end, first, last))
            continue;
        if (mEvents.mCount >= kMaxEvents)
        {
            ++mDropped;
            continue;
        }
        mEvents.mIndices[static_cast<size_t>(mEvents.mCount++)] = i;
    }
}

ProcessData& PlugInsMixerHostSlicer::MakePiece(ProcessData& host, int32_t start, int32_t frames, bool last)
{
    const bool first = start == 0;
    const int32_t end = start + frames;
    mPiece = host;
    mPiece.numSamples = frames;
    mPiece.numInputs = SliceBuses(host.inputs, host.numInputs, mInputs, mInputChannels, start);
    mPiece.inputs = mPiece.numInputs > 0 ? mInputs.data() : nullptr;
    mPiece.numOutputs = SliceBuses(host.outputs, host.numOutputs, mOutputs, mOutputChannels, start);
    mPiece.outputs = mPiece.numOutputs > 0 ? mOutputs.data() : nullptr;

    mPiece.inputParameterChanges = nullptr;
    if (host.inputParameterChanges != nullptr)
    {
        SliceChanges(host.inputParameterChanges, start, end, first, last);
        mPiece.inputParameterChanges = &mChanges;
    }
    mPiece.inputEvents = nullptr;
    if (host.inputEvents != nullptr)
    {
        SliceEvents(host.inputEvents, start, end, first, last);
        mPiece.inputEvents = &mEvents;
    }
    mPiece.outputEvents = nullptr;
    if (host.outputEvents != nullptr)
    {
        mOutputEvents.mHost = host.outputEvents;
        mOutputEvents.mStart = start;
        mOutputEvents.mCount = 0;
        mPiece.outputEvents = &mOutputEvents;
    }

    mPiece.processContext = nullptr;
    if (host.processContext != nullptr)
    {
        mContext = *host.processContext;
        if (start > 0)
        {
            mContext.projectTimeSamples += start;
            mContext.continousTimeSamples += start;
            const bool musical = (mContext.state & ProcessContext::kProjectTimeMusicValid) != 0 &&
                                 (mContext.state & ProcessContext::kTempoValid) != 0 && mContext.sampleRate > 0.0;
            if (musical)
                mContext.projectTimeMusic += static_cast<double>(start) / mContext.sampleRate * mContext.tempo / 60.0;
        }
        mPiece.processContext = &mContext;
    }
    return mPiece;
}

} // namespace Halvorn::WrapperLib
