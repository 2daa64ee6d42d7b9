// One `param` element read into one descriptor: names, routing, value kinds, flags, mappings and
// defaults.

#include "DescriptionTestSupport.h"

#include "Params/ParamAttributeTable.h"
#include "presetmanager/AudioSampleRecord.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::ErrorOf;

class ContentLoaderParamTest : public testing::Test
{
protected:
    ContentLoaderParamTest()
    {
        ProcessorDescriptors::DestroyInstance();
        ProcessorDescriptors::GetInstance()->AddDescriptor("/opt/fenmar/libfenmarEngine.so", "Main", true);
        mInfo.mDescriptors = &mDescriptors;
        mInfo.mDoubleConstants.emplace("Half", 0.5);
        mInfo.mDoubleConstants.emplace("Yes", 1.0);
    }
    ~ContentLoaderParamTest() override { ProcessorDescriptors::DestroyInstance(); }

    /** The descriptor of one `param` element. */
    ParamDescriptor Read(const std::string& xml, bool vst = true, const ContentLoader::BlockContext& block = {},
                         bool allowAssignableInternal = false, bool midiAssignableByDefault = true)
    {
        mDocuments.push_back(xml_tools::ParseString(xml, false));
        return ContentLoader::ReadParam(*mDocuments.back()->mRoot, mInfo, vst, block, "Main", allowAssignableInternal,
                                        midiAssignableByDefault);
    }

    /** Reads the `item_list` and `mapping-table` children of a root element into the parsing state. */
    void ReadTables(const std::string& xml)
    {
        mDocuments.push_back(xml_tools::ParseString(xml, false));
        ContentLoader::ReadItemLists(*mDocuments.back()->mRoot, mInfo, false);
        ContentLoader::ReadMappingTables(*mDocuments.back()->mRoot, mInfo);
    }

    static std::vector<uint8_t> Bytes(const ParamValue& value)
    {
        return { value.GetData(), value.GetData() + value.GetSize() };
    }

    Halvorn::Testing::FreshLogger mFreshLogger;
    ParameterDescriptors mDescriptors;
    ContentLoader::SPredefinedInfo mInfo;
    std::vector<std::unique_ptr<ParsedXmlDocument>> mDocuments;
};

TEST(ParamAttributeTableTest, EveryNameOfTheVocabularyHasItsOwnIndex)
{
    for (size_t i = 0; i < ParamAttr::kCount; ++i)
    {
        EXPECT_FALSE(ParamAttr::kNames[i].empty()) << i;
        EXPECT_EQ(ParamAttributeTable::Lookup(ParamAttr::kNames[i]), i) << ParamAttr::kNames[i];
    }
    EXPECT_EQ(ParamAttr::kNames[ParamAttr::kHistoryIgnoreFromUI], "historyignorefromUI");
    EXPECT_EQ(ParamAttr::kNames[ParamAttr::kTriggerTransition], "trigger_transition");
    EXPECT_EQ(ParamAttributeTable::Lookup("Automatable"), ParamAttr::kCount);
}

