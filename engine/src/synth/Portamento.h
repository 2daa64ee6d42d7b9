#pragma once

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * The portamento of one voice, advanced at the voice's control tick: the current pitch moves
 * toward the target (faster the farther away it is), and with glissando a second pitch follows
 * it in semitone steps. Pitches in 1/4096 octave. Pure functions, any thread.
 */
struct Portamento
{
    /** The rate that means "no glide" (PortaTime 0). */
    static constexpr int32_t kNoGlide = 255;
    /** How far the current pitch must run ahead of the glissando pitch before it steps. */
    static constexpr int32_t kGlissandoThreshold = 0x154;
    /** Glissando steps up and down; both land on the semitone grid after snapping. */
    static constexpr int32_t kGlissandoUp = 0x255;
    static constexpr int32_t kGlissandoDown = 0x54;

    /** The rate for PortaTime 0..99: RateTable[99 - v] (v = 0 gives kNoGlide, 99 the slowest glide). */
    static int32_t RateFor(int32_t portaTime) noexcept;

    /**
     * One glide step without glissando: the distance (current - target, or 0xFF + target - current
     * when below) gives the step ((distance >> 10) + 1) * rate; current moves toward the target by
     * it without passing it.
     */
    static int32_t Glide(int32_t current, int32_t target, int32_t rate) noexcept;

    /** One glide step with glissando: a constant step of 3 * rate toward the target. */
    static int32_t GlideGlissando(int32_t current, int32_t target, int32_t rate) noexcept;

    /**
     * The glissando pitch g after the current pitch moved: one step up when current lies 0x154 or
     * more above g, one step down when 0x154 or more below, then snapped to the semitone grid
     * (positions 0, 0x154, 0x2A8 in each 1024-unit block). An unmoved g stays as it is.
     */
    static int32_t FollowGlissando(int32_t glissando, int32_t current) noexcept;

    /** Snaps a pitch to the semitone grid: it keeps bits 0xFC00 and takes 0, 0x154 or 0x2A8. */
    static constexpr int32_t SnapToSemitone(int32_t g) noexcept
    {
        const int32_t position = (g >> 8) & 3;
        return (g & 0xFC00) | (position <= 1 ? 0 : (position == 2 ? 0x154 : 0x2A8));
    }
};

} // namespace Ostrand::FenmarSynth
