#pragma once

#include "actions/IParamAction.h"

#include <cstdint>

namespace Halvorn::WrapperLib
{

/**
 * What the action dispatch asks of a polyphony limiter: the processor slot it limits, whose record
 * keeps it (at most one per slot). Message thread.
 */
class IPolyLimiter : public IParamAction
{
public:
    /** The processor slot whose voices it limits. */
    virtual uint32_t GetLimitedSlot() const = 0;
};

} // namespace Halvorn::WrapperLib