TEST_F(ContentLoaderParamTest, NamesFollowTheEnclosingBlocks)
{
    ContentLoader::BlockContext block;
    block.mNamePrefix = "Op1";
    block.mDisplayPrefix = "Operator 1";
    block.mGroup = "Operators";

    ParamDescriptor d = Read(R"(<param name="Level" short_display_name="Lvl IDX_Op"/>)", true, block);
    EXPECT_EQ(d.mName, "Op1_Level");
    EXPECT_EQ(d.mDisplayName, "Operator 1 Level");
    EXPECT_EQ(d.mShortDisplayName, "Lvl 1");
    EXPECT_EQ(d.mProcessorParamName, "Op1_Level");
    EXPECT_EQ(d.mGroupName, "Operators");
    EXPECT_EQ(d.mProcessorId, 0u);

    EXPECT_EQ(Read(R"(<param name="Level" processor_paramname="LVL"/>)", true, block).mProcessorParamName, "Op1_LVL");
    block.mKeepEngineName = true;
    EXPECT_EQ(Read(R"(<param name="Level" processor_paramname="LVL"/>)", true, block).mProcessorParamName, "LVL");
    block.mEnginePrefix = "OP1";
    EXPECT_EQ(Read(R"(<param name="Level" processor_paramname="LVL"/>)", true, block).mProcessorParamName, "OP1_LVL");
    block.mSeparator = false;
    EXPECT_EQ(Read(R"(<param name="Level" processor_paramname="LVL"/>)", true, block).mProcessorParamName, "OP1LVL");
    EXPECT_EQ(Read(R"(<param name="Level" processor_paramname=""/>)", true, block).mProcessorParamName, "OP1");

    // An empty name inside a block is the block's name; the display name stays the prefix.
    block = {};
    block.mNamePrefix = "Op1";
    block.mDisplayPrefix = "Operator 1";
    d = Read(R"(<param name="" group_name="Own"/>)", true, block);
    EXPECT_EQ(d.mName, "Op1");
    EXPECT_EQ(d.mDisplayName, "Operator 1");
    EXPECT_EQ(d.mGroupName, "Own");
    EXPECT_EQ(ErrorOf([&] { Read(R"(<param display_name="x"/>)", true, block); }),
              "Attribute (name) required not defined");
}

TEST_F(ContentLoaderParamTest, TheLastOfARepeatedAttributeWinsAndUnknownOnesAreIgnored)
{
    const ParamDescriptor d = Read(R"(<param name="P" unit="dB" unit="Hz" Automatable="0" sendatendloading="x" )"
                                   R"(is_file_indexer="1" indexer_max_paths_count="what"/>)");
    EXPECT_EQ(d.mUnit, "Hz");
    EXPECT_EQ(d.mVstFlags, VstFlags::kCanAutomate);
    EXPECT_EQ(d.mFlags, ParamFlags::kDefault);
    EXPECT_EQ(Read(R"(<param name="P" unit="noUnit"/>)").mUnit, "");
}

TEST_F(ContentLoaderParamTest, RoutingToTheEngines)
{
    const ParamDescriptor silent = Read(R"(<param name="P" transmittedtoprocessor="0" processor_paramname="X"/>)");
    EXPECT_EQ(silent.mTransmission, kNotTransmitted);
    EXPECT_EQ(silent.mProcessorParamName, "");

    const ParamDescriptor pre = Read(R"(<param name="P" preprocessor="1" send_to_prepro_during_transition="1"/>)");
    EXPECT_EQ(pre.mTransmission, kTransmitToPreProcessor);
    EXPECT_TRUE(pre.mSendToPreprocessorDuringTransition);
    const ParamDescriptor shared = Read(R"(<param name="P" shared_by_pre_and_processor="1" trigger_transition="0"/>)");
    EXPECT_EQ(shared.mTransmission, kTransmitToBoth);
    EXPECT_TRUE(shared.mTriggerTransition); // presence counts, not the value
    EXPECT_TRUE(Read(R"(<param name="P" updatepresetchangefromengine="true"/>)").mUpdatePresetChangeFromEngine);
}

