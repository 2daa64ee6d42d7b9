#include "HalvornProcessor/PluginGC.h"

#include "Timing.h"

#include <utility>

namespace Halvorn::WrapperLib
{

namespace
{
/** Room for the engines a preset change or a cache trim retires at once. */
constexpr size_t kReservedPending = 10;
} // namespace

PluginGC::PluginGC()
{
    mPending.reserve(kReservedPending);
    Start("PluginGC");
}

PluginGC::~PluginGC()
{
    Stop();
    // Anything added after the last work step (nothing normally) goes with the owner's thread.
    std::vector<ProcessorSlot> left;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        left.swap(mPending);
    }
    while (!left.empty())
        left.pop_back();
}

void PluginGC::Add(ProcessorSlot&& record)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPending.push_back(std::move(record));
    }
    Notify();
}

size_t PluginGC::GetPendingCount()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPending.size();
}

void PluginGC::DoWork()
{
    CTiming timing("PluginGC::Execute ", CLog::kNotice, true, "timing");
    // Take the list out first: an engine's destructor can take long, and Add must not wait for it.
    std::vector<ProcessorSlot> retired;
    retired.reserve(kReservedPending);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        retired.swap(mPending);
    }
    while (!retired.empty())
        retired.pop_back();
}

} // namespace Halvorn::WrapperLib
