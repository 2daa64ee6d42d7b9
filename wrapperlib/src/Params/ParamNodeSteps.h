#pragma once

#include "Params/ContentLoader.h"
#include "Params/ParamAttributeTable.h"
#include "Params/ParamDescriptor.h"

namespace Halvorn::WrapperLib::ParamNodeSteps
{

/**
 * The longer steps of reading one `param` element (ContentLoader::ReadParam): the kind of value, the
 * host flags, the storage flags and the audio-sample values. Each works on the descriptor being
 * built and throws CException with the description's messages; the loading thread.
 */

/** The value kind: a data parameter (`datasize`, or `datainittype` "string"), a list or a float. */
void ReadValueKind(const XmlNode& node, const ParamAttributeTable& attributes, ParamDescriptor& descriptor,
                   ContentLoader::SPredefinedInfo& info, bool vstSection);

/** The exclusive host flags (`vstnoflag`, `bypass`, `automatable`, `midicc`, `ismetervalue`, `isprogramchange`). */
void ReadHostFlags(const ParamAttributeTable& attributes, ParamDescriptor& descriptor,
                   const ContentLoader::SPredefinedInfo& info, bool vstSection);

/** The storage and history flags, `enginelistener` and `can-lose-message-from-processor`. */
void ReadStorageFlags(const ParamAttributeTable& attributes, ParamDescriptor& descriptor,
                      const ContentLoader::SPredefinedInfo& info);

/** `optimizesaveload`, `optimizesave` and `optimizeload`, which exclude each other and `ignoreonload`. */
void ReadOptimizeFlags(const ParamAttributeTable& attributes, ParamDescriptor& descriptor);

/** `is_audio_sample_object` (an archived sample record as default) or `is_audio_sample_path`. */
void ReadAudioSample(const ParamAttributeTable& attributes, ParamDescriptor& descriptor);

/** Attribute readers shared with ReadParam. */
bool ReadBool(const ParamAttributeTable& attributes, ParamAttr::Index index, const std::string& paramName);
bool ReadBoolOrConstant(const ParamAttributeTable& attributes, ParamAttr::Index index, const std::string& paramName,
                        const ContentLoader::SPredefinedInfo& info);
/** Sets or clears `bits` of `flags`. */
inline void SetBits(uint64_t& flags, uint64_t bits, bool set)
{
    flags = set ? (flags | bits) : (flags & ~bits);
}

} // namespace Halvorn::WrapperLib::ParamNodeSteps
