// ContentLoader: the two sections and the reserved parameters every instrument gets after them.

#include "Params/ContentLoader.h"

#include "HalvornProcessor/ProcessorDescriptors.h"
#include "LogMacros.h"
#include "Params/DescriptionXml.h"
#include "Params/InstrumentParamDescArray.h"
#include "VST3/PluginHostType.h"

#include <initializer_list>

namespace Halvorn::WrapperLib
{

using namespace DescriptionXml;

namespace
{
/** Reserved host-visible parameters without the MIDI CC helpers, and the helpers (16 channels x 130). */
constexpr size_t kReservedVstCount = 94;
constexpr size_t kMidiCCHelperCount = 16 * 130;
constexpr size_t kReservedInternalCount = 63;

/** The single `vst` (or `internal`) child of the root. */
const XmlNode& FindSection(const XmlNode& root, std::string_view name)
{
    const XmlNode* first = xml_tools::GetRequiredNode(&root, __FILE__, __LINE__, name);
    for (const XmlNode* other = first->next_sibling(); other != nullptr; other = other->next_sibling())
    {
        if (other->type() == rapidxml::node_element && NameOf(*other) == name)
            HALVORN_THROW("Only one " + std::string(name) + " node is allowed");
    }
    return *first;
}

/** The main processor's descriptor; an unknown or unnamed one fails. */
const ProcessorDescriptor& FindMainProcessor(const std::string& instance)
{
    const ProcessorDescriptor* found = &ProcessorDescriptors::GetInstance()->FindByInstanceNameOrDefault(instance);
    if (found->mProcessorInstanceName.empty())
        HALVORN_THROW("No main processor !");
    return *found;
}

/** A reserved parameter: a fresh descriptor with a name, a display name and exactly the flags given. */
ParamDescriptor MakeReserved(const std::string& name, uint64_t flags, const std::string& displayName = {})
{
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = displayName.empty() ? name : displayName;
    d.mFlags = flags;
    d.mTransmission = kNotTransmitted;
    return d;
}

/** Makes `d` a list parameter over `texts` (implicit values) with a normalised default. */
void MakeList(ParamDescriptor& d, ParameterDescriptors& descriptors, std::vector<std::string> texts, float defaultValue)
{
    ItemList& list = descriptors.CreateItemList();
    list.mTexts = std::move(texts);
    d.mIsList = true;
    d.mItemList = &list;
    d.mDefaultValue = ParamValue(defaultValue);
}

/** "All", "1" ... "16": the MIDI channel choices. */
std::vector<std::string> MidiChannelItems()
{
    std::vector<std::string> items { "All" };
    for (int channel = 1; channel <= 16; ++channel)
        items.push_back(std::to_string(channel));
    return items;
}

/** "None" (0), then "1" ... `count` with the values 1 ... `count`. */
void MakeCountList(ParamDescriptor& d, ParameterDescriptors& descriptors, int count)
{
    ItemList& list = descriptors.CreateItemList();
    list.mTexts.reserve(static_cast<size_t>(count) + 1);
    list.mValues.reserve(static_cast<size_t>(count) + 1);
    list.mTexts.push_back("None");
    list.mValues.push_back(0);
    for (int value = 1; value <= count; ++value)
    {
        list.mTexts.push_back(std::to_string(value));
        list.mValues.push_back(value);
    }
    list.mAutomatic = false;
    d.mIsList = true;
    d.mItemList = &list;
    d.mDefaultValue = ParamValue(0.0f);
}

/** Sends the parameter to the main processor under its engine name. */
void SendToMain(ParamDescriptor& d, const ProcessorDescriptor& main)
{
    d.mTransmission = kTransmitToProcessor;
    d.mProcessorId = static_cast<uint32_t>(main.mProcessorId);
    d.mProcessorParamName = d.mName;
}

const std::vector<std::string>& PluginHostTypeNames()
{
    static const std::vector<std::string> kNames(GetPluginHostTypeNames().begin(), GetPluginHostTypeNames().end());
    return kNames;
}
} // namespace

ParamDescriptor ContentLoader::MakeProgramChangeParam(ParametersParsingHelper& helper, int n)
{
    ParamDescriptor d;
    d.mName = "VST_ProgramChange_" + std::to_string(n);
    d.mDisplayName = d.mName;
    d.mDefaultValue = ParamValue(0.0f);
    d.mVstFlags = VstFlags::kIsProgramChange;
    d.mTransmission = kNotTransmitted;
    d.mFlags &= ~(ParamFlags::kSavedInState | ParamFlags::kSavedInPreset | ParamFlags::kMidiAssignable);
    d.mFlags |= ParamFlags::kIgnoreOnLoad;
    d.mIsList = true;
    ItemList& list = helper.mDescriptors.CreateItemList();
    list.mTexts.reserve(128);
    for (int value = 0; value < 128; ++value)
        list.mTexts.push_back(std::to_string(value));
    d.mItemList = &list;
    return d;
}

void ContentLoader::InitVstReservedParameters(SPredefinedInfo& info)
{
    const XmlNode& vst = FindSection(*mRoot, "vst");
    const XmlNode& internal = FindSection(*mRoot, "internal");
    ParameterDescriptors& descriptors = InstrumentParamDescArray::GetInstrumentDescriptors(mInstrumentId);
    std::unique_ptr<ParametersParsingHelper> helper = CreateParametersParsingHelper(
        descriptors, true, mReadsProcessors, mAllowAssignableInternalParam, mMidiAssignableByDefault);
    helper->mMainProcessorInstance = mMainProcessorInstance;

    const int64_t vstCount = CountParams(vst, *helper, info);
    const int64_t internalCount = CountParams(internal, *helper, info);
    const size_t reservedVst = kReservedVstCount + (mReadsProcessors ? kMidiCCHelperCount : 0);
    descriptors.Reserve(reservedVst + static_cast<size_t>(vstCount),
                        static_cast<size_t>(internalCount) + kReservedInternalCount);

    ReadAndInsertParamsTags(vst, info, *helper, BlockContext());
    if (mReadsProcessors)
        LogVstParameters(descriptors);

    static const std::pair<const char*, int32_t> kVst3Controllers[] = {
        { "VST3_PitchBend", 129 },         { "VST3_AfterTouch", 128 },        { "VST3_CtrlSustainOnOff", 64 },
        { "VST3_CtrlSustenutoOnOff", 66 }, { "VST3_CtrlSoftPedalOnOff", 67 }, { "VST3_CtrlExpression", 11 },
        { "VST3_CtrlModWheel", 1 },        { "VST3_CtrlBreath", 2 },          { "VST3_CtrlAllNotesOff", 123 },
        { "VST3_CtrlAllSoundsOff", 120 },  { "VST3_CtrlOmniModeOff", 124 },   { "VST3_CtrlOmniModeOn", 125 },
        { "VST3_CtrlPolyModeOnOff", 126 }, { "VST3_CtrlPolyModeOn", 127 },
    };
    for (const auto& [baseName, controller] : kVst3Controllers)
        descriptors.RegisterMidiChannelParams(baseName, controller);

    CLog* log = CLog::GetInstance();
    log->LogIfEnabled("description", CLog::kInfo, "[XML] Init Vst Reserved parameters.");
    AddVstReservedParameters(*helper);
    log->LogIfEnabled("description", CLog::kInfo, "[XML] Init Vst Reserved parameters done.");

    helper->mVstSection = false;
    helper->mAllAutomatableSoFar = true;
    ReadAndInsertParamsTags(internal, info, *helper, BlockContext());
    AddInternalReservedParameters(*helper);
}

void ContentLoader::AddVstReservedParameters(ParametersParsingHelper& helper)
{
    ParameterDescriptors& descriptors = helper.mDescriptors;
    for (int n = 0; n < 16; ++n)
        CheckAutomatableOrder(helper, MakeProgramChangeParam(helper, n));

    // Hardware controller and browser parameters: read-only, never stored.
    struct HardwareRow
    {
        const char* mName;
        const char* mDisplayName;
        float mDefault;
        bool mMidiAssignable;
    };
    static const HardwareRow kHardware[] = {
        { "Select Preset Timeout", "", 0.5f, false },
        { "Browse Preset", "Navigate through presets", 0.5f, true },
        { "Validate Preset", "Select Preset", 0.5f, true },
        { "Browse Filter", "Navigate through filters", 0.5f, true },
        { "Validate Filter", "Add/Remove selected filter", 0.5f, true },
        { "Select Multi Filter", "", 0.5f, false },
        { "Clear Filters", "", 0.5f, false },
        { "Active Filter Preset", "", 0.5f, false },
        { "Active Filter Category", "", 0.5f, false },
        { "Browse Back", "", 0.5f, false },
        { "SendValuesToMIDIController", "", 0.5f, false },
        { "Previous Preset", "", 0.0f, true },
        { "Next Preset", "", 0.0f, true },
        { "HW Controller Shift", "", 0.0f, false },
        { "Select TastraMk2 Filter", "", 0.0f, false },
        { "Oct Minus", "", 0.0f, false },
        { "Oct Plus", "", 0.0f, false },
        { "HardwareSaveControl", "Saves the current preset", 0.0f, true },
        { "HardwareUndoControl", "Undo the last action", 0.0f, true },
        { "HardwareRedoControl", "Redo the last action", 0.0f, true },
        { "HardwareDisplayControl1", "", 0.0f, false },
        { "HardwareDisplayControl2", "", 0.0f, false },
        { "HardwareDisplayControl3", "", 0.0f, false },
        { "HardwareDisplayControl4", "", 0.0f, false },
        { "HardwareDisplayControl5", "", 0.0f, false },
        { "HardwareDisplayControl6", "", 0.0f, false },
        { "HardwareDisplayControl7", "", 0.0f, false },
        { "HardwareDisplayControl8", "", 0.0f, false },
        { "HardwareBackControl", "", 0.0f, false },
    };
    for (const HardwareRow& row : kHardware)
    {
        ParamDescriptor d =
            MakeReserved(row.mName, ParamFlags::kIgnoreOnLoad | (row.mMidiAssignable ? ParamFlags::kMidiAssignable : 0),
                         row.mDisplayName);
        d.mDefaultValue = ParamValue(row.mDefault);
        d.mVstFlags = VstFlags::kIsReadOnly;
        CheckAutomatableOrder(helper, std::move(d));
    }

    // One MPE parameter per channel and dimension, sent to the main processor.
    const ProcessorDescriptor& main = FindMainProcessor(helper.mMainProcessorInstance);
    auto addMpe = [&](const std::string& name, float min, int32_t channel, int32_t controller)
    {
        ParamDescriptor d = MakeReserved(name, ParamFlags::kIgnoreOnLoad);
        SendToMain(d, main);
        d.mVstFlags = VstFlags::kMidiCCHelper;
        d.mMapping.SetRange(min, 1.0f);
        CheckAutomatableOrder(helper, std::move(d));
        descriptors.RegisterMidiControllerParam(name, channel, controller);
    };
    for (int n = 0; n < 16; ++n)
        addMpe("MPE_PitchBend_" + std::to_string(n), -1.0f, n, 129);
    for (int n = 0; n < 16; ++n)
        addMpe("MPE_Aftertouch_" + std::to_string(n), 0.0f, n, 128);
    for (int n = 0; n < 16; ++n)
        addMpe("MPE_Brightness_" + std::to_string(n), 0.0f, n, 74);
    addMpe("MPE_GlobalBrightness", 0.0f, -1, 74);
    descriptors.RegisterMidiControllerParam("VST3_PitchBend", -1, 129);
    descriptors.RegisterMidiControllerParam("VST3_AfterTouch", -1, 128);

    if (!helper.mMainLoader)
        return;
    // One helper per MIDI channel and controller number: the answer to a host's controller query.
    descriptors.SetFirstMIDIHelper(static_cast<uint32_t>(descriptors.GetVstParamCount()));
    for (int channel = 1; channel <= 16; ++channel)
    {
        for (int controller = 0; controller < 130; ++controller)
        {
            ParamDescriptor d =
                MakeReserved("MIDI CC helper " + std::to_string(controller) + " [" + std::to_string(channel) + "]", 0);
            d.mVstFlags = VstFlags::kMidiCCHelper;
            d.mDefaultValue = ParamValue(-1.0f);
            d.mResetValue = -1.0f;
            CheckAutomatableOrder(helper, std::move(d));
        }
    }
}

void ContentLoader::AddInternalReservedParameters(ParametersParsingHelper& helper)
{
    using namespace ParamFlags;
    ParameterDescriptors& descriptors = helper.mDescriptors;
    const ProcessorDescriptor& main = FindMainProcessor(helper.mMainProcessorInstance);
    auto add = [&](ParamDescriptor&& d) { CheckAutomatableOrder(helper, std::move(d)); };
    // The first five may come from the file, which then decides their settings.
    auto declared = [&](const char* name)
    {
        if (!descriptors.GetParamIdFromName(name))
            return false;
        HLOG_WARNING("description", std::string("Internal parameter ") + name +
                                        " is automatically added on the ContentLoader - please remove it from the "
                                        "param xml file");
        return true;
    };
    auto data = [](size_t size, uint8_t fill)
    {
        const std::vector<uint8_t> bytes(size, fill);
        return ParamValue(bytes.data(), bytes.size());
    };

    if (!declared("CPU"))
    {
        ParamDescriptor d = MakeReserved("CPU", kNotSetModified);
        d.mDefaultValue = ParamValue(0.0f);
        add(std::move(d));
    }
    if (!declared("MIDI Channel"))
    {
        ParamDescriptor d = MakeReserved("MIDI Channel", kSavedInState | kSavedInPrefFile | kNotSetModified);
        MakeList(d, descriptors, MidiChannelItems(), 0.0f);
        d.mTextDesc = "Defines the instrument input MIDI channel";
        add(std::move(d));
    }
    if (!declared("MIDI Assign"))
    {
        ParamDescriptor d = MakeReserved("MIDI Assign", kNotSetModified | kIgnoreOnLoad);
        MakeList(d, descriptors, { "Off", "On" }, 0.0f);
        d.mTextDesc = "Enables the MIDI learn mode";
        add(std::move(d));
    }
    if (!declared("ParamIdMidiAssignmentChanged"))
    {
        ParamDescriptor d = MakeReserved("ParamIdMidiAssignmentChanged", kNotSetModified | kIgnoreOnLoad);
        d.mDefaultValue = data(24, 0);
        add(std::move(d));
    }
    if (!declared("CurrentParamIdSelectedForMidiCCAssignment"))
    {
        ParamDescriptor d = MakeReserved("CurrentParamIdSelectedForMidiCCAssignment", kNotSetModified | kIgnoreOnLoad);
        d.mDefaultValue = ParamValue(-1.0f);
        add(std::move(d));
    }
    if (mCorribParams)
    {
        for (const char* prefix : { "__Mapped__", "__HW_Mapped__" })
        {
            for (int n = 0; n < 20; ++n)
            {
                ParamDescriptor d = MakeReserved(prefix + std::to_string(n), kSavedInState | kSavedInPreset);
                d.mDefaultValue = data(4, 0xFF);
                d.mMappingFlags = MappingFlags::kIsMappingParam;
                add(std::move(d));
            }
        }
    }
    {
        ParamDescriptor d = MakeReserved("MIDI Controller", kIgnoreOnLoad);
        std::vector<std::string> names =
            mMidiControllerNames.empty() ? std::vector<std::string> { "None" } : mMidiControllerNames;
        MakeList(d, descriptors, std::move(names), 0.5f);
        d.mVstFlags = VstFlags::kIsReadOnly;
        d.mTextDesc = "Sets the MIDI Controller type for the MIDI mapping";
        add(std::move(d));
    }
    {
        ParamDescriptor d = MakeReserved("MidiControllerName", kSavedInState | kNotSetModified);
        d.mDefaultValue = data(32, 0);
        d.mVstFlags = VstFlags::kIsReadOnly;
        add(std::move(d));
    }
    {
        ParamDescriptor d = MakeReserved("Hardware Display", kNotSetModified);
        d.mDefaultValue = data(1024, 0);
        add(std::move(d));
    }
    {
        ParamDescriptor d = MakeReserved("Preview Mode", kNotSetModified);
        d.mDefaultValue = ParamValue(0.0f);
        add(std::move(d));
    }
    {
        ParamDescriptor d = MakeReserved("Hardware TastraMk2 Filter Display", kNotSetModified);
        std::vector<std::string> items { "Off" };
        for (int button = 1; button <= 9; ++button)
            items.push_back("Btn" + std::to_string(button));
        MakeList(d, descriptors, std::move(items), 0.0f);
        add(std::move(d));
    }
    {
        ParamDescriptor d = MakeReserved("Hardware TastraMk2 Filter Mode", kNotSetModified);
        MakeList(d, descriptors, { "Category", "Preset" }, 0.0f);
        add(std::move(d));
    }
    {
        ParamDescriptor d = MakeReserved("MIDITakeOverMode", kSavedInPrefFile | kNotSetModified, "Fader Pick-Up Mode");
        MakeList(d, descriptors, { "None", "Hook", "Scale" }, 1.0f);
        add(std::move(d));
    }
    {
        ParamDescriptor d = MakeReserved("GUI Visible", kNotSetModified);
        MakeList(d, descriptors, { "Off", "On" }, 0.0f);
        SendToMain(d, main);
        add(std::move(d));
    }
    {
        ParamDescriptor d = MakeReserved("PluginHostType", kNotSetModified);
        MakeList(d, descriptors, PluginHostTypeNames(), 0.0f);
        d.mProcessorParamName = "PluginHostType";
        add(std::move(d));
    }
    {
        ParamDescriptor d = MakeReserved("PolyLimiter", kNotSetModified);
        MakeCountList(d, descriptors, 512);
        SendToMain(d, main);
        add(std::move(d));
    }
    {
        ParamDescriptor d = MakeReserved("PolyBudget", kNotSetModified);
        MakeCountList(d, descriptors, 1000);
        SendToMain(d, main);
        add(std::move(d));
    }
    {
        ParamDescriptor d = MakeReserved("PolyMaxAllowedCPU", kNotSetModified);
        d.mDefaultValue = ParamValue(0.0f);
        SendToMain(d, main);
        add(std::move(d));
    }
    {
        ParamDescriptor d = MakeReserved("HardwareMappingChanged", kSavedInPreset);
        MakeList(d, descriptors, { "Off", "On" }, 0.0f);
        add(std::move(d));
    }
    {
        ParamDescriptor d = MakeReserved("EnableAccessibility", kNotSetModified | kIgnoreOnLoad);
        MakeList(d, descriptors, { "Off", "On" }, 1.0f);
        d.mProcessorParamName = "EnableAccessibility";
        add(std::move(d));
    }
    for (const auto& [name, display] : { std::pair { "HardwareReceiveSoftConnect", "Hardware Receive Soft Connect" },
                                         std::pair { "HardwareSendSoftConnect", "Hardware Send Soft Connect" } })
    {
        ParamDescriptor d = MakeReserved(name, kNotSetModified | kIgnoreOnLoad, display);
        MakeList(d, descriptors, { "Off", "On" }, 1.0f);
        d.mVstFlags = VstFlags::kIsReadOnly;
        add(std::move(d));
    }
    {
        ParamDescriptor d = MakeReserved("WarnSafetyClip", kNotSetModified);
        d.mDefaultValue = ParamValue(0.0f);
        add(std::move(d));
    }
    {
        ParamDescriptor d = MakeReserved("GlobalInputMidiChannel", kSavedInState | kSavedInPrefFile | kNotSetModified);
        MakeList(d, descriptors, MidiChannelItems(), 0.0f);
        d.mTextDesc = "Defines the global input MIDI channel";
        add(std::move(d));
    }
}

} // namespace Halvorn::WrapperLib
