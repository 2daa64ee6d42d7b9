#pragma once

#include "math/mapping/IPotardMapping.h"

namespace Halvorn::MappingTools
{

/**
 * A mapping that a holder refers to by pointer instead of holding by value (a table of values, for
 * instance). It reports the range of its own curve values. Owned by whoever built it, which must
 * keep it alive as long as any holder points to it. Const operations: any thread.
 */
class IPotardMappingCustom : public IPotardMapping
{
public:
    /** The lowest curve value. */
    virtual float GetMinValue() const = 0;
    /** The highest curve value. */
    virtual float GetMaxValue() const = 0;
};

} // namespace Halvorn::MappingTools
