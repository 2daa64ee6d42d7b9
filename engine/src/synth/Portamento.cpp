#include "synth/Portamento.h"

#include "tables/RateTable.h"

namespace Ostrand::FenmarSynth
{

namespace
{

/** Moves current toward target by step without passing it. */
int32_t MoveToward(int32_t current, int32_t target, int32_t step) noexcept
{
    if (current < target)
        return target - current > step ? current + step : target;
    if (current > target)
        return current - target > step ? current - step : target;
    return current;
}

} // namespace

int32_t Portamento::RateFor(int32_t portaTime) noexcept
{
    const int32_t v = portaTime < 0 ? 0 : (portaTime > 99 ? 99 : portaTime);
    return RateTable[99 - v];
}

int32_t Portamento::Glide(int32_t current, int32_t target, int32_t rate) noexcept
{
    const int32_t distance = current >= target ? current - target : 0xFF - (current - target);
    return MoveToward(current, target, ((distance >> 10) + 1) * rate);
}

int32_t Portamento::GlideGlissando(int32_t current, int32_t target, int32_t rate) noexcept
{
    return MoveToward(current, target, 3 * rate);
}

int32_t Portamento::FollowGlissando(int32_t glissando, int32_t current) noexcept
{
    if (current - glissando >= kGlissandoThreshold)
        return SnapToSemitone(glissando + kGlissandoUp);
    if (glissando - current >= kGlissandoThreshold)
        return SnapToSemitone(glissando - kGlissandoDown);
    return glissando;
}

} // namespace Ostrand::FenmarSynth
