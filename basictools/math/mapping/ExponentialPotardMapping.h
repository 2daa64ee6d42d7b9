#pragma once

#include "math/mapping/IPotardMapping.h"

namespace Halvorn::MappingTools
{

/**
 * The exponential curve (e^(k x) - 1) * s with s = 1 / (e^k - 1), so Map(0) = 0 and Map(1) = 1
 * (tag "Exp(k)"; a negative order gives the mirrored curve). Also the fixed audio taper "PotA".
 * An order of 0 is not rejected here and makes the curve NaN. Any thread.
 */
class ExponentialPotardMapping : public IPotardMapping
{
public:
    /** Order of the fixed audio-taper curve "PotA" and its scale. */
    static constexpr float kPotAOrder = 4.429489f;
    static constexpr float kPotAScale = 0.012064393f;

    explicit ExponentialPotardMapping(float order);
    /** With a scale given rather than computed (the fixed "PotA" taper). */
    ExponentialPotardMapping(float order, float scale) : mOrder(order), mScale(scale) {}

    /** The audio-taper curve of the tag "PotA". */
    static ExponentialPotardMapping PotA() { return ExponentialPotardMapping(kPotAOrder, kPotAScale); }

    float Map(float position) const override;
    float Unmap(float value) const override;
    float GetParam1() const override { return mOrder; }
    void MapBlock(float* values, uint32_t count) const override;

protected:
    float mOrder;
    float mScale;
};

/**
 * The exponential curve mirrored about the middle (tag "BipolarExp(k)"): flat around 0.5 and steep
 * towards both ends for k > 0; Map(0) = 0, Map(0.5) = 0.5, Map(1) = 1. Any thread.
 */
class BipolarExpPotardMapping final : public ExponentialPotardMapping
{
public:
    explicit BipolarExpPotardMapping(float order) : ExponentialPotardMapping(order) {}

    float Map(float position) const override;
    float Unmap(float value) const override;
    void MapBlock(float* values, uint32_t count) const override;
};

} // namespace Halvorn::MappingTools
