// MIDI configuration records and the configuration state's construction and fallback selection.
#include "Midi/MidiConfigManager.h"
#include "LogRecorder.h"
#include "Midi/IMidiAssignmentManager.h"
#include "Midi/MidiAssignmentConfig.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib;

namespace
{

/** Gives the tests the manager's protected state. */
class OpenMidiConfigManager : public MidiConfigManager
{
public:
    using MidiConfigManager::mControllerDefaultConfigs;
    using MidiConfigManager::mGlobalTakeoverMode;
    using MidiConfigManager::mLegacyDefaultConfig;
    using MidiConfigManager::mListeners;
    using MidiConfigManager::mMidiConfigs;
    using MidiConfigManager::mPlaying;
    using MidiConfigManager::mTakeoverStates;
    using MidiConfigManager::mUserConfigFirst;

    /** Marks one takeover record of each bank as used. */
    void TouchTakeover(size_t index)
    {
        // As the owner of each bank would: the audio bank's pending reset is applied first.
        mAudioResetPending[index].store(0);
        for (auto& bank : mTakeoverStates)
            bank[index] = { 0.25f, 0.5f, 1 };
    }
};

MidiAssignmentConfig MakeConfig(const std::string& name, bool factory, int32_t paramId)
{
    MidiAssignmentConfig config;
    config.SetName(name);
    config.mFactory = factory;
    MidiCCAssignment assignment;
    assignment.mParamId = paramId;
    config.mCCAssignments[MidiAssignmentConfig::GetControllerIndex(7, 0)] = assignment;
    return config;
}

bool IsReset(const MidiTakeoverState& state)
{
    return state.mLastControl == -1.0f && state.mLastParam == -1.0f && state.mHooked == 0;
}

class MidiConfigTest : public ::testing::Test
{
protected:
    void SetUp() override { CLog::DestroyInstance(); }
    void TearDown() override { CLog::DestroyInstance(); }
};

TEST_F(MidiConfigTest, NewConfigurationIsEmptyReadOnlyAndClearKeepsItsFlags)
{
    MidiAssignmentConfig config;
    EXPECT_TRUE(config.GetName().empty());
    EXPECT_TRUE(config.mCCAssignments.empty() && config.mRPNAssignments.empty() && config.mNRPNAssignments.empty() &&
                config.mParamIndex.empty());
    EXPECT_EQ(config.mCCAssignments.max_load_factor(), 1.0f);
    EXPECT_EQ(config.mRPNAssignments.max_load_factor(), 1.0f);
    EXPECT_EQ(config.mNRPNAssignments.max_load_factor(), 1.0f);
    EXPECT_EQ(config.mParamIndex.max_load_factor(), 1.0f);
    EXPECT_FALSE(config.mModified);
    EXPECT_TRUE(config.mReadOnly);
    EXPECT_FALSE(config.mFactory);

    config = MakeConfig("Arp", true, 12);
    config.mRPNAssignments[3] = {};
    config.mNRPNAssignments[4] = {};
    config.mParamIndex.insert({ 12u, { 7, 0, 0 } });
    config.mModified = true;
    config.mReadOnly = false;
    config.Clear();
    EXPECT_TRUE(config.GetName().empty());
    EXPECT_TRUE(config.mCCAssignments.empty() && config.mRPNAssignments.empty() && config.mNRPNAssignments.empty() &&
                config.mParamIndex.empty());
    EXPECT_TRUE(config.mModified && !config.mReadOnly && config.mFactory) << "flags survive Clear";

    config.SetName(std::string(200, 'n'));
    EXPECT_EQ(config.GetName().size(), MidiAssignmentConfig::kMaxNameLength);
}

TEST_F(MidiConfigTest, ControllerIndexIsChannelTimes130PlusControllerAndRejectsWhatLiesOutside)
{
    struct Case
    {
        int32_t mController;
        int32_t mChannel;
        int32_t mIndex;
    };
    for (const Case& c :
         { Case { 0, 0, 0 }, Case { 129, 0, 129 }, Case { 0, 1, 130 }, Case { 74, 3, 464 }, Case { 129, 15, 2079 } })
        EXPECT_EQ(MidiAssignmentConfig::GetControllerIndex(c.mController, c.mChannel), c.mIndex)
            << c.mController << "/" << c.mChannel;

    Testing::LogRecorder internal("internal");
    struct Bad
    {
        int32_t mController;
        int32_t mChannel;
        const char* mCondition;
        const char* mDetail;
    };
    const Bad bad[] = {
        { 130, 0, "inMidiCC < MidiAssignmentConfig::kNbControllersPerChannel", "out of range CC" },
        { 0, 16, "channel < MidiAssignmentConfig::kNbChannels", "out of range channel" },
        { 200, 16, "inMidiCC < MidiAssignmentConfig::kNbControllersPerChannel", "out of range CC" },
        { -1, 0, "result >= 0 && result<MidiAssignmentConfig::kNbAssignableControllers",
          "out of range controller index" },
        { 5, -1, "result >= 0 && result<MidiAssignmentConfig::kNbAssignableControllers",
          "out of range controller index" },
    };
    for (const Bad& b : bad)
    {
        SCOPED_TRACE(std::to_string(b.mController) + "/" + std::to_string(b.mChannel));
        internal.Clear();
        try
        {
            MidiAssignmentConfig::GetControllerIndex(b.mController, b.mChannel);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::logic_error& error)
        {
            EXPECT_STREQ(error.what(), b.mCondition);
        }
        const auto errors = internal.At("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind(std::string("assert fail  => ") + b.mCondition + "\nat file : ", 0), 0u);
        EXPECT_NE(errors[0].find(std::string("\n") + b.mDetail), std::string::npos);
    }
}

TEST_F(MidiConfigTest, ManagerStartsEmptyWithEveryTakeoverRecordReset)
{
    OpenMidiConfigManager manager;
    for (bool fallback : { false, true })
    {
        const MidiAssignmentConfig& config = manager.GetCurrentMidiConfig(fallback);
        EXPECT_TRUE(config.GetName().empty() && config.mCCAssignments.empty());
        EXPECT_TRUE(!config.mModified && config.mReadOnly && !config.mFactory);
    }
    EXPECT_TRUE(manager.GetCurrentMidiConfigName().empty());
    EXPECT_TRUE(manager.GetCurrentFallbackMidiConfigName().empty());
    EXPECT_FALSE(manager.mUserConfigFirst);
    for (const std::string& name : manager.mControllerDefaultConfigs)
        EXPECT_TRUE(name.empty());
    EXPECT_TRUE(manager.mLegacyDefaultConfig.mName.empty());
    EXPECT_FALSE(manager.mLegacyDefaultConfig.mFactory);
    EXPECT_EQ(manager.mGlobalTakeoverMode.load(), 0);
    EXPECT_FALSE(manager.mPlaying);
    EXPECT_TRUE(manager.mListeners.empty());
    EXPECT_EQ(manager.mListeners.max_load_factor(), 1.0f);
    ASSERT_EQ(manager.mTakeoverStates.size(), 2u);
    for (const auto& bank : manager.mTakeoverStates)
    {
        ASSERT_EQ(bank.size(), 2080u);
        for (const MidiTakeoverState& state : bank)
            ASSERT_TRUE(IsReset(state));
    }
}

TEST_F(MidiConfigTest, FallbackSelectionTakesAFactoryConfigurationAndAnswersItsName)
{
    OpenMidiConfigManager manager;
    MidiAssignmentConfig user = MakeConfig("Tastra", false, 1);
    MidiAssignmentConfig tastra = MakeConfig("Tastra", true, 2);
    MidiAssignmentConfig petrel = MakeConfig("Petrel 3", true, 3);
    manager.StoreMidiConfig({ "Tastra", false }, user, true);
    manager.StoreMidiConfig({ "Tastra", true }, tastra, true);
    manager.StoreMidiConfig({ "Petrel 3", true }, petrel, true);
    EXPECT_TRUE(manager.HasFallbackMidiConfig("Petrel 3"));

    Testing::LogRecorder midi("midi");
    manager.SetCurrentFallbackMidiConfigName("Tastra");
    EXPECT_EQ(manager.GetCurrentFallbackMidiConfigName(), "Tastra");
    const MidiAssignmentConfig& current = manager.GetCurrentMidiConfig(true);
    EXPECT_TRUE(current.mFactory) << "the factory entry, not the user one of the same name";
    EXPECT_EQ(current.mCCAssignments.at(7).mParamId, 2);
    EXPECT_TRUE(manager.GetCurrentMidiConfig(false).mCCAssignments.empty()) << "the current configuration stays";
    EXPECT_EQ(midi.At("notice"), std::vector<std::string> { "SetCurrentFallbackMidiConfigName Tastra" });

    // An unknown name leaves no fallback configuration at all.
    manager.SetCurrentFallbackMidiConfigName("Nothing");
    EXPECT_TRUE(manager.GetCurrentFallbackMidiConfigName().empty());
    EXPECT_TRUE(manager.GetCurrentMidiConfig(true).mCCAssignments.empty());
    EXPECT_TRUE(manager.GetCurrentMidiConfig(true).GetName().empty());
}

TEST_F(MidiConfigTest, SwitchingFallbackResetsTakeoverAndKeepsTheEditsOfTheOneLeft)
{
    OpenMidiConfigManager manager;
    MidiAssignmentConfig tastra = MakeConfig("Tastra", true, 2);
    MidiAssignmentConfig petrel = MakeConfig("Petrel 3", true, 3);
    manager.StoreMidiConfig({ "Tastra", true }, tastra, true);
    manager.StoreMidiConfig({ "Petrel 3", true }, petrel, true);
    manager.SetCurrentFallbackMidiConfigName("Tastra");

    // The same name again: the takeover memories stay, the working copy is read again from the list.
    manager.TouchTakeover(464);
    manager.GetCurrentMidiConfig(true).mCCAssignments[7].mParamId = 40;
    manager.SetCurrentFallbackMidiConfigName("Tastra");
    EXPECT_FALSE(IsReset(manager.GetTakeoverState(0, 464)));
    EXPECT_FALSE(IsReset(manager.GetTakeoverState(1, 464)));
    EXPECT_EQ(manager.GetCurrentMidiConfig(true).mCCAssignments.at(7).mParamId, 2);

    // Another name: both banks reset, and the edit made meanwhile goes back into the list.
    manager.GetCurrentMidiConfig(true).mCCAssignments[7].mParamId = 41;
    manager.SetCurrentFallbackMidiConfigName("Petrel 3");
    EXPECT_TRUE(IsReset(manager.GetTakeoverState(0, 464)));
    EXPECT_TRUE(IsReset(manager.GetTakeoverState(1, 464)));
    EXPECT_EQ(manager.GetCurrentMidiConfig(true).mCCAssignments.at(7).mParamId, 3);
    manager.SetCurrentFallbackMidiConfigName("Tastra");
    EXPECT_EQ(manager.GetCurrentMidiConfig(true).mCCAssignments.at(7).mParamId, 41);
}

TEST_F(MidiConfigTest, StoringReplacesTheEntryOfTheSameKeyAndClearsTheModifiedFlag)
{
    OpenMidiConfigManager manager;
    MidiAssignmentConfig first = MakeConfig("Arp", true, 1);
    first.mModified = true;
    manager.StoreMidiConfig({ "Arp", true }, first, false);
    EXPECT_FALSE(first.mModified) << "cleared on the caller's object";
    MidiAssignmentConfig user = MakeConfig("Arp", false, 2);
    manager.StoreMidiConfig({ "Arp", false }, user, false);
    MidiAssignmentConfig replacement = MakeConfig("Arp", true, 3);
    manager.StoreMidiConfig({ "Arp", true }, replacement, false);

    ASSERT_EQ(manager.mMidiConfigs.size(), 2u) << "a factory and a user configuration may share a name";
    EXPECT_EQ(manager.FindMidiConfigIndex({ "Arp", true }, manager.mMidiConfigs), 0);
    EXPECT_EQ(manager.FindMidiConfigIndex({ "Arp", false }, manager.mMidiConfigs), 1);
    EXPECT_EQ(manager.FindMidiConfigIndex({ "Other", true }, manager.mMidiConfigs), -1);
    EXPECT_EQ(manager.mMidiConfigs[0].mCCAssignments.at(7).mParamId, 3) << "replaced in place";
    EXPECT_EQ(manager.mMidiConfigs[1].mCCAssignments.at(7).mParamId, 2);
    EXPECT_FALSE(manager.HasFallbackMidiConfig("Arp")) << "stored in the main list";
}

} // namespace
