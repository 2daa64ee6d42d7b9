// Reading whole processor descriptions: the reserved layout, blocks, constants, includes, the
// mandatory check and the load-once rule.

#include "DescriptionTestSupport.h"

#include "Params/ParamIds.h"

#include <gtest/gtest.h>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::CopyDescriptionFixtures;
using Testing::kMandatory;
using Testing::kProcessor;
using Testing::Sections;

constexpr uint32_t kInt = ParamIds::kInternalBit;

class ContentLoaderTest : public testing::Test, public Testing::DescriptionLoadTest
{
protected:
    std::string mFixtures = CopyDescriptionFixtures();
};

TEST_F(ContentLoaderTest, AnEmptyVstSectionGetsOnlyTheReservedParameters)
{
    ASSERT_EQ(Load(mFixtures + "/reserved-empty.xml"), MultiThreadLoader::kLoaded);
    const ParameterDescriptors& set = Descriptors();

    EXPECT_EQ(IdOf("VST_ProgramChange_0"), 0u);
    EXPECT_EQ(IdOf("Select Preset Timeout"), 16u);
    EXPECT_EQ(IdOf("MPE_PitchBend_0"), 45u);
    EXPECT_EQ(IdOf("MIDI CC helper 0 [1]"), 94u);
    EXPECT_EQ(IdOf("MIDI CC helper 129 [16]"), 2173u);
    EXPECT_EQ(set.GetVstParamCount(), 2174u);
    EXPECT_EQ(set.GetFirstMIDICCHelperVstIndex(), 94u);
    EXPECT_EQ(set.GetFirstMIDICCHelperVstIndex() + 15 * 130 + 129, IdOf("MIDI CC helper 129 [16]"));
    // The two declared internal parameters, then the 63 reserved ones.
    EXPECT_EQ(set.GetInternalParamCount(), 2u + 63u);
    EXPECT_EQ(IdOf("CPU"), kInt | 2);
    EXPECT_EQ(IdOf("__Mapped__0"), kInt | 7);
    EXPECT_EQ(IdOf("MIDI Controller"), kInt | 47);
    EXPECT_EQ(IdOf("GlobalInputMidiChannel"), kInt | 64);

    const ProcessorDescriptors& processors = *ProcessorDescriptors::GetInstance();
    ASSERT_EQ(processors.GetCount(), 1u);
    EXPECT_EQ(processors.Get(0).mProcessorFullName, "/opt/fenmar/libfenmarEngine.so");
    EXPECT_EQ(processors.Get(0).mProcessorInstanceName, "Main");
    EXPECT_EQ(processors.Get(0).mProcessorId, 0);
    EXPECT_TRUE(processors.Get(0).mIsMain);
}

