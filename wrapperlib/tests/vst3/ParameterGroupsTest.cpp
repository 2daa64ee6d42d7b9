#include "ParameterGroups.h"

#include "../TestDescriptors.h"
#include "Params/ParamDescriptor.h"
#include "Params/ParameterDescriptors.h"
#include "Params/Utf16Text.h"

#include <gtest/gtest.h>
#include <public.sdk/source/vst/vsteditcontroller.h>

#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::AddNext;
using Testing::MakeDescriptor;

/** A host-visible descriptor with a display name and its two group names. */
ParamDescriptor Grouped(const std::string& displayName, const std::string& parent, const std::string& group,
                        uint64_t flags = ParamFlags::kDefault)
{
    ParamDescriptor d = MakeDescriptor(displayName, flags);
    d.mParentGroupName = parent;
    d.mGroupName = group;
    return d;
}

/** (group, section, index, short name) of every entry, in list order. */
std::vector<std::string> Flatten(const std::vector<ParamGroup>& groups)
{
    std::vector<std::string> lines;
    for (const ParamGroup& group : groups)
        for (const ParamSection& section : group.mSections)
            for (const ParamGroupEntry& entry : section.mEntries)
                lines.push_back(group.mName + "|" + section.mName + "|" + std::to_string(entry.mIndex) + "|" +
                                entry.mShortName);
    return lines;
}

/**
 * The fixture instrument: a grouped effect with digits in its group name, an oscillator group whose
 * "Main" section comes after another one, a helper and an unsaved parameter, and the ungrouped
 * parameters last, so that "Master" is created after the other groups.
 */
class ParameterGroupsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AddNext(mSet, Grouped("FX 12 Delay Time", "FX 12", "Delay"));         // 0
        AddNext(mSet, Grouped("FX 12 Reverb Size", "FX 12", "FX 12 Reverb")); // 1
        AddNext(mSet, Grouped("FX Delay Feedback", "FX 7", "Delay"));         // 2
        AddNext(mSet, Grouped("FX  Delay Mix", "FX 7", "Delay"));             // 3
        AddNext(mSet, Grouped("Osc Shape Curve", "Osc", "Shape"));            // 4
        AddNext(mSet, Grouped("Osc Level", "Osc", ""));                       // 5
        ParamDescriptor helper = Grouped("CC 1", "", "");
        helper.mVstFlags = VstFlags::kMidiCCHelper;
        AddNext(mSet, helper);                                                     // 6
        AddNext(mSet, Grouped("Pref Only", "", "", ParamFlags::kSavedInPrefFile)); // 7
        AddNext(mSet, Grouped("Preset Only", "", "", ParamFlags::kSavedInPreset)); // 8
        AddNext(mSet, Grouped("Master Tune", "", ""));                             // 9
        AddNext(mSet, Grouped("123 Gain", "123", ""));                             // 10
        AddNext(mSet, Grouped("Delay", "FX 12", "Delay"));                         // 11
        ParamDescriptor automatableHelper = Grouped("CC 2", "", "");
        automatableHelper.mVstFlags = VstFlags::kMidiCCHelper | VstFlags::kCanAutomate;
        AddNext(mSet, automatableHelper); // 12: not exactly the helper flag, so grouped
    }

    ParameterDescriptors mSet;
};

TEST_F(ParameterGroupsTest, SortsIntoGroupsAndSectionsWithExactPrefixesRemoved)
{
    const std::vector<ParamGroup> groups = BuildParameterGroups(mSet, static_cast<uint32_t>(mSet.GetVstParamCount()));

    const std::vector<std::string> expected = {
        "Master|Main|8|Preset Only",
        "Master|Main|9| Tune",
        "Master|Main|12|CC 2",
        "FX 12|Delay|0| Time", // "FX 12 Delay" removed, the space before "Time" kept
        "FX 12|Delay|11|",
        "FX 12| Reverb|1| Size",       // section "FX 12 Reverb" removed from the name, then "FX 12" from the section
        "FX 7|Delay|2|Delay Feedback", // only the base "FX " matches, after the section was tried
        "FX 7|Delay|3| Mix",           // base + " " + section: "FX  Delay"
        "Osc|Main|5| Level",           // "Main" goes first although created after "Shape"
        "Osc|Shape|4| Curve",
        "123|Main|10| Gain", // a group made of digits has no base
    };
    EXPECT_EQ(Flatten(groups), expected);
}

TEST_F(ParameterGroupsTest, OnlyTheGivenCountIsSortedAndIndexesBeyondTheListGetTheDefaultDescriptor)
{
    EXPECT_EQ(Flatten(BuildParameterGroups(mSet, 2)),
              (std::vector<std::string> { "FX 12|Delay|0| Time", "FX 12| Reverb|1| Size" }));

    ParameterDescriptors empty;
    const std::vector<ParamGroup> groups = BuildParameterGroups(empty, 1);
    EXPECT_EQ(Flatten(groups), (std::vector<std::string> { "Master|Main|0|" }))
        << "the default descriptor is saved in state and presets and has no names";
}

/** An edit controller whose parameter container the test fills. */
class UnitHost : public Steinberg::Vst::EditControllerEx1
{
public:
    Steinberg::Vst::ParameterContainer& Params() { return parameters; }

    void AddParams(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            parameters.addParameter(u"p", nullptr, 0, 0.0, Steinberg::Vst::ParameterInfo::kCanAutomate, i);
    }

    struct UnitLine
    {
        int32_t id;
        std::string name;
        int32_t parent;
        int32_t programList;
        bool operator==(const UnitLine&) const = default;
    };

