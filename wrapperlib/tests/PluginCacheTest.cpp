#include "PlugInsManagerTestSupport.h"

#include "HalvornProcessor/LoadProcessorFactories.h"
#include "HalvornProcessor/PlugInsManager.h"
#include "HalvornProcessor/PluginGC.h"

#include <gtest/gtest.h>

#include <set>
#include <system_error>
#include <thread>

namespace Halvorn::WrapperLib
{
namespace
{

using Halvorn::Testing::FakeCall;
using Testing::FakeEngineLink;
using Testing::FakeParametersModifier;
using Testing::FakeParams;
using Testing::LineRecorder;

constexpr int32_t kMain = 0;
constexpr int32_t kOther = 1;

/** A manager with two processors of the fake engine, "Main" (main, id 0) and "Other" (id 1): three slots. */
class PluginCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Testing::DescriptionLoadTest::ResetRegistries();
        CLog::DestroyInstance();
        mLog = std::make_unique<LineRecorder>(std::initializer_list<const char*> { "init", "description", "process" });
        ASSERT_NE(mFake.Get(), nullptr);
        mFake->Reset();
        mFake->mConfig.mVersion = 6;
        mFake->mConfig.mParams = FakeParams({ { "Level", 0 } });
        ProcessorDescriptors::GetInstance()->AddDescriptor(FENMAR_FAKE_ENGINE, "Main", true);
        ProcessorDescriptors::GetInstance()->AddDescriptor(FENMAR_FAKE_ENGINE, "Other", false);
    }

    void TearDown() override
    {
        mManager.reset();
        mLog.reset();
        Testing::DescriptionLoadTest::ResetRegistries();
        CLog::DestroyInstance();
    }

    template <typename Manager = PlugInsManager>
    void MakeManager()
    {
        mManager = std::make_unique<Manager>();
        ASSERT_TRUE(mManager->Init(&mOwner, nullptr));
        ASSERT_TRUE(mManager->LoadPlugInsFactories());
        ASSERT_EQ(mManager->GetSlotCount(), 3u);
    }

    /** Calls of an operation in the fake's log. */
    std::vector<FakeCall> CallsOf(const std::string& op)
    {
        std::vector<FakeCall> found;
        for (const FakeCall& call : mFake->Calls())
            if (call.mOp == op)
                found.push_back(call);
        return found;
    }

    /** Waits until the deferred-destruction worker has destroyed `count` engines. */
    std::vector<FakeCall> WaitForDestroyed(size_t count)
    {
        std::vector<FakeCall> destroyed = CallsOf("Destroy");
        while (destroyed.size() < count)
        {
            std::this_thread::yield();
            destroyed = CallsOf("Destroy");
        }
        return destroyed;
    }

    /** A cached-to-be record of a processor, created like the cache creates them. */
    ProcessorSlot NewInstance(int32_t processorId)
    {
        ProcessorSlot record;
        EXPECT_TRUE(mManager->InitEngine(record, processorId, 0, false));
        return record;
    }

    FakeEngineLink mFake;
    FakeParametersModifier mOwner;
    std::unique_ptr<LineRecorder> mLog;
    std::unique_ptr<PlugInsManager> mManager;
};

TEST_F(PluginCacheTest, WithoutACacheReplacedEnginesAreDestroyedOffTheCallerExceptTheMain)
{
    MakeManager();
    ProcessorSlot& slot1 = mManager->GetPrimarySlot(1);
    ASSERT_TRUE(mManager->PutProcessorInstanceInSlot(slot1, kOther, 0));
    ASSERT_TRUE(slot1.HasInstance());

    // The other processor's engine is not kept: the worker destroys it on its own thread.
    EXPECT_TRUE(mManager->PutProcessorInstanceInSlot(slot1, -1, 0));
    EXPECT_FALSE(slot1.HasInstance());
    EXPECT_EQ(mManager->GetCache().Size(), 0u);
    const std::vector<FakeCall> destroyed = WaitForDestroyed(1);
    EXPECT_NE(destroyed[0].mThread, std::this_thread::get_id());

    // The main processor's engine is always kept, and told so; taking it back re-uses it.
    mManager->TakeProcessorFromSlot(0);
    EXPECT_FALSE(mManager->GetPrimarySlot(0).HasInstance());
    ASSERT_EQ(mManager->GetCache().Size(), 1u);
    EXPECT_EQ(CallsOf("OnEnterCache").size(), 1u);
    const size_t created = CallsOf("CreateProcessor").size();
    EXPECT_TRUE(mManager->PutProcessorInstanceInSlot(mManager->GetPrimarySlot(0), kMain, 25));
    EXPECT_TRUE(mManager->GetPrimarySlot(0).HasInstance());
    EXPECT_EQ(mManager->GetCache().Size(), 0u);
    EXPECT_EQ(CallsOf("CreateProcessor").size(), created);
    EXPECT_EQ(CallsOf("OnLeaveCache").size(), 1u);
}