TEST_F(ContentLoaderTest, ReservedHostVisibleParametersCarryTheirSettings)
{
    ASSERT_EQ(Load(mFixtures + "/reserved-empty.xml"), MultiThreadLoader::kLoaded);

    const ParamDescriptor& program = Param("VST_ProgramChange_15");
    EXPECT_EQ(program.mVstFlags, VstFlags::kIsProgramChange);
    EXPECT_EQ(program.mFlags, ParamFlags::kIgnoreOnLoad);
    EXPECT_EQ(program.mDefaultValue, 0.0f);
    ASSERT_TRUE(program.mIsList);
    ASSERT_EQ(program.GetItemCount(), 128u);
    EXPECT_EQ(program.mItemList->mTexts.back(), "127");
    EXPECT_FALSE(program.IsTransmitted());

    const ParamDescriptor& browse = Param("Browse Preset");
    EXPECT_EQ(browse.mDisplayName, "Navigate through presets");
    EXPECT_EQ(browse.mVstFlags, VstFlags::kIsReadOnly);
    EXPECT_EQ(browse.mFlags, ParamFlags::kIgnoreOnLoad | ParamFlags::kMidiAssignable);
    EXPECT_EQ(Param("Oct Plus").mFlags, ParamFlags::kIgnoreOnLoad);
    EXPECT_EQ(Param("Oct Plus").mDefaultValue, 0.0f);

    const ParamDescriptor& bend = Param("MPE_PitchBend_3");
    EXPECT_EQ(bend.mVstFlags, VstFlags::kMidiCCHelper);
    EXPECT_EQ(bend.mTransmission, kTransmitToProcessor);
    EXPECT_EQ(bend.mProcessorId, 0u);
    EXPECT_EQ(bend.mProcessorParamName, "MPE_PitchBend_3");
    EXPECT_EQ(bend.mFlags, ParamFlags::kIgnoreOnLoad);
    EXPECT_EQ(bend.mMapping.GetMin(), -1.0f);
    EXPECT_EQ(bend.mMapping.GetMax(), 1.0f);
    EXPECT_EQ(Descriptors().GetMidiControllerParams().at({ 3, 129 }), IdOf("MPE_PitchBend_3"));
    EXPECT_EQ(Descriptors().GetMidiControllerParams().at({ -1, 74 }), IdOf("MPE_GlobalBrightness"));

    const ParamDescriptor& helper = Param("MIDI CC helper 7 [2]");
    EXPECT_EQ(helper.mVstFlags, VstFlags::kMidiCCHelper);
    EXPECT_EQ(helper.mFlags, 0u);
    EXPECT_EQ(helper.mDefaultValue, -1.0f);
    EXPECT_EQ(helper.mResetValue, -1.0f);

    // The main loader lists the automatable parameters: none here.
    EXPECT_EQ(mLog.Messages("parameters", "info"), std::vector<std::string> { "VST Parameters:\n" });
}

TEST_F(ContentLoaderTest, ReservedInternalParametersCarryTheirSettings)
{
    ASSERT_EQ(Load(mFixtures + "/reserved-empty.xml", true, kInstrument, 0, { "Keylab", "Launchkey" }),
              MultiThreadLoader::kLoaded);

    const ParamDescriptor& channel = Param("MIDI Channel");
    ASSERT_EQ(channel.GetItemCount(), 17u);
    EXPECT_EQ(channel.mItemList->mTexts.front(), "All");
    EXPECT_EQ(channel.mFlags, ParamFlags::kSavedInState | ParamFlags::kSavedInPrefFile | ParamFlags::kNotSetModified);
    EXPECT_EQ(channel.mTextDesc, "Defines the instrument input MIDI channel");

    const ParamDescriptor& mapped = Param("__HW_Mapped__19");
    ASSERT_TRUE(mapped.mDefaultValue.IsData());
    EXPECT_EQ(mapped.mDefaultValue, ParamValue(std::vector<uint8_t>(4, 0xFF).data(), 4));
    EXPECT_EQ(mapped.mMappingFlags, MappingFlags::kIsMappingParam);

    const ParamDescriptor& controller = Param("MIDI Controller");
    EXPECT_EQ(controller.mItemList->mTexts, (std::vector<std::string> { "Keylab", "Launchkey" }));
    EXPECT_EQ(controller.mVstFlags, VstFlags::kIsReadOnly);
    EXPECT_EQ(controller.mDefaultValue, 0.5f);

    EXPECT_EQ(Param("Hardware Display").mDefaultValue.GetSize(), 1024u);
    EXPECT_EQ(Param("MIDITakeOverMode").mDisplayName, "Fader Pick-Up Mode");
    EXPECT_EQ(Param("MIDITakeOverMode").mDefaultValue, 1.0f);

    const ParamDescriptor& host = Param("PluginHostType");
    ASSERT_EQ(host.GetItemCount(), 48u);
    EXPECT_EQ(host.mItemList->mTexts[ContentLoader::kStudioOneHostType], "Studio One");
    EXPECT_FALSE(host.IsTransmitted());
    EXPECT_EQ(host.mProcessorParamName, "PluginHostType");

    const ParamDescriptor& limiter = Param("PolyLimiter");
    ASSERT_EQ(limiter.GetItemCount(), 513u);
    EXPECT_EQ(limiter.mItemList->mValues.back(), 512);
    EXPECT_EQ(limiter.mTransmission, kTransmitToProcessor);
    EXPECT_EQ(limiter.mProcessorParamName, "PolyLimiter");
    EXPECT_EQ(Param("PolyBudget").GetItemCount(), 1001u);
    EXPECT_FALSE(Param("PolyMaxAllowedCPU").mIsList);
    EXPECT_EQ(Param("HardwareSendSoftConnect").mDisplayName, "Hardware Send Soft Connect");
    EXPECT_EQ(Param("EnableAccessibility").mDefaultValue, 1.0f);
    // Internal reserved parameters are never MIDI-assignable.
    for (const ParamDescriptor& d : Descriptors().GetInternalParamDescriptors())
        EXPECT_EQ(d.mFlags & ParamFlags::kMidiAssignable, 0u) << d.mName;

    // Both mandatory parameters end up neither saved nor restored.
    EXPECT_EQ(Param("VST3_CtrlAllSoundsOff").mFlags & (ParamFlags::kSavedInState | ParamFlags::kSavedInPreset), 0u);
    EXPECT_NE(Param("VST3_CtrlAllNotesOff").mFlags & ParamFlags::kIgnoreOnLoad, 0u);
}

