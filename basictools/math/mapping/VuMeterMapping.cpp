#include "math/mapping/VuMeterMapping.h"

#include "math/mapping/VectorMapBlock.h"

#include <cmath>

namespace Halvorn::MappingTools
{

float VuMeterMapping::Map(float position) const
{
    // Each piece of Unmap is position = 1 - b(y) with b linear in y; solved for y here. The
    // breakpoints are the positions Unmap gives at -20, -30, -40, -50 and -60 dB.
    if (!(position > 0.0f))
        return 0.0f;
    if (position < 0.5f)
        return position / 1.5f;
    if (position < 0.7f)
        return (position - 0.1f) / 1.2f;
    if (position < 0.85f)
        return (position - 0.25f) / 0.90000004f;
    if (position < 0.925f)
        return (position - 0.55f) / 0.45000002f;
    if (position < 0.95f)
        return (position - 0.8f) / 0.15f;
    // The last piece would reach 1 at 0.95 and go on to 7/6 at the top; clamped to the range.
    return 1.0f;
}

float VuMeterMapping::Unmap(float value) const
{
    const float amplitude = std::exp2(-9.965784f * value); // 10^(-3 value): the amplitude of -60 * value dB
    float b = 0.0f;
    if (amplitude > 0.1f)
        b = 1.0f - 1.5f * value;
    else if (amplitude > 0.031622775f)
        b = 0.9f - 1.2f * value;
    else if (amplitude > 0.01f)
        b = 0.75f - 0.90000004f * value;
    else if (amplitude > 0.0031622776f)
        b = 0.45f - 0.45000002f * value;
    else if (amplitude > 0.001f)
        b = 0.2f - 0.15f * value;
    else if (amplitude > 0.00031622776f)
        b = 0.35f - 0.3f * value;
    return 1.0f - b;
}

void VuMeterMapping::MapBlock(float* values, uint32_t count) const
{
    Detail::MapBlockPerElement(values, count, [this](float x) { return VuMeterMapping::Map(x); });
}

} // namespace Halvorn::MappingTools
