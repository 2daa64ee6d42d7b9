#pragma once

#include "HalvornProcessor/IBridgeController.h"

#include <cstdint>
#include <optional>

namespace Halvorn::WrapperLib
{

/**
 * The engine bridge's controller interface with its reserved-id query answered under a name of its
 * own, so that the controller's GetReservedParamId (an int32 answer, -1 when absent) keeps its name.
 */
class ControllerBridgeBase : public IBridgeController
{
public:
    std::optional<uint32_t> GetReservedParamId(uint32_t kind, uint32_t slot) const final
    {
        return GetBridgeReservedParamId(kind, slot);
    }

protected:
    /** The first reserved list's id of (kind, slot) in the records of the calling thread. */
    virtual std::optional<uint32_t> GetBridgeReservedParamId(uint32_t kind, uint32_t slot) const = 0;
};

} // namespace Halvorn::WrapperLib
