// The host-visible parameters as a strict host moves them: each one to its ends and to random values
// while notes are held, and values changed from an automation thread while the audio thread
// processes and the message thread hands them to the edit controller.
#include "ValidationSupport.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace Halvorn::Testing
{
namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;

/** The notes held while parameters move; struck again now and then, as a sound may end them. */
void StrikeChord(Vst3TestHost::Instance& instance)
{
    instance.NoteOn(48, 0.9f, 0);
    instance.NoteOn(60, 0.7f, 3);
    instance.NoteOn(67, 0.5f, 17);
}

TEST(ValidationParameterTest, EveryParameterAtItsEndsAndAtRandomValuesKeepsTheOutputClean)
{
    Vst3TestHost host;
    std::unique_ptr<Vst3TestHost::Instance> instance = CreateInstrument(host);
    ASSERT_NE(instance, nullptr);
    instance->Prepare(kRate, kBlock);
    const std::vector<int> indices = instance->GetAutomatableParameterIndices();
    ASSERT_GT(indices.size(), 50u);

    std::mt19937 random(20261217u);
    std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);
    struct Pass
    {
        const char* name;
        std::function<float()> value;
    };
    const std::vector<Pass> passes = { { "0", [] { return 0.0f; } },
                                       { "1", [] { return 1.0f; } },
                                       { "random", [&] { return anyValue(random); } } };
    for (const Pass& pass : passes)
    {
        SCOPED_TRACE(std::string("every parameter at ") + pass.name);
        StrikeChord(*instance);
        OutputScan scan;
        // One parameter after the other, each carried by a block of its own; the values add up.
        for (size_t i = 0; i < indices.size(); ++i)
        {
            instance->SetParameterAt(indices[i], pass.value());
            scan.Add(instance->Render(kBlock));
            if (i % 64 == 63)
                StrikeChord(*instance);
            if (scan.mNonFinite != 0)
            {
                ADD_FAILURE() << "non-finite output after " << instance->GetParameterName(indices[i]);
                break;
            }
        }
        // And a while with all of them at once.
        for (int block = 0; block < 50; ++block)
            scan.Add(instance->Render(kBlock));
        for (const int note : { 48, 60, 67 })
            instance->NoteOff(note, 0);
        for (int block = 0; block < 50; ++block)
            scan.Add(instance->Render(kBlock));
        EXPECT_TRUE(scan.IsClean()) << scan.Describe();
        // The edit controller hears of the values on the host's message thread.
        instance->HandleMessages(20);
    }
}

TEST(ValidationParameterTest, ChangesFromAnAutomationThreadWhileTheAudioThreadProcessesKeepTheOutputClean)
{
    Vst3TestHost host;
    std::unique_ptr<Vst3TestHost::Instance> instance = CreateInstrument(host);
    ASSERT_NE(instance, nullptr);
    instance->Prepare(kRate, kBlock);
    const std::vector<int> indices = instance->GetAutomatableParameterIndices();
    ASSERT_FALSE(indices.empty());
    Steinberg::Vst::IEditController* controller = ControllerOf(*instance);
    ASSERT_NE(controller, nullptr);
    std::vector<Steinberg::Vst::ParamID> ids;
    for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info {};
        if (controller->getParameterInfo(i, info) == Steinberg::kResultOk &&
            (info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate) != 0)
            ids.push_back(info.id);
    }
    ASSERT_FALSE(ids.empty());

    // The audio thread plays 600 blocks with notes starting and stopping; the automation thread
    // moves parameters until it is done, through the host's parameters (handed to the edit
    // controller on this, the message thread) and, as some hosts do, straight to the edit
    // controller, reading values back as a host's display does.
    std::atomic<bool> audioDone { false };
    OutputScan scan;
    std::thread audio(
        [&]
        {
            for (int block = 0; block < 600; ++block)
            {
                if (block % 40 == 0)
                    StrikeChord(*instance);
                if (block % 40 == 25)
                    for (const int note : { 48, 60, 67 })
                        instance->NoteOff(note, 0);
                scan.Add(instance->Render(kBlock));
            }
            audioDone = true;
        });
    std::thread automation(
        [&]
        {
            std::mt19937 random(7u);
            std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);
            for (size_t step = 0; !audioDone; ++step)
            {
                instance->SetParameterAt(indices[step % indices.size()], anyValue(random));
                const Steinberg::Vst::ParamID id = ids[(step * 7) % ids.size()];
                controller->setParamNormalized(id, anyValue(random));
                (void)controller->getParamNormalized(ids[(step * 13) % ids.size()]);
                (void)instance->GetParameterAt(indices[(step * 3) % indices.size()]);
                std::this_thread::yield();
            }
        });
    while (!audioDone)
        instance->HandleMessages(5);
    audio.join();
    automation.join();
    instance->HandleMessages(20);
    EXPECT_TRUE(scan.IsClean()) << scan.Describe();
    // What the edit controller answers now is a value a host can show.
    for (const Steinberg::Vst::ParamID id : ids)
    {
        const double value = controller->getParamNormalized(id);
        EXPECT_TRUE(value >= 0.0 && value <= 1.0) << "parameter " << id << " reads " << value;
    }
}

} // namespace
} // namespace Halvorn::Testing
