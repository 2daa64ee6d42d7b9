#pragma once

#include <cstdint>
#include <string>

namespace Halvorn::WrapperLib::ParamIds
{

/**
 * Parameter ids. Within one instrument a host-visible parameter's id (a local id) is its index in the
 * host-visible list and an internal parameter's id is 0x80000000 | its index in the internal list.
 * Across the plug-in, whose processor slots each run one instrument, the id (a global id) is
 * slot * 1,000,000 + local id, so bit 31 still tells internal parameters apart and
 * slot = (id with bit 31 cleared) / 1,000,000. Nothing checks that a slot holds fewer than 1,000,000
 * parameters of a kind. Pure functions: any thread.
 */

/** Bit 31: set for internal parameters. */
constexpr uint32_t kInternalBit = 0x80000000u;
/** The id distance between two processor slots. */
constexpr uint32_t kSlotStride = 1000000u;
/** No parameter (all bits set). */
constexpr uint32_t kInvalidId = 0xFFFFFFFFu;

/** The local id of the host-visible (internal false) or internal parameter at `index`. */
constexpr uint32_t MakeLocalId(uint32_t index, bool internal)
{
    return internal ? (kInternalBit | index) : index;
}

/** The global id of a local id in `slot` (bit 31 kept). */
constexpr uint32_t MakeGlobalId(uint32_t slot, uint32_t localId)
{
    return localId + slot * kSlotStride;
}

/** Whether the id (local or global) names an internal parameter. */
constexpr bool IsInternal(uint32_t id)
{
    return (id & kInternalBit) != 0;
}

/** The processor slot of a global id: (id with bit 31 cleared) / 1,000,000. */
constexpr uint32_t GetSlot(uint32_t id)
{
    return (id & ~kInternalBit) / kSlotStride;
}

/** The local id of a global id (bit 31 kept). */
constexpr uint32_t GetLocalId(uint32_t id)
{
    return id - GetSlot(id) * kSlotStride;
}

/** The index in the host-visible or internal list: the local id with bit 31 cleared. */
constexpr uint32_t GetIndex(uint32_t id)
{
    return GetLocalId(id) & ~kInternalBit;
}

/** The slot prefix of parameter names: empty for slot 0, "_Slot" + slot + "_" otherwise. */
std::string GetSlotPrefix(uint32_t slot);

/** The slot-qualified parameter name: the plain name for slot 0, "_Slot" + slot + "_" + name otherwise. */
std::string GetSlotParamName(uint32_t slot, const std::string& name);

} // namespace Halvorn::WrapperLib::ParamIds
