#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * What the module entries keep about the loaded plug-in module: how many times the host entered
 * it, the first handle it was entered with, its file path and the process start time (taken
 * while the module's static data is initialised, so start-up timings measure from the load).
 * Any thread.
 */
class ModuleState
{
public:
    /** One more entry; the first keeps `handle` (null is accepted). Always true. */
    static bool Enter(void* handle);

    /** One entry less; the last forgets the handle. False when no entry is open. */
    static bool Exit();

    /** The number of entries not yet left. */
    static int32_t GetEntryCount();

    /** The handle of the first open entry, or null. */
    static void* GetHandle();

    /** The path of the file that holds this code (the plug-in's shared object in a bundle). */
    static std::string GetModulePath();

    /** The steady-clock time recorded when the module was loaded. */
    static std::chrono::steady_clock::time_point GetProcessStartTime();
};

} // namespace Halvorn::WrapperLib