TEST_F(ContentLoaderParamTest, DataParametersHoldTheirInitialBytes)
{
    const float half = 0.5f;
    std::vector<uint8_t> twoHalves(8);
    std::memcpy(twoHalves.data(), &half, 4);
    std::memcpy(twoHalves.data() + 4, &half, 4);
    struct Case
    {
        const char* mAttributes;
        std::vector<uint8_t> mBytes;
    };
    const Case cases[] = {
        { R"(datasize="8" datainitval="0.5")", twoHalves },
        { R"(datasize="Half * 8" datainittype="float" datainitval="0.5")",
          { twoHalves.begin(), twoHalves.begin() + 4 } },
        { R"(datasize="3" datainittype="bytes" datainitval="1,,2,3")", { 1, 2, 3 } },
        { R"(datasize="2" datainittype="byte" datainitval="7")", { 7, 7 } },
        { R"(datasize="3")", { 0, 0, 0 } },
        { R"(datasize="4" datainittype="word")", { 0, 0, 0, 0 } },
        { R"(datainittype="string" datainitval="abc" datasize="99")", { 'a', 'b', 'c' } },
        { R"(datainittype="string")", {} },
        { R"(datasize="0")", {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAttributes);
        const ParamDescriptor d = Read(std::string(R"(<param name="P" )") + c.mAttributes + "/>", false);
        ASSERT_TRUE(d.mDefaultValue.IsData());
        EXPECT_EQ(Bytes(d.mDefaultValue), c.mBytes);
    }
    const ParamDescriptor variable =
        Read(R"(<param name="P" datasize="4" variablesize="1" transmittedtoprocessor="0"/>)", false);
    EXPECT_NE(variable.mFlags & ParamFlags::kVariableSize, 0u);
    // Item children of a data parameter are not read.
    EXPECT_FALSE(Read(R"(<param name="P" datasize="4"><item text="a"/></param>)", false).mIsList);
}

TEST_F(ContentLoaderParamTest, HostFlags)
{
    struct Case
    {
        const char* mAttributes;
        int32_t mVstFlags;
    };
    const Case cases[] = {
        { "", VstFlags::kCanAutomate },
        { R"(vstnoflag="1")", 0 },
        { R"(bypass="1")", VstFlags::kCanAutomate | VstFlags::kIsBypass },
        { R"(automatable="Yes")", VstFlags::kCanAutomate },
        { R"(automatable="0")", VstFlags::kIsReadOnly },
        { R"(midicc="yes")", VstFlags::kMidiCCHelper },
        { R"(ismetervalue="1")", VstFlags::kIsReadOnly | VstFlags::kMeterValue },
        { R"(isprogramchange="true")", VstFlags::kIsProgramChange },
        { R"(isprogramchange="0")", VstFlags::kCanAutomate },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAttributes);
        EXPECT_EQ(Read(std::string(R"(<param name="P" )") + c.mAttributes + "/>").mVstFlags, c.mVstFlags);
    }
    EXPECT_EQ(Read(R"(<param name="P"/>)", false).mVstFlags, 0);
    EXPECT_EQ(Read(R"(<param name="P" automatable="0"/>)", false).mVstFlags, VstFlags::kIsReadOnly);
}

TEST_F(ContentLoaderParamTest, StorageFlags)
{
    using namespace ParamFlags;
    struct Case
    {
        const char* mAttributes;
        uint64_t mFlags;
    };
    const Case cases[] = {
        { R"(ismetervalue="1")", kMidiAssignable | kNotSetModified },
        // An explicit savedinstate comes later than the meter rule, whatever its place in the element.
        { R"(savedinstate="1" ismetervalue="1")", kMidiAssignable | kNotSetModified | kSavedInState },
        { R"(savedinpreffile="${Yes}")", kMidiAssignable | kSavedInPrefFile | kNotSetModified },
        { R"(notsetmodified="1" savedinpreset="true")", kMidiAssignable | kNotSetModified | kSavedInPreset },
        { R"(notsetmodified="0" savedinpreffile="0")", kDefault },
        { R"(savedinpresetifuserchangemacro="1" historyignorefromUI="1" historyignorefromprocessor="1")",
          kDefault | kSavedInPresetIfUserChangeMacro | kHistoryIgnoreFromUI | kHistoryIgnoreFromProcessor },
        { R"(ignoreonload="1" resetonload="1" hide-on-mono="1")",
          kDefault | kIgnoreOnLoad | kResetOnLoad | kHideOnMono },
        { R"(optimizesaveload="1")", kDefault | kOptimizeSave | kOptimizeLoad },
        { R"(optimizesave="1" optimizeload="1")", kDefault | kOptimizeSave | kOptimizeLoad },
        { R"(optimizeload="0" ignoreonload="0")", kDefault },
        { R"(realtimemidi="1" param-transfer-target="${Yes}")", kDefault | kRealtimeMidi | kParamTransferTarget },
        { R"(midiassignable="0")", kSavedInState | kSavedInPreset },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAttributes);
        EXPECT_EQ(Read(std::string(R"(<param name="P" )") + c.mAttributes + "/>").mFlags, c.mFlags);
    }
    const ParamDescriptor listener =
        Read(R"(<param name="P" enginelistener="1" can-lose-message-from-processor="1" stream="7"/>)");
    EXPECT_TRUE(listener.mEngineListener);
    EXPECT_TRUE(listener.mCanLoseMessageFromProcessor);
    EXPECT_TRUE(listener.mIsStream);
    EXPECT_EQ(listener.mStreamId, 7);
}

