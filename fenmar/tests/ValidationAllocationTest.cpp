// The audio thread never allocates: after a few warm-up blocks, no processBlock of the instrument
// makes a heap allocation of its own, while notes start and stop and while the host automates.
#include "AudioThreadAllocations.h"
#include "ValidationSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace Halvorn::Testing
{
namespace
{

constexpr int kWarmUpBlocks = 8;

/** Counts the module's allocations inside each processBlock of an instance and keeps the first stacks. */
class ProcessAllocations
{
public:
    explicit ProcessAllocations(Vst3TestHost::Instance& instance) : mInstance(instance)
    {
        mInstance.SetAroundProcess([] { AudioThreadAllocations::Begin(); },
                                   [this]
                                   {
                                       AudioThreadAllocations::Report report = AudioThreadAllocations::End();
                                       mCount += report.mCount;
                                       for (std::string& stack : report.mFirstStacks)
                                           if (mStacks.size() < 4)
                                               mStacks.push_back(std::move(stack));
                                   });
    }
    ~ProcessAllocations() { mInstance.SetAroundProcess({}, {}); }
    ProcessAllocations(const ProcessAllocations&) = delete;
    ProcessAllocations& operator=(const ProcessAllocations&) = delete;

    size_t Count() const { return mCount; }
    std::string Stacks() const
    {
        std::ostringstream text;
        for (const std::string& stack : mStacks)
            text << "--- allocation in processBlock:\n" << stack << "\n";
        return text.str();
    }

private:
    Vst3TestHost::Instance& mInstance;
    size_t mCount = 0;
    std::vector<std::string> mStacks;
};

class ValidationAllocationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mInstance = CreateInstrument(mHost);
        ASSERT_NE(mInstance, nullptr);
        ASSERT_TRUE(AudioThreadAllocations::WatchModule(FENMAR_VST3_MODULE));
        // The counter sees the plug-in's own allocations on this thread: a host value set off the
        // plug-in's message thread is posted there, which allocates.
        AudioThreadAllocations::Begin();
        mInstance->SetParameter("Master Volume", 0.5f);
        ASSERT_GT(AudioThreadAllocations::End().mCount, 0u) << "the counter does not see the plug-in";
    }

    /** Prepares and renders the warm-up blocks, with a note, uncounted. */
    void WarmUp(double rate, int block)
    {
        mInstance->Prepare(rate, block);
        mInstance->NoteOn(60, 0.8f, 0);
        for (int i = 0; i < kWarmUpBlocks; ++i)
            mInstance->Render(block);
        mInstance->NoteOff(60, 0);
        mInstance->Render(block);
    }

    Vst3TestHost mHost;
    std::unique_ptr<Vst3TestHost::Instance> mInstance;
};

TEST_F(ValidationAllocationTest, NotesStartingAndStoppingAllocateNothing)
{
    struct Case
    {
        double rate;
        int block;
    };
    for (const Case c : { Case { 48000.0, 256 }, Case { 44100.0, 31 }, Case { 192000.0, 4096 }, Case { 96000.0, 1 } })
    {
        SCOPED_TRACE("rate " + std::to_string(c.rate) + ", block " + std::to_string(c.block));
        WarmUp(c.rate, c.block);
        ProcessAllocations counted(*mInstance);
        // More notes than voices, so that voices are stolen too; starts and stops at odd offsets.
        const int blocks = std::max(64, 4096 / c.block);
        for (int block = 0; block < blocks; ++block)
        {
            const int note = 36 + (block * 5) % 48;
            mInstance->NoteOn(note, 0.5f + 0.004f * float(block % 100), block % c.block);
            if (block >= 3)
                mInstance->NoteOff(36 + ((block - 3) * 5) % 48, (block * 7) % c.block);
            mInstance->Render(c.block);
        }
        for (int note = 36; note < 84; ++note)
            mInstance->NoteOff(note, 0);
        for (int block = 0; block < 16; ++block)
            mInstance->Render(c.block);
        EXPECT_EQ(counted.Count(), 0u) << counted.Stacks();
    }
}

TEST_F(ValidationAllocationTest, AutomatingEveryParameterWhileNotesPlayAllocatesNothing)
{
    constexpr int kBlock = 128;
    WarmUp(48000.0, kBlock);
    const std::vector<int> indices = mInstance->GetAutomatableParameterIndices();
    ASSERT_FALSE(indices.empty());
    std::mt19937 random(5u);
    std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);

    ProcessAllocations counted(*mInstance);
    mInstance->NoteOn(60, 0.8f, 0);
    mInstance->NoteOn(67, 0.8f, 5);
    for (size_t i = 0; i < indices.size(); ++i)
    {
        // Several parameters a block, as automation lanes move together.
        for (size_t lane = 0; lane < 4; ++lane)
            mInstance->SetParameterAt(indices[(i + lane * 97) % indices.size()], anyValue(random));
        if (i % 50 == 0)
            mInstance->NoteOn(48 + static_cast<int>(i % 24), 0.7f, 11);
        if (i % 50 == 25)
            mInstance->NoteOff(48 + static_cast<int>((i - 25) % 24), 0);
        mInstance->Render(kBlock);
        // The host's message thread hands the values to the edit controller meanwhile.
        if (i % 32 == 0)
            mInstance->HandleMessages(1);
    }
    EXPECT_EQ(counted.Count(), 0u) << counted.Stacks();
}

} // namespace
} // namespace Halvorn::Testing
