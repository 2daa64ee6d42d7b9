#include "Params/ParameterDescriptors.h"
#include "CException.h"
#include "LogRecorder.h"
#include "LogTestSupport.h"
#include "TestDescriptors.h"
#include "math/mapping/TablePotardMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::AddNext;
using Testing::MakeDescriptor;

constexpr uint32_t kInt = ParamIds::kInternalBit;

/** The local ids of a list of filed references, each checked to point at a live descriptor of that id. */
std::vector<uint32_t> Ids(const ParameterDescriptors& set, const std::vector<DescriptorRef>& refs)
{
    std::vector<uint32_t> ids;
    for (const DescriptorRef& ref : refs)
    {
        EXPECT_EQ(ref.mDescriptor, &set.GetDescriptor(ref.mId)) << ref.mId;
        ids.push_back(ref.mId);
    }
    return ids;
}

std::vector<uint32_t> Indexes(const ParameterDescriptors& set, const std::vector<EngineParamRef>& refs, bool internal)
{
    std::vector<uint32_t> indexes;
    for (const EngineParamRef& ref : refs)
    {
        EXPECT_EQ(ref.mDescriptor, &set.GetDescriptor(ParamIds::MakeLocalId(ref.mIndex, internal))) << ref.mIndex;
        indexes.push_back(ref.mIndex);
    }
    return indexes;
}

/**
 * One descriptor per filing rule. Host-visible: 0 Plain, 1 StateOnly, 2 Unsaved, 3 UnsavedReset,
 * 4 PrefAndMapping, 5 IgnoredOnLoad, 6 SamplePathIgnored, 7 NotTransmitted, 8 Listener,
 * 9 Versioned, 10 Bit10Mapping. Internal: 0 IntFloat, 1 IntData, 2 IntNotTransmitted, 3 IntStream.
 */
void FillFixture(ParameterDescriptors& set, size_t reservedVst, size_t reservedInternal)
{
    set.Reserve(reservedVst, reservedInternal);
    AddNext(set, MakeDescriptor("Plain"));
    AddNext(set, MakeDescriptor("StateOnly", 0x10001));
    AddNext(set, MakeDescriptor("Unsaved", 0x0));
    AddNext(set, MakeDescriptor("UnsavedReset", 0x100));
    ParamDescriptor pref = MakeDescriptor("PrefAndMapping", 0x10007);
    pref.mMappingFlags = MappingFlags::kMappable;
    AddNext(set, pref);
    AddNext(set, MakeDescriptor("IgnoredOnLoad", 0x13));
    AddNext(set, MakeDescriptor("SamplePathIgnored", 0x90));
    ParamDescriptor quiet = MakeDescriptor("NotTransmitted");
    quiet.mTransmission = kNotTransmitted;
    quiet.mEngineListener = true;
    quiet.mIsStream = true;
    AddNext(set, quiet);
    ParamDescriptor listener = MakeDescriptor("Listener", ParamFlags::kDefault | ParamFlags::kOptimizeLoad);
    listener.mEngineListener = true;
    AddNext(set, listener);
    ParamDescriptor versioned = MakeDescriptor("Versioned");
    versioned.mVersionedDefinitions.emplace_back("1.2.3");
    versioned.mMappingFlags = MappingFlags::kIsMacroNameParam; // bit 9, the last role bit
    AddNext(set, versioned);
    ParamDescriptor bit10 = MakeDescriptor("Bit10Mapping");
    bit10.mMappingFlags = 0x400; // outside the role bits
    AddNext(set, bit10);

    AddNext(set, MakeDescriptor("IntFloat"), true);
    ParamDescriptor data = MakeDescriptor("IntData", 0x1);
    data.mDefaultValue.SetData("12345678", 8);
    AddNext(set, data, true);
    ParamDescriptor intQuiet = MakeDescriptor("IntNotTransmitted", 0x10007);
    intQuiet.mTransmission = kNotTransmitted;
    AddNext(set, intQuiet, true);
    ParamDescriptor stream = MakeDescriptor("IntStream", 0x1);
    stream.mIsStream = true;
    stream.mStreamId = 2;
    AddNext(set, stream, true);
}

