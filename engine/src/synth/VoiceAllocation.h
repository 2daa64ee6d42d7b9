#pragma once

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * Voice layout and polyphonic voice-group allocation.
 *
 * The 32 voices form groups of unisonCount voices: group g is voices g * unisonCount ..
 * g * unisonCount + unisonCount - 1, and only groups * unisonCount voices render. One group means
 * monophonic play. Pure functions, any thread.
 */
struct VoiceAllocation
{
    static constexpr int32_t kVoiceCount = 32;
    /** Key-state bit of a voice whose key is down (a sustained voice has only bit 0). */
    static constexpr int32_t kKeyHeld = 2;

    /** Monophonic play: the mono switch, a polyphony of 1, or a stack too large for two groups. */
    static constexpr bool IsMonophonic(bool mono, int32_t polyCount, int32_t unisonCount) noexcept
    {
        return mono || polyCount == 1 || unisonCount > 16;
    }

    /** Number of voice groups: 1 in monophonic play, else min(32 / unisonCount, polyCount). */
    static constexpr int32_t GroupCount(bool mono, int32_t polyCount, int32_t unisonCount) noexcept
    {
        if (IsMonophonic(mono, polyCount, unisonCount) || unisonCount < 1)
            return 1;
        const int32_t fit = kVoiceCount / unisonCount;
        return fit < polyCount ? fit : polyCount;
    }

    /**
     * Finds a group for a new note: at most max(groups, 1) attempts, each at group (counter mod
     * groups); a group that cannot be taken moves the 8-bit counter on by one. canTake(g) tells
     * whether group g may be taken (its first voice's key is not held: free, released and still
     * sounding, or held only by the sustain pedal). On success the counter is left one past the
     * value that found the group; on failure at its value after the last increase (every
     * failed attempt moves it on).
     * Returns the group, or -1.
     */
    template <class CanTake>
    static int32_t AllocateGroup(int32_t groups, int32_t& counter, CanTake&& canTake) noexcept
    {
        const int32_t g = groups > 0 ? groups : 1;
        int32_t c = counter & 0xFF;
        for (int32_t attempt = 0; attempt < g; ++attempt)
        {
            const int32_t group = c % g;
            if (canTake(group))
            {
                counter = (c + 1) & 0xFF;
                return group;
            }
            c = (c + 1) & 0xFF;
        }
        counter = c;
        return -1;
    }
};

} // namespace Ostrand::FenmarSynth
