#include "Preset/IPresetFileServices.h"

#include <atomic>

namespace Halvorn::JuceHalvornLib
{

namespace
{
std::atomic<IPresetFileServices*> gPresetFileServices { nullptr };
}

void InstallPresetFileServices(IPresetFileServices* services)
{
    gPresetFileServices.store(services, std::memory_order_release);
}

IPresetFileServices* GetPresetFileServices()
{
    return gPresetFileServices.load(std::memory_order_acquire);
}

} // namespace Halvorn::JuceHalvornLib
