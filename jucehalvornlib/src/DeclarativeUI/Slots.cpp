#include "DeclarativeUI/Slots.h"

#include "DeclarativeUI/SignalRegistry.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

Slots::Slots() : mLiveness(std::make_shared<char>(0)) {}

Slots::~Slots()
{
    // Before the callables go: no signal may call one of them from now on.
    mLiveness.reset();
}

void Slots::AddEntry(std::string_view name, SignalType type, SignalType signatureKind, boost::any&& value)
{
    SignalRegistry::AddEntry(mSlotMap, name, type, signatureKind, std::move(value), SignalRegistry::kSlotWording);
}

bool Slots::GetSlot(const std::string& name, SignalInfo& out)
{
    return SignalRegistry::LookUp(mSlotMap, name, out, SignalRegistry::kSlotWording,
                                  [this](const std::string& missing) { return RegisterSlotImpl(missing); });
}

SignalType Slots::GetSlotType(const std::string& name)
{
    SignalInfo entry;
    if (!GetSlot(name, entry))
        SignalRegistry::ThrowNotRegistered(name, SignalRegistry::kSlotWording);
    return entry.type;
}

bool Slots::RegisterSlotImpl(const std::string&)
{
    return false;
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
