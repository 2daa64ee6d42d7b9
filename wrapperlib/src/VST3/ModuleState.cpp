#include "ModuleState.h"

#include "Resources.h"

#include <mutex>

namespace Halvorn::WrapperLib
{

namespace
{
// Recorded during static initialisation, when the loader maps the module.
const std::chrono::steady_clock::time_point gProcessStart = std::chrono::steady_clock::now();

std::mutex gEntryMutex;
int32_t gEntryCount = 0;
void* gHandle = nullptr;
} // namespace

bool ModuleState::Enter(void* handle)
{
    // The handle is the host's dlopen handle; the host keeps the module loaded while it is open,
    // so there is nothing to retain.
    std::lock_guard lock(gEntryMutex);
    if (gEntryCount++ == 0)
        gHandle = handle;
    return true;
}

bool ModuleState::Exit()
{
    std::lock_guard lock(gEntryMutex);
    if (gEntryCount == 0)
        return false;
    if (--gEntryCount == 0)
        gHandle = nullptr;
    return true;
}

int32_t ModuleState::GetEntryCount()
{
    std::lock_guard lock(gEntryMutex);
    return gEntryCount;
}

void* ModuleState::GetHandle()
{
    std::lock_guard lock(gEntryMutex);
    return gHandle;
}

std::string ModuleState::GetModulePath()
{
    return GetDyLibFullPath();
}

std::chrono::steady_clock::time_point ModuleState::GetProcessStartTime()
{
    return gProcessStart;
}

} // namespace Halvorn::WrapperLib
