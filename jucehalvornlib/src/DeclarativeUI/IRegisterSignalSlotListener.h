#pragma once

#include <string>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

class SmartComponent;

/**
 * A second party that adds signals and slots to a component on demand (the widget's parameter
 * binding): a component asks it for the names it does not publish itself. A component has at most
 * one. Message thread only.
 */
class IRegisterSignalSlotListener
{
public:
    /**
     * If the listener publishes a signal `name`, it creates the signal object, keeps it, registers
     * it in the component's Signals under that name and kind, and returns true; otherwise false,
     * registering nothing.
     */
    virtual bool onSmartComponentSignalRegistered(SmartComponent* component, const std::string& name) = 0;

    /** The same for a slot `name`, registered in the component's Slots. */
    virtual bool onSmartComponentSlotRegistered(SmartComponent* component, const std::string& name) = 0;

    virtual ~IRegisterSignalSlotListener() = default;
};

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