TEST_F(ContentLoaderTest, ASecondaryLoadHasNoHelpersAndAsksForNoControlParameters)
{
    ASSERT_EQ(Load(mFixtures + "/reserved-empty.xml"), MultiThreadLoader::kLoaded);
    mLog.Clear();
    const uint32_t secondary = kInstrument + 1;
    ASSERT_EQ(Load(mFixtures + "/reserved-secondary.xml", false, secondary), MultiThreadLoader::kLoaded);

    const ParameterDescriptors& set = Descriptors(secondary);
    EXPECT_EQ(set.GetVstParamCount(), 1u + 94u);
    EXPECT_EQ(set.GetFirstMIDIHelper(), 0xFFFFFFFFu);
    EXPECT_EQ(set.GetVersionMajor(), 2);
    EXPECT_EQ(set.GetVersionMinor(), 3);
    EXPECT_EQ(set.GetVersionBugfix(), 4);
    EXPECT_EQ(set.GetInstrumentVersionGenerated(), "2.3.4-b7");
    // Without the mapping parameters: 23 reserved ones, "MIDI Channel" kept as declared.
    EXPECT_EQ(set.GetInternalParamCount(), 23u);
    EXPECT_EQ(IdOf("MIDI Channel", secondary), kInt | 0);
    EXPECT_EQ(Param("MIDI Channel", secondary).mFlags, ParamFlags::kSavedInPreset);
    EXPECT_EQ(IdOf("MIDI Controller", secondary), IdOf("CurrentParamIdSelectedForMidiCCAssignment", secondary) + 1);
    EXPECT_THROW(IdOf("__Mapped__0", secondary), std::runtime_error);
    EXPECT_EQ(mLog.Messages("description", "warning").size(), 1u);
    EXPECT_TRUE(mLog.Contains("description", "Internal parameter MIDI Channel is automatically added on the "
                                             "ContentLoader - please remove it from the param xml file"));
    EXPECT_TRUE(mLog.Messages("parameters", "info").empty());
    // The parameters go to the main processor of the process.
    EXPECT_EQ(Param("Volume", secondary).mProcessorId, 0u);
}

