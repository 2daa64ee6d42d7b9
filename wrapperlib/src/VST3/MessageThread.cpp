#include "MessageThread.h"

#include "LogMacros.h"
#include "PathUtils.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <pluginterfaces/gui/iplugview.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>

namespace juce
{
// JUCE's Linux message pump (juce_linux_Messaging.cpp); JUCE's own plug-in client declares it the same way.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Halvorn::WrapperLib::MessageThread
{

namespace
{
constexpr const char* kCategory = "gui";

void RunGuarded(const Task& task)
{
    try
    {
        task();
    }
    catch (const std::exception& e)
    {
        HLOG_ERROR("internal", "Exception in a task of the message thread", HLOG_VAR(e.what()));
    }
    catch (...)
    {
        HLOG_ERROR("internal", "Unknown exception in a task of the message thread");
    }
}

/** JUCE's message loop on a thread of its own, from construction to destruction. */
class DedicatedLoop
{
public:
    DedicatedLoop()
    {
        std::promise<void> ready;
        std::future<void> started = ready.get_future();
        mThread = std::thread(
            [this, &ready]
            {
                constexpr std::string_view kName = "Fenmar Message";
                SetCurrentThreadName(kName.data(), kName.size());
                juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
                ready.set_value();
                Run();
            });
        started.wait();
    }

    ~DedicatedLoop()
    {
        mExit.store(true);
        // An empty message ends the wait at once; without it the wait ends at its time-out.
        juce::MessageManager::callAsync([] {});
        mThread.join();
    }

    DedicatedLoop(const DedicatedLoop&) = delete;
    DedicatedLoop& operator=(const DedicatedLoop&) = delete;

private:
    // JUCE's blocking pump would spin forever if JUCE were shut down under it (another user of
    // JUCE's scoped initialiser leaving): it only dispatches what is pending, and the wait is ours.
    void Run()
    {
        while (!mExit.load())
        {
            try
            {
                if (!juce::dispatchNextMessageOnSystemQueue(true))
                    WaitForEvents();
            }
            catch (const std::exception& e)
            {
                HLOG_ERROR("internal", "Exception in the message loop", HLOG_VAR(e.what()));
            }
            catch (...)
            {
                HLOG_ERROR("internal", "Unknown exception in the message loop");
            }
        }
    }

    /** Until one of JUCE's descriptors is readable; the time-out also covers descriptors added meanwhile. */
    static void WaitForEvents()
    {
        constexpr int kTimeoutMs = 100;
        std::vector<pollfd> descriptors;
        for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            descriptors.push_back({ fd, POLLIN, 0 });
        ::poll(descriptors.data(), descriptors.size(), kTimeoutMs);
    }

    std::atomic<bool> mExit { false };
    std::thread mThread;
};

/**
 * Receives the host's notices that one of JUCE's file descriptors is readable, and keeps every
 * descriptor JUCE uses registered with the first attached host run loop (JUCE tells us when its
 * set changes). Owned by this file; the host's references are counted but do not own it.
 */
class HostLoopHandler final : public Steinberg::Linux::IEventHandler, private juce::LinuxEventLoopInternal::Listener
{
public:
    HostLoopHandler() { juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(*this); }

    ~HostLoopHandler() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener(*this);
        std::lock_guard lock(mMutex);
        mLoops.clear();
        RefreshLocked();
    }

    HostLoopHandler(const HostLoopHandler&) = delete;
    HostLoopHandler& operator=(const HostLoopHandler&) = delete;

    void Attach(Steinberg::Linux::IRunLoop* loop)
    {
        std::lock_guard lock(mMutex);
        mLoops.insert(loop);
        RefreshLocked();
    }

    /** False when `loop` was not attached. */
    bool Detach(Steinberg::Linux::IRunLoop* loop)
    {
        std::lock_guard lock(mMutex);
        const auto it = mLoops.find(loop);
        if (it == mLoops.end())
            return false;
        mLoops.erase(it);
        RefreshLocked();
        return true;
    }

    bool IsEmpty()
    {
        std::lock_guard lock(mMutex);
        return mLoops.empty();
    }

    void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override
    {
        // Whichever host thread services the descriptors is the message thread from now on.
        if (juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating())
        {
            if (!manager->isThisTheMessageThread())
                manager->setCurrentThreadAsMessageThread();
        }
        try
        {
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
        }
        catch (const std::exception& e)
        {
            HLOG_ERROR("internal", "Exception in the message loop", HLOG_VAR(e.what()));
        }
        catch (...)
        {
            HLOG_ERROR("internal", "Unknown exception in the message loop");
        }
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Linux::IEventHandler_iid) ||
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown_iid))
        {
            addRef();
            *obj = static_cast<Steinberg::Linux::IEventHandler*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefCount; }
    Steinberg::uint32 PLUGIN_API release() override { return --mRefCount; }

private:
    void fdCallbacksChanged() override
    {
        std::lock_guard lock(mMutex);
        RefreshLocked();
    }

