#include "PlugInsManagerTestSupport.h"

#include "HalvornProcessor/PlugInsManager.h"
#include "Params/ContentLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace Halvorn::WrapperLib
{
namespace
{

using Halvorn::Testing::FakeCall;
using Testing::FakeEngineLink;
using Testing::FakeIndex;
using Testing::FakeParametersModifier;
using Testing::FakeParams;
using Testing::LineRecorder;

/** Fresh registries, logger and fake engine for every test; the manager under test is made by the test. */
class PlugInsManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Testing::DescriptionLoadTest::ResetRegistries();
        CLog::DestroyInstance();
        mLog = std::make_unique<LineRecorder>(
            std::initializer_list<const char*> { "process", "init", "parameters", "internal", "description" });
        ASSERT_NE(mFake.Get(), nullptr);
        mFake->Reset();
        mFake->mConfig.mParams = Testing::TestInstrumentEngineParams();
    }

    void TearDown() override
    {
        mManager.reset();
        mLog.reset();
        Testing::DescriptionLoadTest::ResetRegistries();
        CLog::DestroyInstance();
    }

    /** Loads a description (fresh file) with instrument 25's main loader; fails the test when it does not load. */
    void LoadDescription(const std::string& vst, const std::string& internal = {})
    {
        const std::string text = R"(<rootnode version="1.0.0">)" +
                                 Testing::ProcessorElement("Main", FENMAR_FAKE_ENGINE) + "<vst>" + vst +
                                 "</vst><internal>" + internal + Testing::kMandatory + "</internal></rootnode>";
        const std::string folder = Halvorn::Testing::MakeTempFolder("bind");
        const std::string path = folder + "/description.xml";
        Halvorn::Testing::WriteTextFile(path, text);
        ContentLoader loader(kInstrument, true);
        ASSERT_NE(loader.Load(path, "TestHost"), 2);
    }

    /** A manager initialised and loaded with the current descriptors. */
    void MakeLoadedManager()
    {
        mManager = std::make_unique<PlugInsManager>();
        ASSERT_TRUE(mManager->Init(&mOwner, nullptr));
        ASSERT_TRUE(mManager->LoadPlugInsFactories());
    }

    uint32_t LocalId(const std::string& name) const
    {
        return *InstrumentParamDescArray::GetInstrumentDescriptors(kInstrument).GetParamIdFromName(name);
    }
    const ParamDescriptor& Descriptor(const std::string& name) const
    {
        return InstrumentParamDescArray::GetInstrumentDescriptors(kInstrument).GetDescriptor(LocalId(name));
    }
    int64_t Index(const std::string& name) { return FakeIndex(*mFake.Get(), name); }

    size_t CountOps(const std::string& op)
    {
        const std::vector<std::string> ops = mFake->Ops();
        return static_cast<size_t>(std::count(ops.begin(), ops.end(), op));
    }

    static constexpr uint32_t kInstrument = 25;
    FakeEngineLink mFake;
    FakeParametersModifier mOwner;
    std::unique_ptr<LineRecorder> mLog;
    std::unique_ptr<PlugInsManager> mManager;
};

TEST_F(PlugInsManagerTest, SlotVectorsHoldOneSlotForOneProcessorAndThreeOtherwise)
{
    const std::vector<std::pair<int, size_t>> cases { { 0, 3 }, { 1, 1 }, { 2, 3 }, { 3, 3 } };
    for (const auto& [descriptors, slots] : cases)
    {
        Testing::DescriptionLoadTest::ResetRegistries();
        for (int i = 0; i < descriptors; ++i)
            ProcessorDescriptors::GetInstance()->AddDescriptor(FENMAR_FAKE_ENGINE, "P" + std::to_string(i), i == 0);
        PlugInsManager manager;
        EXPECT_TRUE(manager.Init(&mOwner, nullptr));
        EXPECT_EQ(manager.GetSlotCount(), slots) << descriptors << " descriptors";
        EXPECT_EQ(manager.SwapReadBackLists().size(), slots);
    }
}