TEST_F(ContentLoaderTest, BlocksNameTheirInstances)
{
    ASSERT_EQ(Load(mFixtures + "/blocks.xml"), MultiThreadLoader::kLoaded);

    const ParamDescriptor& rate = Param("Op3_Env2_Rate");
    EXPECT_EQ(rate.mDisplayName, "Operator 3 Env 2 Rate 3 2");
    EXPECT_EQ(rate.mSingleId, 1); // the index written in the name, less one
    EXPECT_EQ(rate.mProcessorParamName, "Op3_Env2_Rate");
    EXPECT_EQ(rate.mParentGroupName, "Operator 3");
    EXPECT_EQ(rate.mGroupName, "Env 2");
    EXPECT_EQ(Param("Op6_Level").mProcessorParamName, "OP6_LVL");

    // underscore="0" drops the separators below the outer block.
    EXPECT_EQ(Param("Osc2Env1_Amp").mDisplayName, "Osc 2Env1 Amp");

    // firstblock 0 numbers from 0; per-instance attributes still count from 1.
    EXPECT_EQ(IdOf("Lfo0_Rate") + 1, IdOf("Vibrato_Rate"));
    EXPECT_EQ(Param("Lfo2_Rate").mDisplayName, "Tremolo Rate");

    // A block of no instances adds nothing; name lists give names and display names.
    EXPECT_THROW(IdOf("Never_Nothing"), std::runtime_error);
    EXPECT_EQ(Param("Saw_Gain").mDisplayName, "Saw wave Gain");
    EXPECT_EQ(Param("Saw_Gain").mProcessorParamName, "G");

    // A nameless block with a group only sets the group.
    EXPECT_EQ(Param("Pan").mParentGroupName, "Mixer");
    EXPECT_EQ(Param("Pan").mDisplayName, "Pan");
    EXPECT_EQ(Param("Fx_Time").mParentGroupName, "Effects");
    EXPECT_EQ(Param("Fx_Time").mGroupName, "Delay");

    // Counted before reading: the store was sized once for everything.
    EXPECT_EQ(Descriptors().GetVstParamCount(), 6u * 3u + 4u + 3u + 2u + 1u + 1u + 2174u);
}

TEST_F(ContentLoaderTest, BlockIndexesAreFoundByName)
{
    EXPECT_EQ(ContentLoader::SubstituteBlockIndex("IDX_Op IDX_Env_x", "Op3_Env2", 0), "3 2_x");
    EXPECT_EQ(ContentLoader::SubstituteBlockIndex("IDX_Op", "Oper7_Op3", 1), "4");
    EXPECT_EQ(ContentLoader::SubstituteBlockIndex("IDX_OpIDX_Env", "Op12Env4", 0), "124");
    EXPECT_EQ(ContentLoader::SubstituteBlockIndex("no index", "Op1", 0), "no index");
    EXPECT_EQ(Testing::ErrorOf([] { ContentLoader::SubstituteBlockIndex("IDX_Op", "Op99999999999", 0); }),
              "Bad block index for parameter Op99999999999: 99999999999");
}

TEST_F(ContentLoaderTest, ConstantsAndConditions)
{
    ASSERT_EQ(Load(mFixtures + "/constants.xml"), MultiThreadLoader::kLoaded);

    EXPECT_NO_THROW(IdOf("Included"));                 // 1.9 truncates to 1
    EXPECT_THROW(IdOf("Skipped"), std::runtime_error); // -0.5 truncates to 0
    EXPECT_NO_THROW(IdOf("ByText"));                   // a text constant naming a double constant
    // 8 / 16 + a constant of the included constants file; the second Voices was ignored.
    EXPECT_EQ(Param("Count").mDefaultValue, 0.75f);
    EXPECT_EQ(Param("Saved").mFlags & (ParamFlags::kSavedInState | ParamFlags::kSavedInPreset),
              ParamFlags::kSavedInState);
}

TEST_F(ContentLoaderTest, AConstantInsideASectionIsNotDefined)
{
    EXPECT_EQ(LoadText(Sections(
                  R"(<constants><double name="X" value="1"/></constants><param name="P" defaultvalnormeval="X"/>)")),
              MultiThreadLoader::kFailed);
    EXPECT_NE(ParseError().find("Unknown constant"), std::string::npos) << ParseError();
}

