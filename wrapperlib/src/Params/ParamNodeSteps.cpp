#include "Params/ParamNodeSteps.h"

#include "LogMacros.h"
#include "NumberText.h"
#include "Params/DescriptionXml.h"
#include "StringUtils.h"
#include "Utils/XMLAttributes.h"
#include "presetmanager/AudioSampleRecord.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Halvorn::WrapperLib::ParamNodeSteps
{

using namespace DescriptionXml;

namespace
{
/** Number text as streams write it ("-1", "1e+09"), whatever the locale. */
std::string StreamText(double value)
{
    return NumberText::FormatGeneral(value);
}

/** The content of a sized data parameter, from `datainitval` read as `datainittype` says. */
std::vector<uint8_t> ReadInitialBytes(const ParamAttributeTable& attributes, const std::string& name, size_t size)
{
    std::vector<uint8_t> bytes(size, 0);
    if (!attributes.Has(ParamAttr::kDataInitVal))
        return bytes;
    const std::string text(attributes.Text(ParamAttr::kDataInitVal));
    const std::string type =
        attributes.Has(ParamAttr::kDataInitType) ? std::string(attributes.Text(ParamAttr::kDataInitType)) : "float";
    if (type == "float")
    {
        if (size % 4 != 0)
            HALVORN_THROW(name + ": When using datainitval, the datasize should be a multiple of " + "4");
        const float value = static_cast<float>(NumberText::ToDouble(text));
        for (size_t at = 0; at < size; at += 4)
            std::memcpy(bytes.data() + at, &value, 4);
    }
    else if (type == "byte")
    {
        const int value = std::atoi(text.c_str());
        if (static_cast<unsigned>(value) > 255u)
            HALVORN_THROW(name + ": byte datainitval must be between 0 and 255.");
        std::fill(bytes.begin(), bytes.end(), static_cast<uint8_t>(value));
    }
    else if (type == "bytes")
    {
        const std::vector<std::string> values = SplitString(text, ",", false);
        if (values.size() != size)
            HALVORN_THROW(name + ": you need to provide as many values as there are bytes in the data. Expected `" +
                          std::to_string(size) + "` but found `" + std::to_string(values.size()) + "`");
        for (size_t i = 0; i < size; ++i)
        {
            const int value = std::atoi(values[i].c_str());
            if (static_cast<unsigned>(value) > 255u)
                HALVORN_THROW(name + ": bytes datainitval must be between 0 and 255.");
            bytes[i] = static_cast<uint8_t>(value);
        }
    }
    else
        HALVORN_THROW(name + ": unknown value `" + type + "` for attribute `" + "datainittype" + "`");
    return bytes;
}

/** `variablesize`: only for parameters that never reach the engine. */
void ReadVariableSize(const ParamAttributeTable& attributes, ParamDescriptor& descriptor)
{
    if (!attributes.Has(ParamAttr::kVariableSize) || !ReadBool(attributes, ParamAttr::kVariableSize, descriptor.mName))
        return;
    descriptor.mFlags |= ParamFlags::kVariableSize;
    if (descriptor.IsTransmitted())
        HALVORN_THROW(descriptor.mName + ": variablesize param MUST have transmittedtoprocessor=\"0\"");
}
} // namespace

bool ReadBool(const ParamAttributeTable& attributes, ParamAttr::Index index, const std::string& paramName)
{
    return xml_tools::ParseBool(attributes.Text(index), paramName, ParamAttributeTable::Name(index));
}

bool ReadBoolOrConstant(const ParamAttributeTable& attributes, ParamAttr::Index index, const std::string& paramName,
                        const ContentLoader::SPredefinedInfo& info)
{
    return ParseBoolWithConstants(attributes.Text(index), paramName, ParamAttributeTable::Name(index),
                                  info.mDoubleConstants);
}

void ReadValueKind(const XmlNode& node, const ParamAttributeTable& attributes, ParamDescriptor& descriptor,
                   ContentLoader::SPredefinedInfo& info, bool vstSection)
{
    const std::string& name = descriptor.mName;
    if (attributes.Has(ParamAttr::kDataInitType) && attributes.Text(ParamAttr::kDataInitType) == "string")
    {
        if (vstSection)
            HALVORN_THROW("Param Data not allowed in vst params " + name);
        const std::string_view text = attributes.Text(ParamAttr::kDataInitVal);
        descriptor.mDefaultValue = ParamValue(text.data(), text.size());
        ReadVariableSize(attributes, descriptor);
        return;
    }
    if (!attributes.Has(ParamAttr::kDataSize))
    {
        ContentLoader::ReadParamItemLists(node, descriptor, info);
        return;
    }
    if (vstSection)
        HALVORN_THROW("Param Data not allowed in vst params " + name);
    const double size = std::trunc(Evaluate(attributes.Text(ParamAttr::kDataSize), info.mDoubleConstants));
    // A size from the file must not ask for more memory than any parameter needs.
    if (!(size >= 0.0 && size <= static_cast<double>(ContentLoader::kMaxDataSize)))
        HALVORN_THROW(name + ": datasize " + StreamText(size) + " out of range (0 to " +
                      std::to_string(ContentLoader::kMaxDataSize) + " bytes)");
    const std::vector<uint8_t> bytes = ReadInitialBytes(attributes, name, static_cast<size_t>(size));
    descriptor.mDefaultValue = ParamValue(bytes.data(), bytes.size());
    ReadVariableSize(attributes, descriptor);
}

void ReadHostFlags(const ParamAttributeTable& attributes, ParamDescriptor& descriptor,
                   const ContentLoader::SPredefinedInfo& info, bool vstSection)
{
    const std::string& name = descriptor.mName;
    int count = 0;
    for (ParamAttr::Index index : { ParamAttr::kVstNoFlag, ParamAttr::kBypass, ParamAttr::kMidiCC,
                                    ParamAttr::kIsMeterValue, ParamAttr::kIsProgramChange })
        count += attributes.Has(index) ? 1 : 0;
    if (attributes.Has(ParamAttr::kAutomatable) &&
        std::atoi(std::string(attributes.Text(ParamAttr::kAutomatable)).c_str()) == 1)
        ++count;
    if (count > 1)
        HALVORN_THROW(std::string("Attributes ") + "vstnoflag" + ", " + "bypass" + ", " + "automatable" + ", " +
                      "midicc" + ", and " + "isprogramchange" + " are exclusive.");
    if (!vstSection)
    {
        if (count == 1)
            HALVORN_THROW("Internal parameter " + name + " can't have vst flags.");
        descriptor.mVstFlags = 0;
    }

    if (attributes.Has(ParamAttr::kVstNoFlag))
    {
        if (attributes.Text(ParamAttr::kVstNoFlag) != "1")
            HALVORN_THROW("Useless parameters vstnoflag");
        descriptor.mVstFlags = 0;
    }
    if (attributes.Has(ParamAttr::kBypass))
    {
        if (attributes.Text(ParamAttr::kBypass) != "1")
            HALVORN_THROW("Useless parameters bypass");
        descriptor.mVstFlags = VstFlags::kCanAutomate | VstFlags::kIsBypass;
    }
    if (attributes.Has(ParamAttr::kAutomatable))
    {
        if (Evaluate(attributes.Text(ParamAttr::kAutomatable), info.mDoubleConstants) != 0.0)
            HLOG_NOTICE("description", "Useless parameters CanAutomate for param " + name);
        else if (info.mHostType == ContentLoader::kStudioOneHostType)
            descriptor.mVstFlags &= ~VstFlags::kCanAutomate; // that host hides read-only parameters
        else
            descriptor.mVstFlags = VstFlags::kIsReadOnly;
    }
    if (attributes.Has(ParamAttr::kMidiCC))
    {
        if (attributes.Text(ParamAttr::kMidiCC) == "0")
            HALVORN_THROW("Useless parameters IsMidiCCHelper");
        descriptor.mVstFlags = VstFlags::kMidiCCHelper;
    }
    if (attributes.Has(ParamAttr::kIsMeterValue))
    {
        if (attributes.Text(ParamAttr::kIsMeterValue) == "0")
            HALVORN_THROW("Useless parameters metervalue");
        descriptor.mVstFlags = VstFlags::kIsReadOnly | VstFlags::kMeterValue;
        descriptor.mFlags &= ~(ParamFlags::kSavedInState | ParamFlags::kSavedInPreset);
        descriptor.mFlags |= ParamFlags::kNotSetModified;
    }
    if (attributes.Has(ParamAttr::kIsProgramChange) && ReadBool(attributes, ParamAttr::kIsProgramChange, name))
        descriptor.mVstFlags = VstFlags::kIsProgramChange;
}

void ReadStorageFlags(const ParamAttributeTable& attributes, ParamDescriptor& descriptor,
                      const ContentLoader::SPredefinedInfo& info)
{
    const std::string& name = descriptor.mName;
    uint64_t& flags = descriptor.mFlags;
    constexpr uint64_t kStateAndPreset = ParamFlags::kSavedInState | ParamFlags::kSavedInPreset;
    if (attributes.Has(ParamAttr::kSavedInPrefFile))
    {
        if (ReadBoolOrConstant(attributes, ParamAttr::kSavedInPrefFile, name, info))
            flags = (flags & ~kStateAndPreset) | ParamFlags::kSavedInPrefFile | ParamFlags::kNotSetModified;
        else
            flags &= ~ParamFlags::kSavedInPrefFile;
    }
    if (attributes.Has(ParamAttr::kNotSetModified))
    {
        if (ReadBoolOrConstant(attributes, ParamAttr::kNotSetModified, name, info))
            flags = (flags & ~kStateAndPreset) | ParamFlags::kNotSetModified;
        else
            flags &= ~ParamFlags::kNotSetModified;
    }
    // Applied after the two above and the meter rule, so an explicit value wins over what they cleared.
    static constexpr std::pair<ParamAttr::Index, uint64_t> kBoolOrConstantFlags[] = {
        { ParamAttr::kSavedInState, ParamFlags::kSavedInState },
        { ParamAttr::kSavedInPreset, ParamFlags::kSavedInPreset },
        { ParamAttr::kSavedInPresetIfUserChangeMacro, ParamFlags::kSavedInPresetIfUserChangeMacro },
        { ParamAttr::kHistoryIgnoreFromUI, ParamFlags::kHistoryIgnoreFromUI },
        { ParamAttr::kHistoryIgnoreFromProcessor, ParamFlags::kHistoryIgnoreFromProcessor },
    };
    for (const auto& [index, bits] : kBoolOrConstantFlags)
    {
        if (attributes.Has(index))
            SetBits(flags, bits, ReadBoolOrConstant(attributes, index, name, info));
    }
    if (attributes.Has(ParamAttr::kIgnoreOnLoad))
        SetBits(flags, ParamFlags::kIgnoreOnLoad, ReadBool(attributes, ParamAttr::kIgnoreOnLoad, name));
    if (attributes.Has(ParamAttr::kResetOnLoad))
        SetBits(flags, ParamFlags::kResetOnLoad, ReadBool(attributes, ParamAttr::kResetOnLoad, name));
    if (attributes.Has(ParamAttr::kEngineListener))
        descriptor.mEngineListener = ReadBool(attributes, ParamAttr::kEngineListener, name);
    if (attributes.Has(ParamAttr::kCanLoseMessageFromProcessor))
        descriptor.mCanLoseMessageFromProcessor = ReadBool(attributes, ParamAttr::kCanLoseMessageFromProcessor, name);
}

void ReadOptimizeFlags(const ParamAttributeTable& attributes, ParamDescriptor& descriptor)
{
    const std::string& name = descriptor.mName;
    uint64_t& flags = descriptor.mFlags;
    const bool ignoredOnLoad = (flags & ParamFlags::kIgnoreOnLoad) != 0;
    const std::string ignoreMessage =
        name + ": Can't have " + "optimizeload" + " and " + "ignoreonload" + " on a parameter.";
    if (attributes.Has(ParamAttr::kOptimizeSaveLoad))
    {
        for (ParamAttr::Index other : { ParamAttr::kOptimizeSave, ParamAttr::kOptimizeLoad })
        {
            if (attributes.Has(other))
                HALVORN_THROW(name + ": Can't have " + std::string(ParamAttributeTable::Name(other)) + " if " +
                              "optimizesaveload" + " is present.");
        }
        if (ignoredOnLoad)
            HALVORN_THROW(ignoreMessage);
        SetBits(flags, ParamFlags::kOptimizeSave | ParamFlags::kOptimizeLoad,
                ReadBool(attributes, ParamAttr::kOptimizeSaveLoad, name));
        return;
    }
    if (attributes.Has(ParamAttr::kOptimizeSave))
        SetBits(flags, ParamFlags::kOptimizeSave, ReadBool(attributes, ParamAttr::kOptimizeSave, name));
    if (attributes.Has(ParamAttr::kOptimizeLoad))
    {
        if (ignoredOnLoad)
            HALVORN_THROW(ignoreMessage);
        SetBits(flags, ParamFlags::kOptimizeLoad, ReadBool(attributes, ParamAttr::kOptimizeLoad, name));
    }
}

void ReadAudioSample(const ParamAttributeTable& attributes, ParamDescriptor& descriptor)
{
    const std::string& name = descriptor.mName;
    if (attributes.Has(ParamAttr::kIsAudioSampleObject) && ReadBool(attributes, ParamAttr::kIsAudioSampleObject, name))
    {
        descriptor.mFlags |= ParamFlags::kAudioSampleObject | ParamFlags::kVariableSize;
        AudioSample record;
        const bool hasPath = attributes.Has(ParamAttr::kDefaultSamplePath);
        const std::string path(attributes.Text(ParamAttr::kDefaultSamplePath));
        SetFixedName(record, path.c_str(), hasPath ? 0 : -1, -1);
        const std::string archive = SerializeAudioSample(record);
        descriptor.mDefaultValue = ParamValue(archive.data(), archive.size());
        if (descriptor.IsTransmitted())
            HALVORN_THROW(name +
                          ": audio sample object param MUST have processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"");
        return;
    }
    if (attributes.Has(ParamAttr::kIsAudioSamplePath) && ReadBool(attributes, ParamAttr::kIsAudioSamplePath, name))
    {
        if (attributes.Has(ParamAttr::kDefaultSamplePath))
            HALVORN_THROW(name +
                          ": default_sample_path must be on the audio_sample_object, not on the audio_sample_path.");
        descriptor.mFlags |= ParamFlags::kAudioSamplePath;
        descriptor.mDefaultValue = ParamValue(nullptr, 260);
    }
}

} // namespace Halvorn::WrapperLib::ParamNodeSteps
