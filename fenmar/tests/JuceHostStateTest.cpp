// The host state through an independent VST3 host (JUCE's): the chunk the plug-in's component
// saves, handed to a fresh instance, gives the same parameter values and the same audio.
#include "Vst3TestHost.h"

#include "TestMemoryStream.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace Halvorn::Testing
{
namespace
{

using Steinberg::int32;
using Steinberg::int64;
using Steinberg::kResultOk;
using Steinberg::tresult;

constexpr int kBlock = 256;
const std::map<std::string, float>& kChanges = Halvorn::Testing::kSoundChanges;


class JuceHostStateTest : public ::testing::Test
{
protected:
    std::unique_ptr<Vst3TestHost::Instance> MakeInstance()
    {
        std::string error;
        std::unique_ptr<Vst3TestHost::Instance> instance = mHost.Create(FENMAR_VST3_BUNDLE, "Fenmar V", error);
        EXPECT_NE(instance, nullptr) << error;
        if (instance == nullptr)
            return instance;
        instance->Prepare(48000.0, kBlock);
        // Digital silence between notes: the output stage's faint analogue noise is switched off.
        EXPECT_TRUE(instance->SetParameter("DAC Resolution", 1.0f));
        instance->Render(kBlock);
        return instance;
    }
    static Steinberg::Vst::IComponent* Component(Vst3TestHost::Instance& instance)
    {
        return static_cast<Steinberg::Vst::IComponent*>(instance.GetComponent());
    }
    static std::map<std::string, float> HostValues(const Vst3TestHost::Instance& instance)
    {
        std::map<std::string, float> values;
        for (const auto& [name, changed] : kChanges)
            values[name] = instance.GetParameter(name).value_or(-1.0f);
        return values;
    }
    /**
     * The values as the plug-in's edit controller answers them, which is what a host reads back
     * after handing over a state (JUCE's own setStateInformation does so; this test calls the
     * component directly and so reads them itself).
     */
    static std::map<std::string, float> ControllerValues(Vst3TestHost::Instance& instance)
    {
        std::map<std::string, float> values;
        Steinberg::Vst::IEditController* controller = nullptr;
        if (Component(instance)->queryInterface(Steinberg::Vst::IEditController::iid,
                                                reinterpret_cast<void**>(&controller)) != kResultOk)
            return values;
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            controller->getParameterInfo(i, info);
            std::string title;
            for (const Steinberg::char16* c = info.title; *c != 0; ++c)
                title += static_cast<char>(*c);
            if (kChanges.count(title) != 0)
                values[title] = static_cast<float>(controller->getParamNormalized(info.id));
        }
        controller->release();
        return values;
    }
    /**
     * The plug-in applies a state on its own message thread, in the order work reaches it; its
     * getState is built there too, so once one has answered, the state before it is applied.
     */
    static void WaitUntilApplied(Vst3TestHost::Instance& instance)
    {
        Halvorn::Testing::MemoryStream barrier;
        EXPECT_EQ(Component(instance)->getState(&barrier), kResultOk);
    }

    Vst3TestHost mHost;
};

TEST_F(JuceHostStateTest, AStateGivesAFreshInstanceTheSameValuesAndTheSameAudio)
{
    std::unique_ptr<Vst3TestHost::Instance> original = MakeInstance();
    ASSERT_NE(original, nullptr);
    for (const auto& [name, value] : kChanges)
        ASSERT_TRUE(original->SetParameter(name, value)) << name;
    const std::vector<float> played = RenderSettledNote(*original, kBlock);
    ASSERT_GT(*std::max_element(played.begin(), played.end()), 1e-3f) << "the note is not heard";

    Halvorn::Testing::MemoryStream saved;
    ASSERT_EQ(Component(*original)->getState(&saved), kResultOk);
    ASSERT_EQ(saved.mBytes.rfind("22 serialization::archive", 0), 0u);
    const std::map<std::string, float> values = HostValues(*original);
    for (const auto& [name, value] : kChanges)
        EXPECT_NEAR(values.at(name), value, 1e-6f) << name;

    original.reset();

    // The reference: a fresh instance with the same history given the same state; the voices of
    // a load start silent and the engine's free-running parts depend on the blocks it processed.
    std::vector<float> reference;
    {
        std::unique_ptr<Vst3TestHost::Instance> first = MakeInstance();
        ASSERT_NE(first, nullptr);
        Halvorn::Testing::MemoryStream stream(saved.mBytes);
        ASSERT_EQ(Component(*first)->setState(&stream), kResultOk);
        WaitUntilApplied(*first);
        reference = RenderSettledNote(*first, kBlock);
        ASSERT_GT(*std::max_element(reference.begin(), reference.end()), 1e-3f);
    }

    std::unique_ptr<Vst3TestHost::Instance> fresh = MakeInstance();
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(ControllerValues(*fresh), values);
    Halvorn::Testing::MemoryStream restored(saved.mBytes);
    ASSERT_EQ(Component(*fresh)->setState(&restored), kResultOk);
    WaitUntilApplied(*fresh);
    const std::map<std::string, float> restoredValues = ControllerValues(*fresh);
    ASSERT_EQ(restoredValues.size(), kChanges.size());
    for (const auto& [name, value] : restoredValues)
        EXPECT_FLOAT_EQ(value, values.at(name)) << name;
    EXPECT_LE(LargestDifference(RenderSettledNote(*fresh, kBlock), reference), 1e-6f);
    fresh.reset();

    // The state is what makes that sound: an instance left at its defaults sounds otherwise.
    std::unique_ptr<Vst3TestHost::Instance> untouched = MakeInstance();
    ASSERT_NE(untouched, nullptr);
    EXPECT_GT(LargestDifference(RenderSettledNote(*untouched, kBlock), reference), 1e-3f);
}

} // namespace
} // namespace Halvorn::Testing
