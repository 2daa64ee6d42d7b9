#pragma once

#include "Params/InternalParam.h"
#include "Params/Preferences.h"
#include "Params/VstParam.h"
#include "actions/SlotData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Steinberg::Vst
{
class ParameterContainer;
}

namespace Halvorn::WrapperLib
{

class ParamListenerRegistry;

/**
 * Everything the controller keeps for one processor slot: the instrument it runs (the action part's
 * mInstrumentIndex, 0 for an empty slot), the parameter objects, the preference values, the actions
 * (the SlotData base) and the slot's flags. The controller holds two sets of three: the main records
 * and the shadow records the preset loader fills while it loads in the background.
 *
 * Slot 0's host-visible parameters live in the controller's parameter container (the host sees
 * them); slots 1 and 2 keep theirs here. Message thread (and the preset loader's thread for the
 * shadow set).
 */
struct ControllerSlotRecord : public SlotData
{
    /** The instrument placed in the slot (0: empty). */
    uint32_t GetInstrumentId() const { return mInstrumentIndex; }

    /** The slot's instrument UI name (used in log texts). */
    std::string mInstrumentUI;
    /** The internal parameters, in descriptor order. */
    std::vector<InternalParam> mInternalParameters;
    /** The host-visible parameters of slots 1 and 2 (slot 0's are in the parameter container). */
    std::vector<VstParam> mVstParameters;
    /** The values of the slot's parameters kept in the preferences file. */
    Preferences mPreferences;
    /** Raised while the slot's editor part is being built. */
    bool mEditorBuilding = false;
    /** Raised by ActivateSlot. */
    bool mActive = false;
    /** The slot's loading mark, cleared when the editor side re-sends the slot's values. */
    bool mLoadingMark = false;
};

/**
 * A view of one slot for the parameter lookups: the record (main or shadow), the matching parameter
 * container, the listener registry, the slot number and whether the record is a shadow one. Built by
 * BaseController::GetSlotData; valid as long as the controller lives. Same threads as the record.
 */
struct ControllerSlotData
{
    ControllerSlotRecord* mSlot = nullptr;
    Steinberg::Vst::ParameterContainer* mVstParameters = nullptr;
    ParamListenerRegistry* mRegistry = nullptr;
    uint32_t mSlotId = 0;
    bool mShadow = false;
};

} // namespace Halvorn::WrapperLib
