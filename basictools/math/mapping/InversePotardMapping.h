#pragma once

#include "math/mapping/IPotardMapping.h"

namespace Halvorn::MappingTools
{

/**
 * A curve whose reciprocal is linear in the position (tag "Inverse(min, max)"): through a holder
 * with the same range the display value is 1 / ((1/min - 1/max) x + 1/max), max at position 0 and
 * min at position 1 (periods against frequencies, for instance). Any thread.
 */
class InversePotardMapping final : public IPotardMapping
{
public:
    /**
     * Throws CException "Inverse Mapping range should not cross 0 value" unless min and max are
     * both positive or both negative (checked first), then "Max value must be bigger than min
     * value" unless max > min.
     */
    InversePotardMapping(float min, float max);

    float Map(float position) const override;
    float Unmap(float value) const override;
    float GetParam1() const override { return mMin; }
    float GetParam2() const override { return mMax; }
    void MapBlock(float* values, uint32_t count) const override;

private:
    float mMin;
    float mInvMax;
    float mMax;
    float mInvMin;
};

} // namespace Halvorn::MappingTools
