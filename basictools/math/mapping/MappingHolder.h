#pragma once

#include "math/mapping/MappingUnion.h"

#include <cstdint>

namespace Halvorn::MappingTools
{

/**
 * One value curve with its display range: what a parameter, slider or spectrum view keeps to turn
 * a normalised position (0..1) into the value shown to the user and back. It holds a built-in
 * mapping by value or refers to a custom mapping it does not own (which must outlive the holder
 * and its copies), plus the range min..max, two step counts (-1 for a continuous value; the second
 * starts equal to the first and is for the users' finer steps), the mapping's absolute flag and a
 * reverse flag that mirrors positions.
 *
 * A value type: building, copying and using a holder allocates nothing. A moved-from holder holds
 * the linear mapping. One thread changes a holder at a time; the const conversions may run on any
 * thread, the audio thread included.
 */
class MappingHolder
{
public:
    /** Linear over 0..1, continuous (steps -1). */
    MappingHolder();

    /**
     * The mapping of a kind code (MappingKind) with its parameters p1, p2, the range min..max and
     * `steps` in both step counts. Kind 0 forces the range to 0..1. Throws CException "Potard Mapping
     * not found." for a code outside 0..16, and the Inverse mapping's range messages.
     */
    MappingHolder(int32_t kind, int32_t steps, float min, float max, float p1, float p2);

    /** A built-in mapping (or custom pointer) already placed in `mapping`. */
    MappingHolder(const MappingUnion& mapping, int32_t steps, float min, float max);

    /** Refers to `custom` (not owned: it must outlive this holder and every copy of it). */
    MappingHolder(const IPotardMappingCustom& custom, int32_t steps, float min, float max);

    MappingHolder(const MappingHolder& other);
    MappingHolder(MappingHolder&& other) noexcept;
    MappingHolder& operator=(const MappingHolder& other);
    MappingHolder& operator=(MappingHolder&& other) noexcept;
    ~MappingHolder() = default;

    /**
     * Replaces the held mapping by a copy of `source`'s (a custom mapping's pointer is copied, never
     * the mapping) and re-points the active mapping and the absolute flag at it. Range, steps and
     * reverse flag stay.
     */
    void AssignMapping(const MappingHolder& source);

    /**
     * Position to display value: mirrored when reverse is set, clamped to 0..1 (NaN reads as 0),
     * mapped, then scaled into min..max unless the mapping is absolute.
     */
    float ToDisplayValue(float position) const;

    /**
     * Display value to position: unless absolute, clamped into the range and normalised (0 when
     * min equals max); unmapped, mirrored when reverse is set, clamped to 0..1. Snapping to steps is
     * left to the caller.
     */
    float ToNormalizedValue(float display) const;

    /** The active mapping (the held one, or the referenced custom mapping). */
    const IPotardMapping& GetMapping() const { return *mCurrent; }
    /** The referenced custom mapping, or null when a built-in mapping is held. */
    const IPotardMappingCustom* GetCustomMapping() const;

    float GetMin() const { return mMin; }
    float GetMax() const { return mMax; }
    void SetRange(float min, float max)
    {
        mMin = min;
        mMax = max;
    }

    int32_t GetSteps() const { return mSteps; }
    void SetSteps(int32_t steps) { mSteps = steps; }
    int32_t GetFineSteps() const { return mFineSteps; }
    void SetFineSteps(int32_t steps) { mFineSteps = steps; }

    /** True when the mapping yields display values itself (the range is not applied). */
    bool IsAbsolute() const { return mAbsolute; }
    bool IsReverse() const { return mReverse; }
    void SetReverse(bool reverse) { mReverse = reverse; }

private:
    /** Points mCurrent at the mapping now held and takes over its absolute flag. */
    void UpdateCurrent();

    const IPotardMapping* mCurrent = nullptr;
    MappingUnion mMapping;
    float mMin = 0.0f;
    float mMax = 1.0f;
    int32_t mSteps = -1;
    int32_t mFineSteps = -1;
    bool mAbsolute = false;
    bool mReverse = false;
};

} // namespace Halvorn::MappingTools
