#include "DeclarativeUI/SignalConnector.h"

#include "DeclarativeUI/SignalsLog.h"

#include <boost/signals2/signal.hpp>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

namespace
{
constexpr const char* kCategory = "internal";
} // namespace

boost::signals2::connection* SignalConnector::PrepareConnection(Signals& signals, Slots& slots,
                                                                const SignalInfo& signal, const SignalInfo& slot)
{
    // An entry whose connection is gone (disconnected elsewhere, or its receiver destroyed) counts
    // as absent and is reused.
    auto [entry, inserted] =
        signals.mConnections.try_emplace(ConnectionKey { &signals, signal.name, &slots, slot.name });
    if (!inserted && entry->second.connected())
    {
        SignalsLog::Plain(kCategory, CLog::kError, "[SignalConnector::Connect] connection already exists ",
                          signal.name);
        return nullptr;
    }
    return &entry->second;
}

template <typename Sig>
bool SignalConnector::Connect(Signals& signals, Slots& slots, const SignalInfo& signal, const SignalInfo& slot,
                              SlotFunction<Sig> callable)
{
    Signal<Sig>* object = boost::any_cast<Signal<Sig>*>(signal.value);
    if (object == nullptr)
    {
        SignalsLog::Plain(kCategory, CLog::kError,
                          "[SignalConnector::Connect] any_cast<boost::signals2::signal<??? *> failed ");
        return false;
    }
    if (!slots.mLiveness)
    {
        // Only an owner's destructor expires the token: a connection made now would be dead at once.
        SignalsLog::Plain(kCategory, CLog::kError, "[SignalConnector::Connect] the receiver of slot ", slot.name,
                          " is being destroyed");
        return false;
    }
    boost::signals2::connection* handle = PrepareConnection(signals, slots, signal, slot);
    if (handle == nullptr)
        return false;
    // The slot captures its receiver: once the receiver's registry is gone the signal must not
    // call it, so the connection dies with the registry's liveness token.
    typename Signal<Sig>::slot_type connected(std::move(callable));
    connected.track_foreign(slots.mLiveness);
    *handle = object->connect(connected, boost::signals2::at_back);
    return true;
}

#define HALVORN_DUI_INSTANTIATE_CONNECT(kind)                                                                          \
    template bool SignalConnector::Connect<SignatureOf<kind>>(Signals&, Slots&, const SignalInfo&, const SignalInfo&,  \
                                                              SlotFunction<SignatureOf<kind>>);
HALVORN_DUI_FOR_EACH_SIGNAL_TYPE(HALVORN_DUI_INSTANTIATE_CONNECT)
#undef HALVORN_DUI_INSTANTIATE_CONNECT

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
