#include "JuceMessageThread.h"

#include <juce_events/juce_events.h>

#include <future>

namespace Halvorn::Testing
{

JuceMessageThread::JuceMessageThread()
{
    std::promise<void> ready;
    std::future<void> started = ready.get_future();
    mThread = std::thread(
        [&ready]
        {
            juce::MessageManager* manager = juce::MessageManager::getInstance();
            ready.set_value();
            manager->runDispatchLoop();
        });
    started.wait();
}

JuceMessageThread::~JuceMessageThread()
{
    juce::MessageManager::getInstance()->stopDispatchLoop();
    mThread.join();
    // As JUCE's own shutdown does: the timer thread (a deleted-at-shutdown singleton) is stopped
    // here, not left running into the process's exit, where its lock is destroyed under it.
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
}

std::promise<void> JuceMessageThread::Block()
{
    std::promise<void> release;
    auto released = std::make_shared<std::shared_future<void>>(release.get_future().share());
    auto busy = std::make_shared<std::promise<void>>();
    std::future<void> isBusy = busy->get_future();
    juce::MessageManager::callAsync(
        [released, busy]
        {
            busy->set_value();
            // A release promise destroyed unset ends the wait with an error, which is all we need.
            released->wait();
        });
    isBusy.wait();
    return release;
}

void JuceMessageThread::Run(const std::function<void()>& function)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    juce::MessageManager::callAsync(
        [&function, &done]
        {
            try
            {
                function();
                done.set_value();
            }
            catch (...)
            {
                done.set_exception(std::current_exception());
            }
        });
    finished.get();
}

} // namespace Halvorn::Testing
