#include "math/mapping/TablePotardMapping.h"

#include "math/mapping/VectorMapBlock.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Halvorn::MappingTools
{

TablePotardMapping::TablePotardMapping(std::vector<float> values) : mValues(std::move(values))
{
    if (mValues.empty())
        throw std::invalid_argument("TablePotardMapping: empty table.");
    for (size_t i = 1; i < mValues.size(); ++i)
        if (!(mValues[i] > mValues[i - 1]))
            throw std::invalid_argument("TablePotardMapping: table is not striclty increasing.");
    if (mValues.size() == 1 && !(mValues[0] == mValues[0]))
        throw std::invalid_argument("TablePotardMapping: table is not striclty increasing.");
    mValues.push_back(mValues.back());
}

float TablePotardMapping::Map(float position) const
{
    // Clamped here, not only by the callers: any position outside 0..1 would read outside the table.
    const float x = position > 0.0f ? (position < 1.0f ? position : 1.0f) : 0.0f;
    const float u = float(Count() - 1) * x;
    const size_t i = std::min(size_t(u), Count() - 1);
    return mValues[i] + (mValues[i + 1] - mValues[i]) * (u - float(i));
}

float TablePotardMapping::Unmap(float value) const
{
    const auto tableEnd = mValues.begin() + std::ptrdiff_t(Count());
    const auto found = std::lower_bound(mValues.begin(), tableEnd, value);
    if (found == mValues.begin())
        return 0.0f;
    if (found == tableEnd)
        return 1.0f;
    const size_t k = size_t(found - mValues.begin());
    const float c = mValues[k - 1];
    const float d = mValues[k];
    return (float(k - 1) + (value - c) / (d - c)) / float(Count() - 1);
}

void TablePotardMapping::MapBlock(float* values, uint32_t count) const
{
    using namespace Simd;
    const float* table = mValues.data();
    const Float4 segments = Set1(float(Count() - 1));
    const Int4 lastSegment = Set1Int(int32_t(Count() - 1));
    const Float4 zero = Set1(0.0f);
    const Float4 one = Set1(1.0f);
    Detail::MapBlockVectorised(
        values, count,
        [&](Float4 x)
        {
            // Max(x, 0) first: Max returns its second operand for NaN, so NaN reads as 0 as in Map.
            const Float4 u = segments * Min(Max(x, zero), one);
            const Int4 index = Min(TruncateToInt(u), lastSegment);
            alignas(16) int32_t lanes[4];
            StoreInt(lanes, index);
            alignas(16) float low[4];
            alignas(16) float high[4];
            for (int lane = 0; lane < 4; ++lane)
            {
                low[lane] = table[lanes[lane]];
                high[lane] = table[lanes[lane] + 1];
            }
            const Float4 lowValues = Load(low);
            return lowValues + (Load(high) - lowValues) * (u - ToFloat(index));
        },
        [this](float x) { return TablePotardMapping::Map(x); });
}

} // namespace Halvorn::MappingTools
