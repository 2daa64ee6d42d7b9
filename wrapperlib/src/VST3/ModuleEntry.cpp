// The exported entries of a Linux plug-in module: the three of a VST3 module and the VST2 entry.
// Only these symbols leave the shared object; everything else is linked with hidden visibility.
#include "ModuleState.h"
#include "PluginClassDefinition.h"
#include "PluginFactory.h"
#include "Vst2Entry.h"

#define FENMAR_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

/** Called by the host after loading the module, with its dlopen handle (null accepted). Host's main thread. */
FENMAR_MODULE_EXPORT bool ModuleEntry(void* handle)
{
    return Halvorn::WrapperLib::ModuleState::Enter(handle);
}

/** Called by the host before unloading the module, once per ModuleEntry. Host's main thread. */
FENMAR_MODULE_EXPORT bool ModuleExit()
{
    return Halvorn::WrapperLib::ModuleState::Exit();
}

/** The module's factory, shared by all callers; the caller receives one reference. Any thread. */
FENMAR_MODULE_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return Halvorn::WrapperLib::PluginFactory::AcquireShared(Halvorn::WrapperLib::GetModuleFactoryDefinition());
}

/**
 * The VST2 entry: the class the module's definition names for VST2, presented as a VST2 effect.
 * Null when the host answers its version query with 0, or when the module has no VST2 class.
 * Host's main thread.
 */
FENMAR_MODULE_EXPORT void* VSTPluginMain(Halvorn::WrapperLib::Vst2HostCallback host)
{
    using namespace Halvorn::WrapperLib;
    const ModuleFactoryDefinition& definition = GetModuleFactoryDefinition();
    if (definition.mVst2ClassIndex < 0 || static_cast<size_t>(definition.mVst2ClassIndex) >= definition.mClasses.size())
        return nullptr;
    Steinberg::IPluginFactory* factory = GetPluginFactory();
    void* effect = CreateVst2Effect(host, factory, definition.mClasses[static_cast<size_t>(definition.mVst2ClassIndex)].mClassId,
                                    definition.mVst2UniqueId);
    if (factory != nullptr)
        factory->release();
    return effect;
}
