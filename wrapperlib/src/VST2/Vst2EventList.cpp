#include "Vst2EventList.h"

#include <algorithm>

namespace Halvorn::WrapperLib::Vst2
{

using namespace Steinberg;

void EventList::Reserve(int32_t capacity)
{
    mEvents.assign(static_cast<size_t>(std::max(capacity, 0)), Vst::Event {});
    Clear();
}

void EventList::Clear()
{
    mCount = 0;
    ClearWindow();
}

void EventList::ClearWindow()
{
    mWindowFirst = 0;
    mWindowCount = mCount;
    mWindowStart = 0;
}

void EventList::SetWindow(int32_t start, int32_t length)
{
    int32_t first = 0;
    while (first < mCount && mEvents[static_cast<size_t>(first)].sampleOffset < start)
        ++first;
    int32_t last = first;
    while (last < mCount && mEvents[static_cast<size_t>(last)].sampleOffset < start + length)
        ++last;
    mWindowFirst = first;
    mWindowCount = last - first;
    mWindowStart = start;
}

tresult PLUGIN_API EventList::getEvent(int32 index, Vst::Event& e)
{
    if (index < 0 || index >= mWindowCount)
        return kInvalidArgument;
    e = mEvents[static_cast<size_t>(mWindowFirst + index)];
    e.sampleOffset -= mWindowStart;
    return kResultOk;
}

tresult PLUGIN_API EventList::addEvent(Vst::Event& e)
{
    if (static_cast<size_t>(mCount) >= mEvents.size())
        return kResultFalse;
    int32_t at = mCount;
    while (at > 0 && mEvents[static_cast<size_t>(at - 1)].sampleOffset > e.sampleOffset)
    {
        mEvents[static_cast<size_t>(at)] = mEvents[static_cast<size_t>(at - 1)];
        --at;
    }
    mEvents[static_cast<size_t>(at)] = e;
    ++mCount;
    ClearWindow();
    return kResultOk;
}

tresult PLUGIN_API EventList::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, Vst::IEventList::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        *obj = static_cast<Vst::IEventList*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace Halvorn::WrapperLib::Vst2
