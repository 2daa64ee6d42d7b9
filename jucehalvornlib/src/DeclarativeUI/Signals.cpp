#include "DeclarativeUI/Signals.h"

#include "DeclarativeUI/SignalRegistry.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

Signals::~Signals() = default;

void Signals::AddEntry(std::string_view name, SignalType type, SignalType signatureKind, boost::any&& value)
{
    SignalRegistry::AddEntry(mSignalMap, name, type, signatureKind, std::move(value), SignalRegistry::kSignalWording);
}

bool Signals::GetSignal(const std::string& name, SignalInfo& out)
{
    return SignalRegistry::LookUp(mSignalMap, name, out, SignalRegistry::kSignalWording,
                                  [this](const std::string& missing) { return RegisterSignalImpl(missing); });
}

SignalType Signals::GetSignalType(const std::string& name)
{
    SignalInfo entry;
    if (!GetSignal(name, entry))
        SignalRegistry::ThrowNotRegistered(name, SignalRegistry::kSignalWording);
    return entry.type;
}

bool Signals::RegisterSignalImpl(const std::string&)
{
    return false;
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