TEST_F(PluginCacheTest, QuotasDefaultToNoneOfFourAndTheirMinimumIsCappedByTheMaximum)
{
    MakeManager();
    const PlugInsManager::Quota unset = mManager->GetQuota(9);
    EXPECT_EQ(unset.minCount, 0u);
    EXPECT_EQ(unset.maxCount, 4u);

    // {2, 1} is taken as {1, 1}: one engine is pre-created, not two.
    mManager->SetCacheSize(5);
    mManager->SetQuota(kOther, 2, 1);
    mManager->InitEngineCache();
    EXPECT_EQ(mManager->GetQuota(kOther).minCount, 1u);
    EXPECT_EQ(mManager->GetCache().Count(kOther), 1u);

    // At the maximum, a further engine of that processor is not kept.
    ProcessorSlot extra = NewInstance(kOther);
    EXPECT_FALSE(mManager->AddToCacheOrDestroy(extra));
    EXPECT_EQ(mManager->GetCache().Count(kOther), 1u);
}

TEST_F(PluginCacheTest, PreFillCreatesOnlyWhatTheCacheSizeLeavesRoomFor)
{
    // Size 3 with one used slot and one cached entry: a minimum of 5 creates one more engine.
    MakeManager();
    mManager->SetCacheSize(3);
    ProcessorSlot record = NewInstance(kOther);
    ASSERT_TRUE(mManager->AddToCacheOrDestroy(record));
    const size_t createdBefore = CallsOf("CreateProcessor").size();
    mManager->SetQuota(kOther, 5, 10);
    mManager->InitEngineCache();
    EXPECT_EQ(CallsOf("CreateProcessor").size(), createdBefore + 1);
    EXPECT_EQ(mManager->GetCache().Count(kOther), 2u);
}

TEST_F(PluginCacheTest, PreFillCreatesNothingWhenTheSlotsFillTheCacheSize)
{
    // Size 1 with two used slots and an empty cache: nothing.
    MakeManager();
    mManager->SetCacheSize(1);
    ASSERT_TRUE(mManager->PutProcessorInstanceInSlot(mManager->GetPrimarySlot(1), kOther, 0));
    const size_t createdBefore = CallsOf("CreateProcessor").size();
    mManager->SetQuota(kOther, 3, 10);
    mManager->InitEngineCache();
    EXPECT_EQ(CallsOf("CreateProcessor").size(), createdBefore);
    EXPECT_EQ(mManager->GetCache().Size(), 0u);
}

TEST_F(PluginCacheTest, PreFillCreatesEnginesOnPoolThreads)
{
    MakeManager();
    mManager->SetCacheSize(6);
    mManager->SetQuota(kOther, 4, 4);
    mManager->InitEngineCache();
    EXPECT_EQ(mManager->GetCache().Count(kOther), 4u);
    const std::vector<FakeCall> created = CallsOf("CreateProcessor");
    ASSERT_EQ(created.size(), 5u); // the main engine, then the four of the pool
    for (size_t i = 1; i < created.size(); ++i)
        EXPECT_NE(created[i].mThread, std::this_thread::get_id());
    EXPECT_TRUE(mLog->Contains("init", "Initializing audio engine cache..."));

    // A cached engine fills an empty slot without creating one.
    EXPECT_TRUE(mManager->PutProcessorInstanceInSlot(mManager->GetPrimarySlot(2), kOther, 0));
    EXPECT_EQ(CallsOf("CreateProcessor").size(), 5u);
    EXPECT_EQ(mManager->GetCache().Count(kOther), 3u);
}

