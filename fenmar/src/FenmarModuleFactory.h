#pragma once

#include "PluginCompatibility.h"

#include <pluginterfaces/base/funknown.h>

#include <cstdint>

namespace Halvorn::Fenmar
{

/** The plug-in's name, the one both factory classes carry. */
inline constexpr const char* kPluginName = "Fenmar V";

/** The instrument's VST3 class id: the bytes of "HlvnAVISFnm1Proc" (maker, "AVIS", VST2 id, "Proc"). */
inline constexpr Steinberg::TUID kInstrumentClassId = { 'H', 'l', 'v', 'n', 'A', 'V', 'I', 'S',
                                                        'F', 'n', 'm', '1', 'P', 'r', 'o', 'c' };

/** The VST2 unique id "Fnm1". */
inline constexpr uint32_t kVst2UniqueId = 0x466E6D31;

/** What the compatibility class tells hosts: the instrument class replaces the VST2 "Fnm1". */
const WrapperLib::CompatibilityIdentity& GetCompatibilityIdentity();

} // namespace Halvorn::Fenmar
