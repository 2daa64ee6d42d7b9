// The instrument's parameters as an independent VST3 host (JUCE's) moves them.
#include "Vst3TestHost.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <optional>
#include <string>

namespace Halvorn::Testing
{
namespace
{

using namespace Steinberg;

/** The edit controller of the instance (the same object as its component). */
Vst::IEditController* EditControllerOf(Vst3TestHost::Instance& instance)
{
    auto* component = static_cast<Vst::IComponent*>(instance.GetComponent());
    Vst::IEditController* controller = nullptr;
    if (component == nullptr ||
        component->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&controller)) != kResultOk)
        return nullptr;
    controller->release(); // the instance keeps it alive
    return controller;
}

/** The host id of the parameter titled `title`. */
std::optional<Vst::ParamID> FindParameter(Vst::IEditController& controller, const std::string& title)
{
    for (int32 index = 0; index < controller.getParameterCount(); ++index)
    {
        Vst::ParameterInfo info {};
        if (controller.getParameterInfo(index, info) != kResultOk)
            continue;
        std::string text; // the titles are ASCII
        for (const Vst::TChar* c = info.title; *c != 0; ++c)
            text.push_back(static_cast<char>(*c));
        if (text == title)
            return info.id;
    }
    return std::nullopt;
}

TEST(JuceHostParamTest, AHostValueReadsBackAtOnce)
{
    Vst3TestHost host;
    std::string error;
    std::unique_ptr<Vst3TestHost::Instance> instance = host.Create(FENMAR_VST3_BUNDLE, "Fenmar V", error);
    ASSERT_NE(instance, nullptr) << error;
    Vst::IEditController* controller = EditControllerOf(*instance);
    ASSERT_NE(controller, nullptr);
    const std::optional<Vst::ParamID> volume = FindParameter(*controller, "Master Volume");
    ASSERT_TRUE(volume.has_value());

    // What the host sets is what it reads back, at once.
    EXPECT_EQ(controller->setParamNormalized(*volume, 0.25), kResultOk);
    EXPECT_FLOAT_EQ(static_cast<float>(controller->getParamNormalized(*volume)), 0.25f);
    EXPECT_EQ(controller->setParamNormalized(*volume, 1.5), kResultFalse);
    EXPECT_FLOAT_EQ(static_cast<float>(controller->getParamNormalized(*volume)), 0.25f);
}

TEST(JuceHostParamTest, AnAutomatedValueReachesTheEngine)
{
    Vst3TestHost host;
    std::string error;
    std::unique_ptr<Vst3TestHost::Instance> instance = host.Create(FENMAR_VST3_BUNDLE, "Fenmar V", error);
    ASSERT_NE(instance, nullptr) << error;

    // Automated through the host's parameter, the volume reaches the engine: silence at 0.
    instance->Prepare(44100.0, 512);
    ASSERT_TRUE(instance->SetParameter("Master Volume", 0.8f));
    float loud = 0.0f;
    for (int block = 0; block < 8; ++block)
        loud = std::max(loud, instance->RenderBlock(512));
    EXPECT_GT(loud, 0.0f);
    ASSERT_TRUE(instance->SetParameter("Master Volume", 0.0f));
    float quiet = 0.0f;
    for (int block = 0; block < 8; ++block)
        quiet = instance->RenderBlock(512);
    EXPECT_LT(quiet, loud * 0.01f);
}

} // namespace
} // namespace Halvorn::Testing
