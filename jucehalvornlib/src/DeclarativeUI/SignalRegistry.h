#pragma once

#include "DeclarativeUI/SignalInfo.h"

#include <string>
#include <string_view>

/**
 * What the signal and the slot registries share: adding an entry and looking one up with
 * registration on demand. Only the wording of their messages differs.
 */
namespace Halvorn::JuceHalvornLib::DeclarativeUI::SignalRegistry
{

/** The words of one registry's messages. */
struct Wording
{
    /** "signal" or "slot". */
    const char* mNoun;
    /** The prefix of the second-registration warning: "[RegisterSignal] signal". */
    const char* mRegisterPrefix;
    /** The context of the lookup's messages: "GetSignal". */
    const char* mLookupContext;
};

extern const Wording kSignalWording;
extern const Wording kSlotWording;

/** Inserts {name, type, value} unless the name is taken (warned); corrects a kind that is not the signature's (logged).
 */
void AddEntry(SignalInfoMap& map, std::string_view name, SignalType type, SignalType signatureKind, boost::any&& value,
              const Wording& wording);

/** Copies the entry of `name` into `out`; false when there is none, `out` untouched. */
bool CopyEntry(const SignalInfoMap& map, std::string_view name, SignalInfo& out);

/** The lookup's message when the hook declined ("this signal has not been created: "). */
void LogNotCreated(const std::string& name, const Wording& wording);

/** The lookup's message when the hook answered true and registered nothing. */
void LogNotRegistered(const std::string& name, const Wording& wording);

/** The kind query's failure: throws CException "this signal is not registered: " + name. */
[[noreturn]] void ThrowNotRegistered(const std::string& name, const Wording& wording);

/**
 * The lookup with registration on demand: the map, else `registerImpl(name)` once and the map
 * again, logging each way of failing.
 */
template <typename RegisterImpl>
bool LookUp(const SignalInfoMap& map, const std::string& name, SignalInfo& out, const Wording& wording,
            RegisterImpl&& registerImpl)
{
    if (CopyEntry(map, name, out))
        return true;
    if (!registerImpl(name))
    {
        LogNotCreated(name, wording);
        return false;
    }
    if (CopyEntry(map, name, out))
        return true;
    LogNotRegistered(name, wording);
    return false;
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI::SignalRegistry
