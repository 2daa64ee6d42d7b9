#include "ControllerLoggerRegistration.h"

#include "HalvornProcessor/IPerformanceManager.h"
#include "Log.h"
#include "ModuleState.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <map>
#include <mutex>
#include <utility>

namespace Halvorn::WrapperLib
{

namespace
{
constexpr const char* kBootTimingLabel = "Boot first message";

std::mutex gMutex;
uint64_t gNextId = 1;
// Live registrations by number, with the recorder of their controller.
std::map<uint64_t, IPerformanceManager*>& Registrations()
{
    static std::map<uint64_t, IPerformanceManager*> registrations;
    return registrations;
}

ControllerLoggerRegistration::TaskPoster& Poster()
{
    static ControllerLoggerRegistration::TaskPoster poster;
    return poster;
}

void RecordBootTiming(uint64_t id)
{
    std::lock_guard lock(gMutex);
    const auto& registrations = Registrations();
    const auto it = registrations.find(id);
    if (it == registrations.end() || it->second == nullptr)
        return;
    const std::chrono::duration<double> sinceStart =
        std::chrono::steady_clock::now() - ModuleState::GetProcessStartTime();
    it->second->AddDataPoint(kBootTimingLabel, "s", static_cast<float>(sinceStart.count()));
}
} // namespace

ControllerLoggerRegistration::ControllerLoggerRegistration(IPerformanceManager* recorder)
{
    std::lock_guard lock(gMutex);
    auto& registrations = Registrations();
    mId = gNextId++;
    // Reads "log.conf" when no controller was registered before.
    CLog::Acquire();
    registrations.emplace(mId, recorder);
    mFirst = registrations.size() == 1;
}

ControllerLoggerRegistration::~ControllerLoggerRegistration()
{
    std::lock_guard lock(gMutex);
    Registrations().erase(mId);
    CLog::Release();
}

void ControllerLoggerRegistration::PostBootTiming() const
{
    const uint64_t id = mId;
    Task task = [id] { RecordBootTiming(id); };
    if (Poster())
        Poster()(std::move(task));
    else
        juce::MessageManager::callAsync(std::move(task));
}

int32_t ControllerLoggerRegistration::GetCount()
{
    std::lock_guard lock(gMutex);
    return static_cast<int32_t>(Registrations().size());
}

void ControllerLoggerRegistration::SetTaskPoster(TaskPoster poster)
{
    Poster() = std::move(poster);
}

} // namespace Halvorn::WrapperLib
