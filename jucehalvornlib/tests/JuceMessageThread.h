#pragma once

#include <functional>
#include <future>
#include <thread>

namespace Halvorn::Testing
{

/**
 * A real JUCE message loop for tests: a thread of its own creates the message manager (so it is
 * the message thread) and runs its dispatch loop until the object is destroyed, which stops the
 * loop, joins the thread and deletes the message manager.
 *
 * No nested loop is needed (nor wanted in these tests): tests run code on the message thread with
 * Run, and Flush waits until everything posted before it has been handled, because messages are
 * handled in the order they were posted.
 */
class JuceMessageThread
{
public:
    JuceMessageThread();
    ~JuceMessageThread();

    JuceMessageThread(const JuceMessageThread&) = delete;
    JuceMessageThread& operator=(const JuceMessageThread&) = delete;

    /** Runs `function` on the message thread and returns when it has run. */
    void Run(const std::function<void()>& function);

    /**
     * Keeps the message thread busy (so that messages posted meanwhile wait in its queue) until
     * the returned promise is set or destroyed. Returns once the thread is busy.
     */
    std::promise<void> Block();

    /** Returns once every message posted before the call has been handled. */
    void Flush()
    {
        Run([] {});
    }

    /** The message thread's id. */
    std::thread::id GetThreadId() const { return mThread.get_id(); }

private:
    std::thread mThread;
};

} // namespace Halvorn::Testing
