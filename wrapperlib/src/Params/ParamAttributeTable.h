#pragma once

#include "xml_tools/XmlTools.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace Halvorn::WrapperLib
{

/**
 * The attribute vocabulary of a `param` element of the processor description: 81 names, each at a
 * fixed index. ParamAttributeTable collects the attributes of one element into an array indexed by
 * these positions with one hash lookup per attribute (the last occurrence of a name wins; unknown
 * names are ignored). The name map is built once per process, thread-safely, and only read after.
 * A table object belongs to one reader on one thread.
 */
namespace ParamAttr
{
enum Index : size_t
{
    kName,
    kDisplayName,
    kShortDisplayName,
    kGroupName,
    kParentGroupName,
    kTextDesc,
    kProcessorInstance,
    kProcessorParamName,
    kUnit,
    kResetable,
    kResetValNorm,
    kDefaultValNorm,
    kDefaultValNormEval,
    kDefaultValMapped,
    kDefaultItem,
    kMidiAssignable,
    kMidiPrefixName,
    kMappable,
    kMappingParam,
    kNbMapping,
    kMappedSlot,
    kMapAssignable,
    kIsMappingParam,
    kIsMappingAmountParam,
    kIsMappingAmountEnvParam,
    kIsMappingBaseValueParam,
    kIsMappingTotalValueParam,
    kIsMappingMinValueParam,
    kIsMappingMaxValueParam,
    kMappableParam,
    kMappingIndex,
    kIsMacroNameParam,
    kIgnoreOnLoad,
    kResetOnLoad,
    kNotSetModified,
    kSendAtEndLoading,
    kSingleId,
    kEngineListener,
    kCanLoseMessageFromProcessor,
    kStream,
    kOptimizeSave,
    kOptimizeLoad,
    kOptimizeSaveLoad,
    kHideOnMono,
    kDataSize,
    kVariableSize,
    kDataInitVal,
    kDataInitType,
    kVstNoFlag,
    kBypass,
    kAutomatable,
    kMidiCC,
    kIsMeterValue,
    kIsProgramChange,
    kSavedInState,
    kSavedInPreset,
    kSavedInPrefFile,
    kSavedInPresetIfUserChangeMacro,
    kTransmittedToProcessor,
    kUpdatePresetChangeFromEngine,
    kHistoryIgnoreFromUI,
    kHistoryIgnoreFromProcessor,
    kIsFileIndexer,
    kIndexerMaxPathsCount,
    kIsAudioSampleObject,
    kDefaultSamplePath,
    kIsAudioSamplePath,
    kRpnScaleFactor,
    kRealtimeMidi,
    kMapping,
    kMappingMin,
    kMappingMax,
    kMappingPrecision,
    kMappingPrecisionFinetune,
    kMappingFlipped,
    kMappingTable,
    kParamTransferTarget,
    kPreprocessor,
    kSharedByPreAndProcessor,
    kSendToPreproDuringTransition,
    kTriggerTransition,
    kCount
};

/** The attribute name at each index. */
extern const std::array<std::string_view, kCount> kNames;
} // namespace ParamAttr

/** The attributes of one `param` element, by vocabulary index. */
class ParamAttributeTable
{
public:
    /** Collects the attributes of `node`. */
    explicit ParamAttributeTable(const XmlNode& node);

    /** The attribute at `index`, or null. */
    const XmlAttribute* Get(ParamAttr::Index index) const { return mAttributes[index]; }
    bool Has(ParamAttr::Index index) const { return mAttributes[index] != nullptr; }
    /** The attribute's text (empty when absent). */
    std::string_view Text(ParamAttr::Index index) const;
    static std::string_view Name(ParamAttr::Index index) { return ParamAttr::kNames[index]; }

    /** The vocabulary index of a name, or ParamAttr::kCount for a name outside it. */
    static size_t Lookup(std::string_view name);

private:
    std::array<const XmlAttribute*, ParamAttr::kCount> mAttributes {};
};

} // namespace Halvorn::WrapperLib
