#include "ReservedParamIdTables.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"

#include <algorithm>
#include <utility>

namespace Halvorn::WrapperLib
{

const std::array<const char*, ReservedParamIdTables::kFirstCount> ReservedParamIdTables::kFirstNames = {
    "KeyboardNote1", "NoteColor1", "SlotActive1", "ControllerTabSelect1", "PresetLoading", "PresetMode",
    "GUI Size", "Anti-aliasing", "FrameLimiter", "Mono", "MonoInput", "MonoOutput", "MapAssignModeOn",
    "MapControllerTab", "Macro Edited", "CurrentMapAssignTargetParamId", "MacroAssignedParamIdChanged",
    "FirstPlayableNote", "MultiCore", "StandaloneTempo", "StandaloneTempoExternalSync", "Split Mode",
    "Split Point", "Bass On/Off", "Grey Keys", "Lower Split", "Upper Split", "MIDI Mode", "Piano Model",
    "Slot1_LowNote", "Slot1_HighNote", "Slot1_MidiChannel", "Slot1_Transpose", "Slot1_TransposeOctave",
    "Slot2_LowNote", "Slot2_HighNote", "Slot2_MidiChannel", "Slot2_Transpose", "Slot2_TransposeOctave",
    "StartPage", "SplitPointMode", "SplitPointSwap", "SplitOnOff", "ParamTransferAssignModeOn", "MPE_Enabled",
    "MPE_GlobalChannel", "MPE_NoteChannelsNb", "MPE_SlideCC", "MPE_SlideMode", "LatencyUpdated",
    "Firmware Update", "HardwarePartLEDControl", "HardwareDisplayLEDControl1", "HardwareDisplayLEDControl2",
    "HardwareDisplayLEDControl3", "HardwareDisplayLEDControl4", "UrlAudioStreamerPlay", "HardwareSaveLEDControl",
    "HardwareUndoLEDControl", "HardwareRedoLEDControl", "ControlPartShortcuts", "HWOctaveMinusLEDColor",
    "HWOctavePlusLEDColor", "HWTransposeMinusLEDColor", "HWTransposePlusLEDColor", "TransposeMinus",
    "TransposePlus", "MIDI Controller Lock", "MidiEvent",
};

const std::array<const char*, ReservedParamIdTables::kSecondCount> ReservedParamIdTables::kSecondNames = {
    "MPE_PitchBend_0", "MPE_Aftertouch_0", "MPE_Brightness_0", "VST_ProgramChange_0", "Select Preset Timeout",
    "Browse Preset", "Validate Preset", "Browse Filter", "Validate Filter", "Select Multi Filter", "Clear Filters",
    "Active Filter Preset", "Active Filter Category", "Browse Back", "SendValuesToMIDIController",
    "Previous Preset", "Next Preset", "HW Controller Shift", "Oct Minus", "Oct Plus", "Select TastraMk2 Filter",
    "MPE_GlobalBrightness", "HardwareSaveControl", "HardwareUndoControl", "HardwareRedoControl",
    "HardwareDisplayControl1", "HardwareDisplayControl2", "HardwareDisplayControl3", "HardwareDisplayControl4",
    "HardwareDisplayControl5", "HardwareDisplayControl6", "HardwareDisplayControl7", "HardwareDisplayControl8",
    "HardwareBackControl",
};

const std::array<const char*, ReservedParamIdTables::kThirdCount> ReservedParamIdTables::kThirdNames = {
    "__Mapped__0", "__HW_Mapped__0", "MIDI Assign", "CurrentParamIdSelectedForMidiCCAssignment",
    "ParamIdMidiAssignmentChanged", "MIDI Channel", "CPU", "MIDI Controller", "MidiControllerName",
    "Hardware Display", "Preview Mode", "Hardware TastraMk2 Filter Mode", "Hardware TastraMk2 Filter Display",
    "MIDITakeOverMode", "GUI Visible", "PluginHostType", "PolyLimiter", "PolyBudget", "PolyMaxAllowedCPU",
    "HardwareMappingChanged", "EnableAccessibility", "HardwareReceiveSoftConnect", "HardwareSendSoftConnect",
    "WarnSafetyClip", "GlobalInputMidiChannel",
};

const std::array<const char*, ReservedParamIdTables::kVst3ControllerCount>
    ReservedParamIdTables::kVst3ControllerNames = {
        "VST3_PitchBend",          "VST3_AfterTouch",      "VST3_CtrlSustainOnOff", "VST3_CtrlSustenutoOnOff",
        "VST3_CtrlSoftPedalOnOff", "VST3_CtrlExpression",  "VST3_CtrlModWheel",     "VST3_CtrlBreath",
        "VST3_CtrlAllNotesOff",    "VST3_CtrlAllSoundsOff", "VST3_CtrlOmniModeOff", "VST3_CtrlOmniModeOn",
        "VST3_CtrlPolyModeOnOff",  "VST3_CtrlPolyModeOn",
    };

namespace
{
template <size_t N>
void FillList(std::array<int32_t, N>& ids, const std::array<const char*, N>& names, uint32_t slot,
              uint32_t instrumentId)
{
    for (size_t i = 0; i < N; ++i)
    {
        const std::optional<uint32_t> local = InstrumentParamDescArray::GetParamIdFromName(instrumentId, names[i]);
        ids[i] = local ? static_cast<int32_t>(ParamIds::MakeGlobalId(slot, *local)) : -1;
    }
}

template <size_t N>
std::optional<uint32_t> Entry(const std::array<std::array<int32_t, N>, ReservedParamIdTables::kSlotCount>& lists,
                              uint32_t index, uint32_t slot)
{
    if (index >= N || slot >= ReservedParamIdTables::kSlotCount || lists[slot][index] == -1)
        return std::nullopt;
    return static_cast<uint32_t>(lists[slot][index]);
}

template <size_t N>
std::optional<uint32_t> IndexOf(const std::array<const char*, N>& names, const std::string& name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == names[i])
            return static_cast<uint32_t>(i);
    return std::nullopt;
}
} // namespace

