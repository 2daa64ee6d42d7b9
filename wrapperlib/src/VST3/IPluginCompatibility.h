#pragma once

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>

namespace Steinberg
{

/**
 * The plug-in compatibility interface that VST3 hosts query on a module's "Plugin Compatibility
 * Class" to learn which VST3 class replaces which earlier plug-in. The SDK copy we build against
 * predates it, so it is declared here with the interface id hosts use; the id must never change.
 */
class IPluginCompatibility : public FUnknown
{
public:
    /**
     * Writes the compatibility description (a JSON text) into `stream`.
     * Any thread the host calls from; the object keeps no state.
     */
    virtual tresult PLUGIN_API getCompatibilityJSON(IBStream* stream) = 0;

    static const FUID iid;
};

DECLARE_CLASS_IID(IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)

} // namespace Steinberg
