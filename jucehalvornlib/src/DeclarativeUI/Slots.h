#pragma once

#include "DeclarativeUI/SignalInfo.h"
#include "DeclarativeUI/SignalType.h"

#include <memory>
#include <string>
#include <string_view>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

/**
 * The named slots of an object (every smart component, and actions, dispatchers and other objects
 * that receive), so that GUI descriptions and text commands can drive them by name. The registry
 * owns its copies of the callables, which usually capture their owner.
 *
 * Every connection to these slots tracks the registry's liveness token: once the registry is
 * destroyed (or its owner expires the token first) the signal no longer calls the slot, and the
 * connection counts as gone. A receiver may thus die before the objects whose signals drive it.
 *
 * A name keeps its first registration for the registry's whole life; slots can be registered on
 * demand through RegisterSlotImpl. Message thread only.
 */
class Slots
{
public:
    Slots();
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;
    virtual ~Slots();

    /**
     * Registers a copy of `callable` under `name` with the kind `type`, which must be the kind of
     * Sig. A name already registered keeps its first entry, and the warning "[RegisterSlot] slot is
     * registered for the second time : " + name is logged. A kind that is not Sig's is logged as an
     * error and Sig's kind is recorded instead.
     */
    template <typename Sig>
    void RegisterSlot(std::string_view name, SignalType type, const SlotFunction<Sig>& callable)
    {
        AddEntry(name, type, kSignatureKind<Sig>, boost::any(callable));
    }

    /** RegisterSlot with the kind of Sig. */
    template <typename Sig>
    void RegisterSlot(std::string_view name, const SlotFunction<Sig>& callable)
    {
        AddEntry(name, kSignatureKind<Sig>, kSignatureKind<Sig>, boost::any(callable));
    }

    /**
     * Copies the entry of `name` into `out` (the callable included), registering it on demand
     * through RegisterSlotImpl when it is missing. False (logged, `out` untouched) when it cannot
     * be found.
     */
    bool GetSlot(const std::string& name, SignalInfo& out);

    /** The kind of the slot `name`, found as GetSlot finds it; throws CException when it cannot be found. */
    SignalType GetSlotType(const std::string& name);

    /**
     * Asked by a lookup of a name that is not registered: an override that publishes a slot of
     * that name registers its callable under exactly that name and returns true.
     */
    virtual bool RegisterSlotImpl(const std::string& name);

protected:
    /**
     * Stops every signal from calling this object's slots, before the registry itself goes: for
     * the start of an owner's destructor, whose members the slots use. Connections made afterwards
     * are dead at once.
     */
    void ExpireIncomingConnections() { mLiveness.reset(); }

private:
    friend class SignalConnector;

    void AddEntry(std::string_view name, SignalType type, SignalType signatureKind, boost::any&& value);

    SignalInfoMap mSlotMap;
    /** What every connection to these slots tracks; only its lifetime matters. */
    std::shared_ptr<const void> mLiveness;
};

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