ReservedParamIdTables::ReservedParamIdTables()
{
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        Clear(slot);
}

void ReservedParamIdTables::Fill(uint32_t slot, uint32_t instrumentId)
{
    if (slot >= kSlotCount)
        return;
    FillList(mFirst[slot], kFirstNames, slot, instrumentId);
    FillList(mSecond[slot], kSecondNames, slot, instrumentId);
    FillList(mThird[slot], kThirdNames, slot, instrumentId);
    if (slot != 0)
        return;
    for (uint32_t controller = 0; controller < kVst3ControllerCount; ++controller)
    {
        const std::string base = kVst3ControllerNames[controller];
        for (uint32_t entry = 0; entry < kVst3ControllerEntries; ++entry)
        {
            const std::string name = entry == 0 ? base : "Channel" + std::to_string(entry) + "_" + base;
            const std::optional<uint32_t> id = InstrumentParamDescArray::GetParamIdFromName(instrumentId, name);
            mVst3Controllers[controller][entry] = { id ? static_cast<int32_t>(*id) : -1, id.has_value() };
        }
    }
}

void ReservedParamIdTables::Clear(uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    mFirst[slot].fill(-1);
    mSecond[slot].fill(-1);
    mThird[slot].fill(-1);
    if (slot == 0)
        for (auto& entries : mVst3Controllers)
            for (Vst3ControllerEntry& entry : entries)
                entry.mFound = false;
}

std::optional<uint32_t> ReservedParamIdTables::GetFirst(uint32_t index, uint32_t slot) const
{
    return Entry(mFirst, index, slot);
}

std::optional<uint32_t> ReservedParamIdTables::GetSecond(uint32_t index, uint32_t slot) const
{
    return Entry(mSecond, index, slot);
}

std::optional<uint32_t> ReservedParamIdTables::GetThird(uint32_t index, uint32_t slot) const
{
    return Entry(mThird, index, slot);
}

bool ReservedParamIdTables::IsVst3ControllerParam(uint32_t controller, uint32_t id) const
{
    if (controller >= kVst3ControllerCount)
        return false;
    const auto& entries = mVst3Controllers[controller];
    return std::any_of(entries.begin(), entries.end(), [id](const Vst3ControllerEntry& entry)
                       { return entry.mFound && static_cast<uint32_t>(entry.mDescriptorId) == id; });
}

void ReservedParamIdTables::SwapPartParamTables(ReservedParamIdTables& main, ReservedParamIdTables& shadow, int part,
                                                bool swap)
{
    if (!swap || part < 0 || static_cast<uint32_t>(part) >= kSlotCount)
        return;
    const auto index = static_cast<size_t>(part);
    std::swap(main.mFirst[index], shadow.mFirst[index]);
    std::swap(main.mSecond[index], shadow.mSecond[index]);
    std::swap(main.mThird[index], shadow.mThird[index]);
    if (part == 0)
        std::swap(main.mVst3Controllers, shadow.mVst3Controllers);
}

bool ReservedParamIdTables::IsIdInPartPairGroups(uint32_t id) const
{
    // Only part 0 has controller entries, and they hold part-0 ids.
    if (ParamIds::GetSlot(id) != 0)
        return false;
    for (uint32_t controller = 0; controller < kVst3ControllerCount; ++controller)
        if (IsVst3ControllerParam(controller, id))
            return true;
    return false;
}

std::optional<uint32_t> ReservedParamIdTables::FindNameIndex(uint32_t list, const std::string& name)
{
    switch (list)
    {
    case 1:
        return IndexOf(kFirstNames, name);
    case 2:
        return IndexOf(kSecondNames, name);
    case 3:
        return IndexOf(kThirdNames, name);
    default:
        return std::nullopt;
    }
}

} // namespace Halvorn::WrapperLib
