// The instrument's life in a host: instances created, initialised, prepared, played and released
// over and over, two at once, and the whole host coming and going; each instance keeps its own sound.
#include "ValidationSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Halvorn::Testing
{
namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

/** A sound of its own: the values the tests' other sound changes, plus another algorithm. */
void GiveOwnSound(Vst3TestHost::Instance& instance)
{
    for (const auto& [name, value] : kSoundChanges)
        ASSERT_TRUE(instance.SetParameter(name, value)) << name;
    ASSERT_TRUE(instance.SetParameter("Algorithm", 0.75f));
}

TEST(ValidationLifecycleTest, TwoInstancesPlayingTogetherSoundAsEachDoesAlone)
{
    Vst3TestHost host;
    // Each alone, then released.
    std::vector<float> aloneOwn;
    std::vector<float> aloneDefault;
    {
        std::unique_ptr<Vst3TestHost::Instance> own = PreparedInstrument(host, kRate, kBlock);
        ASSERT_NE(own, nullptr);
        GiveOwnSound(*own);
        aloneOwn = RenderSettledNote(*own, kBlock);
    }
    {
        std::unique_ptr<Vst3TestHost::Instance> plain = PreparedInstrument(host, kRate, kBlock);
        ASSERT_NE(plain, nullptr);
        aloneDefault = RenderSettledNote(*plain, kBlock);
    }
    ASSERT_GT(Peak(aloneOwn), 1e-3f);
    ASSERT_GT(Peak(aloneDefault), 1e-3f);
    ASSERT_GT(LargestDifference(aloneOwn, aloneDefault), 1e-3f) << "the two sounds must differ";

    // Both alive and processing, block for block in turn, created in the other order.
    std::unique_ptr<Vst3TestHost::Instance> plain = PreparedInstrument(host, kRate, kBlock);
    std::unique_ptr<Vst3TestHost::Instance> own = PreparedInstrument(host, kRate, kBlock);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(own, nullptr);
    GiveOwnSound(*own);
    std::vector<float> togetherOwn;
    std::vector<float> togetherDefault;
    // The schedule of RenderSettledNote: 40 settling blocks, a note held 12 blocks, 12 more.
    for (int block = 0; block < 64; ++block)
    {
        for (Vst3TestHost::Instance* instance : { own.get(), plain.get() })
        {
            if (block == 40)
                instance->NoteOn(60, 0.8f, 0);
            if (block == 52)
                instance->NoteOff(60, 0);
        }
        const std::vector<std::vector<float>> a = own->Render(kBlock);
        const std::vector<std::vector<float>> b = plain->Render(kBlock);
        if (block < 40)
            continue;
        for (const std::vector<float>& channel : a)
            togetherOwn.insert(togetherOwn.end(), channel.begin(), channel.end());
        for (const std::vector<float>& channel : b)
            togetherDefault.insert(togetherDefault.end(), channel.begin(), channel.end());
    }
    EXPECT_LE(LargestDifference(togetherOwn, aloneOwn), 1e-6f);
    EXPECT_LE(LargestDifference(togetherDefault, aloneDefault), 1e-6f);
    EXPECT_FLOAT_EQ(own->GetParameter("Algorithm").value_or(-1.0f), 0.75f);
    EXPECT_NE(plain->GetParameter("Algorithm").value_or(-1.0f), 0.75f);
}

TEST(ValidationLifecycleTest, RepeatedCreatePrepareRenderReleaseCyclesSoundTheSame)
{
    Vst3TestHost host;
    // Every other cycle is prepared at another rate first, as a host's settings change does; the
    // block it renders there moves the engine's free-running parts, so each kind of cycle has a
    // sound of its own, which every later cycle of its kind repeats.
    std::vector<float> first[2];
    for (int cycle = 0; cycle < 10; ++cycle)
    {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        std::unique_ptr<Vst3TestHost::Instance> instance = PreparedInstrument(host, kRate, kBlock);
        ASSERT_NE(instance, nullptr);
        const int kind = cycle % 2;
        if (kind == 1)
        {
            instance->Prepare(96000.0, 64);
            instance->Render(64);
            instance->Prepare(kRate, kBlock);
        }
        const std::vector<float> played = RenderSettledNote(*instance, kBlock);
        ASSERT_GT(Peak(played), 1e-3f);
        if (cycle < 2)
            first[kind] = played;
        else
            EXPECT_LE(LargestDifference(played, first[kind]), 1e-6f);
    }
}

TEST(ValidationLifecycleTest, TheModuleLoadedAgainByNewHostsPlaysTheSameSound)
{
    // Each host loads the module, plays and shuts down (ModuleExit); the next one starts afresh.
    std::vector<float> first;
    for (int load = 0; load < 3; ++load)
    {
        SCOPED_TRACE("load " + std::to_string(load));
        Vst3TestHost host;
        std::unique_ptr<Vst3TestHost::Instance> instance = PreparedInstrument(host, kRate, kBlock);
        ASSERT_NE(instance, nullptr);
        GiveOwnSound(*instance);
        const std::vector<float> played = RenderSettledNote(*instance, kBlock);
        ASSERT_GT(Peak(played), 1e-3f);
        if (load == 0)
            first = played;
        else
            EXPECT_LE(LargestDifference(played, first), 1e-6f);
    }
}

} // namespace
} // namespace Halvorn::Testing