TEST_F(PlugInsManagerTest, LoadingInstallsAReadyMainEngineInSlotZeroOnce)
{
    ProcessorDescriptors::GetInstance()->AddDescriptor(FENMAR_FAKE_ENGINE, "Main", true);
    MakeLoadedManager();

    ProcessorSlot& slot = mManager->GetPrimarySlot(0);
    ASSERT_TRUE(slot.HasInstance());
    EXPECT_TRUE(slot.handler->IsInitialized());
    EXPECT_EQ(slot.processorId, 0);
    EXPECT_TRUE(slot.needsBinding);
    EXPECT_EQ(slot.sampleRate, 44100.0f);
    EXPECT_EQ(slot.handler->GetTag(), 25);
    EXPECT_EQ(mManager->GetSlotHandler(0), slot.handler.get());
    EXPECT_EQ(CountOps("CreateProcessor"), 1u);

    EXPECT_TRUE(mManager->LoadPlugInsFactories());
    EXPECT_TRUE(mLog->Contains("internal", "Plugins already loaded, no need to reload"));
    EXPECT_EQ(CountOps("CreateProcessor"), 1u);

    EXPECT_EQ(mManager->GetSlotHandler(1), nullptr);
    EXPECT_EQ(mLog->Messages("process", "error"), std::vector<std::string> { "invalid processor slot id" });
}

TEST_F(PlugInsManagerTest, AMissingLibraryFailsItsDescriptorOnly)
{
    ProcessorDescriptors::GetInstance()->AddDescriptor(FENMAR_FAKE_ENGINE, "Main", true);
    ProcessorDescriptors::GetInstance()->AddDescriptor("/nowhere/libmissing.so", "Missing", false);
    ProcessorDescriptors::GetInstance()->AddDescriptor(FENMAR_FAKE_ENGINE_NO_FACTORY, "NoFactory", false);
    mManager = std::make_unique<PlugInsManager>();
    ASSERT_TRUE(mManager->Init(&mOwner, nullptr));
    EXPECT_FALSE(mManager->LoadPlugInsFactories());
    EXPECT_TRUE(mManager->IsLoaded());
    EXPECT_TRUE(mManager->GetPrimarySlot(0).HasInstance());
    EXPECT_TRUE(mLog->Contains("process", "unable to find lib: /nowhere/libmissing.so"));
    EXPECT_TRUE(mLog->Contains("internal", "could not load the engine \n[LOG] ## processor_name.c_str() = Missing"));
    EXPECT_TRUE(mLog->Contains("internal", "could not load the engine \n[LOG] ## processor_name.c_str() = NoFactory"));

    // A processor without factories, or without a processor factory, leaves the slot empty with that id.
    const std::vector<std::pair<int32_t, std::string>> cases { { 1, "invalid processorid 1 for mPlugInFactories" },
                                                               { 2, "invalid handler 2 for mPlugInFactories" } };
    for (const auto& [processorId, message] : cases)
    {
        ProcessorSlot slot;
        EXPECT_FALSE(mManager->InitEngine(slot, processorId, 0, false));
        EXPECT_FALSE(slot.HasInstance());
        EXPECT_EQ(slot.processorId, processorId);
        EXPECT_TRUE(mLog->Contains("process", message)) << message;
    }
}

TEST_F(PlugInsManagerTest, PuttingAnInstanceReusesTheSlotOrEmptiesIt)
{
    ProcessorDescriptors::GetInstance()->AddDescriptor(FENMAR_FAKE_ENGINE, "Main", true);
    MakeLoadedManager();
    ProcessorSlot& slot = mManager->GetPrimarySlot(0);
    PlugInHandler* before = slot.handler.get();

    // The same processor only re-applies the set-up.
    EXPECT_TRUE(mManager->PutProcessorInstanceInSlot(slot, 0, 25));
    EXPECT_EQ(slot.handler.get(), before);
    EXPECT_EQ(CountOps("CreateProcessor"), 1u);

    // -1 creates nothing in an empty slot and only clears its id.
    ProcessorSlot empty;
    empty.processorId = 5;
    EXPECT_TRUE(mManager->PutProcessorInstanceInSlot(empty, -1, 25));
    EXPECT_EQ(empty.processorId, -1);
    EXPECT_FALSE(empty.HasInstance());
    EXPECT_EQ(CountOps("CreateProcessor"), 1u);

    // Without an owner nothing is put anywhere.
    PlugInsManager ownerless;
    ASSERT_TRUE(ownerless.Init(nullptr, nullptr));
    ProcessorSlot other;
    EXPECT_FALSE(ownerless.PutProcessorInstanceInSlot(other, 0, 25));
}