TEST_F(PluginCacheTest, EvictionSparesProcessorsAtTheirMinimum)
{
    MakeManager();
    mManager->SetCacheSize(3);
    mManager->SetQuota(kOther, 1, 4);
    ProcessorSlot record = NewInstance(kOther);
    ASSERT_TRUE(mManager->AddToCacheOrDestroy(record));
    // One instance of Other, minimum 1: nothing may go.
    EXPECT_FALSE(mManager->MakeRoomInCache());
    EXPECT_EQ(mManager->GetCache().Count(kOther), 1u);

    // With a second one above the minimum, the oldest goes (to the worker).
    ProcessorSlot second = NewInstance(kOther);
    ASSERT_TRUE(mManager->AddToCacheOrDestroy(second));
    EXPECT_TRUE(mManager->MakeRoomInCache());
    EXPECT_EQ(mManager->GetCache().Count(kOther), 1u);
    WaitForDestroyed(1);
}

TEST_F(PluginCacheTest, AProcessorThatCannotBeCreatedLeavesNoEntry)
{
    ProcessorDescriptors::GetInstance()->AddDescriptor(FENMAR_FAKE_ENGINE_NO_FACTORY, "Broken", false);
    mManager = std::make_unique<PlugInsManager>();
    ASSERT_TRUE(mManager->Init(&mOwner, nullptr));
    EXPECT_FALSE(mManager->LoadPlugInsFactories());
    mManager->SetCacheSize(4);
    mManager->SetQuota(2, 1, 1);
    mManager->SetQuota(kOther, 1, 1);
    mManager->InitEngineCache();
    EXPECT_TRUE(mLog->Contains("init", "Failed to create processor for Broken"));
    EXPECT_EQ(mManager->GetCache().Count(2), 0u);
    EXPECT_EQ(mManager->GetCache().Count(kOther), 1u);
}

/** A manager whose pool threads cannot be started. */
class ThreadlessManager : public PlugInsManager
{
protected:
    std::thread StartCacheThread(std::function<void()>) override
    {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
};

TEST_F(PluginCacheTest, WithoutPoolThreadsTheCacheFillsWhenEnginesAreNeeded)
{
    MakeManager<ThreadlessManager>();
    mManager->SetCacheSize(3);
    mManager->SetQuota(kOther, 2, 4);
    mManager->InitEngineCache();
    EXPECT_TRUE(mLog->Contains("init", "Engine cache: could not start a creation thread"));
    EXPECT_EQ(mManager->GetCache().Size(), 0u);

    EXPECT_TRUE(mManager->PutProcessorInstanceInSlot(mManager->GetPrimarySlot(1), kOther, 0));
    EXPECT_TRUE(mManager->GetPrimarySlot(1).handler->IsInitialized());
}

TEST(PluginGCTest, EveryQueuedEngineIsDestroyedExactlyOnceByTheEnd)
{
    FakeEngineLink fake;
    ASSERT_NE(fake.Get(), nullptr);
    fake->Reset();
    DynamicLibrary library;
    const ProcessorFactories factories = LoadProcessorFactories(library, FENMAR_FAKE_ENGINE);
    ASSERT_NE(factories.second, nullptr);
    {
        PluginGC gc;
        EXPECT_TRUE(gc.IsRunning());
        for (int i = 0; i < 5; ++i)
        {
            ProcessorSlot record;
            record.handler = std::make_unique<PlugInHandler>("Fake Engine", 0, factories.second, nullptr);
            record.processorId = 1;
            gc.Add(std::move(record));
            EXPECT_FALSE(record.HasInstance());
            EXPECT_EQ(record.processorId, -1);
        }
    } // whatever the worker has not destroyed yet goes with it
    size_t destroyed = 0;
    for (const FakeCall& call : fake->Calls())
        destroyed += call.mOp == "Destroy" ? 1 : 0;
    EXPECT_EQ(destroyed, 5u);
    delete factories.first;
    delete factories.second;
}

} // namespace
} // namespace Halvorn::WrapperLib
