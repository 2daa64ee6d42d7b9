// ContentLoader: one `param` element to one descriptor, in the order that decides which message a
// faulty element gets.

#include "Params/ContentLoader.h"

#include "HalvornProcessor/ProcessorDescriptors.h"
#include "LogMacros.h"
#include "NumberText.h"
#include "Params/DescriptionXml.h"
#include "Params/ParamAttributeTable.h"
#include "Params/ParamNodeSteps.h"
#include "Utils/XMLAttributes.h"

#include <cmath>
#include <cstdlib>

namespace Halvorn::WrapperLib
{

using namespace DescriptionXml;
using ParamNodeSteps::ReadBool;
using ParamNodeSteps::ReadBoolOrConstant;
using ParamNodeSteps::SetBits;

namespace
{
using Attributes = ParamAttributeTable;

/** The attribute's text with the enclosing blocks' indexes substituted (against the final name). */
std::string TextWithBlockIndex(const Attributes& attributes, ParamAttr::Index index, const std::string& name,
                               int32_t offset = 0)
{
    return ContentLoader::SubstituteBlockIndex(std::string(attributes.Text(index)), name, offset);
}

/** A required attribute of the vocabulary; the message carries no parameter name. */
void Require(const Attributes& attributes, ParamAttr::Index index)
{
    XMLUtils::ThrowRequiredAttributeMissing(attributes.Get(index), __FILE__, __LINE__, Attributes::Name(index), {});
}

/** `prefix` joined with `text`: "_" between them when `separator`, the prefix alone for an empty text. */
std::string JoinPrefix(const std::string& prefix, const std::string& text, bool separator)
{
    if (text.empty())
        return prefix;
    return prefix + (separator ? "_" : "") + text;
}

/** Steps 2 to 6: names, groups and description. */
void ReadNames(const Attributes& attributes, ParamDescriptor& d, const ContentLoader::BlockContext& block)
{
    Require(attributes, ParamAttr::kName);
    const std::string text(attributes.Text(ParamAttr::kName));
    d.mName = block.mNamePrefix.empty() ? text : JoinPrefix(block.mNamePrefix, text, block.mSeparator);

    std::string display = attributes.Has(ParamAttr::kDisplayName)
                              ? TextWithBlockIndex(attributes, ParamAttr::kDisplayName, d.mName)
                              : text;
    if (!block.mDisplayPrefix.empty())
        display = display.empty() ? block.mDisplayPrefix : block.mDisplayPrefix + " " + display;
    d.mDisplayName = std::move(display);

    if (attributes.Has(ParamAttr::kShortDisplayName))
        d.mShortDisplayName = TextWithBlockIndex(attributes, ParamAttr::kShortDisplayName, d.mName);
    if (attributes.Has(ParamAttr::kParentGroupName))
        d.mParentGroupName = attributes.Text(ParamAttr::kParentGroupName);
    if (attributes.Has(ParamAttr::kGroupName))
        d.mGroupName = attributes.Text(ParamAttr::kGroupName);
    if (d.mParentGroupName.empty())
        d.mParentGroupName = block.mParentGroup;
    if (d.mGroupName.empty())
        d.mGroupName = block.mGroup;
    if (attributes.Has(ParamAttr::kTextDesc))
        d.mTextDesc = attributes.Text(ParamAttr::kTextDesc);
}

/** Step 7: the engine library instance that receives the value. */
void ReadProcessor(const Attributes& attributes, ParamDescriptor& d, const std::string& mainProcessorInstance)
{
    if (!attributes.Has(ParamAttr::kProcessorInstance) && mainProcessorInstance.empty())
        Require(attributes, ParamAttr::kProcessorInstance);
    const std::string instance = attributes.Has(ParamAttr::kProcessorInstance)
                                     ? std::string(attributes.Text(ParamAttr::kProcessorInstance))
                                     : mainProcessorInstance;
    const ProcessorDescriptor* found = &ProcessorDescriptors::GetInstance()->FindByInstanceNameOrDefault(instance);
    if (found->mProcessorInstanceName.empty())
        HALVORN_THROW("Processor name not defined " + instance);
    d.mProcessorId = static_cast<uint32_t>(found->mProcessorId);
}

/** Steps 8 to 11: transmission, engine name and pre-processor routing. */
void ReadTransmission(const Attributes& attributes, ParamDescriptor& d, const ContentLoader::BlockContext& block)
{
    const std::string& name = d.mName;
    if (attributes.Has(ParamAttr::kTransmittedToProcessor) &&
        !ReadBool(attributes, ParamAttr::kTransmittedToProcessor, name))
    {
        d.mTransmission = kNotTransmitted;
    }
    else
    {
        if (!attributes.Has(ParamAttr::kProcessorParamName))
            d.mProcessorParamName = name;
        else
        {
            const std::string text(attributes.Text(ParamAttr::kProcessorParamName));
            if (!block.mEnginePrefix.empty())
                d.mProcessorParamName = JoinPrefix(block.mEnginePrefix, text, block.mSeparator);
            else if (!block.mKeepEngineName && !block.mNamePrefix.empty())
                d.mProcessorParamName = JoinPrefix(block.mNamePrefix, text, block.mSeparator);
            else
                d.mProcessorParamName = text;
        }
        if (attributes.Has(ParamAttr::kUpdatePresetChangeFromEngine))
            d.mUpdatePresetChangeFromEngine = ReadBool(attributes, ParamAttr::kUpdatePresetChangeFromEngine, name);
    }

    const bool transmitted = d.IsTransmitted();
    if (attributes.Has(ParamAttr::kPreprocessor))
    {
        if (!transmitted)
            HALVORN_THROW(name + ": `preprocessor` param MUST have transmittedtoprocessor=\"1\"");
        if (ReadBool(attributes, ParamAttr::kPreprocessor, name))
            d.mTransmission = kTransmitToPreProcessor;
    }
    if (attributes.Has(ParamAttr::kSharedByPreAndProcessor))
    {
        if (!transmitted)
            HALVORN_THROW(name + ": `shared_by_pre_and_processor` param MUST have transmittedtoprocessor=\"1\"");
        if (ReadBool(attributes, ParamAttr::kSharedByPreAndProcessor, name))
        {
            if (d.mTransmission == kTransmitToPreProcessor)
                HALVORN_THROW(name + ": `shared_by_pre_and_processor=\"1\"` and `processor=\"1\"` are exclusive");
            d.mTransmission = kTransmitToBoth;
        }
    }
    if (attributes.Has(ParamAttr::kSendToPreproDuringTransition))
    {
        if (d.mTransmission != kTransmitToPreProcessor && d.mTransmission != kTransmitToBoth)
            HALVORN_THROW(name + ": `send_to_prepro_during_transition=\"1\"` requires to have `preprocessor=\"1\"` or "
                                 "`shared_by_pre_and_processor=\"1\"`");
        d.mSendToPreprocessorDuringTransition = true;
    }
    if (attributes.Has(ParamAttr::kTriggerTransition))
    {
        if (!transmitted)
            HALVORN_THROW(name + ": `trigger_transition=\"1\"` requires to be sent to processor or preprocessor");
        d.mTriggerTransition = true;
    }
}

/** Step 14: MIDI assignment, which internal parameters get only when the root allows it. */
void ReadMidiAssignable(const Attributes& attributes, ParamDescriptor& d, bool vstSection, bool allowAssignableInternal,
                        bool midiAssignableByDefault)
{
    const bool present = attributes.Has(ParamAttr::kMidiAssignable);
    if (vstSection || allowAssignableInternal)
    {
        if (present)
            SetBits(d.mFlags, ParamFlags::kMidiAssignable, ReadBool(attributes, ParamAttr::kMidiAssignable, d.mName));
        else if (!midiAssignableByDefault)
            d.mFlags &= ~ParamFlags::kMidiAssignable;
        return;
    }
    if (present)
        HALVORN_THROW("An internal parameter cannot be midiassignable : " + d.mName);
    d.mFlags &= ~ParamFlags::kMidiAssignable;
}

/** Steps 16 to 19: the macro-mapping roles. */
void ReadMappingRoles(const Attributes& attributes, ParamDescriptor& d, const ContentLoader::SPredefinedInfo& info)
{
    const std::string& name = d.mName;
    if (attributes.Has(ParamAttr::kMappable))
    {
        SetBits(d.mMappingFlags, MappingFlags::kMappable, ReadBool(attributes, ParamAttr::kMappable, name));
        Require(attributes, ParamAttr::kMappingParam);
        d.mMappingParamName = TextWithBlockIndex(attributes, ParamAttr::kMappingParam, name);
        d.mNbMapping =
            attributes.Has(ParamAttr::kNbMapping)
                ? static_cast<uint64_t>(static_cast<int64_t>(XMLUtils::TruncateToInt32(
                      Evaluate(attributes.Text(ParamAttr::kNbMapping), info.mDoubleConstants), "nb_mapping")))
                : 1;
        d.mMappedSlot = attributes.Has(ParamAttr::kMappedSlot)
                            ? std::stoi(TextWithBlockIndex(attributes, ParamAttr::kMappedSlot, name))
                            : -1;
        SetBits(d.mMappingFlags, MappingFlags::kMapAssignable,
                attributes.Has(ParamAttr::kMapAssignable) ? ReadBool(attributes, ParamAttr::kMapAssignable, name)
                                                          : true);
    }
    if (attributes.Has(ParamAttr::kIsMappingParam))
    {
        const bool isMapping = ReadBool(attributes, ParamAttr::kIsMappingParam, name);
        SetBits(d.mMappingFlags, MappingFlags::kIsMappingParam, isMapping);
        if (isMapping)
        {
            d.mFlags |= ParamFlags::kSavedInState | ParamFlags::kSavedInPreset;
            const int32_t none = -1;
            d.mDefaultValue = ParamValue(&none, sizeof(none));
        }
        Require(attributes, ParamAttr::kMappableParam);
        d.mMappableParamName = TextWithBlockIndex(attributes, ParamAttr::kMappableParam, name);
    }
    static constexpr std::pair<ParamAttr::Index, uint64_t> kRoles[] = {
        { ParamAttr::kIsMappingAmountParam, MappingFlags::kIsMappingAmountParam },
        { ParamAttr::kIsMappingAmountEnvParam, MappingFlags::kIsMappingAmountEnvParam },
        { ParamAttr::kIsMappingBaseValueParam, MappingFlags::kIsMappingBaseValueParam },
        { ParamAttr::kIsMappingTotalValueParam, MappingFlags::kIsMappingTotalValueParam },
        { ParamAttr::kIsMappingMinValueParam, MappingFlags::kIsMappingMinValueParam },
        { ParamAttr::kIsMappingMaxValueParam, MappingFlags::kIsMappingMaxValueParam },
    };
    for (const auto& [index, bit] : kRoles)
    {
        if (!attributes.Has(index))
            continue;
        const bool value = ReadBool(attributes, index, name);
        SetBits(d.mMappingFlags, bit, value);
        if (value && (d.mMappingFlags & MappingFlags::kIsMappingParam) != 0)
            HALVORN_THROW("Param " + name + " can't have " + "is_mapping_param" + " and " +
                          std::string(Attributes::Name(index)) + " at the same time.");
        Require(attributes, ParamAttr::kMappableParam);
        d.mMappableParamName = TextWithBlockIndex(attributes, ParamAttr::kMappableParam, name);
        Require(attributes, ParamAttr::kMappingIndex);
        d.mMappingIndex = XMLUtils::TruncateToInt32(
            Evaluate(TextWithBlockIndex(attributes, ParamAttr::kMappingIndex, name), info.mDoubleConstants),
            "mapping_index");
    }
    if (attributes.Has(ParamAttr::kIsMacroNameParam))
    {
        const bool value = ReadBool(attributes, ParamAttr::kIsMacroNameParam, name);
        SetBits(d.mMappingFlags, MappingFlags::kIsMacroNameParam, value);
        if (value && (d.mMappingFlags & (MappingFlags::kIsMappingParam | MappingFlags::kIsMappingAmountParam)) != 0)
            HALVORN_THROW("Param " + name + " can't have " + "is_macro_name_param" + " and " + "is_mapping_param" +
                          " or " + "is_mapping_amount_param" + " at the same time.");
        if (d.mDefaultValue.IsFloat())
            HALVORN_THROW(std::string("Parameter with ") + "is_macro_name_param" + " must be a data parameter. " +
                          "(requires attribute " + "datasize" + ")");
    }
}

/** Step 21: at most one way of giving the default value. */
void ReadDefaultValue(const Attributes& attributes, ParamDescriptor& d, const ContentLoader::SPredefinedInfo& info)
{
    const bool norm = attributes.Has(ParamAttr::kDefaultValNorm);
    const bool normEval = attributes.Has(ParamAttr::kDefaultValNormEval);
    const bool mapped = attributes.Has(ParamAttr::kDefaultValMapped);
    if (norm && normEval)
        HALVORN_THROW("Param " + d.mName + ": can't have both defaultvalnorm and defaultvalnormeval.");
    if ((norm || normEval) && mapped)
        HALVORN_THROW("Param " + d.mName + ": can't have both defaultvalnorm and defaultvalmapped.");
    float value = 0.0f;
    if (norm)
        value = static_cast<float>(NumberText::ToDouble(std::string(attributes.Text(ParamAttr::kDefaultValNorm))));
    else if (normEval)
        value = static_cast<float>(Evaluate(attributes.Text(ParamAttr::kDefaultValNormEval), info.mDoubleConstants));
    else if (mapped)
        value = d.mMapping.ToNormalizedValue(
            static_cast<float>(NumberText::ToDouble(std::string(attributes.Text(ParamAttr::kDefaultValMapped)))));
    else
        return;
    d.mDefaultValue = ParamValue(value);
    d.mResetValue = value;
}

ContentLoader::MappingAttributes MappingAttributesOf(const Attributes& attributes)
{
    ContentLoader::MappingAttributes mapping;
    mapping.mNodeName = "param";
    mapping.mMapping = attributes.Get(ParamAttr::kMapping);
    mapping.mMin = attributes.Get(ParamAttr::kMappingMin);
    mapping.mMax = attributes.Get(ParamAttr::kMappingMax);
    mapping.mPrecision = attributes.Get(ParamAttr::kMappingPrecision);
    mapping.mPrecisionFinetune = attributes.Get(ParamAttr::kMappingPrecisionFinetune);
    mapping.mFlipped = attributes.Get(ParamAttr::kMappingFlipped);
    mapping.mTable = attributes.Get(ParamAttr::kMappingTable);
    return mapping;
}
} // namespace

ParamDescriptor ContentLoader::ReadParam(const XmlNode& node, SPredefinedInfo& info, bool vstSection,
                                         const BlockContext& block, const std::string& mainProcessorInstance,
                                         bool allowAssignableInternal, bool midiAssignableByDefault)
{
    const Attributes attributes(node);
    ParamDescriptor d;
    ReadNames(attributes, d, block);
    ReadProcessor(attributes, d, mainProcessorInstance);
    ReadTransmission(attributes, d, block);
    ParamNodeSteps::ReadValueKind(node, attributes, d, info, vstSection);
    if (attributes.Has(ParamAttr::kSingleId))
        d.mSingleId = std::stoi(TextWithBlockIndex(attributes, ParamAttr::kSingleId, d.mName, -1));
    ReadMidiAssignable(attributes, d, vstSection, allowAssignableInternal, midiAssignableByDefault);
    if (attributes.Has(ParamAttr::kMidiPrefixName))
        d.mMidiPrefixName = attributes.Text(ParamAttr::kMidiPrefixName);
    ReadMappingRoles(attributes, d, info);
    ReadParamMapping(node, MappingAttributesOf(attributes), d, info);
    ReadDefaultValue(attributes, d, info);
    if (attributes.Has(ParamAttr::kResetable))
        d.mResetable = ReadBool(attributes, ParamAttr::kResetable, d.mName);
    if (attributes.Has(ParamAttr::kResetValNorm))
        d.mResetValue =
            static_cast<float>(NumberText::ToDouble(std::string(attributes.Text(ParamAttr::kResetValNorm))));
    ParamNodeSteps::ReadHostFlags(attributes, d, info, vstSection);
    if (attributes.Has(ParamAttr::kUnit))
        d.mUnit =
            attributes.Text(ParamAttr::kUnit) == "noUnit" ? std::string_view() : attributes.Text(ParamAttr::kUnit);
    ParamNodeSteps::ReadStorageFlags(attributes, d, info);
    ParamNodeSteps::ReadOptimizeFlags(attributes, d);
    if (attributes.Has(ParamAttr::kStream))
    {
        d.mIsStream = true;
        d.mStreamId = std::stoi(std::string(attributes.Text(ParamAttr::kStream)));
    }
    if (attributes.Has(ParamAttr::kHideOnMono))
        SetBits(d.mFlags, ParamFlags::kHideOnMono, ReadBool(attributes, ParamAttr::kHideOnMono, d.mName));
    ParamNodeSteps::ReadAudioSample(attributes, d);
    if (attributes.Has(ParamAttr::kRpnScaleFactor))
    {
        const float factor =
            static_cast<float>(NumberText::ToDouble(std::string(attributes.Text(ParamAttr::kRpnScaleFactor))));
        if (factor != 0.0f)
            d.mRpnScaleFactor = factor;
    }
    if (attributes.Has(ParamAttr::kRealtimeMidi))
        SetBits(d.mFlags, ParamFlags::kRealtimeMidi,
                ReadBoolOrConstant(attributes, ParamAttr::kRealtimeMidi, d.mName, info));
    if (attributes.Has(ParamAttr::kParamTransferTarget))
        SetBits(d.mFlags, ParamFlags::kParamTransferTarget,
                ReadBoolOrConstant(attributes, ParamAttr::kParamTransferTarget, d.mName, info));
    return d;
}

} // namespace Halvorn::WrapperLib
