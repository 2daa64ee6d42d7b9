// The exported entries of a Linux VST3 module. Only these three symbols leave the shared object;
// everything else is linked with hidden visibility.
#include "ModuleState.h"
#include "PluginClassDefinition.h"
#include "PluginFactory.h"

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
