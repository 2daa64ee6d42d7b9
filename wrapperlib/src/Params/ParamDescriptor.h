#pragma once

#include "Params/ItemList.h"
#include "Params/ParamValue.h"
#include "Params/VersionedDefinition.h"
#include "math/mapping/MappingHolder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{

/** Bits of ParamDescriptor::mFlags (storage and behaviour). */
namespace ParamFlags
{
constexpr uint64_t kSavedInState = 0x1;
constexpr uint64_t kSavedInPreset = 0x2;
constexpr uint64_t kSavedInPrefFile = 0x4;
constexpr uint64_t kNotSetModified = 0x8;
constexpr uint64_t kIgnoreOnLoad = 0x10;
constexpr uint64_t kAudioSampleObject = 0x40;
constexpr uint64_t kAudioSamplePath = 0x80;
constexpr uint64_t kResetOnLoad = 0x100;
constexpr uint64_t kVariableSize = 0x200;
constexpr uint64_t kOptimizeSave = 0x400;
constexpr uint64_t kOptimizeLoad = 0x800;
constexpr uint64_t kHideOnMono = 0x1000;
constexpr uint64_t kHistoryIgnoreFromUI = 0x2000;
constexpr uint64_t kHistoryIgnoreFromProcessor = 0x4000;
constexpr uint64_t kSavedInPresetIfUserChangeMacro = 0x8000;
constexpr uint64_t kMidiAssignable = 0x10000;
constexpr uint64_t kRealtimeMidi = 0x20000;
constexpr uint64_t kParamTransferTarget = 0x40000;
/** What a default descriptor has: saved in state and presets, MIDI-assignable. */
constexpr uint64_t kDefault = kSavedInState | kSavedInPreset | kMidiAssignable;
} // namespace ParamFlags

/** Bits of ParamDescriptor::mMappingFlags (macro-mapping roles). */
namespace MappingFlags
{
constexpr uint64_t kMappable = 0x1;
constexpr uint64_t kMapAssignable = 0x2;
constexpr uint64_t kIsMappingParam = 0x4;
constexpr uint64_t kIsMappingAmountParam = 0x8;
constexpr uint64_t kIsMappingAmountEnvParam = 0x10;
constexpr uint64_t kIsMappingBaseValueParam = 0x20;
constexpr uint64_t kIsMappingTotalValueParam = 0x40;
constexpr uint64_t kIsMappingMinValueParam = 0x80;
constexpr uint64_t kIsMappingMaxValueParam = 0x100;
constexpr uint64_t kIsMacroNameParam = 0x200;
/** Bits 0..9: any of them files the descriptor among the mapping parameters. */
constexpr uint64_t kAnyRole = 0x3FF;
} // namespace MappingFlags

/** Host parameter flags of ParamDescriptor::mVstFlags: the VST3 ones plus two of our own. */
namespace VstFlags
{
constexpr int32_t kCanAutomate = 0x1;
constexpr int32_t kIsReadOnly = 0x2;
constexpr int32_t kMidiCCHelper = 0x400;
constexpr int32_t kMeterValue = 0x800;
constexpr int32_t kIsProgramChange = 0x8000;
constexpr int32_t kIsBypass = 0x10000;
} // namespace VstFlags

/** Where a parameter's value goes (ParamDescriptor::mTransmission). */
enum Transmission : int32_t
{
    kTransmitToProcessor = 0,
    kTransmitToPreProcessor = 1,
    kTransmitToBoth = 2,
    kNotTransmitted = 3,
};

/**
 * The static definition of one plug-in parameter: names, texts, default and reset values, host flags,
 * storage and behaviour flags, item list and value mapping, and how it reaches the sound engine. The
 * description reader fills one per parameter; afterwards only the engine binding and the transmission
 * change (while the plug-ins manager binds the engine). A default-constructed descriptor (empty name)
 * is what lookups answer for unknown ids.
 *
 * A plain record: written on the loading thread, then read from the message and audio threads.
 */
struct ParamDescriptor
{
    std::string mMidiPrefixName;
    uint64_t mMappingFlags = 0;
    std::string mMappingParamName;
    uint64_t mNbMapping = 1;
    int32_t mMappedSlot = -1;
    int32_t mMappingIndex = -1;
    std::string mMappableParamName;
    /** For a parameter that is not transmitted: the one that carries its value as 1 - value (-1 none). */
    int32_t mLinkedParamId = -1;
    bool mIsList = false;
    bool mIsMidiControllerParam = false;
    float mRpnScaleFactor = 1.0f;
    /** The current item list, owned by the instrument's ParameterDescriptors (null: none). */
    ItemList* mItemList = nullptr;
    std::vector<VersionedDefinition> mVersionedDefinitions;
    ParamValue mDefaultValue { 0.5f };
    bool mResetable = false;
    float mResetValue = 0.5f;
    int32_t mVstFlags = VstFlags::kCanAutomate;
    std::string mName;
    std::string mDisplayName;
    std::string mShortDisplayName;
    std::string mUnit;
    std::string mTextDesc;
    std::string mParentGroupName;
    std::string mGroupName;
    MappingTools::MappingHolder mMapping;
    int32_t mSingleId = -1;
    uint64_t mFlags = ParamFlags::kDefault;
    bool mEngineListener = false;
    bool mCanLoseMessageFromProcessor = false;
    bool mIsStream = false;
    int32_t mStreamId = -1;
    uint32_t mProcessorId = 0xFFFFFFFFu;
    std::string mProcessorParamName;
    int32_t mProcessorParamId = -1;
    uint32_t mPreProcessorParamId = 0;
    bool mHasPreProcessorParamId = false;
    int32_t mTransmission = kTransmitToProcessor;
    bool mSendToPreprocessorDuringTransition = false;
    bool mTriggerTransition = false;
    bool mUpdatePresetChangeFromEngine = false;

    /** Whether every bit of `bits` is set in mFlags. */
    bool HasFlags(uint64_t bits) const { return (mFlags & bits) == bits; }
    /** Whether the value reaches the engine (mTransmission is not "not transmitted"). */
    bool IsTransmitted() const { return mTransmission != kNotTransmitted; }
    /** The number of items of the current item list (0 without one). */
    size_t GetItemCount() const { return mItemList != nullptr ? mItemList->Size() : 0; }
};

} // namespace Halvorn::WrapperLib