void ExpectFixtureLists(const ParameterDescriptors& set)
{
    using Ids_ = std::vector<uint32_t>;
    EXPECT_EQ(Ids(set, set.GetMappingParams()), (Ids_ { 4, 9 }));
    EXPECT_EQ(Ids(set, set.GetPrefFileParams()), (Ids_ { 4, kInt | 2 }));
    EXPECT_EQ(Ids(set, set.GetVersionedParams()), (Ids_ { 9 }));
    EXPECT_EQ(set.GetStateOnlyParamIds(), (Ids_ { 1, kInt | 1, kInt | 3 }));
    EXPECT_EQ(set.GetUnsavedParamIds(), (Ids_ { 2, 6 }));
    EXPECT_EQ(set.GetOptimizeLoadParamIds(), (Ids_ { 8 }));
    EXPECT_EQ(Ids(set, set.GetEngineListenerParams()), (Ids_ { 8 }));
    EXPECT_EQ(Indexes(set, set.GetVstEngineParams().mState, false), (Ids_ { 0, 1, 4, 6, 8, 9, 10 }));
    EXPECT_EQ(Indexes(set, set.GetVstEngineParams().mPreset, false), (Ids_ { 0, 4, 6, 8, 9, 10 }));
    EXPECT_EQ(Indexes(set, set.GetInternalFloatEngineParams().mState, true), (Ids_ { 0, 3 }));
    EXPECT_EQ(Indexes(set, set.GetInternalFloatEngineParams().mPreset, true), (Ids_ { 0 }));
    EXPECT_EQ(Indexes(set, set.GetInternalDataEngineParams().mState, true), (Ids_ { 1 }));
    EXPECT_TRUE(set.GetInternalDataEngineParams().mPreset.empty());
    EXPECT_EQ(set.GetStreamParamIds(), (std::set<uint32_t> { 7, kInt | 3 }));
    for (const char* name : { "Plain", "Bit10Mapping", "IntStream" })
        EXPECT_EQ(set.GetDescriptor(*set.GetParamIdFromName(name)).mName, name);
}

TEST(ParameterDescriptors, AddDescriptorFilesEveryCategoryList)
{
    ParameterDescriptors set;
    FillFixture(set, 11, 4);
    EXPECT_EQ(set.GetVstParamCount(), 11u);
    EXPECT_EQ(set.GetInternalParamCount(), 4u);
    ExpectFixtureLists(set);
}

TEST(ParameterDescriptors, ListsFollowDescriptorsWhenTheReservedCountWasShort)
{
    Halvorn::Testing::FreshLogger fresh;
    Halvorn::Testing::LogRecorder recorder("parameters");
    ParameterDescriptors set;
    FillFixture(set, 2, 1); // the lists have to grow several times
    ExpectFixtureLists(set);
    EXPECT_FALSE(recorder.At("warning").empty());
}

TEST(ParameterDescriptors, DefaultDescriptorValues)
{
    const ParamDescriptor d;
    EXPECT_TRUE(d.mName.empty());
    EXPECT_TRUE(d.mDefaultValue.IsFloat());
    EXPECT_EQ(d.mDefaultValue.GetFloat(), 0.5f);
    EXPECT_EQ(d.mFlags, 0x10003u);
    EXPECT_EQ(d.mVstFlags, 1);
    EXPECT_EQ(d.mResetValue, 0.5f);
    EXPECT_EQ(d.mNbMapping, 1u);
    EXPECT_EQ(d.mProcessorId, 0xFFFFFFFFu);
    EXPECT_EQ(d.mProcessorParamId, -1);
    EXPECT_EQ(d.mTransmission, kTransmitToProcessor);
    EXPECT_EQ(d.mRpnScaleFactor, 1.0f);
    EXPECT_EQ(d.mMapping.GetMin(), 0.0f);
    EXPECT_EQ(d.mMapping.GetMax(), 1.0f);
    EXPECT_EQ(d.mItemList, nullptr);
}

