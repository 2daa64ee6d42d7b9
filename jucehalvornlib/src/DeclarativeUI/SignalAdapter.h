#pragma once

// The definition of the adapters between signatures. Included only by the translation units that
// instantiate them (SignalAdaptersFrom*.cpp), thirteen instances each, so that no unit grows large.

#include "DeclarativeUI/AdapterArguments.h"
#include "DeclarativeUI/SignalConnector.h"

#include <boost/any.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

namespace SignalAdapterDetail
{

/** Where one slot parameter of type P comes from: the signal's argument `mSignalIndex` (from 1), or the literal. */
template <typename P>
struct ArgumentSource
{
    size_t mSignalIndex = 0;
    P mLiteral {};
};

/** Whether the signal's argument `index` (from 1) has exactly the type P. */
template <typename P, typename... SignalArgs>
constexpr bool IsArgumentOfType(size_t index)
{
    size_t position = 0;
    bool same = false;
    ((same = same || (++position == index && std::is_same_v<std::decay_t<SignalArgs>, P>)), ...);
    return same;
}

/** Points `picked` at `arg` when it is the argument `wanted` and of type P. */
template <typename P, typename Arg>
void PickOne(size_t wanted, size_t position, const Arg& arg, const P*& picked)
{
    if constexpr (std::is_same_v<Arg, P>)
    {
        if (position == wanted)
            picked = &arg;
    }
    else
    {
        (void)wanted;
        (void)position;
        (void)arg;
    }
}

/** The value that `source` names among the emitted arguments. */
template <typename P, typename... SignalArgs>
const P& Pick(const ArgumentSource<P>& source, const SignalArgs&... args)
{
    const P* picked = &source.mLiteral;
    size_t position = 0;
    (PickOne(source.mSignalIndex, ++position, args, picked), ...);
    return *picked;
}

template <typename SignalSig, typename SlotSig>
class Adapter;

/**
 * The callable connected to a signal of (SignalArgs...): it calls the slot of (SlotArgs...) with
 * the signal's arguments and the literals that the argument list named. Exceptions of the slot
 * pass through, so that a slot that wants to can catch them itself, and direct setters still
 * reach their caller.
 */
template <typename... SignalArgs, typename... SlotArgs>
class Adapter<void(SignalArgs...), void(SlotArgs...)>
{
public:
    using Sources = std::tuple<ArgumentSource<std::decay_t<SlotArgs>>...>;

    Adapter(SlotFunction<void(SlotArgs...)> target, Sources sources)
        : mTarget(std::move(target)), mSources(std::move(sources))
    {
    }

    void operator()(SignalArgs... args) const { Call(std::index_sequence_for<SlotArgs...>(), args...); }

    /** Reads the tokens, one per slot parameter, into sources; false (logged) at the first fault. */
    static bool ReadSources(const std::vector<std::string_view>& tokens, const SignalInfo& signal,
                            const SignalInfo& slot, Sources& sources)
    {
        return ReadEach(tokens, signal, slot, sources, std::index_sequence_for<SlotArgs...>());
    }

private:
    template <size_t... Index>
    void Call(std::index_sequence<Index...>, const std::decay_t<SignalArgs>&... args) const
    {
        ((void)args, ...);
        mTarget(Pick(std::get<Index>(mSources), args...)...);
    }

    template <size_t... Index>
    static bool ReadEach(const std::vector<std::string_view>& tokens, const SignalInfo& signal, const SignalInfo& slot,
                         Sources& sources, std::index_sequence<Index...>)
    {
        // In parameter order, stopping at the first fault.
        return (ReadOne(tokens[Index], Index + 1, signal, slot, std::get<Index>(sources)) && ...);
    }

    template <typename P>
    static bool ReadOne(std::string_view token, size_t position, const SignalInfo& signal, const SignalInfo& slot,
                        ArgumentSource<P>& source)
    {
        const size_t index = AdapterArguments::SignalArgumentIndex(token);
        if (index == 0)
            return AdapterArguments::ReadParameter(token, position, slot.name, source.mLiteral);
        if (index > sizeof...(SignalArgs))
        {
            AdapterArguments::LogMissingSignalArgument(token, signal.name, position, slot.name, sizeof...(SignalArgs));
            return false;
        }
        // An int argument does not feed a float parameter: the types must be the same.
        if (!IsArgumentOfType<P, SignalArgs...>(index))
        {
            AdapterArguments::LogNotSameType(token, signal.name, position, slot.name);
            return false;
        }
        source.mSignalIndex = index;
        return true;
    }

    SlotFunction<void(SlotArgs...)> mTarget;
    Sources mSources;
};

} // namespace SignalAdapterDetail

template <typename SignalSig, typename SlotSig>
bool SignalConnector::ConnectWithAdapter(Signals& signals, Slots& slots, const SignalInfo& signal,
                                         const SignalInfo& slot, std::string_view args)
{
    using Adapter = SignalAdapterDetail::Adapter<SignalSig, SlotSig>;
    constexpr size_t kSlotArity = std::tuple_size_v<typename Adapter::Sources>;

    std::vector<std::string_view> tokens;
    if (!TokenizeAdapterArgs(args, tokens, slot.name))
        return false;
    if (tokens.size() != kSlotArity)
    {
        AdapterArguments::LogArgumentCount(slot.name, kSlotArity, tokens.size());
        return false;
    }
    const auto& target = boost::any_cast<const SlotFunction<SlotSig>&>(slot.value);
    if (!target)
    {
        // The plain form refuses an empty slot; an adapter calling one would throw on every emission.
        AdapterArguments::LogEmptySlot();
        return false;
    }
    typename Adapter::Sources sources;
    if (!Adapter::ReadSources(tokens, signal, slot, sources))
        return false;
    return Connect<SignalSig>(signals, slots, signal, slot, Adapter(target, std::move(sources)));
}

/** The adapter from the unit's signal kind to the slot kind `slotKind`. */
#define HALVORN_DUI_ADAPTER_TO(slotKind)                                                                               \
    template bool SignalConnector::ConnectWithAdapter<SignatureOf<kAdaptedSignalKind>, SignatureOf<slotKind>>(         \
        Signals&, Slots&, const SignalInfo&, const SignalInfo&, std::string_view);
/** Instantiates the adapters from the signal kind `signalKind` to every slot kind: once per unit. */
#define HALVORN_DUI_INSTANTIATE_ADAPTERS_FROM(signalKind)                                                              \
    namespace                                                                                                          \
    {                                                                                                                  \
    constexpr SignalType kAdaptedSignalKind = signalKind;                                                              \
    }                                                                                                                  \
    HALVORN_DUI_FOR_EACH_SIGNAL_TYPE(HALVORN_DUI_ADAPTER_TO)

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
