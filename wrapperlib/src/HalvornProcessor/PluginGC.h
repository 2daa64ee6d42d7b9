#pragma once

#include "HalvornProcessor/ProcessorSlot.h"
#include "HalvornProcessor/WorkerThread.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace Halvorn::WrapperLib
{

/**
 * Destroys engine instances in the background, so that taking an engine out of a slot or evicting
 * it from the engine cache costs only a move and a notify on the calling thread. The worker thread
 * is called "PluginGC" and runs from construction to destruction; instances still pending when it
 * is destroyed are destroyed on the destroying thread.
 *
 * Threads: `Add` from any thread but the audio thread (it locks a mutex and notifies); the
 * destruction work runs on the worker thread; construction and destruction on the owner's thread.
 */
class PluginGC : public WorkerThread<PluginGC>
{
public:
    /** Starts the worker thread "PluginGC". Owner thread. */
    PluginGC();
    /** Stops the worker (which destroys what is pending) and joins it. Owner thread. */
    ~PluginGC() override;

    PluginGC(const PluginGC&) = delete;
    PluginGC& operator=(const PluginGC&) = delete;

    /** Queues the record's instance for destruction; the record is left empty. Any non-real-time thread. */
    void Add(ProcessorSlot&& record);

    /** Number of records waiting for destruction. Any thread. */
    size_t GetPendingCount();

    /** The work step: destroys every pending instance, the last queued first. Worker thread. */
    void DoWork();

private:
    std::mutex mMutex;
    std::vector<ProcessorSlot> mPending;
};

} // namespace Halvorn::WrapperLib
