#pragma once

#include "math/mapping/IPotardMapping.h"

namespace Halvorn::MappingTools
{

/** The power curve x^p (tag "X(p)"). Any thread. */
class PolynomialPotardMapping final : public IPotardMapping
{
public:
    explicit PolynomialPotardMapping(float power) : mPower(power) {}

    float Map(float position) const override;
    float Unmap(float value) const override;
    float GetParam1() const override { return mPower; }
    void MapBlock(float* values, uint32_t count) const override;

private:
    float mPower;
};

/** The mirrored power curve 1 - (1 - x)^p (tag "InvX(p)"). Any thread. */
class InvPolynomialPotardMapping : public IPotardMapping
{
public:
    explicit InvPolynomialPotardMapping(float power) : mPower(power) {}

    float Map(float position) const override;
    float Unmap(float value) const override;
    float GetParam1() const override { return mPower; }
    void MapBlock(float* values, uint32_t count) const override;

protected:
    float mPower;
};

/**
 * A power curve on each side of the middle (tag "BipolarX(p)"): with t = 2x - 1,
 * 0.5 + 0.5 * sign(t) * |t|^p. Any thread.
 */
class BipolarPolynomialPotardMapping final : public IPotardMapping
{
public:
    explicit BipolarPolynomialPotardMapping(float power) : mPower(power) {}

    float Map(float position) const override;
    float Unmap(float value) const override;
    float GetParam1() const override { return mPower; }
    void MapBlock(float* values, uint32_t count) const override;

private:
    float mPower;
};

/**
 * Two power curves meeting at a movable centre c (tag "BipolarVariableCenterInvPow(p, c)"):
 * c * (x / c)^p up to c, c + (1 - c) * (1 - ((1 - x) / (1 - c))^p) above; Map(c) = c. With p > 1 the
 * curve is steep at the centre and flat at both ends. Any thread.
 */
class BipolarVariableCenterInvPowPotardMapping final : public InvPolynomialPotardMapping
{
public:
    BipolarVariableCenterInvPowPotardMapping(float power, float center)
        : InvPolynomialPotardMapping(power), mCenter(center)
    {
    }

    float Map(float position) const override;
    float Unmap(float value) const override;
    float GetParam2() const override { return mCenter; }
    void MapBlock(float* values, uint32_t count) const override;

private:
    float mCenter;
};

} // namespace Halvorn::MappingTools
