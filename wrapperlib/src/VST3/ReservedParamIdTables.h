#pragma once

#include "HalvornProcessor/IParametersModifier.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * The ids of the reserved parameter names, the names that the wrapper code addresses directly,
 * cached per processor slot so that they are looked up once per slot rebuild and read by index
 * afterwards. Three lists of names (69, 34 and 25 names) hold one global id per slot and name
 * (-1 where the instrument has no such parameter); the VST3 controller list holds, for slot 0 only,
 * the descriptor id and found flag of each of 14 controller names and of its sixteen per-channel
 * forms "Channel" + n + "_" + name.
 *
 * The controller keeps two copies, one for the main slot records and one for the shadow records.
 * A plain record: written by the controller's parameter creation on the message thread, read by the
 * message thread and the preset loader's thread.
 */
struct ReservedParamIdTables
{
    static constexpr uint32_t kSlotCount = 3;
    static constexpr uint32_t kFirstCount = IParametersModifier::kReservedParamKindCount; // 69
    static constexpr uint32_t kSecondCount = 34;
    static constexpr uint32_t kThirdCount = 25;
    static constexpr uint32_t kVst3ControllerCount = 14;
    /** The plain name and its sixteen MIDI channel forms. */
    static constexpr uint32_t kVst3ControllerEntries = 17;

    /** Positions the code reads directly. */
    enum First : uint32_t
    {
        kKeyboardNote1 = 0,
        kNoteColor1 = 1,
        kSlotActive1 = 2,
        kControllerTabSelect1 = 3,
        kPresetLoading = 4,
        kMpeEnabled = 44,
        kMpeGlobalChannel = 45,
        kMpeNoteChannelsNb = 46,
        kMpeSlideCC = 47,
    };
    enum Second : uint32_t
    {
        kMpePitchBend0 = 0,
        kVstProgramChange0 = 3,
    };
    enum Third : uint32_t
    {
        kMapped0 = 0,
        kHwMapped0 = 1,
        kMidiChannel = 5,
        kMidiController = 7,
        kHardwareFilterDisplay = 12,
        kEnableAccessibility = 20,
    };
    enum Vst3Controller : uint32_t
    {
        kVst3PitchBend = 0,
        kVst3CtrlModWheel = 6,
        kVst3CtrlAllSoundsOff = 9,
    };

    /** One entry of the VST3 controller list: a descriptor id (slot 0) and whether it exists. */
    struct Vst3ControllerEntry
    {
        int32_t mDescriptorId = -1;
        bool mFound = false;
    };

    static const std::array<const char*, kFirstCount> kFirstNames;
    static const std::array<const char*, kSecondCount> kSecondNames;
    static const std::array<const char*, kThirdCount> kThirdNames;
    static const std::array<const char*, kVst3ControllerCount> kVst3ControllerNames;

    /** Every entry not found. */
    ReservedParamIdTables();

    /**
     * Looks every name up in `instrumentId`'s descriptors and stores slot * 1,000,000 + descriptor
     * id, or -1. For slot 0 also fills the VST3 controller list. A slot above 2 is ignored; an
     * instrument without descriptors gives not found everywhere.
     */
    void Fill(uint32_t slot, uint32_t instrumentId);

    /** Sets the slot's three lists to -1 and, for slot 0, clears the VST3 controller found flags. */
    void Clear(uint32_t slot);

    /** The id at (index, slot) of a list; empty for an index or slot out of range and for -1. */
    std::optional<uint32_t> GetFirst(uint32_t index, uint32_t slot) const;
    std::optional<uint32_t> GetSecond(uint32_t index, uint32_t slot) const;
    std::optional<uint32_t> GetThird(uint32_t index, uint32_t slot) const;

    /**
     * Whether `id` (slot 0) is the plain or a per-channel form of a VST3 controller entry. Any
     * thread that may read the tables.
     */
    bool IsVst3ControllerParam(uint32_t controller, uint32_t id) const;

    /**
     * With `swap` true, exchanges every table of `part` between `main` and `shadow`: its three id
     * lists and, for part 0 (the only part that has them), the VST3 controller entries. Nothing for
     * `swap` false or a part out of range.
     */
    static void SwapPartParamTables(ReservedParamIdTables& main, ReservedParamIdTables& shadow, int part, bool swap);

    /**
     * Whether `id` is a found VST3 controller entry of its part (the id with bit 31 cleared, divided
     * by 1,000,000). Only part 0 has entries: any other part answers false.
     */
    bool IsIdInPartPairGroups(uint32_t id) const;

    /** The position of a name in a list (1, 2 or 3), or empty. */
    static std::optional<uint32_t> FindNameIndex(uint32_t list, const std::string& name);

    std::array<IParametersModifier::ReservedParamIds, kSlotCount> mFirst;
    std::array<std::array<int32_t, kSecondCount>, kSlotCount> mSecond;
    std::array<std::array<int32_t, kThirdCount>, kSlotCount> mThird;
    std::array<std::array<Vst3ControllerEntry, kVst3ControllerEntries>, kVst3ControllerCount> mVst3Controllers;
};

} // namespace Halvorn::WrapperLib
