#include "DeclarativeUI/SignalConnector.h"

#include "DeclarativeUI/SignalsLog.h"

#include <array>
#include <utility>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

namespace
{
constexpr const char* kDescription = "description";
constexpr const char* kInternal = "internal";
constexpr size_t kKinds = static_cast<size_t>(kConnectableSignalTypes);

using PlainConnect = bool (*)(Signals&, Slots&, const SignalInfo&, const SignalInfo&);
using AdapterConnect = bool (*)(Signals&, Slots&, const SignalInfo&, const SignalInfo&, std::string_view);

/** The plain form for one signature: the slot's own callable, connected as it is. */
template <typename Sig>
bool ConnectSlotAsItIs(Signals& signals, Slots& slots, const SignalInfo& signal, const SignalInfo& slot)
{
    const auto& callable = boost::any_cast<const SlotFunction<Sig>&>(slot.value);
    if (!callable)
    {
        SignalsLog::Plain(kInternal, CLog::kError,
                          "[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ");
        return false;
    }
    return SignalConnector::Connect<Sig>(signals, slots, signal, slot, callable);
}

template <size_t... Kind>
constexpr std::array<PlainConnect, sizeof...(Kind)> MakePlainTable(std::index_sequence<Kind...>)
{
    return { { &ConnectSlotAsItIs<SignatureOf<static_cast<SignalType>(Kind)>>... } };
}

/** Index signal kind * kKinds + slot kind. */
template <size_t... Pair>
constexpr std::array<AdapterConnect, sizeof...(Pair)> MakeAdapterTable(std::index_sequence<Pair...>)
{
    return { { &SignalConnector::ConnectWithAdapter<SignatureOf<static_cast<SignalType>(Pair / kKinds)>,
                                                    SignatureOf<static_cast<SignalType>(Pair % kKinds)>>... } };
}

constexpr std::array<PlainConnect, kKinds> kPlainConnects = MakePlainTable(std::make_index_sequence<kKinds>());
constexpr std::array<AdapterConnect, kKinds* kKinds> kAdapterConnects =
    MakeAdapterTable(std::make_index_sequence<kKinds * kKinds>());

void LogUnknownType()
{
    HALVORN_DUI_LOG_AT(kDescription, CLog::kError, "CallWithSignature", "This signal type does not exist");
}

/** The slot name of a slot text: before the first "(" when the text ends with ")", else the whole text. */
std::string SlotNameOf(const std::string& slotText)
{
    if (slotText.empty() || slotText.back() != ')')
        return slotText;
    return slotText.substr(0, slotText.find('('));
}
} // namespace

bool SignalConnector::ConnectWithAdapter(const std::string& signalName, const std::string& slotText)
{
    if (!slotText.empty() && slotText.back() == ')')
        return ConnectAdapterForm(signalName, slotText);
    return CheckConnection(signalName, slotText);
}

bool SignalConnector::ConnectAdapterForm(const std::string& signalName, const std::string& slotText)
{
    const size_t open = slotText.find('(');
    if (open == std::string::npos)
    {
        SignalsLog::Plain(kDescription, CLog::kError, " Bad slot name '", slotText, "' : Missing parenthesis.");
        return false;
    }
    const std::string slotName = slotText.substr(0, open);
    const std::string_view args = std::string_view(slotText).substr(open + 1, slotText.size() - open - 2);

    SignalInfo signal;
    if (!mSignals.GetSignal(signalName, signal))
    {
        HALVORN_DUI_LOG_AT(kDescription, CLog::kError, "ConnectWithAdapter", "The signal ", signalName,
                           " does not exist in this component");
        return false;
    }
    SignalInfo slot;
    if (!mSlots.GetSlot(slotName, slot))
    {
        HALVORN_DUI_LOG_AT(kDescription, CLog::kError, "ConnectWithAdapter", "The slot ", slotName,
                           " does not exist in this component");
        return false;
    }
    // Every pair of kinds has an adapter: no compatibility check on this path.
    if (!IsConnectable(signal.type) || !IsConnectable(slot.type))
    {
        LogUnknownType();
        return false;
    }
    const size_t pair = static_cast<size_t>(signal.type) * kKinds + static_cast<size_t>(slot.type);
    return kAdapterConnects[pair](mSignals, mSlots, signal, slot, args);
}

bool SignalConnector::CheckConnection(const std::string& signalName, const std::string& slotName)
{
    SignalInfo signal;
    if (!mSignals.GetSignal(signalName, signal))
    {
        HALVORN_DUI_LOG_AT(kDescription, CLog::kError, "CheckConnection", "The signal ", signalName,
                           " does not exist in this component");
        return false;
    }
    SignalInfo slot;
    if (!mSlots.GetSlot(slotName, slot))
    {
        HALVORN_DUI_LOG_AT(kDescription, CLog::kError, "CheckConnection", "The slot ", slotName,
                           " does not exist in this component");
        return false;
    }
    if (signal.type != slot.type)
    {
        HALVORN_DUI_LOG_AT(kDescription, CLog::kError, "CheckConnection", "The signal type ",
                           SignalTypeName(signal.type), " is not compatible with the slot type ",
                           SignalTypeName(slot.type));
        return false;
    }
    if (!IsConnectable(signal.type))
    {
        LogUnknownType();
        return false;
    }
    return kPlainConnects[static_cast<size_t>(signal.type)](mSignals, mSlots, signal, slot);
}

bool SignalConnector::Disconnect(const std::string& signalName, const std::string& slotText)
{
    const std::string slotName = SlotNameOf(slotText);
    SignalInfo signal;
    if (!mSignals.GetSignal(signalName, signal))
    {
        HALVORN_DUI_LOG_AT(kDescription, CLog::kError, "operator()", "The signal ", signalName,
                           " does not exist in this component");
        return false;
    }
    SignalInfo slot;
    if (!mSlots.GetSlot(slotName, slot))
    {
        HALVORN_DUI_LOG_AT(kDescription, CLog::kError, "operator()", "The slot ", slotName,
                           " does not exist in this component");
        return false;
    }
    const auto found = mSignals.mConnections.find(ConnectionKey { &mSignals, signal.name, &mSlots, slot.name });
    if (found == mSignals.mConnections.end())
    {
        SignalsLog::Plain(kInternal, CLog::kError, "[SignalConnector::Disconnect] connection does not exist ",
                          signalName);
        return false;
    }
    if (found->second.connected())
        found->second.disconnect();
    mSignals.mConnections.erase(found);
    return true;
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
