#pragma once

// Self-contained: hosts, tools and tests include it with the VST3 SDK's interfaces alone.
#include <pluginterfaces/base/funknown.h>

namespace Halvorn::WrapperLib
{

/**
 * Our own VST3 extension for scripted hosts (the render tool, the host tests): saves the current
 * sound as a preset file and loads a preset file, the way the preset browser does, without an
 * editor. Reached through queryInterface on the plug-in's component.
 *
 * Both commands run on the plug-in's message thread: called there they run at once, called on
 * another thread they are handed to it and the call waits (bounded) for them to end, so that a
 * caller sees the saved file or the loaded sound when the call returns.
 */
class IPresetFileCommands : public Steinberg::FUnknown
{
public:
    /**
     * Writes the current sound to `path` (folders created as needed; an existing file is only
     * replaced once the new one was written and read back). The preset is named after the file
     * (without its extension) and banked after its folder. kResultOk when written; kInvalidArgument
     * for a null or empty path; kResultFalse (logged) when it could not be written. Any thread.
     */
    virtual Steinberg::tresult PLUGIN_API savePresetFile(const char* path) = 0;

    /**
     * Loads the preset file at `path` into the whole instrument, synchronously: parameters, engine
     * and host are up to date when it returns. kResultOk when loaded; kInvalidArgument for a null
     * or empty path; kResultFalse (logged) for a missing, unreadable or refused file, which leaves
     * the running sound as it was. Any thread.
     */
    virtual Steinberg::tresult PLUGIN_API loadPresetFile(const char* path) = 0;

    /** "HlvnPrstFileCmds". */
    static inline const Steinberg::FUID iid { 0x486C766E, 0x50727374, 0x46696C65, 0x436D6473 };
};

} // namespace Halvorn::WrapperLib
