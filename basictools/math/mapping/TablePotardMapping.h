#pragma once

#include "math/mapping/IPotardMappingCustom.h"

#include <cstddef>
#include <vector>

namespace Halvorn::MappingTools
{

/**
 * A curve given as a list of values (the `mapping-table` nodes of the processor description, the
 * `image-mapping-table` attribute of image sliders): the n values are spread evenly over the
 * positions 0..1 and joined by straight lines. Absolute: the table holds display values.
 *
 * Holders refer to it by pointer; its owner keeps it alive. Immutable after construction: Map,
 * Unmap and MapBlock may run on any thread.
 */
class TablePotardMapping final : public IPotardMappingCustom
{
public:
    /**
     * Takes over a strictly increasing list of at least one value. Throws std::invalid_argument
     * "TablePotardMapping: empty table." or "TablePotardMapping: table is not striclty increasing."
     * (equal values, or a NaN, included).
     */
    explicit TablePotardMapping(std::vector<float> values);

    /** The table value at a position; positions outside 0..1 (and NaN, read as 0) are clamped first. */
    float Map(float position) const override;
    /** The position of a value: 0 up to the first table value, 1 above the last. Binary search. */
    float Unmap(float value) const override;
    /** Map for each value, four at a time (any alignment, any count). */
    void MapBlock(float* values, uint32_t count) const override;
    bool IsAbsolute() const override { return true; }
    float GetMinValue() const override { return mValues.front(); }
    float GetMaxValue() const override { return mValues[mValues.size() - 2]; }

private:
    /** Number of table values n (the vector holds one more). */
    size_t Count() const { return mValues.size() - 1; }

    // The n values followed by a copy of the last, so Map(1) reads a neighbour without a test.
    std::vector<float> mValues;
};

} // namespace Halvorn::MappingTools
