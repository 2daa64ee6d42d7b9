// The mixer over the real plug-ins manager and process-data manager, with the fake engine bound to
// a small test instrument.

#include "FakeBridgeController.h"
#include "HalvornProcessor/PlugInsMixer.h"
#include "HalvornProcessor/ProcessDataManager.h"
#include "HalvornProcessor/ProcessDataManagerPlugIns.h"
#include "PlugInsManagerTestSupport.h"
#include "PlugInsMixerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::TestHostBlock;

class PlugInsMixerManagersTest : public Testing::FakeInstrumentTest
{
};

TEST_F(PlugInsMixerManagersTest, TheMixerRendersTheBoundEngineAndYieldsItsSlotToATakingWriter)
{
    Load();
    ASSERT_TRUE(Bind());
    ProcessDataManager processData(ProcessDataManager::TimerStart::kManual);
    ProcessDataManagerPlugIns bridge(*mManager);
    Testing::FakeBridgeController controller;
    processData.SetUp(&controller, &bridge);

    PlugInsMixer mixer;
    ASSERT_TRUE(mixer.Init(mManager.get(), &processData));
    mixer.SetSampleRate(48000.0f, {});
    SlotTransitionState state;
    TestHostBlock host(512);
    host.mEvents.AddNote(true, 60, 10);

    ClearCalls();
    ASSERT_TRUE(mixer.Process(host.Block(512), state));
    EXPECT_EQ(processData.GetHeldNoteCount(0), 1); // the host note went through the manager's conversion
    const std::vector<std::string> ops = mFake->Ops();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "Process"), 512 / 32);
    EXPECT_TRUE(std::none_of(host.mLeft.begin(), host.mLeft.end(), [](float s) { return s == TestHostBlock::kStale; }));
    EXPECT_NE(host.mLeft[511], 0.0f);

    // A writer takes the engine out of the slot while the audio thread goes on: the writer gets
    // the slot, and the audio thread never waits for it.
    host.mEvents.mEvents.clear();
    std::atomic<bool> taken { false };
    std::thread writer(
        [&]
        {
            mManager->TakeProcessorFromSlot(0);
            taken.store(true);
        });
    do
        mixer.Process(host.Block(512), state);
    while (!taken.load());
    writer.join();
    EXPECT_FALSE(mManager->GetPrimarySlot(0).HasInstance());
    EXPECT_FALSE(mixer.Process(host.Block(512), state));
    EXPECT_TRUE(std::all_of(host.mLeft.begin(), host.mLeft.end(), [](float s) { return s == 0.0f; }));
}

} // namespace
} // namespace Halvorn::WrapperLib
