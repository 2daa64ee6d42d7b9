#include "controller/FenmarController.h"
#include "BundleTestSupport.h"
#include "FenmarModuleFactory.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <array>
#include <vector>

namespace Halvorn::Fenmar
{
namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;
using Testing::Ascii;

/** A controller made by its creation function and initialised; terminated and released at the end. */
class FenmarControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FUnknown* created = FenmarController::createInstance(nullptr);
        ASSERT_NE(created, nullptr);
        ASSERT_EQ(created->queryInterface(IComponent::iid, reinterpret_cast<void**>(&mComponent)), kResultOk);
        EXPECT_EQ(created->release(), 1u); // the creation reference: the controller starts with one
        ASSERT_EQ(mComponent->initialize(&mHost), kResultOk);
        ASSERT_EQ(mComponent->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor)), kResultOk);
    }

    void TearDown() override
    {
        mProcessor->release();
        mComponent->terminate();
        EXPECT_EQ(mComponent->release(), 0u);
    }

    Testing::EmptyHostContext mHost;
    IComponent* mComponent = nullptr;
    IAudioProcessor* mProcessor = nullptr;
};

TEST_F(FenmarControllerTest, DeclaresStereoOutAndMidiIn)
{
    BusInfo info {};
    ASSERT_EQ(mComponent->getBusInfo(kAudio, kOutput, 0, info), kResultTrue);
    EXPECT_EQ(Ascii(info.name), "Stereo Out");
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(info.busType, kMain);
    ASSERT_EQ(mComponent->getBusInfo(kEvent, kInput, 0, info), kResultTrue);
    EXPECT_EQ(Ascii(info.name), "Midi In");
    EXPECT_EQ(info.channelCount, 16);
}

TEST_F(FenmarControllerTest, ProcessWritesSilenceAndFlagsItWhateverTheBuffersHeld)
{
    constexpr int32 kFrames = 64;
    std::array<std::vector<float>, 2> channels { std::vector<float>(kFrames, 0.7f),
                                                 std::vector<float>(kFrames, -0.7f) };
    std::array<float*, 2> pointers { channels[0].data(), channels[1].data() };
    AudioBusBuffers output {};
    output.numChannels = 2;
    output.channelBuffers32 = pointers.data();

    ProcessData data {};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = kFrames;
    data.numOutputs = 1;
    data.outputs = &output;

    ASSERT_EQ(mProcessor->process(data), kResultOk);
    for (const auto& channel : channels)
        for (float sample : channel)
            ASSERT_EQ(sample, 0.0f);
    EXPECT_EQ(output.silenceFlags, 3u);

    // A call without outputs (a parameter flush) and a 64-bit call.
    ProcessData flush {};
    flush.symbolicSampleSize = kSample32;
    EXPECT_EQ(mProcessor->process(flush), kResultOk);
    data.symbolicSampleSize = kSample64;
    EXPECT_EQ(mProcessor->process(data), kInvalidArgument);
}

TEST(FenmarModuleFactoryTest, CompatibilityIdentityNamesTheInstrumentAndTheVst2Plugin)
{
    const WrapperLib::CompatibilityIdentity& identity = GetCompatibilityIdentity();
    EXPECT_EQ(std::memcmp(identity.mClassId, "HlvnAVISFnm1Proc", 16), 0);
    EXPECT_EQ(identity.mVst2UniqueId, 0x466E6D31u);
    EXPECT_STREQ(identity.mPluginName, "Fenmar V");
    EXPECT_EQ(WrapperLib::PluginCompatibility::MakeCompatibilityText(identity).size(), 91u);
}

} // namespace
} // namespace Halvorn::Fenmar
