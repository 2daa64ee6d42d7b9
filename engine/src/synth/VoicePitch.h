#pragma once

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * Note-to-pitch arithmetic of the voices. Pitches are in 1/4096 octave (341.33 per semitone);
 * a voice pitch of 0x4000 above 0x1BA8, plus the master tuning, is what the operators read.
 * Pure inline functions, any thread.
 */
struct VoicePitch
{
    /** Offset that the voice pitches subtract (and floor at) before the master tuning is added. */
    static constexpr int32_t kPitchFloor = 0x1BA8;
    /** Centre of a pitch envelope's output. */
    static constexpr int32_t kEnvelopeCentre = 0x4000;
    /** Where the portamento pitches of an unused voice rest. */
    static constexpr int32_t kRestPitch = 0x2EA8;
    /** Key transposition that leaves notes where they are. */
    static constexpr int32_t kNoTranspose = 24;

    /** Key number of a received note: note + transpose - 24, held to 0..127. */
    static constexpr int32_t KeyNumber(int32_t note, int32_t transpose) noexcept
    {
        const int32_t k = note + transpose - kNoTranspose;
        return k < 0 ? 0 : (k > 127 ? 127 : k);
    }

    /**
     * Pitch of a key number: 0 below key 1, else (k - 1) semitones of 256/3 * 4 units, computed
     * as ((k * 256 - 256) & 0xFFFF) * 0xAAAB >> 15 with the two lowest bits cleared (key 69 gives
     * 23208). Keys land on a grid of three semitones per 1024 units.
     */
    static constexpr int32_t KeyPitch(int32_t key) noexcept
    {
        if (key < 1)
            return 0;
        const uint32_t semitones = static_cast<uint32_t>((key * 256 - 256) & 0xFFFF);
        return static_cast<int32_t>((semitones * 0xAAABu) >> 15) & ~3;
    }

    /** Pitch of a received note under a transposition. */
    static constexpr int32_t NotePitch(int32_t note, int32_t transpose) noexcept
    {
        return KeyPitch(KeyNumber(note, transpose));
    }

    /**
     * A voice pitch word: the 16-bit wrap of the sum, floored at kPitchFloor, moved down by it,
     * plus the master tuning.
     */
    static constexpr int32_t Word(int32_t sum, int32_t masterTuning) noexcept
    {
        const int32_t wrapped = sum & 0xFFFF;
        return (wrapped > kPitchFloor ? wrapped : kPitchFloor) - kPitchFloor + masterTuning;
    }

    /**
     * The pitch envelope's contribution e (centre 0x4000) after the unipolar multi-segment
     * adjustment and the pitch-envelope amount a (0..1).
     */
    static int32_t EnvelopeOffset(int32_t value, bool unipolarMseg, float amount) noexcept
    {
        int32_t e = value;
        if (unipolarMseg)
            e = (e >> 1) + kEnvelopeCentre;
        if (amount < 1.0f)
            e = static_cast<int32_t>(static_cast<double>(amount) * (e - kEnvelopeCentre) + 0.5) + kEnvelopeCentre;
        return e;
    }

    /** Key-follow value of a note for the modulation sources: about -1 at note 0, 0 at 60, 1 at 127. */
    static constexpr float KeyFollowValue(int32_t note) noexcept
    {
        return note > 60 ? static_cast<float>(note - 60) * 0.014925373f
                         : static_cast<float>(note) * 0.016666668f - 1.0f;
    }
};

} // namespace Ostrand::FenmarSynth
