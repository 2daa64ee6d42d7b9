// Preset files through an independent VST3 host (JUCE's): the plug-in's preset-file commands, reached
// on its component, save the current sound and load it back into the parameters the host sees and
// into the audio it renders.
#include "IPresetFileCommands.h"
#include "TestFolders.h"
#include "Vst3TestHost.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Halvorn::Testing
{
namespace
{

using Steinberg::kInvalidArgument;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using WrapperLib::IPresetFileCommands;

constexpr int kBlock = 256;
const std::map<std::string, float>& kChanges = Halvorn::Testing::kSoundChanges;

/** The plug-in's preset-file commands, released with the object. */
class Commands
{
public:
    explicit Commands(Vst3TestHost::Instance& instance)
    {
        auto* component = static_cast<Steinberg::Vst::IComponent*>(instance.GetComponent());
        void* found = nullptr;
        if (component != nullptr && component->queryInterface(IPresetFileCommands::iid, &found) == kResultOk)
            mCommands = static_cast<IPresetFileCommands*>(found);
    }
    ~Commands()
    {
        if (mCommands != nullptr)
            mCommands->release();
    }
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;
    IPresetFileCommands* operator->() const { return mCommands; }
    explicit operator bool() const { return mCommands != nullptr; }

private:
    IPresetFileCommands* mCommands = nullptr;
};

class JuceHostPresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        mInstance = mHost.Create(FENMAR_VST3_BUNDLE, "Fenmar V", error);
        ASSERT_NE(mInstance, nullptr) << error;
        mInstance->Prepare(48000.0, kBlock);
        // Digital silence between notes: the output stage's faint analogue noise is switched off.
        ASSERT_TRUE(mInstance->SetParameter("DAC Resolution", 1.0f));
        mInstance->Render(kBlock);
        mCommands.emplace(*mInstance);
        ASSERT_TRUE(*mCommands);
        mFolder = MakeTempFolder("hostpresets");
    }
    void TearDown() override
    {
        mCommands.reset();
        mInstance.reset();
    }

    std::map<std::string, float> HostValues() const
    {
        std::map<std::string, float> values;
        for (const auto& [name, changed] : kChanges)
            values[name] = mInstance->GetParameter(name).value_or(-1.0f);
        return values;
    }
    /** Lets the host take what the plug-in told it until `done`; bounded against a hang only. */
    bool HandleMessagesUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 2000 && !done(); ++i)
            mInstance->HandleMessages(5);
        return done();
    }

    Vst3TestHost mHost;
    std::unique_ptr<Vst3TestHost::Instance> mInstance;
    std::optional<Commands> mCommands;
    std::string mFolder;
};

TEST_F(JuceHostPresetTest, ASavedSoundComesBackInTheHostParametersAndTheAudio)
{
    const std::string path = mFolder + "/Host Bank/Saved Sound";
    ASSERT_EQ((*mCommands)->savePresetFile(path.c_str()), kResultOk);

    // The reference: the sound right after loading the file (a load starts from silent voices),
    // and the values the host reads once the plug-in told it that they changed.
    ASSERT_EQ((*mCommands)->loadPresetFile(path.c_str()), kResultOk);
    mInstance->HandleMessages(20);
    const std::map<std::string, float> saved = HostValues();
    for (const auto& [name, value] : saved)
        ASSERT_NE(value, -1.0f) << name << " is not a host parameter";
    const std::vector<float> reference = RenderSettledNote(*mInstance, kBlock);
    ASSERT_GT(*std::max_element(reference.begin(), reference.end()), 1e-3f) << "the note is not heard";

    for (const auto& [name, value] : kChanges)
        ASSERT_TRUE(mInstance->SetParameter(name, value)) << name;
    const std::vector<float> changed = RenderSettledNote(*mInstance, kBlock);
    EXPECT_GT(LargestDifference(changed, reference), 1e-3f) << "the changes do not change the sound";
    EXPECT_NE(HostValues(), saved);

    ASSERT_EQ((*mCommands)->loadPresetFile(path.c_str()), kResultOk);
    EXPECT_TRUE(HandleMessagesUntil([&] { return HostValues() == saved; }));
    for (const auto& [name, value] : HostValues())
        EXPECT_FLOAT_EQ(value, saved.at(name)) << name;
    EXPECT_LE(LargestDifference(RenderSettledNote(*mInstance, kBlock), reference), 1e-6f);
}

TEST_F(JuceHostPresetTest, MissingOrCorruptFilesFailAndKeepTheRunningSound)
{
    for (const auto& [name, value] : kChanges)
        ASSERT_TRUE(mInstance->SetParameter(name, value)) << name;
    mInstance->Render(kBlock);
    const std::string path = mFolder + "/Host Bank/Running";
    ASSERT_EQ((*mCommands)->savePresetFile(path.c_str()), kResultOk);
    ASSERT_EQ((*mCommands)->loadPresetFile(path.c_str()), kResultOk);
    const std::vector<float> running = RenderSettledNote(*mInstance, kBlock);
    const std::map<std::string, float> values = HostValues();

    WriteTextFile(mFolder + "/Host Bank/Corrupt", "<preset>this is not what a preset holds");
    for (const std::string& bad : { mFolder + "/Host Bank/Missing", mFolder + "/Host Bank/Corrupt" })
        EXPECT_EQ((*mCommands)->loadPresetFile(bad.c_str()), kResultFalse) << bad;
    EXPECT_EQ((*mCommands)->loadPresetFile(nullptr), kInvalidArgument);
    mInstance->HandleMessages(20);
    EXPECT_EQ(HostValues(), values);
    // The sound is still the one of the good file: loading it again changes nothing audible.
    ASSERT_EQ((*mCommands)->loadPresetFile(path.c_str()), kResultOk);
    EXPECT_LE(LargestDifference(RenderSettledNote(*mInstance, kBlock), running), 1e-6f);
}

} // namespace
} // namespace Halvorn::Testing
