#pragma once

#include "actions/IParamAction.h"
#include "actions/IPolyLimiter.h"
#include "actions/ISamplesManager.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Halvorn::WrapperLib
{

/**
 * The part of a processor slot's record that its parameter actions fill: the slot number, the
 * instrument it runs and the actions made from its actions file. The controller's slot record
 * builds on it. Message thread.
 */
struct SlotData
{
    /** The processor slot (0..2). */
    uint32_t mSlotNumber = 0;
    /** The catalogue index of the slot's instrument. */
    uint32_t mInstrumentIndex = 0;
    /** The ordinary actions, in the order of their elements. */
    std::vector<std::unique_ptr<IParamAction>> mParamActions;
    /** The "param_linked" actions. */
    std::vector<std::unique_ptr<IParamAction>> mLinkedParams;
    /** The "preset_parameters_lock" actions. */
    std::vector<std::unique_ptr<IParamAction>> mPresetParametersLocks;
    /** The samples manager; a later one replaces it. */
    std::unique_ptr<ISamplesManager> mSamplesManager;
    /** The engine-cache settings; a later one replaces them. */
    std::unique_ptr<IParamAction> mEngineCache;
    /** The polyphony limiter of this slot; the first one made for the slot stays. */
    std::unique_ptr<IPolyLimiter> mPolyLimiter;
};

} // namespace Halvorn::WrapperLib
