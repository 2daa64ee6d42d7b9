#include "Preset/IPresetManagerMessageListener.h"

namespace Halvorn::JuceHalvornLib
{

void IPresetManagerMessageListener::Post(IPresetManager::Notification notification)
{
    postMessage(new Message(std::move(notification)));
}

void IPresetManagerMessageListener::handleMessage(const juce::Message& message)
{
    if (const auto* notification = dynamic_cast<const Message*>(&message))
        mManager.DeliverNotification(notification->GetNotification());
}

} // namespace Halvorn::JuceHalvornLib
