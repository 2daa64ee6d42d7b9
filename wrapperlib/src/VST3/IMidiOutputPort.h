#pragma once

#include <string>

namespace Halvorn::WrapperLib
{

/**
 * The hardware output port of a MIDI controller description, as the MIDI output manager holds it.
 * The port over the single-output library unlocks the port in the library; the toolkit's port has
 * nothing to unlock and only answers whether it is open.
 *
 * Threads: message thread.
 */
class IMidiOutputPort
{
public:
    virtual ~IMidiOutputPort() = default;

    /** Unlocks the port for other applications; the answer is the port's own (see the class). */
    virtual bool Unlock() = 0;
    /** Whether the port is open. */
    virtual bool IsOpen() const = 0;
};

/** The two kinds of port factory a MIDI output manager may use. */
enum class MidiPortFactoryKind
{
    kSingleOutputLibrary, ///< ports of the single-output library, shared with the DAW's MIDI out
    kToolkit,             ///< the toolkit's own MIDI output ports
};

/**
 * What a port factory tells the user when it cannot open `portName` because it is in use: the
 * single-output library's port is usually held by the DAW, which the user can release.
 */
inline std::string GetMidiPortInUseMessage(MidiPortFactoryKind kind, const std::string& portName)
{
    if (kind == MidiPortFactoryKind::kSingleOutputLibrary)
        return "To enjoy full controller integration with feedback, please disable the MIDI Port called " + portName +
               " in the DAW's MIDI Out preferences, then click Retry.";
    return "Couldn't open port " + portName + ".";
}

} // namespace Halvorn::WrapperLib
