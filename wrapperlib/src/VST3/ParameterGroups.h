#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Steinberg::Vst
{
class EditControllerEx1;
class ParameterContainer;
} // namespace Steinberg::Vst

namespace Halvorn::WrapperLib
{

class ParameterDescriptors;

/** One host-visible parameter inside a section: its index and its name without the group prefixes. */
struct ParamGroupEntry
{
    int32_t mIndex = 0;
    std::string mShortName;
};

/** A named section of a parameter group, with its parameters in index order. */
struct ParamSection
{
    std::string mName;
    std::vector<ParamGroupEntry> mEntries;
};

/** A named group of sections ("Master" first when present). */
struct ParamGroup
{
    std::string mName;
    std::vector<ParamSection> mSections;
};

/**
 * Sorts slot 0's host-visible parameters into groups and sections, for the host's units and the
 * parameter pages of the editor side. For each index 0 .. hostVisibleCount - 1 it reads the
 * descriptor of that local id (an index beyond the descriptor list gets the default descriptor, as
 * ParameterDescriptors::GetDescriptor answers). A parameter is left out when its host flag word is
 * exactly the MIDI CC helper flag (0x400) or when it is saved neither in the state nor in presets.
 *
 * The group is the parent group name ("Master" when empty), the section the group name ("Main" when
 * empty). The short name is the display name with, in this order and only when it begins with them,
 * group + " " + section, base + " " + section, section, group and base removed (base: the group
 * without its trailing digits, empty for a group without trailing digits or made of digits only);
 * then the group is removed from the start of the section. Nothing is trimmed. "Master" and "Main"
 * are inserted first, every other new group or section last.
 *
 * Message thread (reads the descriptors only).
 */
std::vector<ParamGroup> BuildParameterGroups(const ParameterDescriptors& descriptors, uint32_t hostVisibleCount);

/** The first unit id given to parameter groups (after the root and the 16 program-change units). */
constexpr int32_t kFirstGroupUnitId = 17;

/**
 * Gives the host its units and program lists and sets the unit id of each grouped host-visible
 * parameter of `hostParameters` (the controller's own container):
 * - unit 0 "Root" (no parent, no program list);
 * - when `programChangeParamId` is not -1 (the id, equal to the index, of "VST_ProgramChange_0" in
 *   slot 0): units 1..16 "Program Ch" + n (parent 0, program list n - 1), the parameter at index
 *   programChangeParamId + n - 1 (when it exists) in unit n, and program lists 0..15
 *   "ProgramList Ch" + n of 128 programs "ProgramChange 1" .. "ProgramChange 128";
 * - from unit 17 upward, one unit per group (parent 0) and, for a group with two or more sections,
 *   one unit per section (parent: the group's unit); each parameter of a section takes its section's
 *   unit, or the group's unit when the group has a single section.
 * Names cross as UTF-16, cut to 127 units. An entry whose index names no parameter is skipped.
 * Host's main thread, during initialize (the controller owns the units afterwards).
 */
void BuildParameterUnits(Steinberg::Vst::EditControllerEx1& controller,
                         Steinberg::Vst::ParameterContainer& hostParameters, int32_t programChangeParamId,
                         const std::vector<ParamGroup>& groups);

} // namespace Halvorn::WrapperLib
