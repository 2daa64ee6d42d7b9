#pragma once

#include <cstdint>

namespace Halvorn::MappingTools
{

/**
 * A value curve between a normalised position (0..1, what a knob or host parameter moves) and a
 * curve value (what the holder scales into a display value). Mappings are small immutable value
 * objects: every operation is const and may be called from any thread, the audio thread included
 * (none allocates, locks or throws).
 */
class IPotardMapping
{
public:
    virtual ~IPotardMapping() = default;

    /** Position to curve value. */
    virtual float Map(float position) const = 0;
    /** Curve value to position: the inverse of Map. */
    virtual float Unmap(float value) const = 0;
    /** The first construction parameter, 0 for mappings that have none. */
    virtual float GetParam1() const { return 0.0f; }
    /** The second construction parameter, 0 for mappings that have none. */
    virtual float GetParam2() const { return 0.0f; }
    /**
     * Map applied in place to every one of the `count` values (any alignment, any count). Kinds
     * that compute four values at a time with the vector exp/log may differ from Map by up to
     * 5e-7 + 4e-6 * |Map(x)| over positions 0..1.
     */
    virtual void MapBlock(float* values, uint32_t count) const = 0;
    /** True when Map yields the display value itself, so a holder must not scale it by its range. */
    virtual bool IsAbsolute() const { return false; }

protected:
    IPotardMapping() = default;
    IPotardMapping(const IPotardMapping&) = default;
    IPotardMapping& operator=(const IPotardMapping&) = default;
};

} // namespace Halvorn::MappingTools
