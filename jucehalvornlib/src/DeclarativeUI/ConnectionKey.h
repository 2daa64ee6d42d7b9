#pragma once

#include <boost/signals2/connection.hpp>

#include <functional>
#include <map>
#include <string>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

class Signals;
class Slots;

/**
 * A connection made by the connector, as its emitting object records it: at most one connection
 * per signal name and receiving slot, whatever adapter arguments were used.
 */
struct ConnectionKey
{
    /** The registry that emits: the owner of the table. */
    const Signals* emitter = nullptr;
    /** The signal's registered name. */
    std::string signalName;
    /** The registry that receives. */
    const Slots* receiver = nullptr;
    /** The slot's registered name. */
    std::string slotName;

    /** Over the four fields in order: pointers by address, names byte by byte (a prefix first). */
    friend bool operator<(const ConnectionKey& a, const ConnectionKey& b)
    {
        const std::less<const void*> before;
        if (a.emitter != b.emitter)
            return before(a.emitter, b.emitter);
        if (const int order = a.signalName.compare(b.signalName); order != 0)
            return order < 0;
        if (a.receiver != b.receiver)
            return before(a.receiver, b.receiver);
        return a.slotName.compare(b.slotName) < 0;
    }
};

/**
 * Key -> weak handle of the connection: the handle neither keeps the connection alive nor breaks
 * it when destroyed, and a handle whose connection is gone counts as no connection.
 */
using ConnectionMap = std::map<ConnectionKey, boost::signals2::connection>;

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