TEST_F(ContentLoaderParamTest, MidiAssignmentDependsOnTheSectionAndTheRoot)
{
    EXPECT_EQ(Read(R"(<param name="P"/>)", true, {}, false, false).mFlags & ParamFlags::kMidiAssignable, 0u);
    EXPECT_NE(Read(R"(<param name="P" midiassignable="1"/>)", true, {}, false, false).mFlags &
                  ParamFlags::kMidiAssignable,
              0u);
    EXPECT_EQ(Read(R"(<param name="P"/>)", false).mFlags & ParamFlags::kMidiAssignable, 0u);
    EXPECT_NE(Read(R"(<param name="P" midiassignable="1"/>)", false, {}, true).mFlags & ParamFlags::kMidiAssignable,
              0u);
    EXPECT_NE(Read(R"(<param name="P"/>)", false, {}, true).mFlags & ParamFlags::kMidiAssignable, 0u);
}

TEST_F(ContentLoaderParamTest, MappingRoles)
{
    ContentLoader::BlockContext block;
    block.mNamePrefix = "Macro2";

    ParamDescriptor d =
        Read(R"(<param name="P" mappable="0" mapping_param="Amount IDX_Macro" mapped_slot="IDX_Macro"/>)", true, block);
    EXPECT_EQ(d.mMappingFlags, MappingFlags::kMapAssignable); // mappable false keeps map-assignable
    EXPECT_EQ(d.mMappingParamName, "Amount 2");
    EXPECT_EQ(d.mMappedSlot, 2);
    EXPECT_EQ(d.mNbMapping, 1u);
    EXPECT_EQ(
        Read(R"(<param name="P" mappable="1" mapping_param="M" nb_mapping="Yes + 2" map_assignable="0"/>)").mNbMapping,
        3u);

    d = Read(R"(<param name="P" is_mapping_param="1" mappable_param="Target" savedinpreset="0"/>)", false);
    EXPECT_EQ(d.mMappingFlags, MappingFlags::kIsMappingParam);
    EXPECT_EQ(d.mMappableParamName, "Target");
    EXPECT_EQ(Bytes(d.mDefaultValue), std::vector<uint8_t>(4, 0xFF));
    EXPECT_EQ(d.mFlags & ParamFlags::kSavedInPreset, 0u); // the storage flags come later

    d = Read(R"(<param name="P" is_mapping_amount_env_param="1" mappable_param="T" mapping_index="IDX_Macro * 2"/>)",
             true, block);
    EXPECT_EQ(d.mMappingFlags, MappingFlags::kIsMappingAmountEnvParam);
    EXPECT_EQ(d.mMappingIndex, 4);

    d = Read(R"(<param name="P" datasize="32" is_macro_name_param="1" transmittedtoprocessor="0"/>)", false);
    EXPECT_EQ(d.mMappingFlags, MappingFlags::kIsMacroNameParam);
    EXPECT_EQ(Read(R"(<param name="P" singleid="IDX_Macro"/>)", true, block).mSingleId, 1);
}