TEST(ParameterDescriptors, OutOfRangeIdsAnswerTheDefaultDescriptorAndLog)
{
    Halvorn::Testing::FreshLogger fresh;
    Halvorn::Testing::LogRecorder recorder("internal");
    ParameterDescriptors set;
    AddNext(set, MakeDescriptor("A"));
    AddNext(set, MakeDescriptor("B"), true);

    const ParamDescriptor& pastVst = set.GetDescriptor(1);
    EXPECT_TRUE(pastVst.mName.empty());
    EXPECT_EQ(pastVst.mFlags, 0x10003u);
    EXPECT_EQ(pastVst.mVstFlags, 1);
    EXPECT_EQ(pastVst.mDefaultValue.GetFloat(), 0.5f);
    EXPECT_TRUE(set.GetDescriptor(kInt | 1).mName.empty());
    EXPECT_EQ(set.GetDescriptor(kInt).mName, "B");

    const auto errors = recorder.At("error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("out of range vst param id "), std::string::npos);
    EXPECT_NE(errors[0].find("[LOG] ## inId = 1"), std::string::npos);
    EXPECT_NE(errors[0].find("[LOG] ## mVstParamDescriptors.size() = 1"), std::string::npos);
    EXPECT_NE(errors[1].find("out of range internal param idx "), std::string::npos);
    EXPECT_NE(errors[1].find("[LOG] ## param_idx = 1"), std::string::npos);

    EXPECT_THROW(set.GetDescriptorForHalvornMandatoryParameter(1), CException);
    try
    {
        set.GetDescriptorForHalvornMandatoryParameter(kInt | 4);
        FAIL();
    }
    catch (const CException& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind("GetDescriptorForHalvornMandatoryParameter", 0), 0u);
    }
    EXPECT_EQ(set.GetDescriptorForHalvornMandatoryParameter(0).mName, "A");
}

TEST(ParameterDescriptors, DuplicateNameFailsAndLeavesTheFirst)
{
    ParameterDescriptors set;
    AddNext(set, MakeDescriptor("Cutoff", 0x10001));
    try
    {
        set.AddDescriptor(MakeDescriptor("Cutoff", 0x10001), 1);
        FAIL();
    }
    catch (const CException& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind("Cutoff: duplicate parameter name.", 0), 0u);
    }
    EXPECT_EQ(set.GetVstParamCount(), 1u);
    EXPECT_EQ(set.GetStateOnlyParamIds(), std::vector<uint32_t> { 0 });
    EXPECT_EQ(*set.GetParamIdFromName("Cutoff"), 0u);
    // Also across the two lists.
    EXPECT_THROW(set.AddDescriptor(MakeDescriptor("Cutoff"), kInt), CException);
    EXPECT_EQ(set.GetInternalParamCount(), 0u);
}

TEST(ParameterDescriptors, IdsOutOfSequenceAreRefused)
{
    ParameterDescriptors set;
    AddNext(set, MakeDescriptor("A"));
    EXPECT_THROW(set.AddDescriptor(MakeDescriptor("B"), 5), CException);
    EXPECT_THROW(set.AddDescriptor(MakeDescriptor("C"), kInt | 1), CException);
    EXPECT_FALSE(set.GetParamIdFromName("B"));
    EXPECT_EQ(set.GetVstParamCount(), 1u);
}

TEST(ParameterDescriptors, ReservedParameters)
{
    struct Case
    {
        size_t mVst;
        size_t mInternal;
        uint32_t mFirstHelper; // all ones: unset
        uint32_t mId;
        bool mReserved;
    };
    const uint32_t unset = 0xFFFFFFFFu;
    const Case cases[] = {
        { 300, 0, unset, 205, false },       { 300, 0, unset, 206, true },       { 300, 0, unset, 299, true },
        { 300, 0, 300, 205, false },         { 300, 0, 300, 206, true },         { 300, 0, 300, 2000, true },
        { 93, 0, unset, 0, false },          { 93, 0, unset, 92, false },        { 94, 0, unset, 0, true },
        { 0, 62, unset, kInt, false },       { 0, 62, unset, kInt | 61, false }, { 0, 63, unset, kInt, true },
        { 0, 100, unset, kInt | 36, false }, { 0, 100, unset, kInt | 37, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mVst << " vst, " << c.mInternal << " internal, id " << c.mId);
        ParameterDescriptors set;
        set.Reserve(c.mVst, c.mInternal);
        for (size_t i = 0; i < c.mVst; ++i)
            AddNext(set, MakeDescriptor("V" + std::to_string(i)));
        for (size_t i = 0; i < c.mInternal; ++i)
            AddNext(set, MakeDescriptor("I" + std::to_string(i)), true);
        set.SetFirstMIDIHelper(c.mFirstHelper);
        EXPECT_EQ(set.IsReservedParam(c.mId), c.mReserved);
    }
}

TEST(ParameterDescriptors, FirstMidiHelperReadBeforeItIsSetLogs)
{
    Halvorn::Testing::FreshLogger fresh;
    Halvorn::Testing::LogRecorder recorder("internal");
    ParameterDescriptors set;
    EXPECT_EQ(set.GetFirstMIDICCHelperVstIndex(), 0xFFFFFFFFu);
    const auto errors = recorder.At("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Condition failed  => mFirstMIDIHelper != static_cast<uint32_t>(~0)"), std::string::npos);
    EXPECT_NE(errors[0].find("First midi helper index is not initialized "), std::string::npos);
    set.SetFirstMIDIHelper(94);
    EXPECT_EQ(set.GetFirstMIDICCHelperVstIndex(), 94u);
    EXPECT_EQ(recorder.Count(), 1u);
}

