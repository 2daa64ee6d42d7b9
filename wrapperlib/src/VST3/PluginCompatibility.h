#pragma once

#include "IPluginCompatibility.h"

#include <base/source/fobject.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace Halvorn::WrapperLib
{

/** What the compatibility text names: the VST3 class and the VST2 plug-in it replaces. */
struct CompatibilityIdentity
{
    Steinberg::TUID mClassId; ///< the instrument's VST3 class id ("New")
    uint32_t mVst2UniqueId;   ///< the VST2 unique id, e.g. 'Fnm1'
    const char* mPluginName;  ///< the plug-in name the VST2 version carried
};

/**
 * The object of the module's "Plugin Compatibility Class": tells a VST3 host that the instrument's
 * VST3 class replaces the VST2 plug-in of the same name, so projects saved with the VST2 version
 * open with the VST3 one. It keeps its own reference count (starting at 1, deleted at 0) and no
 * other state. Any thread.
 */
class PluginCompatibility : public Steinberg::FObject, public Steinberg::IPluginCompatibility
{
public:
    explicit PluginCompatibility(const CompatibilityIdentity& identity);

    /**
     * The factory's creation function: `context` is the `CompatibilityIdentity` registered with
     * the class. Answers the new object's IPluginCompatibility view with one reference.
     */
    static Steinberg::FUnknown* CreateInstance(void* context);

    /**
     * The class id of a VST2 plug-in in VST3 terms, as 32 upper-case hex digits: "VST", the
     * VST2 id, then the first nine characters of the lower-cased name (00 past its end).
     */
    static std::string MakeVst2ClassIdText(uint32_t vst2UniqueId, std::string_view pluginName);

    /** The whole compatibility text: [{"New": "<class id>","Old": ["<VST2 class id>"],},] */
    static std::string MakeCompatibilityText(const CompatibilityIdentity& identity);

    // IPluginCompatibility
    Steinberg::tresult PLUGIN_API getCompatibilityJSON(Steinberg::IBStream* stream) override;

    // FUnknown, on both entry points
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    ~PluginCompatibility() override = default;

    const CompatibilityIdentity& mIdentity;
    std::atomic<int32_t> mRefCount { 1 };
};

} // namespace Halvorn::WrapperLib
