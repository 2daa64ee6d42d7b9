#pragma once

#include "Preset/IPresetManager.h"

#include <juce_events/juce_events.h>

namespace Halvorn::JuceHalvornLib
{

/**
 * Receives the preset notifications that other threads post to the message thread and hands them
 * to its preset manager. Each message carries its own copy of the notification (kind, header,
 * part, child), so a later notification cannot change what an earlier one tells. Messages still
 * queued when the manager is destroyed are dropped.
 */
class IPresetManagerMessageListener : public juce::MessageListener
{
public:
    /** The posted form of one notification. */
    class Message : public juce::Message
    {
    public:
        explicit Message(IPresetManager::Notification notification) : mNotification(std::move(notification)) {}

        const IPresetManager::Notification& GetNotification() const { return mNotification; }

    private:
        IPresetManager::Notification mNotification;
    };

    explicit IPresetManagerMessageListener(IPresetManager& manager) : mManager(manager) {}

    /** Posts a notification to the message thread (dropped when there is no message loop). Any thread. */
    void Post(IPresetManager::Notification notification);

    /** Delivers a posted notification; any other message, or an unknown kind, is ignored. Message thread. */
    void handleMessage(const juce::Message& message) override;

private:
    IPresetManager& mManager;
};

} // namespace Halvorn::JuceHalvornLib