    // The host offers no way to drop one descriptor: leave the loop, then register all of them again.
    void RefreshLocked()
    {
        if (mAttachedLoop != nullptr)
            mAttachedLoop->unregisterEventHandler(this);
        mAttachedLoop = nullptr;
        if (mLoops.empty())
            return;
        mAttachedLoop = *mLoops.begin();
        for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            mAttachedLoop->registerEventHandler(this, fd);
    }

    std::mutex mMutex;
    std::multiset<Steinberg::Linux::IRunLoop*> mLoops;
    Steinberg::Linux::IRunLoop* mAttachedLoop = nullptr;
    std::atomic<Steinberg::uint32> mRefCount { 1 };
};

/** What Start brought up. Start, Stop, attach and detach run under the mutex. */
struct State
{
    std::mutex mMutex;
    int mStartCount = 0;
    bool mOwnsManager = false;
    // JUCE counts its scoped initialisers (the engine side holds some): ours keeps JUCE up for the
    // loop however the others come and go, and the last one to leave shuts JUCE down.
    std::optional<juce::ScopedJuceInitialiser_GUI> mJuce;
    std::unique_ptr<DedicatedLoop> mLoop;
    std::unique_ptr<HostLoopHandler> mHostHandler;
    std::atomic<bool> mAttached { false };
};

State& GetState()
{
    static State state;
    return state;
}
} // namespace

bool HasMessageManager()
{
    return juce::MessageManager::getInstanceWithoutCreating() != nullptr;
}

bool IsMessageThread()
{
    const juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

namespace
{
/**
 * A task somebody waits for. It runs at most once; once its waiter gave up before it started, it
 * never runs, so it may touch what only lives as long as the wait.
 */
class WaitedTask
{
public:
    explicit WaitedTask(Task task) : mTask(std::move(task)) {}

    /** Runs the task unless it ran or was cancelled. Message thread. */
    void RunOnce()
    {
        {
            std::lock_guard lock(mMutex);
            if (mStage != Stage::kPending)
                return;
            mStage = Stage::kRunning;
        }
        RunGuarded(mTask);
        std::lock_guard lock(mMutex);
        mStage = Stage::kDone;
        mTask = nullptr;
        mChanged.notify_all();
    }

    /**
     * Waits up to `limit` for the task; a task that has not started by then is cancelled, one that
     * has started is waited for to its end. True when it ran.
     */
    bool Wait(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mMutex);
        if (mChanged.wait_for(lock, limit, [this] { return mStage == Stage::kDone; }))
            return true;
        if (mStage == Stage::kPending)
        {
            mStage = Stage::kCancelled;
            mTask = nullptr;
            return false;
        }
        mChanged.wait(lock, [this] { return mStage == Stage::kDone; });
        return true;
    }

private:
    enum class Stage
    {
        kPending,
        kRunning,
        kDone,
        kCancelled,
    };
    std::mutex mMutex;
    std::condition_variable mChanged;
    Stage mStage = Stage::kPending;
    Task mTask;
};

/**
 * Urgent waited tasks: the next of our tasks that the message thread runs runs them first, so
 * that a host waiting for one does not wait behind whatever was queued before it.
 */
class UrgentTasks
{
public:
    void Add(std::shared_ptr<WaitedTask> task)
    {
        std::lock_guard lock(mMutex);
        mTasks.push_back(std::move(task));
        mAny.store(true);
    }

    size_t GetCount()
    {
        std::lock_guard lock(mMutex);
        return mTasks.size();
    }

    void RunAll()
    {
        if (!mAny.load())
            return;
        std::vector<std::shared_ptr<WaitedTask>> tasks;
        {
            std::lock_guard lock(mMutex);
            tasks.swap(mTasks);
            mAny.store(false);
        }
        for (const auto& task : tasks)
            task->RunOnce();
    }

private:
    std::mutex mMutex;
    std::vector<std::shared_ptr<WaitedTask>> mTasks;
    std::atomic<bool> mAny { false };
};

UrgentTasks& GetUrgentTasks()
{
    static UrgentTasks tasks;
    return tasks;
}
} // namespace

