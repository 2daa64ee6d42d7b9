#include "MessageThread.h"

#include "BaseControllerInitFirst.h"
#include "ControllerLoggerRegistration.h"
#include "JuceMessageThread.h"
#include "MessageThreadTestSupport.h"
#include "PerformanceRecorder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <pluginterfaces/gui/iplugview.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::LogCapture;

/** Runs `task` through `post` and answers the thread it ran on. */
std::thread::id ThreadThatRuns(const std::function<bool(MessageThread::Task)>& post)
{
    auto ran = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> thread = ran->get_future();
    EXPECT_TRUE(post([ran] { ran->set_value(std::this_thread::get_id()); }));
    return thread.get();
}

/** Returns once everything posted before has run. */
void Flush()
{
    ThreadThatRuns(MessageThread::Post);
}

TEST(MessageThreadWithoutManager, TasksAreDroppedAndLoggedButHostCallsRunOnTheCaller)
{
    LogCapture log({ "gui" });
    ASSERT_FALSE(MessageThread::HasMessageManager());
    EXPECT_FALSE(MessageThread::IsMessageThread());

    bool ran = false;
    EXPECT_FALSE(MessageThread::RunOnMessageThread([&] { ran = true; }));
    EXPECT_FALSE(MessageThread::Post([&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log.Contains("No message manager: task dropped"));

    // Nothing else could ever deliver the call: it is made at once, and what it throws stays here.
    MessageThread::CallHost([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_NO_THROW(MessageThread::CallHost([] { throw std::runtime_error("host refused"); }));

    EXPECT_FALSE(MessageThread::AttachHostRunLoop(nullptr));
    EXPECT_FALSE(MessageThread::IsHostRunLoopAttached());
}

/** The plug-in's own loop on its dedicated thread, as in a host. */
class MessageThreadDedicated : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        MessageThread::Start();
    }

    void TearDown() override
    {
        MessageThread::Stop();
        EXPECT_FALSE(MessageThread::HasMessageManager());
        CLog::DestroyInstance();
    }
};

TEST_F(MessageThreadDedicated, OtherThreadsPostWhileTheMessageThreadRunsAtOnce)
{
    ASSERT_TRUE(MessageThread::HasMessageManager());
    EXPECT_FALSE(MessageThread::IsMessageThread());

    const std::thread::id messageThread = ThreadThatRuns(MessageThread::RunOnMessageThread);
    EXPECT_NE(messageThread, std::this_thread::get_id());
    std::thread worker([&] { EXPECT_EQ(ThreadThatRuns(MessageThread::RunOnMessageThread), messageThread); });
    worker.join();

    // On the message thread: RunOnMessageThread and CallHost run inside the caller, Post after it.
    std::mutex mutex;
    std::vector<std::string> events;
    auto note = [&](const char* event)
    {
        std::lock_guard lock(mutex);
        events.push_back(event);
    };
    EXPECT_TRUE(MessageThread::Post(
        [&]
        {
            note(MessageThread::IsMessageThread() ? "outer on message thread" : "outer elsewhere");
            MessageThread::Post([&] { note("posted"); });
            MessageThread::RunOnMessageThread([&] { note("direct"); });
            MessageThread::CallHost([&] { note("host call"); });
            note("outer done");
        }));
    Flush(); // the outer task has run, so its own post is queued
    Flush();
    const std::vector<std::string> expected = { "outer on message thread", "direct", "host call", "outer done",
                                                "posted" };
    std::lock_guard lock(mutex);
    EXPECT_EQ(events, expected);
}

/** Holds the message thread in a task until the returned promise is set. */
std::promise<void> BlockMessageThread()
{
    std::promise<void> release;
    auto released = std::make_shared<std::shared_future<void>>(release.get_future().share());
    auto entered = std::make_shared<std::promise<void>>();
    std::future<void> inside = entered->get_future();
    EXPECT_TRUE(MessageThread::Post(
        [released, entered]
        {
            entered->set_value();
            released->wait();
        }));
    inside.wait();
    return release;
}

TEST_F(MessageThreadDedicated, AWaitedTaskThatHasNotStartedWhenTheWaitEndsNeverRuns)
{
    LogCapture log({ "gui" }, CLog::kError);
    std::promise<void> release = BlockMessageThread();
    // The task writes into this frame: once the wait gave up it must never run.
    bool ran = false;
    EXPECT_FALSE(MessageThread::RunOnMessageThreadAndWait([&ran] { ran = true; }, std::chrono::milliseconds(20)));
    release.set_value();
    Flush();
    Flush();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log.Contains("did not run in time: cancelled"));

    // A task that has started when the limit passes is waited for to its end: the answer always
    // says whether it ran (a machine too busy to start it in time cancels it, and then it never runs).
    std::atomic<bool> finished { false };
    const auto limit = std::chrono::milliseconds(300);
    const bool answered = MessageThread::RunOnMessageThreadAndWait(
        [&finished, limit]
        {
            std::this_thread::sleep_for(limit * 2);
            finished = true;
        },
        limit);
    EXPECT_EQ(answered, finished.load());
    Flush();
    EXPECT_EQ(answered, finished.load());
}

TEST_F(MessageThreadDedicated, AnUrgentWaitedTaskRunsBeforeWhatWasQueuedAheadOfIt)
{
    std::promise<void> release = BlockMessageThread();
    std::mutex mutex;
    std::vector<std::string> events;
    auto note = [&](const std::string& event)
    {
        std::lock_guard lock(mutex);
        events.push_back(event);
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(MessageThread::Post([&, i] { note("queued " + std::to_string(i)); }));
    auto waiter = std::async(std::launch::async,
                             [&]
                             {
                                 return MessageThread::RunOnMessageThreadAndWait([&] { note("urgent"); },
                                                                                 std::chrono::seconds(20),
                                                                                 MessageThread::WaitPriority::kUrgent);
                             });
    for (int i = 0; i < 2000 && MessageThread::GetUrgentTaskCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(MessageThread::GetUrgentTaskCount(), 1u);
    release.set_value();
    EXPECT_TRUE(waiter.get());
    Flush();
    std::lock_guard lock(mutex);
    EXPECT_EQ(events, (std::vector<std::string> { "urgent", "queued 0", "queued 1", "queued 2" }));
    EXPECT_EQ(MessageThread::GetUrgentTaskCount(), 0u);
}

TEST_F(MessageThreadDedicated, HostCallsFromOtherThreadsAreMadeOnTheMessageThread)
{
    const std::thread::id messageThread = ThreadThatRuns(MessageThread::Post);
    auto viaCallHost = [](MessageThread::Task task)
    {
        MessageThread::CallHost(std::move(task));
        return true;
    };
    EXPECT_EQ(ThreadThatRuns(viaCallHost), messageThread);
}

TEST_F(MessageThreadDedicated, ExceptionsOfTasksAreLoggedAndTheLoopGoesOn)
{
    LogCapture log({ "internal" });
    MessageThread::Post([] { throw std::runtime_error("no browser controller"); });
    MessageThread::Post([] { throw 42; });
    MessageThread::RunOnMessageThread(
        [] { MessageThread::RunOnMessageThread([] { throw std::logic_error("thrown inside a direct run"); }); });
    Flush();
    EXPECT_TRUE(log.Contains("no browser controller"));
    EXPECT_TRUE(log.Contains("Unknown exception in a task of the message thread"));
    EXPECT_TRUE(log.Contains("thrown inside a direct run"));
}

TEST_F(MessageThreadDedicated, OtherUsersOfJuceLeavingDoNotShutTheLoopDown)
{
    // The engine side holds JUCE's scoped initialiser for its own lifetime.
    const std::thread::id messageThread = ThreadThatRuns(MessageThread::Post);
    {
        juce::ScopedJuceInitialiser_GUI engineSide;
    }
    ASSERT_TRUE(MessageThread::HasMessageManager());
    EXPECT_EQ(ThreadThatRuns(MessageThread::Post), messageThread);
}

TEST(MessageThreadExistingManager, StartUsesTheRunningLoopAndStopLeavesItRunning)
{
    CLog::DestroyInstance();
    Halvorn::Testing::JuceMessageThread juceLoop;
    MessageThread::Start();
    EXPECT_EQ(ThreadThatRuns(MessageThread::RunOnMessageThread), juceLoop.GetThreadId());
    MessageThread::Stop();
    ASSERT_TRUE(MessageThread::HasMessageManager());
    EXPECT_EQ(ThreadThatRuns(MessageThread::Post), juceLoop.GetThreadId());
    CLog::DestroyInstance();
}

TEST(MessageThreadHooks, TwoControllersShareOneLoopUntilTheLastLeavesAndTheBootTimingIsRecorded)
{
    CLog::DestroyInstance();
    BaseControllerInitFirst::SetGuiSupportHooks(&MessageThread::Start, &MessageThread::Stop);
    {
        auto first = std::make_unique<BaseControllerInitFirst>();
        ASSERT_TRUE(MessageThread::HasMessageManager());
        const std::thread::id messageThread = ThreadThatRuns(MessageThread::Post);

        PerformanceRecorder recorder;
        {
            ControllerLoggerRegistration registration(&recorder);
            ASSERT_TRUE(registration.IsFirst());
            registration.PostBootTiming();
            Flush();
        }
        EXPECT_EQ(recorder.GetDataPoints("Boot first message").size(), 1u);
        EXPECT_EQ(recorder.GetUnit("Boot first message"), "s");

        auto second = std::make_unique<BaseControllerInitFirst>();
        EXPECT_EQ(ThreadThatRuns(MessageThread::Post), messageThread);
        first.reset();
        ASSERT_TRUE(MessageThread::HasMessageManager());
        EXPECT_EQ(ThreadThatRuns(MessageThread::Post), messageThread);
        second.reset();
        EXPECT_FALSE(MessageThread::HasMessageManager());

        // A later controller brings the support up again.
        BaseControllerInitFirst third;
        EXPECT_TRUE(MessageThread::HasMessageManager());
        Flush();
    }
    EXPECT_FALSE(MessageThread::HasMessageManager());
    BaseControllerInitFirst::SetGuiSupportHooks({}, {});
    CLog::DestroyInstance();
}

/**
 * A host's UI thread with its run loop: it polls the descriptors registered with it, tells their
 * handler when one is readable, and runs commands given to it (as a host runs editor calls).
 */
class FakeHostLoop : public Steinberg::Linux::IRunLoop
{
public:
    FakeHostLoop() : mThread([this] { Loop(); }) {}

    ~FakeHostLoop()
    {
        {
            std::lock_guard lock(mMutex);
            mExit = true;
        }
        mThread.join();
    }

    /** Runs `command` on the host thread and returns when it has run. */
    void RunOnHost(const std::function<void()>& command)
    {
        std::promise<void> done;
        std::future<void> finished = done.get_future();
        {
            std::lock_guard lock(mMutex);
            mCommands.push_back(
                [&]
                {
                    command();
                    done.set_value();
                });
        }
        finished.get();
    }

    std::thread::id GetThreadId() const { return mThread.get_id(); }

    size_t GetRegisteredCount()
    {
        std::lock_guard lock(mMutex);
        return mHandlers.size();
    }

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override
    {
        std::lock_guard lock(mMutex);
        mHandlers.push_back({ handler, fd });
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override
    {
        std::lock_guard lock(mMutex);
        mHandlers.erase(std::remove_if(mHandlers.begin(), mHandlers.end(),
                                       [handler](const Entry& entry) { return entry.mHandler == handler; }),
                        mHandlers.end());
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler*,
                                                Steinberg::Linux::TimerInterval) override
    {
        return Steinberg::kNotImplemented;
    }

    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler*) override
    {
        return Steinberg::kNotImplemented;
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    struct Entry
    {
        Steinberg::Linux::IEventHandler* mHandler;
        int mFd;
    };

    void Loop()
    {
        for (;;)
        {
            std::vector<std::function<void()>> commands;
            {
                std::lock_guard lock(mMutex);
                if (mExit)
                    return;
                commands.swap(mCommands);
            }
            for (const auto& command : commands)
                command();
            std::vector<Entry> handlers;
            {
                std::lock_guard lock(mMutex);
                handlers = mHandlers;
            }
            std::vector<pollfd> descriptors;
            for (const Entry& entry : handlers)
                descriptors.push_back({ entry.mFd, POLLIN, 0 });
            if (descriptors.empty())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (poll(descriptors.data(), descriptors.size(), 5) <= 0)
                continue;
            for (size_t i = 0; i < descriptors.size(); ++i)
            {
                if (descriptors[i].revents != 0)
                    handlers[i].mHandler->onFDIsSet(handlers[i].mFd);
            }
        }
    }

    std::mutex mMutex;
    bool mExit = false;
    std::vector<std::function<void()>> mCommands;
    std::vector<Entry> mHandlers;
    std::thread mThread;
};

TEST_F(MessageThreadDedicated, AnAttachedHostLoopMakesTheHostThreadTheMessageThreadUntilDetached)
{
    FakeHostLoop host;
    host.RunOnHost(
        [&]
        {
            EXPECT_TRUE(MessageThread::AttachHostRunLoop(&host));
            EXPECT_TRUE(MessageThread::IsMessageThread());
        });
    EXPECT_TRUE(MessageThread::IsHostRunLoopAttached());
    EXPECT_GT(host.GetRegisteredCount(), 0u);

    EXPECT_EQ(ThreadThatRuns(MessageThread::RunOnMessageThread), host.GetThreadId());
    auto viaCallHost = [](MessageThread::Task task)
    {
        MessageThread::CallHost(std::move(task));
        return true;
    };
    EXPECT_EQ(ThreadThatRuns(viaCallHost), host.GetThreadId());

    // A second editor on the same loop: one detach leaves the loop attached.
    host.RunOnHost([&] { EXPECT_TRUE(MessageThread::AttachHostRunLoop(&host)); });
    host.RunOnHost([&] { MessageThread::DetachHostRunLoop(&host); });
    EXPECT_TRUE(MessageThread::IsHostRunLoopAttached());
    EXPECT_EQ(ThreadThatRuns(MessageThread::Post), host.GetThreadId());

    host.RunOnHost([&] { MessageThread::DetachHostRunLoop(&host); });
    EXPECT_FALSE(MessageThread::IsHostRunLoopAttached());
    EXPECT_EQ(host.GetRegisteredCount(), 0u);
    const std::thread::id dedicated = ThreadThatRuns(MessageThread::Post);
    EXPECT_NE(dedicated, host.GetThreadId());
    EXPECT_NE(dedicated, std::this_thread::get_id());
}

} // namespace
} // namespace Halvorn::WrapperLib
