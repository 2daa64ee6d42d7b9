#pragma once

#include <cstdint>
#include <functional>

namespace Halvorn::WrapperLib
{

class IPerformanceManager;

/**
 * A controller's place among the users of the process-wide logger. The first registration of
 * the process (while no other is alive) makes the logger read its "log.conf"; the last one to
 * leave closes the logger's file output.
 *
 * It also carries the one "Boot first message" timing of the process: the first registration
 * posts a task to the message thread which, when it runs, records the seconds since the module
 * was loaded in that controller's recorder, provided the controller is still registered. The
 * task holds only the registration's number, looked up under a lock, so it never reaches a
 * controller that is gone (whatever address a later controller gets).
 *
 * Threads: construction and destruction on the host's main thread; the posted task runs on the
 * message thread. Registration, departure and the task exclude each other through one lock.
 */
class ControllerLoggerRegistration
{
public:
    using Task = std::function<void()>;
    using TaskPoster = std::function<void(Task)>;

    /** Registers with the logger; `recorder` (not owned, may be null) receives the boot timing. */
    explicit ControllerLoggerRegistration(IPerformanceManager* recorder);

    /** Leaves the logger (the last one closes its file output); a pending boot task then does nothing. */
    ~ControllerLoggerRegistration();

    ControllerLoggerRegistration(const ControllerLoggerRegistration&) = delete;
    ControllerLoggerRegistration& operator=(const ControllerLoggerRegistration&) = delete;

    /** Whether this was the only registration when it was made (the process's first controller). */
    bool IsFirst() const { return mFirst; }

    /** Posts the "Boot first message" task for this registration. Host's main thread. */
    void PostBootTiming() const;

    /** The number of registrations alive. Any thread. */
    static int32_t GetCount();

    /**
     * Replaces how tasks reach the message thread (JUCE's asynchronous call when empty). For
     * tests and hosts without a JUCE message loop. Host's main thread, while no task is posted.
     */
    static void SetTaskPoster(TaskPoster poster);

private:
    uint64_t mId;
    bool mFirst = false;
};

} // namespace Halvorn::WrapperLib
