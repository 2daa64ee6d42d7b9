#include "Vst2ParameterChanges.h"

#include <algorithm>

namespace Halvorn::WrapperLib::Vst2
{

using namespace Steinberg;

void ParameterChanges::Reserve(int32_t queues, int32_t points)
{
    mQueues = std::vector<Queue>(static_cast<size_t>(std::max(queues, 0)));
    for (Queue& queue : mQueues)
    {
        queue.Reserve(std::max(points, 1));
        queue.SetOwner(this);
    }
    mUsed = 0;
}

void ParameterChanges::Clear()
{
    mUsed = 0;
    mOffsetLimit = 0;
}

bool ParameterChanges::Add(Vst::ParamID id, int32_t sampleOffset, double value)
{
    int32 index = 0;
    Vst::IParamValueQueue* queue = addParameterData(id, index);
    if (queue == nullptr)
        return false;
    int32 point = 0;
    return queue->addPoint(sampleOffset, value, point) == kResultOk;
}

ParameterChanges::Queue* ParameterChanges::Find(Vst::ParamID id, int32_t& index)
{
    for (int32_t i = 0; i < mUsed; ++i)
        if (mQueues[static_cast<size_t>(i)].getParameterId() == id)
        {
            index = i;
            return &mQueues[static_cast<size_t>(i)];
        }
    return nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= mUsed)
        return nullptr;
    return &mQueues[static_cast<size_t>(index)];
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const Vst::ParamID& id, int32& index)
{
    if (Queue* queue = Find(id, index))
        return queue;
    if (static_cast<size_t>(mUsed) >= mQueues.size())
        return nullptr;
    index = mUsed++;
    Queue& queue = mQueues[static_cast<size_t>(index)];
    queue.Reset(id);
    return &queue;
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, Vst::IParameterChanges::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        *obj = static_cast<Vst::IParameterChanges*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

void ParameterChanges::Queue::Reset(Vst::ParamID id)
{
    mId = id;
    mCount = 0;
}

tresult PLUGIN_API ParameterChanges::Queue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= mCount)
        return kInvalidArgument;
    const Point& point = mPoints[static_cast<size_t>(index)];
    const int32_t limit = mOwner != nullptr ? mOwner->mOffsetLimit : 0;
    sampleOffset = limit > 0 ? std::min(point.offset, limit - 1) : point.offset;
    value = point.value;
    return kResultOk;
}

tresult PLUGIN_API ParameterChanges::Queue::addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    sampleOffset = std::max(sampleOffset, 0);
    const auto capacity = static_cast<int32_t>(mPoints.size());
    // Points stay in offset order; a later point at the same offset replaces the earlier value.
    int32_t at = mCount;
    while (at > 0 && mPoints[static_cast<size_t>(at - 1)].offset > sampleOffset)
        --at;
    if (at > 0 && mPoints[static_cast<size_t>(at - 1)].offset == sampleOffset)
    {
        mPoints[static_cast<size_t>(at - 1)].value = value;
        index = at - 1;
        return kResultOk;
    }
    if (mCount == capacity)
    {
        // Full: the newest value wins at the last point, so the block ends on it.
        if (at < mCount)
            return kResultFalse;
        mPoints[static_cast<size_t>(mCount - 1)].value = value;
        index = mCount - 1;
        return kResultOk;
    }
    for (int32_t i = mCount; i > at; --i)
        mPoints[static_cast<size_t>(i)] = mPoints[static_cast<size_t>(i - 1)];
    mPoints[static_cast<size_t>(at)] = { sampleOffset, value };
    ++mCount;
    index = at;
    return kResultOk;
}

tresult PLUGIN_API ParameterChanges::Queue::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, Vst::IParamValueQueue::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        *obj = static_cast<Vst::IParamValueQueue*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace Halvorn::WrapperLib::Vst2
