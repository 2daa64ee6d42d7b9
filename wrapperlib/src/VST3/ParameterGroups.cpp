#include "ParameterGroups.h"

#include "Params/ParamDescriptor.h"
#include "Params/ParameterDescriptors.h"
#include "Params/Utf16Text.h"

#include <public.sdk/source/vst/vsteditcontroller.h>
#include <public.sdk/source/vst/vstparameters.h>

#include <algorithm>
#include <string_view>

namespace Halvorn::WrapperLib
{

namespace
{

const std::string kMasterGroup = "Master";
const std::string kMainSection = "Main";
constexpr int32_t kProgramChannelCount = 16;
constexpr int32_t kProgramsPerList = 128;

/** Removes `prefix` from the start of `text` when `text` begins with it (an empty prefix does nothing). */
void RemovePrefix(std::string& text, const std::string& prefix)
{
    if (!prefix.empty() && text.compare(0, prefix.size(), prefix) == 0)
        text.erase(0, prefix.size());
}

/** The group without its trailing digits; empty when it has none or is digits only. */
std::string BaseOfGroup(const std::string& group)
{
    const size_t lastNonDigit = group.find_last_not_of("0123456789");
    if (lastNonDigit == std::string::npos || lastNonDigit + 1 == group.size())
        return {};
    return group.substr(0, lastNonDigit + 1);
}

/** Finds the element named `name`, or inserts a new one (first when `name` is `firstName`, else last). */
template <typename T>
T& FindOrInsert(std::vector<T>& list, const std::string& name, const std::string& firstName)
{
    auto found = std::find_if(list.begin(), list.end(), [&](const T& item) { return item.mName == name; });
    if (found != list.end())
        return *found;
    T item;
    item.mName = name;
    if (name == firstName)
        return *list.insert(list.begin(), std::move(item));
    return list.emplace_back(std::move(item));
}

/** A host text field: the UTF-16 form of `text`, cut to 127 units. */
struct HostText
{
    explicit HostText(std::string_view text)
    {
        Utf16Text::CopyToBuffer(text, reinterpret_cast<char16_t*>(mText), std::size(mText) - 1);
    }
    Steinberg::Vst::String128 mText {};
};

void AddUnit(Steinberg::Vst::EditControllerEx1& controller, const std::string& name, int32_t id, int32_t parent,
             int32_t programList)
{
    const HostText text(name);
    controller.addUnit(new Steinberg::Vst::Unit(text.mText, id, parent, programList));
}

void SetUnitOfIndex(Steinberg::Vst::ParameterContainer& parameters, int64_t index, int32_t unit)
{
    if (index < 0 || index >= parameters.getParameterCount())
        return;
    if (Steinberg::Vst::Parameter* parameter = parameters.getParameterByIndex(static_cast<int32_t>(index)))
        parameter->setUnitID(unit);
}

void AddProgramChangeUnits(Steinberg::Vst::EditControllerEx1& controller,
                           Steinberg::Vst::ParameterContainer& parameters, int32_t firstProgramChangeId)
{
    for (int32_t k = 0; k < kProgramChannelCount; ++k)
    {
        const int32_t unit = k + 1;
        AddUnit(controller, "Program Ch" + std::to_string(unit), unit, Steinberg::Vst::kRootUnitId, k);
        SetUnitOfIndex(parameters, static_cast<int64_t>(firstProgramChangeId) + k, unit);

        const HostText listName("ProgramList Ch" + std::to_string(unit));
        auto* list = new Steinberg::Vst::ProgramList(listName.mText, k, unit);
        for (int32_t program = 1; program <= kProgramsPerList; ++program)
            list->addProgram(HostText("ProgramChange " + std::to_string(program)).mText);
        controller.addProgramList(list);
    }
}

} // namespace

std::vector<ParamGroup> BuildParameterGroups(const ParameterDescriptors& descriptors, uint32_t hostVisibleCount)
{
    std::vector<ParamGroup> groups;
    for (uint32_t index = 0; index < hostVisibleCount; ++index)
    {
        const ParamDescriptor& descriptor = descriptors.GetDescriptor(index);
        if (descriptor.mVstFlags == VstFlags::kMidiCCHelper)
            continue;
        if ((descriptor.mFlags & (ParamFlags::kSavedInState | ParamFlags::kSavedInPreset)) == 0)
            continue;

        const std::string group = descriptor.mParentGroupName.empty() ? kMasterGroup : descriptor.mParentGroupName;
        std::string section = descriptor.mGroupName.empty() ? kMainSection : descriptor.mGroupName;
        std::string name = descriptor.mDisplayName;
        const std::string base = BaseOfGroup(group);

        // Exact prefixes only, in this order, and no trimming: "FX 12 Delay Time" in group "FX 12",
        // section "Delay" keeps " Time".
        RemovePrefix(name, group + " " + section);
        if (!base.empty())
            RemovePrefix(name, base + " " + section);
        RemovePrefix(name, section);
        RemovePrefix(name, group);
        RemovePrefix(name, base);
        RemovePrefix(section, group);

        ParamGroup& target = FindOrInsert(groups, group, kMasterGroup);
        ParamSection& targetSection = FindOrInsert(target.mSections, section, kMainSection);
        targetSection.mEntries.push_back({ static_cast<int32_t>(index), std::move(name) });
    }
    return groups;
}

void BuildParameterUnits(Steinberg::Vst::EditControllerEx1& controller,
                         Steinberg::Vst::ParameterContainer& hostParameters, int32_t programChangeParamId,
                         const std::vector<ParamGroup>& groups)
{
    AddUnit(controller, "Root", Steinberg::Vst::kRootUnitId, Steinberg::Vst::kNoParentUnitId,
            Steinberg::Vst::kNoProgramListId);
    if (programChangeParamId != -1)
        AddProgramChangeUnits(controller, hostParameters, programChangeParamId);

    int32_t nextUnit = kFirstGroupUnitId;
    for (const ParamGroup& group : groups)
    {
        const int32_t groupUnit = nextUnit++;
        AddUnit(controller, group.mName, groupUnit, Steinberg::Vst::kRootUnitId, Steinberg::Vst::kNoProgramListId);
        const bool unitPerSection = group.mSections.size() >= 2;
        for (const ParamSection& section : group.mSections)
        {
            int32_t unit = groupUnit;
            if (unitPerSection)
            {
                unit = nextUnit++;
                AddUnit(controller, section.mName, unit, groupUnit, Steinberg::Vst::kNoProgramListId);
            }
            for (const ParamGroupEntry& entry : section.mEntries)
                SetUnitOfIndex(hostParameters, entry.mIndex, unit);
        }
    }
}

} // namespace Halvorn::WrapperLib