TEST_F(ContentLoaderParamTest, DefaultValues)
{
    EXPECT_EQ(Read(R"(<param name="P" defaultvalnorm="0.25"/>)").mDefaultValue, 0.25f);
    EXPECT_EQ(Read(R"(<param name="P" defaultvalnorm="x"/>)").mDefaultValue, 0.0f); // atof of text
    EXPECT_EQ(Read(R"(<param name="P" defaultvalnormeval="Half / 2"/>)").mResetValue, 0.25f);

    const char* mapped = R"(<param name="P" mapping-min="10" mapping-max="20" defaultvalmapped="%s"%s/>)";
    auto readMapped = [&](const char* value, const char* extra)
    {
        char xml[200];
        std::snprintf(xml, sizeof(xml), mapped, value, extra);
        return Read(xml).mDefaultValue.GetFloat();
    };
    EXPECT_EQ(readMapped("10", ""), 0.0f);
    EXPECT_EQ(readMapped("15", ""), 0.5f);
    EXPECT_EQ(readMapped("30", ""), 1.0f);
    EXPECT_EQ(readMapped("20", R"( mapping-flipped="1")"), 0.0f);

    // On a list the explicit default replaces the item's; on data it replaces the bytes.
    const ParamDescriptor list = Read(
        R"(<param name="P" default_item="2" defaultvalnorm="0.25"><item text="a"/><item text="b"/><item text="c"/></param>)");
    EXPECT_EQ(list.mDefaultValue, 0.25f);
    EXPECT_EQ(list.mResetValue, 0.25f);
    EXPECT_EQ(Read(R"(<param name="P" datasize="8" defaultvalnorm="1"/>)", false).mDefaultValue, 1.0f);

    const ParamDescriptor reset = Read(R"(<param name="P" resetable="1" resetvalnorm="0.75"/>)");
    EXPECT_TRUE(reset.mResetable);
    EXPECT_EQ(reset.mResetValue, 0.75f);
    EXPECT_EQ(Read(R"(<param name="P" rpnscalefactor="0"/>)").mRpnScaleFactor, 1.0f);
    EXPECT_EQ(Read(R"(<param name="P" rpnscalefactor="2.5"/>)").mRpnScaleFactor, 2.5f);
}

TEST_F(ContentLoaderParamTest, ListsAndTheirDefaultItem)
{
    const std::string items = R"(<item text="a"/><item text="b"/><item text="c"/><item text="d"/>)";
    ParamDescriptor d = Read(R"(<param name="P" default_item="3">)" + items + "</param>");
    ASSERT_TRUE(d.mIsList);
    EXPECT_EQ(d.GetItemCount(), 4u);
    EXPECT_EQ(d.mDefaultValue, 1.0f);
    EXPECT_EQ(d.mResetValue, 1.0f);
    EXPECT_EQ(Read(R"(<param name="P" default_item="1.9">)" + items + "</param>").mDefaultValue, 1.0f / 3.0f);
    EXPECT_EQ(Read(R"(<param name="P" default_item="0"><item text="only"/></param>)").mDefaultValue, 0.0f);
    d = Read(R"(<param name="P">)" + items + "</param>");
    EXPECT_EQ(d.mDefaultValue, 0.0f);
    EXPECT_EQ(d.mResetValue, 0.5f);

    // Versioned lists: equal versions are accepted, the last list is the current one.
    ReadTables(R"(<rootnode><item_list name="Old"><item text="x"/></item_list>)"
               R"(<item_list name="New"><item text="x"/><item text="y"/></item_list></rootnode>)");
    d = Read(
        R"(<param name="P"><item_list name="Old" version="1.0.0"/><item_list name="New" version="1.0.0"/></param>)");
    ASSERT_EQ(d.mVersionedDefinitions.size(), 2u);
    EXPECT_EQ(d.mVersionedDefinitions[0].mItemList, mInfo.mItemLists.at("Old"));
    EXPECT_EQ(d.mItemList, mInfo.mItemLists.at("New"));
    EXPECT_EQ(d.GetItemCount(), 2u);
    EXPECT_EQ(
        ErrorOf(
            [&] {
                Read(R"(<param name="P"><item_list name="Old" version="1.0.0"/><item_list version="1.1.0"/></param>)");
            }),
        "Attribute (name) required not defined");
}

