#include "math/mapping/LinearPotardMapping.h"

#include "math/mapping/VectorMapBlock.h"

namespace Halvorn::MappingTools
{

void LinearPotardMapping::MapBlock(float*, uint32_t) const {}

void ReversePotardMapping::MapBlock(float* values, uint32_t count) const
{
    using namespace Simd;
    const Float4 one = Set1(1.0f);
    Detail::MapBlockVectorised(
        values, count, [&](Float4 x) { return one - x; }, [this](float x) { return ReversePotardMapping::Map(x); });
}

} // namespace Halvorn::MappingTools