    std::vector<UnitLine> Units()
    {
        std::vector<UnitLine> lines;
        for (int32_t i = 0; i < getUnitCount(); ++i)
        {
            Steinberg::Vst::UnitInfo info {};
            EXPECT_EQ(getUnitInfo(i, info), Steinberg::kResultOk);
            lines.push_back({ info.id, Utf16Text::ToUtf8(reinterpret_cast<const char16_t*>(info.name)),
                              info.parentUnitId, info.programListId });
        }
        return lines;
    }

    int32_t UnitOf(int32_t index)
    {
        Steinberg::Vst::ParameterInfo info {};
        EXPECT_EQ(getParameterInfo(index, info), Steinberg::kResultOk);
        return info.unitId;
    }
};

void PrintTo(const UnitHost::UnitLine& line, std::ostream* os)
{
    *os << "{" << line.id << ", \"" << line.name << "\", " << line.parent << ", " << line.programList << "}";
}

TEST_F(ParameterGroupsTest, UnitsWithoutProgramChangeStartAt17AndSplitOnlyGroupsWithTwoSections)
{
    Steinberg::IPtr<UnitHost> host = Steinberg::owned(new UnitHost);
    host->AddParams(static_cast<int32_t>(mSet.GetVstParamCount()));

    BuildParameterUnits(*host, host->Params(), -1,
                        BuildParameterGroups(mSet, static_cast<uint32_t>(mSet.GetVstParamCount())));

    using Line = UnitHost::UnitLine;
    const std::vector<Line> expected = {
        { 0, "Root", -1, -1 },     { 17, "Master", 0, -1 }, { 18, "FX 12", 0, -1 }, { 19, "Delay", 18, -1 },
        { 20, " Reverb", 18, -1 }, { 21, "FX 7", 0, -1 },   { 22, "Osc", 0, -1 },   { 23, "Main", 22, -1 },
        { 24, "Shape", 22, -1 },   { 25, "123", 0, -1 },
    };
    EXPECT_EQ(host->Units(), expected);
    EXPECT_EQ(host->getProgramListCount(), 0);

    const std::vector<std::pair<int32_t, int32_t>> unitByIndex = {
        { 0, 19 }, { 1, 20 }, { 2, 21 }, { 3, 21 },  { 4, 24 },  { 5, 23 },  { 6, 0 },
        { 7, 0 },  { 8, 17 }, { 9, 17 }, { 10, 25 }, { 11, 19 }, { 12, 17 },
    };
    for (const auto& [index, unit] : unitByIndex)
        EXPECT_EQ(host->UnitOf(index), unit) << "parameter " << index;
}

TEST(ParameterUnits, ProgramChangeUnitsAndListsComeBeforeTheGroups)
{
    Steinberg::IPtr<UnitHost> host = Steinberg::owned(new UnitHost);
    host->AddParams(30);
    // The program-change parameters start at 20: channels 11..16 have no parameter and are skipped.
    const std::vector<ParamGroup> groups = { { "Master", { { "Main", { { 3, "x" } } } } } };

    BuildParameterUnits(*host, host->Params(), 20, groups);

    const std::vector<UnitHost::UnitLine> units = host->Units();
    ASSERT_EQ(units.size(), 18u);
    EXPECT_EQ(units[0], (UnitHost::UnitLine { 0, "Root", -1, -1 }));
    for (int32_t k = 0; k < 16; ++k)
        EXPECT_EQ(units[k + 1], (UnitHost::UnitLine { k + 1, "Program Ch" + std::to_string(k + 1), 0, k }));
    EXPECT_EQ(units[17], (UnitHost::UnitLine { 17, "Master", 0, -1 }));

    for (int32_t k = 0; k < 10; ++k)
        EXPECT_EQ(host->UnitOf(20 + k), k + 1);
    EXPECT_EQ(host->UnitOf(19), 0);
    EXPECT_EQ(host->UnitOf(3), 17);

    ASSERT_EQ(host->getProgramListCount(), 16);
    for (int32_t k = 0; k < 16; ++k)
    {
        Steinberg::Vst::ProgramListInfo info {};
        ASSERT_EQ(host->getProgramListInfo(k, info), Steinberg::kResultOk);
        EXPECT_EQ(info.id, k);
        EXPECT_EQ(Utf16Text::ToUtf8(reinterpret_cast<const char16_t*>(info.name)),
                  "ProgramList Ch" + std::to_string(k + 1));
        EXPECT_EQ(info.programCount, 128);
    }
    Steinberg::Vst::String128 name {};
    ASSERT_EQ(host->getProgramName(15, 0, name), Steinberg::kResultOk);
    EXPECT_EQ(Utf16Text::ToUtf8(reinterpret_cast<const char16_t*>(name)), "ProgramChange 1");
    ASSERT_EQ(host->getProgramName(15, 127, name), Steinberg::kResultOk);
    EXPECT_EQ(Utf16Text::ToUtf8(reinterpret_cast<const char16_t*>(name)), "ProgramChange 128");
}

TEST(ParameterUnits, LongNamesAreCutAndUnknownIndexesSkipped)
{
    Steinberg::IPtr<UnitHost> host = Steinberg::owned(new UnitHost);
    host->AddParams(2);
    const std::string longName(200, 'g');
    const std::vector<ParamGroup> groups = { { longName, { { "Main", { { 1, "" }, { 7, "" }, { -1, "" } } } } } };

    BuildParameterUnits(*host, host->Params(), -1, groups);

    const std::vector<UnitHost::UnitLine> units = host->Units();
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[1].name, std::string(127, 'g'));
    EXPECT_EQ(host->UnitOf(1), 17);
    EXPECT_EQ(host->UnitOf(0), 0);
}

} // namespace
} // namespace Halvorn::WrapperLib