TEST_F(ContentLoaderTest, AParametersFileMayBeIncludedMoreThanOnce)
{
    ASSERT_EQ(Load(mFixtures + "/includes.xml"), MultiThreadLoader::kLoaded);
    for (const char* name :
         { "Voice1_Cutoff", "Voice1_Resonance", "Voice2_Cutoff", "Voice2_Resonance", "Cutoff", "Resonance" })
        EXPECT_NO_THROW(IdOf(name)) << name;
    EXPECT_EQ(IdOf("Voice2_Resonance") + 2, IdOf("Resonance"));

    const ParamDescriptor& mode = Param("Mode");
    ASSERT_EQ(mode.GetItemCount(), 2u);
    EXPECT_EQ(mode.mItemList->mTexts[1], "On");
    const ParamDescriptor& shape = Param("Shape");
    EXPECT_NE(shape.mMapping.GetCustomMapping(), nullptr);
    EXPECT_FLOAT_EQ(shape.mDefaultValue.GetFloat(), 0.5f);
}

TEST_F(ContentLoaderTest, IncludeCyclesFailInsteadOfRecursing)
{
    // Through two parameters files, found while counting the parameters.
    std::string path = mFixtures + "/cycle.xml";
    Halvorn::Testing::WriteTextFile(path, Sections(R"(<xmlfile_parameters filename="include/cycle-a.xml"/>)"));
    EXPECT_EQ(Load(path), MultiThreadLoader::kFailed);
    const std::string a = mFixtures + "/include/cycle-a.xml";
    const std::string b = mFixtures + "/include/cycle-b.xml";
    EXPECT_EQ(ParseError(), "Include cycle: xml file '" + a + "' is already being read: " + path + " -> " + a + " -> " +
                                b + " -> " + a);

    // A constants file that includes itself.
    ResetRegistries();
    path = mFixtures + "/constants-cycle.xml";
    Halvorn::Testing::WriteTextFile(
        path, Sections({}, {}, R"(<constants><xmlfile filename="include/constants-cycle.xml"/></constants>)"));
    EXPECT_EQ(Load(path), MultiThreadLoader::kFailed);
    const std::string c = mFixtures + "/include/constants-cycle.xml";
    EXPECT_EQ(ParseError(),
              "Include cycle: xml file '" + c + "' is already being read: " + path + " -> " + c + " -> " + c);
}

TEST_F(ContentLoaderTest, IncludeCyclesFailWhileReadingParameters)
{
    // The section walk meets the cycle itself when it runs without a count first.
    ParameterDescriptors descriptors;
    ContentLoader::SPredefinedInfo info;
    info.mDescriptors = &descriptors;
    info.mCurrentFilePath = mFixtures + "/include/cycle-a.xml";
    info.mIncludeChain = { info.mCurrentFilePath };
    ProcessorDescriptors::GetInstance()->AddDescriptor("/opt/libx.so", "Main", true);
    ContentLoader::ParametersParsingHelper helper(descriptors, true, false, false, true);
    helper.mMainProcessorInstance = "Main";
    std::unique_ptr<XmlFileHolder> file;
    ASSERT_TRUE(LoadXmlFileHolder(info.mCurrentFilePath, file, false));
    EXPECT_EQ(Testing::ErrorOf([&] { ContentLoader::ReadAndInsertParamsTags(*file->mRoot, info, helper, {}); }),
              "Include cycle: xml file '" + mFixtures + "/include/cycle-a.xml' is already being read: " +
                  info.mCurrentFilePath + " -> " + mFixtures + "/include/cycle-b.xml -> " + info.mCurrentFilePath);
    EXPECT_EQ(descriptors.GetVstParamCount(), 2u); // A and B, read before the cycle closed
    EXPECT_EQ(info.mIncludeChain.size(), 1u);      // every include scope was left
}

