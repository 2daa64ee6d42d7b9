#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace Steinberg::Linux
{
class IRunLoop;
}

/**
 * Where the plug-in's message-thread work runs on Linux, and on which thread we call back into
 * the host. The one home of that policy:
 *
 * - JUCE's message thread is the thread on which parameter objects, the editor, the preset side
 *   and the managers are touched. On Linux no host thread runs JUCE's loop, so (as JUCE's own VST3
 *   client does) the first controller starts a dedicated thread that runs it, and the last one
 *   stops it (Start/Stop, installed as the GUI-support hooks of the controllers' first base).
 * - When an editor offers the host's run loop (AttachHostRunLoop, on the host's UI thread), the
 *   dedicated thread stops, JUCE's file descriptors are registered with the host loop (JUCE's
 *   timers are delivered as messages through them) and the host's UI thread becomes the message
 *   thread. When the last run loop is detached the dedicated thread takes over again.
 * - Work that must run on the message thread goes through RunOnMessageThread: run at once on the
 *   message thread, otherwise posted.
 * - Calls back to the host (performEdit, beginEdit, endEdit, restartComponent) go through
 *   CallHost, which uses the same rule: on the host's UI thread while its run loop is attached
 *   (it is then the message thread), on the dedicated message thread otherwise. Only when no
 *   message manager exists at all (tests, hosts without JUCE) does the call run on the caller.
 * - Every task run here is guarded: an exception it throws is logged and never reaches JUCE's
 *   loop (which would end the host process).
 *
 * Posting allocates: the audio thread must not post.
 */
namespace Halvorn::WrapperLib::MessageThread
{

using Task = std::function<void()>;

/** Whether the calling thread is JUCE's message thread (false when no message manager exists). Any thread. */
bool IsMessageThread();

/** Whether JUCE's message manager exists. Any thread. */
bool HasMessageManager();

/**
 * Runs `task` at once when called on the message thread, otherwise posts it. False when the task
 * was dropped (no message manager, or JUCE is shutting down; logged). Any thread but the audio thread.
 */
bool RunOnMessageThread(Task task);

/** Always posts `task` to the message thread; false when it was dropped (logged). Any thread but the audio thread. */
bool Post(Task task);

/** Whether a waited task may wait behind what was queued before it. */
enum class WaitPriority
{
    kNormal,
    /** Run before the tasks queued ahead of it (the next of our tasks runs it first). */
    kUrgent,
};

/**
 * Runs `task` on the message thread and waits for it: at once when called there or when no
 * message manager exists, otherwise posted, the caller waiting at most `limit`. True when the task
 * ran; false when it was dropped or had not started in time (logged). A task that had not started
 * when the wait ended never runs, and one that started is waited for to its end, so the task may
 * use what lives as long as the caller's frame. Any thread but the audio thread.
 */
bool RunOnMessageThreadAndWait(Task task, std::chrono::milliseconds limit,
                               WaitPriority priority = WaitPriority::kNormal);

/** How many urgent waited tasks wait for the message thread now (diagnostics and tests). Any thread. */
size_t GetUrgentTaskCount();

/**
 * Makes a call back to the host on the thread the policy above gives it: at once on the message
 * thread (or on the caller when no message manager exists), otherwise posted. Any thread but the
 * audio thread.
 */
void CallHost(Task call);

/**
 * Brings JUCE's message support up for the plug-in: creates the message manager and runs its loop
 * on a dedicated thread. When a message manager already exists (a host or test that runs JUCE's
 * loop itself) it is used as it is. Counted: only the first of nested calls does the work.
 * Host's main thread.
 */
void Start();

/**
 * Undoes Start: the last call detaches any host run loop, stops and joins the dedicated thread and
 * shuts JUCE's message support down (messages still queued are discarded unrun). Host's main thread.
 */
void Stop();

/**
 * Hands JUCE's events to the host's run loop (an editor's IPlugFrame offers it) and makes the
 * calling thread, the host's UI thread, the message thread. Counted per run loop; false (logged)
 * for a null loop or when Start did not bring the message support up. Host's UI thread.
 */
bool AttachHostRunLoop(Steinberg::Linux::IRunLoop* runLoop);

/**
 * Undoes one AttachHostRunLoop of `runLoop`; when no run loop is left, the dedicated thread runs
 * JUCE's loop again. Host's UI thread.
 */
void DetachHostRunLoop(Steinberg::Linux::IRunLoop* runLoop);

/** Whether a host run loop is attached. Any thread. */
bool IsHostRunLoopAttached();

} // namespace Halvorn::WrapperLib::MessageThread
