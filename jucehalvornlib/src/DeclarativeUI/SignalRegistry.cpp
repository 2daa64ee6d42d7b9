#include "DeclarativeUI/SignalRegistry.h"

#include "CException.h"
#include "DeclarativeUI/SignalsLog.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI::SignalRegistry
{

namespace
{
constexpr const char* kCategory = "internal";
} // namespace

const Wording kSignalWording { "signal", "[RegisterSignal] signal", "GetSignal" };
const Wording kSlotWording { "slot", "[RegisterSlot] slot", "GetSlot" };

void AddEntry(SignalInfoMap& map, std::string_view name, SignalType type, SignalType signatureKind, boost::any&& value,
              const Wording& wording)
{
    if (map.find(name) != map.end())
    {
        SignalsLog::Plain(kCategory, CLog::kWarning, wording.mRegisterPrefix,
                          " is registered for the second time : ", name);
        return;
    }
    if (type != signatureKind)
    {
        // The connector reads the value as the type its kind names: a wrong kind would make it
        // throw at connection time, far from the mistake.
        SignalsLog::Plain(kCategory, CLog::kError, wording.mRegisterPrefix, " ", name, " registered as ",
                          SignalTypeName(type), " has the signature of ", SignalTypeName(signatureKind),
                          ": registered as ", SignalTypeName(signatureKind));
    }
    std::string key(name);
    SignalInfo entry { key, signatureKind, std::move(value) };
    map.emplace(std::move(key), std::move(entry));
}

bool CopyEntry(const SignalInfoMap& map, std::string_view name, SignalInfo& out)
{
    const auto found = map.find(name);
    if (found == map.end())
        return false;
    out = found->second;
    return true;
}

void LogNotCreated(const std::string& name, const Wording& wording)
{
    HALVORN_DUI_LOG_AT(kCategory, CLog::kWarning, wording.mLookupContext, "this ", wording.mNoun,
                       " has not been created: ", name);
}

void LogNotRegistered(const std::string& name, const Wording& wording)
{
    HALVORN_DUI_LOG_AT(kCategory, CLog::kError, wording.mLookupContext, "SHOULD NEVER HAPPEN - this ", wording.mNoun,
                       " is not registered: ", name);
}

void ThrowNotRegistered(const std::string& name, const Wording& wording)
{
    HALVORN_THROW(std::string("this ") + wording.mNoun + " is not registered: " + name);
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI::SignalRegistry
