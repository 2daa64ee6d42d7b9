#pragma once

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Halvorn::WrapperLib::Vst2
{

/**
 * The rules by which the VST2 side shows the wrapped controller's parameters and identity. Pure
 * functions; any thread (those that answer a std::string allocate: not the audio thread).
 */

/** Whether a VST2 host sees the parameter: every parameter but read-only and program-change ones. */
bool IsExportedParameter(const Steinberg::Vst::ParameterInfo& info);

/**
 * Whether unit texts with "semitone" are shown as "semi": only for a controller linked to its NKS
 * notifier, in an NKS host (the notifier holds the host's VST3 interface) or in an effect with an
 * editor whose host answered the vendor-callbacks capability with anything but 0 (-1 counts too).
 */
bool SemiLabelRuleApplies(bool linkedToNotifier, bool notifierHasVst3Host, bool effectHasEditor,
                          intptr_t hostVendorCallbacksAnswer);

/** The VST2 label of a unit text: "semi" for semitones under the rule above, else the unit cut to 8 characters. */
std::string MakeParameterLabel(std::string_view unit, bool semiRule);

/** The first `maxBytes` bytes of a UTF-8 text, never half of a character. */
std::string_view CutUtf8(std::string_view text, size_t maxBytes);

/**
 * Writes `text` into a host buffer of `bufferBytes` bytes: cut (never half of a character) so that
 * the terminating zero fits. Nothing for a null buffer or size 0.
 */
void CopyToHostBuffer(std::string_view text, char* buffer, size_t bufferBytes);

/**
 * The VST2 version number of a class version "a.b.c.d": a*1000 + b*100 + c*10 + d, each number
 * kept to one digit but the first; missing or malformed numbers count as 0.
 */
int32_t Vst2VersionNumber(std::string_view version);

/** The UTF-8 form of a host-interface text (String128). */
std::string ToUtf8(const Steinberg::Vst::TChar* text);

} // namespace Halvorn::WrapperLib::Vst2
