// The allocation counter of the audio-thread checks, proven against the real bundle: what the module
// allocates on the counting thread is counted, what the test or another thread allocates is not.
#include <pluginterfaces/fst/fst.h>

#include "AudioThreadAllocations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <thread>

namespace Halvorn::Testing
{
namespace
{

intptr_t AnswerVersion(AEffect*, int opcode, int, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

class AudioThreadAllocationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mHandle = dlopen(FENMAR_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(mHandle, nullptr) << dlerror();
        mMain = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(mHandle, "VSTPluginMain"));
        ASSERT_NE(mMain, nullptr);
        ASSERT_TRUE(AudioThreadAllocations::WatchModule(FENMAR_VST3_MODULE));
    }
    void TearDown() override
    {
        if (mHandle != nullptr)
            dlclose(mHandle);
    }

    /** Makes an effect and closes it again: the module allocates for sure. */
    void MakeAndCloseEffect()
    {
        AEffect* effect = mMain(&AnswerVersion);
        ASSERT_NE(effect, nullptr);
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }

    void* mHandle = nullptr;
    AEffect* (*mMain)(audioMasterCallback) = nullptr;
};

TEST_F(AudioThreadAllocationsTest, ModuleThatIsNotLoadedCannotBeWatched)
{
    EXPECT_FALSE(AudioThreadAllocations::WatchModule("/nonexistent/Nothing.so"));
    EXPECT_FALSE(AudioThreadAllocations::WatchModule(""));
}

TEST_F(AudioThreadAllocationsTest, CountsWhatTheModuleAllocatesOnTheCountingThreadWithItsStack)
{
    AudioThreadAllocations::Begin();
    MakeAndCloseEffect();
    const AudioThreadAllocations::Report report = AudioThreadAllocations::End();
    EXPECT_GT(report.mCount, 0u);
    ASSERT_FALSE(report.mFirstStacks.empty());
    EXPECT_LE(report.mFirstStacks.size(), report.mCount);
    EXPECT_NE(report.mFirstStacks.front().find("[watched]"), std::string::npos) << report.mFirstStacks.front();
}

TEST_F(AudioThreadAllocationsTest, IgnoresTheTestsOwnAllocationsAndOtherThreads)
{
    AudioThreadAllocations::Begin();
    // The executable's own allocations, through each entry: not the module's.
    void* volatile fromMalloc = std::malloc(64);
    void* volatile fromCalloc = std::calloc(4, 16);
    void* volatile fromRealloc = std::realloc(fromMalloc, 4096);
    void* volatile fromAligned = std::aligned_alloc(64, 256);
    int* volatile fromNew = new int[32];
    // The module allocating on another thread: not the counting thread.
    std::thread other([this] { MakeAndCloseEffect(); });
    other.join();
    const AudioThreadAllocations::Report report = AudioThreadAllocations::End();
    delete[] fromNew;
    std::free(fromAligned);
    std::free(fromRealloc);
    std::free(fromCalloc);
    EXPECT_EQ(report.mCount, 0u) << (report.mFirstStacks.empty() ? "" : report.mFirstStacks.front());

    // Counting is off after End, and each span starts from zero.
    MakeAndCloseEffect();
    AudioThreadAllocations::Begin();
    EXPECT_EQ(AudioThreadAllocations::End().mCount, 0u);
}

} // namespace
} // namespace Halvorn::Testing