bool Post(Task task)
{
    if (!task)
        return false;
    if (!HasMessageManager())
    {
        HLOG_ERROR(kCategory, "No message manager: task dropped");
        return false;
    }
    const bool posted = juce::MessageManager::callAsync(
        [task = std::move(task)]
        {
            GetUrgentTasks().RunAll();
            RunGuarded(task);
        });
    if (!posted)
        HLOG_ERROR(kCategory, "The message loop is shutting down: task dropped");
    return posted;
}

size_t GetUrgentTaskCount()
{
    return GetUrgentTasks().GetCount();
}

bool RunOnMessageThreadAndWait(Task task, std::chrono::milliseconds limit, WaitPriority priority)
{
    if (!task)
        return false;
    if (!HasMessageManager() || IsMessageThread())
    {
        RunGuarded(task);
        return true;
    }
    auto waited = std::make_shared<WaitedTask>(std::move(task));
    if (priority == WaitPriority::kUrgent)
        GetUrgentTasks().Add(waited);
    if (!Post([waited] { waited->RunOnce(); }))
    {
        waited->Wait(std::chrono::milliseconds(0));
        return false;
    }
    if (waited->Wait(limit))
        return true;
    HLOG_ERROR(kCategory, "A task for the message thread did not run in time: cancelled");
    return false;
}

bool RunOnMessageThread(Task task)
{
    if (!task)
        return false;
    if (IsMessageThread())
    {
        RunGuarded(task);
        return true;
    }
    return Post(std::move(task));
}

void CallHost(Task call)
{
    if (!call)
        return;
    if (!HasMessageManager())
    {
        RunGuarded(call);
        return;
    }
    RunOnMessageThread(std::move(call));
}

void Start()
{
    State& state = GetState();
    std::lock_guard lock(state.mMutex);
    if (state.mStartCount++ > 0)
        return;
    if (HasMessageManager())
    {
        HLOG_NOTICE(kCategory, "A message manager exists already: its own loop serves the plug-in");
        return;
    }
    state.mJuce.emplace();
    state.mOwnsManager = true;
    try
    {
        state.mLoop = std::make_unique<DedicatedLoop>();
    }
    catch (...)
    {
        state.mJuce.reset();
        state.mOwnsManager = false;
        --state.mStartCount;
        throw;
    }
    HLOG_NOTICE(kCategory, "JUCE message loop started on a dedicated thread");
}

void Stop()
{
    State& state = GetState();
    std::lock_guard lock(state.mMutex);
    if (state.mStartCount == 0)
    {
        HLOG_ERROR(kCategory, "Stop without Start: ignored");
        return;
    }
    if (--state.mStartCount > 0 || !state.mOwnsManager)
        return;
    state.mHostHandler.reset();
    state.mAttached.store(false);
    state.mLoop.reset();
    // What JUCE deletes at shutdown expects to be deleted on the message thread.
    if (juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating())
        manager->setCurrentThreadAsMessageThread();
    state.mJuce.reset();
    state.mOwnsManager = false;
    HLOG_NOTICE(kCategory, "JUCE message loop stopped");
}

bool AttachHostRunLoop(Steinberg::Linux::IRunLoop* runLoop)
{
    if (runLoop == nullptr)
    {
        HLOG_ERROR(kCategory, "AttachHostRunLoop without a run loop");
        return false;
    }
    State& state = GetState();
    std::lock_guard lock(state.mMutex);
    if (!state.mOwnsManager)
    {
        HLOG_ERROR(kCategory, "AttachHostRunLoop while the plug-in runs no message loop of its own");
        return false;
    }
    state.mLoop.reset();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    if (!state.mHostHandler)
        state.mHostHandler = std::make_unique<HostLoopHandler>();
    state.mHostHandler->Attach(runLoop);
    state.mAttached.store(true);
    return true;
}

void DetachHostRunLoop(Steinberg::Linux::IRunLoop* runLoop)
{
    State& state = GetState();
    std::lock_guard lock(state.mMutex);
    if (!state.mHostHandler || !state.mHostHandler->Detach(runLoop))
    {
        HLOG_ERROR(kCategory, "DetachHostRunLoop of a run loop that is not attached");
        return;
    }
    if (!state.mHostHandler->IsEmpty())
        return;
    state.mHostHandler.reset();
    state.mAttached.store(false);
    state.mLoop = std::make_unique<DedicatedLoop>();
}

bool IsHostRunLoopAttached()
{
    return GetState().mAttached.load();
}

} // namespace Halvorn::WrapperLib::MessageThread
