#pragma once

#include "Params/ParamValue.h"

#include <tsl/robin_map.h>

#include <cstdint>

namespace Halvorn::WrapperLib
{

class ParamListenerRegistry;

/**
 * An observer of parameter values: parameter actions, GUI parameter controllers, the macro manager,
 * the MIDI output manager. A listener remembers in which registry it is registered for each parameter
 * id and detaches itself from all of them when it is destroyed, so it may be destroyed at any time on
 * the message thread, even while a notification is in progress.
 *
 * Message thread only (like the registry); not copyable.
 */
class IParamListener
{
public:
    /** Removes this listener from every registry it is registered in. */
    virtual ~IParamListener();

    /** A parameter changed: its id, its value and the change origin. Message thread. */
    virtual void ParamChangedNotification(uint32_t id, const ParamValue& value, int origin) = 0;

    /** The registry in which this listener is registered for `id`, or null. */
    ParamListenerRegistry* GetRegistryFor(uint32_t id) const;

    /** Number of ids this listener is registered for. */
    size_t GetRegistrationCount() const { return mBackReferences.size(); }

    /** True once the destructor runs. */
    bool IsDetaching() const { return mDetaching; }

protected:
    IParamListener() = default;

private:
    IParamListener(const IParamListener&) = delete;
    IParamListener& operator=(const IParamListener&) = delete;

    friend class ParamListenerRegistry;

    tsl::robin_map<uint32_t, ParamListenerRegistry*> mBackReferences;
    bool mDetaching = false;
};

} // namespace Halvorn::WrapperLib