TEST_F(ContentLoaderTest, EachPathIsReadOncePerProcess)
{
    const std::string path = mFixtures + "/reserved-empty.xml";
    ASSERT_EQ(Load(path), MultiThreadLoader::kLoaded);
    EXPECT_EQ(Load(path), MultiThreadLoader::kLoaded);
    EXPECT_EQ(mLog.Messages("description", "notice").size(), 1u); // one "Parsing processor contents file"
    EXPECT_EQ(Descriptors().GetVstParamCount(), 2174u);

    // A failure is final too.
    const std::string broken = WriteDescription("<rootnode/>");
    EXPECT_EQ(Load(broken), MultiThreadLoader::kFailed);
    mLog.Clear();
    Halvorn::Testing::WriteTextFile(broken, Sections({}));
    EXPECT_EQ(Load(broken), MultiThreadLoader::kFailed);
    EXPECT_TRUE(mLog.Messages("description", "notice").empty());
}

TEST_F(ContentLoaderTest, TheMandatoryCheckFailsTheLoadButKeepsTheDescriptors)
{
    // 128 keyboard notes made by a block pass; 127 do not.
    const std::string notes = R"(<block name="KeyboardNote" nbblock="128" underscore="0"><param name=""/></block>)";
    EXPECT_EQ(LoadText(Sections(notes + R"(<param name="PresetLoading" savedinstate="1"/>)")),
              MultiThreadLoader::kLoaded);
    EXPECT_EQ(Param("PresetLoading").mFlags & (ParamFlags::kSavedInState | ParamFlags::kSavedInPreset), 0u);
    EXPECT_NE(Param("PresetLoading").mFlags & ParamFlags::kIgnoreOnLoad, 0u);

    ResetRegistries();
    EXPECT_EQ(LoadText(Sections(R"(<block name="KeyboardNote" nbblock="127" underscore="0"><param name=""/></block>)")),
              MultiThreadLoader::kFailed);
    EXPECT_TRUE(mLog.Contains("description", "[XML] One parameter KeyboardNote is defined - 128 need to be defined to "
                                             "handle the keyboard gui automatically"));
    EXPECT_TRUE(mLog.Contains("description", "[XML] CheckHalvornMandatoryParameterDescriptors failed, exit."));
    EXPECT_EQ(Descriptors().GetVstParamCount(), 127u + 2174u);

    ResetRegistries();
    EXPECT_EQ(LoadText(Sections({}, R"(<param name="NoteColor1"/><param name="NoteColor3"/>)")),
              MultiThreadLoader::kFailed);
    EXPECT_TRUE(mLog.Contains("description", "[XML] One parameter NoteColor is defined"));

    ResetRegistries();
    const std::string withoutNotesOff =
        R"(<rootnode version="1.0.0">)" + kProcessor +
        R"(<vst/><internal><param name="VST3_CtrlAllSoundsOff"/></internal></rootnode>)";
    EXPECT_EQ(LoadText(withoutNotesOff), MultiThreadLoader::kFailed);
    EXPECT_TRUE(mLog.Contains("description", "[XML] Cannot find mandatory parameter VST3_CtrlAllNotesOff"));
    // A secondary load does not ask for the two control parameters.
    ResetRegistries();
    ASSERT_EQ(Load(mFixtures + "/reserved-empty.xml"), MultiThreadLoader::kLoaded);
    EXPECT_EQ(Load(WriteDescription(withoutNotesOff), false, kInstrument + 1), MultiThreadLoader::kLoaded);
}

TEST_F(ContentLoaderTest, NonAutomatableDependsOnTheHost)
{
    const std::string text =
        Sections(R"(<param name="Bypass" bypass="1" automatable="0"/>)", R"(<param name="Hidden" automatable="0"/>)");
    ASSERT_EQ(Load(WriteDescription(text)), MultiThreadLoader::kLoaded);
    EXPECT_EQ(Param("Bypass").mVstFlags, VstFlags::kIsReadOnly);
    EXPECT_EQ(Param("Hidden").mVstFlags, VstFlags::kIsReadOnly);

    ResetRegistries();
    ASSERT_EQ(Load(WriteDescription(text), true, kInstrument, ContentLoader::kStudioOneHostType),
              MultiThreadLoader::kLoaded);
    EXPECT_EQ(Param("Bypass").mVstFlags, VstFlags::kIsBypass);
    EXPECT_EQ(Param("Hidden").mVstFlags, 0);
}

