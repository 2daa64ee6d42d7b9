#pragma once

#include <cstdint>

namespace Halvorn::JuceHalvornLib
{

/**
 * Messages from a standalone application that hosts the plug-in to the plug-in (the other
 * direction goes through StandaloneHostNotifier). Message types: 0 selected MIDI input port and
 * 1 selected MIDI output port (zero-terminated text), 2 data for a remote-control console,
 * 3 {float tempo in BPM; bool external sync}, 4 nothing. Message thread.
 */
class IStandaloneHostListener
{
public:
    virtual ~IStandaloneHostListener() = default;

    /** One message of the application; `data` is as its type says (may be null for type 4). */
    virtual void OnStandaloneHostMessage(int32_t type, const void* data) = 0;
};

} // namespace Halvorn::JuceHalvornLib
