#pragma once

#include "DeclarativeUI/SignalInfo.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/Slots.h"

#include <string>
#include <string_view>
#include <vector>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

/**
 * Joins a named signal of one object to a named slot of another (or of the same) object, or breaks
 * such a joint, both ends given as text: the GUI description's actions, the tutorial player, the
 * remote console, the hardware UI builder, dispatchers and converters use it. Built on the stack
 * for one operation; keeps no state of its own. Connections are recorded in the emitting object's
 * Signals, one per signal name and receiving slot.
 *
 * The slot text is either a slot name, which needs a slot of exactly the signal's signature, or a
 * slot name followed by an argument list in parentheses ("SetValue($2, 0.5)"), which lets an
 * adapter feed a slot of any signature from the signal's arguments ("$1" to "$3") and literals
 * (decimal numbers, texts between ' or ` quotes). Configuration errors are logged and give false;
 * nothing here throws for them. Message thread only.
 */
class SignalConnector
{
public:
    SignalConnector(Signals& signals, Slots& slots) : mSignals(signals), mSlots(slots) {}
    virtual ~SignalConnector() = default;

    /**
     * Connects the signal `signalName` to the slot of `slotText` (a plain name, or the adapter form
     * recognised by a final ")"). True when the connection was made; false, logged, when a name is
     * unknown, the kinds of a plain connection differ, the argument list is malformed or the pair
     * is already connected.
     */
    bool ConnectWithAdapter(const std::string& signalName, const std::string& slotText);

    /**
     * Breaks the connection of the signal to the slot that `slotText` names (arguments play no
     * part). True when a recorded connection was found and erased.
     */
    bool Disconnect(const std::string& signalName, const std::string& slotText);

    /**
     * Splits an argument list at commas into views of `args`: spaces around arguments are dropped,
     * an argument between ' or ` quotes keeps its quotes and may hold commas and spaces. False,
     * logged with `slotName`, for an empty argument, a final comma, an unclosed quote or two
     * arguments without a comma between them; tokens read before the fault stay in `tokens`.
     */
    static bool TokenizeAdapterArgs(std::string_view args, std::vector<std::string_view>& tokens,
                                    std::string_view slotName);

    /**
     * Connects `callable` to the signal object of `signal` at the back of its slots, tracking the
     * liveness of `slots`, and records it under {signals, signal name, slots, slot name}. False,
     * logged, when the signal entry holds a null object or the key is recorded and still
     * connected. A value of another type than Signal<Sig>* raises boost::bad_any_cast. Instances:
     * the thirteen signatures (TypedConnection.cpp).
     */
    template <typename Sig>
    static bool Connect(Signals& signals, Slots& slots, const SignalInfo& signal, const SignalInfo& slot,
                        SlotFunction<Sig> callable);

    /**
     * The adapter from a signal of SignalSig to a slot of SlotSig: tokenises `args`, maps each
     * slot parameter to a signal argument ("$k", of exactly the parameter's type) or to a literal
     * of the parameter's type, and connects a callable of SignalSig that calls the slot. False,
     * logged, on any fault of the arguments. Instances: every pair of the thirteen signatures
     * (SignalAdaptersFrom*.cpp).
     */
    template <typename SignalSig, typename SlotSig>
    static bool ConnectWithAdapter(Signals& signals, Slots& slots, const SignalInfo& signal, const SignalInfo& slot,
                                   std::string_view args);

private:
    bool ConnectAdapterForm(const std::string& signalName, const std::string& slotText);
    bool CheckConnection(const std::string& signalName, const std::string& slotName);

    /**
     * The entry of the key in the emitter's table, inserted empty when absent; null (logged) when
     * it holds a connection that is still connected.
     */
    static boost::signals2::connection* PrepareConnection(Signals& signals, Slots& slots, const SignalInfo& signal,
                                                          const SignalInfo& slot);

    Signals& mSignals;
    Slots& mSlots;
};

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
