#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <cstdint>

namespace Halvorn::WrapperLib
{

/**
 * The VST2 host callback as the module entry receives it; ABI-identical to the callback type of
 * the VST2 interface (kept free of that header so that the module entry does not include it).
 */
using Vst2HostCallback = intptr_t (*)(void* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                      float opt);

/**
 * The VST2 entry of a module: asks the host its version (null when it answers 0, or without a
 * callback), then presents the class `classId` of `factory` as a VST2 effect with the unique id
 * `uniqueId`. Answers the effect record (an AEffect*), or null when the class cannot be created or
 * initialised. The factory reference stays the caller's. Host's main thread.
 */
void* CreateVst2Effect(Vst2HostCallback host, Steinberg::IPluginFactory* factory, const Steinberg::TUID classId,
                       int32_t uniqueId);

} // namespace Halvorn::WrapperLib