/** A set with "CC" and its variants "Channel1_CC" .. "Channel<variants>_CC" (host-visible). */
void AddChannelParams(ParameterDescriptors& set, const std::string& base, int variants, bool internal = false)
{
    AddNext(set, MakeDescriptor(base), internal);
    for (int n = 1; n <= variants; ++n)
        AddNext(set, MakeDescriptor("Channel" + std::to_string(n) + "_" + base), internal);
}

TEST(ParameterDescriptors, MidiChannelParams)
{
    Halvorn::Testing::FreshLogger fresh;
    Halvorn::Testing::LogRecorder recorder("parameters");
    ParameterDescriptors set;
    AddChannelParams(set, "Mod", 3);    // ids 0..3
    AddChannelParams(set, "Breath", 0); // id 4
    AddChannelParams(set, "Pitch", 16); // ids 5..21
    AddChannelParams(set, "Two", 2);    // ids 22..24
    set.RegisterMidiChannelParams("Mod", 1);
    set.RegisterMidiChannelParams("Breath", 2);
    set.RegisterMidiChannelParams("Pitch", 3);
    set.RegisterMidiChannelParams("Two", 4);
    set.RegisterMidiChannelParams("Unknown", 5);

    const auto& table = set.GetMidiControllerChannelParams();
    EXPECT_EQ(table.at(1).size(), 4u);
    EXPECT_EQ(table.at(2).size(), 1u);
    EXPECT_EQ(table.at(3).size(), 17u);
    EXPECT_EQ(table.count(5), 0u);
    const auto errors = recorder.At("error");
    ASSERT_EQ(errors.size(), 2u); // Mod misses channel 4, Two misses channel 3; Breath misses channel 1 silently
    EXPECT_NE(errors[0].find("A MIDI channel VST3 param is missing: Channel4_Mod"), std::string::npos);
    EXPECT_NE(errors[1].find("A MIDI channel VST3 param is missing: Channel3_Two"), std::string::npos);

    for (uint32_t id : { 0u, 3u, 4u, 5u, 21u })
    {
        const ParamDescriptor& d = set.GetDescriptor(id);
        EXPECT_EQ(d.mVstFlags, 0) << id;
        EXPECT_EQ(d.mFlags & ParamFlags::kMidiAssignable, 0u) << id;
        EXPECT_TRUE(d.mIsMidiControllerParam) << id;
    }

    struct Case
    {
        int32_t mController;
        uint16_t mChannel;
        std::optional<uint32_t> mId;
    };
    const Case cases[] = {
        { 3, 17, 5u },                 // any channel: the base parameter
        { 3, 15, 21u },                // channel 15 (0-based) is the channel 16 variant
        { 3, 0, 6u },   { 4, 3, 22u }, // only two variants: the base
        { 4, 1, 24u },  { 1, 2, 3u },  { 2, 0, 4u }, { 9, 0, std::nullopt }, // no parameters for that controller
    };
    for (const Case& c : cases)
        EXPECT_EQ(set.GetMidiChannelParamId(c.mController, c.mChannel), c.mId) << c.mController << "/" << c.mChannel;
}

TEST(ParameterDescriptors, InternalMidiChannelParamsAreNotMarked)
{
    ParameterDescriptors set;
    AddChannelParams(set, "Ctl", 1, true);
    set.RegisterMidiChannelParams("Ctl", 7);
    EXPECT_EQ(set.GetMidiChannelParamId(7, 17), kInt);
    EXPECT_EQ(set.GetDescriptor(kInt).mVstFlags, 1);
    EXPECT_FALSE(set.GetDescriptor(kInt).mIsMidiControllerParam);
}

TEST(ParameterDescriptors, MidiControllerParams)
{
    ParameterDescriptors set;
    AddNext(set, MakeDescriptor("A"));
    AddNext(set, MakeDescriptor("B"));
    set.RegisterMidiControllerParam("A", -1, 74);
    set.RegisterMidiControllerParam("B", 2, 74);
    set.RegisterMidiControllerParam("Missing", 3, 74);
    const auto& table = set.GetMidiControllerParams();
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at({ -1, 74 }), 0u);
    set.RegisterMidiControllerParam("B", -1, 74); // replaces
    EXPECT_EQ(table.at({ -1, 74 }), 1u);
}