TEST_F(ContentLoaderTest, Vst3ControllersAreRegisteredPerChannelUpToTheFirstGap)
{
    const std::string vst = R"(<param name="VST3_PitchBend"/><param name="Channel1_VST3_PitchBend"/>)"
                            R"(<param name="Channel3_VST3_PitchBend"/><param name="VST3_AfterTouch"/>)";
    ASSERT_EQ(LoadText(Sections(vst)), MultiThreadLoader::kLoaded);
    const auto& channels = Descriptors().GetMidiControllerChannelParams();
    ASSERT_EQ(channels.at(129).size(), 2u);
    EXPECT_EQ(channels.at(129)[1], IdOf("Channel1_VST3_PitchBend"));
    EXPECT_EQ(channels.at(128).size(), 1u);
    EXPECT_TRUE(mLog.Contains("parameters", "A MIDI channel VST3 param is missing: Channel2_VST3_PitchBend"));
    EXPECT_TRUE(Param("VST3_PitchBend").mIsMidiControllerParam);
    EXPECT_EQ(Param("VST3_PitchBend").mVstFlags, 0);
    EXPECT_FALSE(Param("Channel3_VST3_PitchBend").mIsMidiControllerParam);
    EXPECT_EQ(Descriptors().GetMidiControllerParams().at({ -1, 129 }), IdOf("VST3_PitchBend"));
    EXPECT_EQ(Descriptors().GetMidiControllerParams().at({ -1, 128 }), IdOf("VST3_AfterTouch"));
}

TEST_F(ContentLoaderTest, TwoProcessorsNameTheirMain)
{
    const std::string text = R"(<rootnode version="1.0.0">)"
                             R"(<processor instance="Pre" libname="pre" libpath="/a"/>)"
                             R"(<processor instance="Synth" libname="synth" libpath="/b" is_main="1"/>)"
                             R"(<vst><param name="P"/><param name="Q" processor_instance="Pre"/></vst>)"
                             R"(<internal>)" +
                             kMandatory + R"(</internal></rootnode>)";
    ASSERT_EQ(LoadText(text), MultiThreadLoader::kLoaded);
    EXPECT_EQ(Param("P").mProcessorId, 1u);
    EXPECT_EQ(Param("Q").mProcessorId, 0u);
    EXPECT_EQ(Param("MPE_GlobalBrightness").mProcessorId, 1u);
    EXPECT_FALSE(ProcessorDescriptors::GetInstance()->Get(0).mIsMain);
    EXPECT_EQ(&ProcessorDescriptors::GetInstance()->FindByFullName("libsynth"),
              &ProcessorDescriptors::GetInstance()->Get(1));
}

TEST_F(ContentLoaderTest, VersionsUpTo127AreStoredAndFurtherPartsIgnored)
{
    ASSERT_EQ(LoadText(Sections({}, {}, {}, R"(version="127.127.127.9")")), MultiThreadLoader::kLoaded);
    EXPECT_EQ(Descriptors().GetVersionMajor(), 127);
    EXPECT_EQ(Descriptors().GetVersionMinor(), 127);
    EXPECT_EQ(Descriptors().GetVersionBugfix(), 127);
    EXPECT_EQ(Descriptors().GetInstrumentVersionGenerated(), "");
}

TEST_F(ContentLoaderTest, DeprecatedPluginEnabledStillLoads)
{
    ASSERT_EQ(LoadText(Sections(R"(<param name="PluginEnabled"/>)")), MultiThreadLoader::kLoaded);
    EXPECT_TRUE(mLog.Contains("description", "Deprecated mandatory parameter PluginEnabled found in xml parameters "
                                             "file, consider removing it."));
}

} // namespace
} // namespace Halvorn::WrapperLib
