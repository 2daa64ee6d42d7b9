// The built bundle in an independent VST3 host: JUCE's.
#include "Vst3TestHost.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <cstdint>
#include <dlfcn.h>

namespace Halvorn::Testing
{
namespace
{

/** JUCE's id of a VST3 class: a hash of the four 32-bit words of its class id. */
int32_t JuceClassHash(const char (&classId)[17])
{
    uint32_t value = 0;
    for (int word = 0; word < 4; ++word)
    {
        uint32_t number = 0;
        for (int byte = 0; byte < 4; ++byte)
            number = (number << 8) | static_cast<uint8_t>(classId[word * 4 + byte]);
        value = value * 31 + number;
    }
    return static_cast<int32_t>(value);
}

TEST(JuceHostTest, ListsCreatesInitialisesRendersAndReleasesTheInstrument)
{
    // Our own hold on the module keeps its state after the host lets it go, so that we can see
    // that the host's ModuleExit matched its ModuleEntry.
    void* module = dlopen(FENMAR_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto moduleExit = reinterpret_cast<bool (*)()>(dlsym(module, "ModuleExit"));
    ASSERT_NE(moduleExit, nullptr);

    {
        Vst3TestHost host;
        const std::vector<HostedClassInfo> classes = host.ListClasses(FENMAR_VST3_BUNDLE);
        // JUCE lists audio-module classes only: the compatibility class is not among them.
        ASSERT_EQ(classes.size(), 1u);
        const HostedClassInfo& instrument = classes[0];
        EXPECT_EQ(instrument.mName, "Fenmar V");
        EXPECT_EQ(instrument.mFormat, "VST3");
        EXPECT_EQ(instrument.mCategory, "Instrument|Synth");
        EXPECT_TRUE(instrument.mIsInstrument);
        EXPECT_EQ(instrument.mManufacturer, "Halvorn");
        EXPECT_EQ(instrument.mVersion, "1.10.0.0");
        EXPECT_EQ(instrument.mUniqueId, JuceClassHash("HlvnAVISFnm1Proc"));
        EXPECT_EQ(instrument.mInputChannels, 0);
        EXPECT_EQ(instrument.mOutputChannels, 2);

        std::string error;
        std::unique_ptr<Vst3TestHost::Instance> instance = host.Create(FENMAR_VST3_BUNDLE, "Fenmar V", error);
        ASSERT_NE(instance, nullptr) << error;
        EXPECT_EQ(instance->GetName(), "Fenmar V");
        EXPECT_EQ(instance->GetOutputChannels(), 2);
        EXPECT_TRUE(instance->AcceptsMidi());

        // The host holds one object; it never finds a connection point on it.
        auto* component = static_cast<Steinberg::Vst::IComponent*>(instance->GetComponent());
        ASSERT_NE(component, nullptr);
        void* connection = reinterpret_cast<void*>(1);
        EXPECT_EQ(component->queryInterface(Steinberg::Vst::IConnectionPoint::iid, &connection),
                  Steinberg::kNoInterface);
        EXPECT_EQ(connection, nullptr);

        // RenderBlock starts a note at its first frame: the default voice answers within the block.
        instance->Prepare(44100.0, 512);
        EXPECT_GT(instance->RenderBlock(256), 1e-3f);
        instance.reset();
    }

    // The host has shut down: no entry is left open.
    EXPECT_FALSE(moduleExit());
    dlclose(module);
}

TEST(JuceHostTest, MissingBundleIsNotListed)
{
    Vst3TestHost host;
    EXPECT_TRUE(host.ListClasses(std::string(FENMAR_VST3_BUNDLE) + ".missing").empty());
}

} // namespace
} // namespace Halvorn::Testing