TEST_F(ContentLoaderParamTest, Mappings)
{
    ReadTables(R"(<rootnode><mapping-table name="Curve" values="1 2 4 8"/></rootnode>)");

    ParamDescriptor d =
        Read(R"x(<param name="P" mapping="Exp(3)" mapping-min="Half" mapping-max="4" mapping-precision="2" )x"
             R"(mapping-precision-finetune="-1"/>)");
    EXPECT_EQ(d.mMapping.GetMin(), 0.5f);
    EXPECT_EQ(d.mMapping.GetMax(), 4.0f);
    EXPECT_EQ(d.mMapping.GetSteps(), 2);
    EXPECT_EQ(d.mMapping.GetFineSteps(), 2);
    d = Read(
        R"(<param name="P" mapping-min="0" mapping-max="1" mapping-precision="2" mapping-precision-finetune="5"/>)");
    EXPECT_EQ(d.mMapping.GetFineSteps(), 5);
    d = Read(R"(<param name="P" mapping-precision-finetune="5"/>)"); // alone it is no mapping information
    EXPECT_EQ(d.mMapping.GetFineSteps(), -1);

    d = Read(R"(<param name="P" mapping-table="Curve" mapping-flipped="true" defaultvalmapped="2"/>)");
    EXPECT_EQ(d.mMapping.GetCustomMapping(), mDescriptors.FindCustomMapping("Curve"));
    EXPECT_TRUE(d.mMapping.IsAbsolute());
    EXPECT_EQ(d.mMapping.GetMin(), 1.0f);
    EXPECT_EQ(d.mMapping.GetMax(), 8.0f);
    EXPECT_TRUE(d.mMapping.IsReverse());
    EXPECT_FLOAT_EQ(d.mDefaultValue.GetFloat(), 1.0f - 1.0f / 3.0f);

    // Versioned mappings: the last one is current.
    d = Read(R"(<param name="P"><mapping version="1.0.0" mapping-min="0" mapping-max="1"/>)"
             R"(<mapping version="1.2.0" mapping-table="Curve"/></param>)");
    ASSERT_EQ(d.mVersionedDefinitions.size(), 2u);
    EXPECT_EQ(d.mVersionedDefinitions[1].mMinor, 2);
    EXPECT_EQ(d.mVersionedDefinitions[1].mItemList, nullptr);
    EXPECT_EQ(d.mMapping.GetCustomMapping(), mDescriptors.FindCustomMapping("Curve"));
    EXPECT_FALSE(d.mIsList);
}

TEST_F(ContentLoaderParamTest, AudioSamples)
{
    ParamDescriptor d = Read(R"(<param name="P" is_audio_sample_object="1" transmittedtoprocessor="0" )"
                             R"(default_sample_path="Factory/Kick.wav" is_audio_sample_path="nonsense"/>)",
                             false);
    AudioSample record;
    SetFixedName(record, "Factory/Kick.wav", 0, -1);
    const std::string archive = SerializeAudioSample(record);
    EXPECT_EQ(Bytes(d.mDefaultValue), std::vector<uint8_t>(archive.begin(), archive.end()));
    EXPECT_EQ(d.mFlags & (ParamFlags::kAudioSampleObject | ParamFlags::kVariableSize),
              ParamFlags::kAudioSampleObject | ParamFlags::kVariableSize);

    d = Read(R"(<param name="P" is_audio_sample_object="1" transmittedtoprocessor="0"/>)", false);
    SetFixedName(record, "", -1, -1);
    EXPECT_EQ(d.mDefaultValue.GetSize(), 290u);
    EXPECT_EQ(Bytes(d.mDefaultValue),
              [&]
              {
                  const std::string empty = SerializeAudioSample(record);
                  return std::vector<uint8_t>(empty.begin(), empty.end());
              }());

    d = Read(R"(<param name="P" is_audio_sample_object="0" is_audio_sample_path="1"/>)", false);
    EXPECT_EQ(Bytes(d.mDefaultValue), std::vector<uint8_t>(260, 0));
    EXPECT_NE(d.mFlags & ParamFlags::kAudioSamplePath, 0u);
}

} // namespace
} // namespace Halvorn::WrapperLib
