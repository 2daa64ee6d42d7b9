#pragma once

#include "DeclarativeUI/ConnectionKey.h"
#include "DeclarativeUI/SignalInfo.h"
#include "DeclarativeUI/SignalType.h"

#include <string>
#include <string_view>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

/**
 * The named signals of an object (every smart component, and actions, dispatchers and other
 * objects that emit), so that GUI descriptions and text commands can connect them by name. The
 * registry never owns a signal object: the object that registers one keeps it and destroys it,
 * which disconnects every slot connected to it. It also records the connections that the
 * connector made from these signals.
 *
 * A name keeps its first registration for the registry's whole life. Signals can be registered
 * on demand: a lookup of a missing name asks RegisterSignalImpl, so that an object creates a
 * signal only when something asks for it.
 *
 * Message thread only: the registry and its connection table have no lock.
 */
class Signals
{
public:
    Signals() = default;
    Signals(const Signals&) = delete;
    Signals& operator=(const Signals&) = delete;
    virtual ~Signals();

    /**
     * Registers `signal` under `name` with the kind `type`, which must be the kind of Sig. A name
     * already registered keeps its first entry, and the warning "[RegisterSignal] signal is
     * registered for the second time : " + name is logged. A kind that is not Sig's is logged as
     * an error and Sig's kind is recorded instead, so that typed access never meets a value of
     * another type.
     */
    template <typename Sig>
    void RegisterSignal(std::string_view name, SignalType type, Signal<Sig>* signal)
    {
        AddEntry(name, type, kSignatureKind<Sig>, boost::any(signal));
    }

    /** RegisterSignal with the kind of Sig. */
    template <typename Sig>
    void RegisterSignal(std::string_view name, Signal<Sig>* signal)
    {
        AddEntry(name, kSignatureKind<Sig>, kSignatureKind<Sig>, boost::any(signal));
    }

    /**
     * Copies the entry of `name` into `out`, registering it on demand through RegisterSignalImpl
     * when it is missing. False (logged, `out` untouched) when it cannot be found.
     */
    bool GetSignal(const std::string& name, SignalInfo& out);

    /** The kind of the signal `name`, found as GetSignal finds it; throws CException when it cannot be found. */
    SignalType GetSignalType(const std::string& name);

    /**
     * Asked by a lookup of a name that is not registered: an override that publishes a signal of
     * that name creates and keeps it, registers it under exactly that name and returns true.
     */
    virtual bool RegisterSignalImpl(const std::string& name);

    /** The connections that the connector made from this object's signals. */
    const ConnectionMap& GetConnections() const { return mConnections; }

private:
    friend class SignalConnector;

    void AddEntry(std::string_view name, SignalType type, SignalType signatureKind, boost::any&& value);

    SignalInfoMap mSignalMap;
    // Declared after the entries, so destroyed first; its handles are weak and disconnect nothing.
    ConnectionMap mConnections;
};

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
