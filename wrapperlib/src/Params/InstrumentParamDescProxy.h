#pragma once

#include "Params/ParamDescriptor.h"

#include <cstdint>

namespace Halvorn::WrapperLib
{

/**
 * The plug-in controller's view of the descriptor registry: knows the number of processor slots and
 * answers a fallback descriptor for instruments without descriptors. Lookups take no lock and may run
 * on any thread, the audio thread included.
 */
class InstrumentParamDescProxy
{
public:
    /** Stores the slot count and makes sure the instrument has a (possibly empty) descriptor set. */
    InstrumentParamDescProxy(uint32_t slotCount, uint32_t instrumentId);

    /** The instrument's descriptor of a local id, or this proxy's default descriptor without a set. */
    const ParamDescriptor& GetDescriptor(uint32_t instrumentId, uint32_t localId) const;

    /**
     * False when `index` lies inside the instrument's host-visible (or internal) list; otherwise logs
     * (category "parameters", error) and answers true. An instrument without descriptors throws
     * std::out_of_range.
     */
    static bool IsOutOfRange(uint32_t inInstrumentId, uint32_t inSlotParamIdx, bool hostVisible);

    /**
     * Writes the slot of a global id; answers whether it is below the slot count, and logs
     * (category "internal", error) when it is not.
     */
    bool GetSlotIdFromParamId(uint32_t id, uint32_t& outSlotId) const;

    uint32_t GetSlotCount() const { return mSlotNb; }

private:
    uint32_t mSlotNb;
    ParamDescriptor mDefaultDescriptor;
};

} // namespace Halvorn::WrapperLib
