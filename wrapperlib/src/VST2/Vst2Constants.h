#pragma once

#include <cstdint>

namespace Halvorn::WrapperLib::Vst2
{

/** Host opcodes the VST2 header in use does not name. */
inline constexpr int32_t kHostOpcodeIoChanged = 13;
inline constexpr int32_t kHostOpcodeVendorSpecific = 35;
inline constexpr int32_t kHostOpcodeUpdateDisplay = 42;

/** What a VST2 host expects in the text buffers it gives: label 8 characters, names and displays a little more. */
inline constexpr size_t kLabelCharacters = 8;
inline constexpr size_t kParamTextBytes = 24;
inline constexpr size_t kProgramNameBytes = 24;
inline constexpr size_t kNameBytes = 64;
inline constexpr size_t kProductBytes = 128;

/** The host's capability that announces its vendor-specific callbacks. */
inline constexpr const char* kVendorCallbacksCanDo = "NIMKPIVendorSpecificCallbacks";
/** Our capability that tells an NKS host we take its vendor requests. */
inline constexpr const char* kNksCallbacksCanDo = "NKSCallbacks";

/** The VST2 controller numbers of channel aftertouch and pitch bend in the VST3 MIDI mapping. */
inline constexpr int32_t kControllerAftertouch = 128;
inline constexpr int32_t kControllerPitchBend = 129;
inline constexpr int32_t kControllerCount = 130;
inline constexpr int32_t kMidiChannels = 16;

} // namespace Halvorn::WrapperLib::Vst2
