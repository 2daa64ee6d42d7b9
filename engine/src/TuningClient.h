#pragma once

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * The engine's client of the system-wide microtuning service (an outside library loaded at run
 * time). It answers whether a tuning master is connected, whether a note is to be ignored and by
 * how many semitones a key is retuned; without the library, a symbol or a master every answer is
 * the equal-temperament one.
 *
 * The library is process-wide: OpenLibrary when the engine library loads, CloseLibrary when it
 * unloads (both idempotent). A client object is one registration: constructing it registers with
 * the service (when the library offers registration), destroying it deregisters. One per synthesiser.
 *
 * Threads: open/close the library only while no client exists (the library load/unload hooks, or a
 * test). A client is constructed and destroyed on the thread that creates and destroys the
 * processor; its queries run on the processor's thread, allocate nothing and take no lock.
 */
class TuningClient
{
public:
    /** The installed location of the tuning library on Linux. */
    static constexpr const char* kLibraryPath = "/usr/local/lib/libMTS.so";

    /** Semitones to engine pitch units (1/4096 octave). */
    static constexpr double kPitchUnitsPerSemitone = 341.3333333333333;

    /** Registers a new client with the equal-temperament table and the scale name "12-TET". */
    TuningClient();

    /** Deregisters the client (when the library offers it). */
    ~TuningClient();

    TuningClient(const TuningClient&) = delete;
    TuningClient& operator=(const TuningClient&) = delete;

    /** Whether a tuning master is connected; false without the library. Processor thread. */
    bool HasMaster() const noexcept;

    /**
     * Whether the master wants this note ignored (channel -1: any channel; 0..15 uses the master's
     * per-channel filter when it tunes that channel separately). False without a master.
     * Processor thread.
     */
    bool ShouldFilterNote(int32_t note, int32_t channel = -1) const noexcept;

    /**
     * Retuning of a key in semitones, 12 * log2(f / fe): f the master's frequency for the key
     * (its per-channel table when it tunes channel 0..15 separately), fe the equal-temperament one.
     * 0 without a master, for keys outside 0..127 and for frequencies that are not positive and finite.
     * Processor thread.
     */
    double NoteRetuning(int32_t key, int32_t channel = -1) const noexcept;

    /** NoteRetuning converted to pitch units (RetuningToPitchUnits). Processor thread. */
    int32_t NoteRetuningPitch(int32_t key, int32_t channel = -1) const noexcept;

    /** Semitones x to pitch units: int(|x| * 341.3333333333333 + 0.5) with the sign of x. Any thread. */
    static int32_t RetuningToPitchUnits(double semitones) noexcept;

    /** The local equal-temperament frequency of key 0..127: 440 * 2^((key - 69) / 12) Hz. */
    double GetEqualTemperamentFrequency(int32_t key) const noexcept;

    /** The scale name of the local table, "12-TET". */
    const char* GetScaleName() const noexcept { return mScaleName; }

    /**
     * Opens the installed tuning library (kLibraryPath) unless a library is already open.
     * Returns whether one is open. Called once from the engine library's load hook.
     */
    static bool OpenLibrary() noexcept;

    /**
     * Closes any open tuning library, then opens the one at `path` with immediate binding and
     * resolves its functions by name (missing ones fall back). Returns whether it opened.
     * The entry tests use to load a library of their own.
     */
    static bool OpenLibraryAt(const char* path) noexcept;

    /** Closes the tuning library if open; every query then falls back. Engine library unload hook. */
    static void CloseLibrary() noexcept;

    /** Whether a tuning library is open. */
    static bool IsLibraryOpen() noexcept;

private:
    static constexpr int32_t kKeyCount = 128;

    double mEqualTemperament[kKeyCount];
    char mScaleName[8];
};

} // namespace Ostrand::FenmarSynth
