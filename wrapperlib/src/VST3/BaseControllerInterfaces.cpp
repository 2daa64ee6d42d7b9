// The controller's answers as MIDI-learn state, standalone-application listener and undo-history
// getter, and its instrument descriptors.
#include "BaseController.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/UndoSystem.h"
#include "Params/UndoableChange.h"

#include <vector>

namespace Halvorn::WrapperLib
{

const ParameterDescriptors* BaseController::GetInstrumentDescriptors() const
{
    if (mInstrumentDescriptorId < 0)
        return nullptr;
    return InstrumentParamDescArray::FindInstrumentDescriptors(static_cast<uint32_t>(mInstrumentDescriptorId));
}

bool BaseController::CheckMidiDimensions(int32_t channels, int32_t controllersPerChannel)
{
    return channels == JuceHalvornLib::MidiAssignmentConfig::kNbChannels &&
           controllersPerChannel == JuceHalvornLib::MidiAssignmentConfig::kNbControllersPerChannel;
}

void BaseController::SelectParamForAssignment(int32_t paramId, bool fallback)
{
    // The selection is an ordinary parameter, so the editor and the hardware see it change.
    if (const std::optional<uint32_t> selected =
            mReservedIds[0].GetThird(3 /* CurrentParamIdSelectedForMidiCCAssignment */, 0))
    {
        if (FindParam(*selected) != nullptr)
            ForceParamValue(*selected, ParamValue(paramId == -1 ? -1.0f : static_cast<float>(paramId)),
                            kOriginInternal);
    }
    // A listener may remove itself while it is told.
    const std::vector<JuceHalvornLib::MidiConfigManager::IListener*> listeners(mListeners.begin(), mListeners.end());
    for (JuceHalvornLib::MidiConfigManager::IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->OnParamSelectedForAssignment(paramId, fallback);
}

void BaseController::OnStandaloneHostMessage(int32_t /*type*/, const void* /*data*/)
{
    // The MIDI ports, the remote console, the tempo and the first-start popup it controls have no
    // object in this controller yet: every message is ignored.
}

Steinberg::tresult PLUGIN_API BaseController::openAboutBox(Steinberg::TBool onlyCheck)
{
    if (onlyCheck || mPlugView == nullptr)
        return Steinberg::kResultOk;
    // The editor view has no about panel of its own yet: there is nothing to show.
    return Steinberg::kResultOk;
}

void BaseController::AddUndoListener(IUndoSystem::Listener* listener)
{
    mUndoBridge->AddUndoSystemListener(listener);
}

void BaseController::RemoveUndoListener(IUndoSystem::Listener* listener)
{
    mUndoBridge->RemoveUndoSystemListener(listener);
}

} // namespace Halvorn::WrapperLib
