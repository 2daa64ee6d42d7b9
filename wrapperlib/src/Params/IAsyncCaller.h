#pragma once

#include <functional>

namespace Halvorn::WrapperLib
{

/**
 * Runs a function later on the message thread. The controller supplies the GUI framework's
 * asynchronous call; tests supply a queue they drain themselves. Message thread.
 */
class IAsyncCaller
{
public:
    virtual ~IAsyncCaller() = default;

    /** Queues `function` to run on the message thread after the current call has returned. */
    virtual void CallAsync(std::function<void()> function) = 0;

protected:
    IAsyncCaller() = default;
};

} // namespace Halvorn::WrapperLib