TEST_F(PlugInsManagerTest, SetUpReachesTheEngineOnlyWhenRateOrBlockSizeChanged)
{
    ProcessorDescriptors::GetInstance()->AddDescriptor(FENMAR_FAKE_ENGINE, "Main", true);
    MakeLoadedManager();
    ProcessorSlot& slot = mManager->GetPrimarySlot(0);
    const size_t setups = CountOps("Setup");

    EXPECT_TRUE(mManager->SetupProcessing({ 44100.0f }, { 0, false }));
    EXPECT_EQ(CountOps("Setup"), setups);

    EXPECT_TRUE(mManager->SetupProcessing({ 48000.0f }, { 512, true }));
    EXPECT_EQ(CountOps("Setup"), setups + 1);
    EXPECT_EQ(slot.sampleRate, 48000.0f);
    EXPECT_EQ(slot.hostBlockSize, 512u);
    EXPECT_TRUE(slot.hostBlockSizeKnown);

    // A declared size the handler refuses keeps the old one and is logged; the rate stays.
    EXPECT_TRUE(mManager->SetupProcessing({ 48000.0f }, { 4096, true }));
    EXPECT_EQ(CountOps("Setup"), setups + 1);
    EXPECT_EQ(slot.hostBlockSize, 512u);
    EXPECT_EQ(mLog->Messages("init", "error"),
              std::vector<std::string> { "error when setting processor::setup on plug in handler Fake Engine "
                                         "PlugInsManager:473 [SetUpPluginSlot] " });

    // A refused engine set-up leaves the rate at 0, so the next set-up tries again.
    mFake->mConfig.mSetupResult = false;
    EXPECT_TRUE(mManager->SetupProcessing({ 96000.0f }, { 0, false }));
    EXPECT_EQ(slot.sampleRate, 0.0f);
    EXPECT_TRUE(mLog->Contains("init", "PlugInsManager:464 [SetUpPluginSlot] "));
    EXPECT_FALSE(slot.hostBlockSizeKnown);
    mFake->mConfig.mSetupResult = true;
    EXPECT_TRUE(mManager->SetUpPluginSlot(slot));
    EXPECT_EQ(slot.sampleRate, 96000.0f);
}

TEST_F(PlugInsManagerTest, AnEngineWithDuplicateNamesFailsWithoutThrowing)
{
    mFake->mConfig.mParams = FakeParams({ { "Rate", 0 }, { "Rate", 0 } });
    ProcessorDescriptors::GetInstance()->AddDescriptor(FENMAR_FAKE_ENGINE, "Main", true);
    mManager = std::make_unique<PlugInsManager>();
    ASSERT_TRUE(mManager->Init(&mOwner, nullptr));
    EXPECT_FALSE(mManager->LoadPlugInsFactories());
    EXPECT_TRUE(mLog->Contains("internal", "could not init the engine Fake Engine"));
}

TEST_F(PlugInsManagerTest, TakingAnInstanceWaitsForTheAudioThreadToLeaveTheSlot)
{
    ProcessorDescriptors::GetInstance()->AddDescriptor(FENMAR_FAKE_ENGINE, "Main", true);
    MakeLoadedManager();
    MixerSlotFlag& flag = mManager->GetPrimaryFlag(0);
    ASSERT_TRUE(flag.TryTakeForAudio());

    std::thread writer([this] { mManager->TakeProcessorFromSlot(0); });
    while (!flag.IsWriterWaiting())
        std::this_thread::yield();
    // A waiting writer keeps the audio thread out from now on, and the instance is still there.
    flag.ReleaseFromAudio();
    writer.join();

    EXPECT_EQ(flag.GetValue(), MixerSlotFlag::kFree);
    EXPECT_FALSE(mManager->GetPrimarySlot(0).HasInstance());
    EXPECT_EQ(mManager->GetPrimarySlot(0).processorId, -1);
    EXPECT_TRUE(flag.TryTakeForAudio());
    flag.ReleaseFromAudio();
}

} // namespace
} // namespace Halvorn::WrapperLib