TEST(ParameterDescriptors, EngineBindingAndTransmission)
{
    Halvorn::Testing::FreshLogger fresh;
    Halvorn::Testing::LogRecorder recorder("parameters");
    ParameterDescriptors set;
    AddNext(set, MakeDescriptor("A"));
    ParamDescriptor pre = MakeDescriptor("Pre");
    pre.mTransmission = kTransmitToPreProcessor;
    AddNext(set, pre);
    AddNext(set, MakeDescriptor("I"), true);

    EXPECT_TRUE(set.SetDescriptorPlugInsBinding(0, std::nullopt, 40));
    EXPECT_TRUE(set.SetDescriptorPlugInsBinding(kInt, 7u, 41));
    EXPECT_EQ(set.GetDescriptor(0).mProcessorParamId, 40);
    EXPECT_FALSE(set.GetDescriptor(0).mHasPreProcessorParamId);
    EXPECT_EQ(set.GetDescriptor(kInt).mProcessorParamId, 41);
    EXPECT_EQ(set.GetDescriptor(kInt).mPreProcessorParamId, 7u);
    EXPECT_TRUE(set.GetDescriptor(kInt).mHasPreProcessorParamId);
    EXPECT_EQ(set.GetParamIdFromEngineParamIndex(40), 0u);
    EXPECT_EQ(set.GetParamIdFromEngineParamIndex(41), kInt);
    EXPECT_EQ(set.GetParamIdFromEngineParamIndex(7), kInt);
    EXPECT_EQ(set.GetParamIdFromEngineParamIndex(8), std::nullopt);
    EXPECT_TRUE(set.SetDescriptorPlugInsBinding(1, std::nullopt, 40)); // a later binding wins
    EXPECT_EQ(set.GetParamIdFromEngineParamIndex(40), 1u);

    EXPECT_TRUE(set.SetShouldBeSentToEngine(1, true));
    EXPECT_EQ(set.GetDescriptor(1).mTransmission, kTransmitToProcessor);
    EXPECT_TRUE(set.SetShouldBeSentToEngine(kInt, false));
    EXPECT_EQ(set.GetDescriptor(kInt).mTransmission, kNotTransmitted);

    EXPECT_TRUE(recorder.At("error").empty());
    EXPECT_FALSE(set.SetDescriptorPlugInsBinding(2, std::nullopt, 50));
    EXPECT_FALSE(set.SetShouldBeSentToEngine(kInt | 1, true));
    EXPECT_EQ(set.GetParamIdFromEngineParamIndex(50), std::nullopt);
    const auto errors = recorder.At("error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("out of range vst param index "), std::string::npos);
    EXPECT_NE(errors[0].find("[LOG] ## inParamId = 2"), std::string::npos);
    EXPECT_NE(errors[1].find("out of range internal param index "), std::string::npos);
    EXPECT_NE(errors[1].find("[LOG] ## param_index = 1"), std::string::npos);
}

TEST(ParameterDescriptors, CustomMappingsAndItemLists)
{
    ParameterDescriptors set;
    set.AddCustomMapping("Curve", std::make_unique<MappingTools::TablePotardMapping>(std::vector<float> { 1, 2, 4 }));
    const auto* curve = set.FindCustomMapping("Curve");
    ASSERT_NE(curve, nullptr);
    try
    {
        set.AddCustomMapping("Curve", std::make_unique<MappingTools::TablePotardMapping>(std::vector<float> { 0, 1 }));
        FAIL();
    }
    catch (const CException& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind("Custom mapping 'Curve' already defined", 0), 0u);
    }
    EXPECT_EQ(set.FindCustomMapping("Curve"), curve);
    EXPECT_EQ(curve->Map(1.0f), 4.0f);
    EXPECT_EQ(set.FindCustomMapping("Other"), nullptr);

    ItemList& first = set.CreateItemList();
    first.mTexts = { "a", "b" };
    ItemList& second = set.CreateItemList();
    EXPECT_NE(&first, &second);
    EXPECT_TRUE(second.mAutomatic);
    EXPECT_TRUE(second.mTexts.empty());
    for (int i = 0; i < 50; ++i)
        set.CreateItemList();
    EXPECT_EQ(first.mTexts.size(), 2u); // lists never move
    EXPECT_EQ(set.GetItemListCount(), 52u);
}

} // namespace
} // namespace Halvorn::WrapperLib
