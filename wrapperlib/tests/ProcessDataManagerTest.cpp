#include "FakeBridgeController.h"
#include "HostEventFakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::BridgeBench;
using Testing::FakeHostBlock;
using Testing::LineRecorder;
using Testing::MakeDescriptor;

/** The engine calls the fake saw, by operation name. */
std::vector<Halvorn::Testing::FakeCall> CallsNamed(Halvorn::Testing::FakeEngineState& state, const std::string& op)
{
    std::vector<Halvorn::Testing::FakeCall> found;
    for (const auto& call : state.Calls())
        if (call.mOp == op)
            found.push_back(call);
    return found;
}

class ProcessDataManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        mRecorder = std::make_unique<LineRecorder>(
            std::initializer_list<const char*> { "process", "message", "internal", "parameters" });
    }
    void TearDown() override
    {
        mRecorder.reset();
        CLog::DestroyInstance();
    }

    /** Set-up, engine block and tear-down of one host block of slot 0. */
    void RunBlock(ProcessDataWithBuffers& record, FakeHostBlock& host, bool process = true)
    {
        ProcessDataManager& manager = *mBench.mManager;
        ASSERT_TRUE(manager.SetUpHalvornProcessData(host.mData, record, 0, mBench.mHandler.get(), true));
        if (process)
            mBench.mHandler->Process(record);
        ASSERT_TRUE(manager.TearDownHalvornProcessData(record, host.mData, 0, mBench.mHandler.get(), true));
    }

    BridgeBench mBench;
    std::unique_ptr<LineRecorder> mRecorder;
};

TEST_F(ProcessDataManagerTest, SetUpBindsOnceAndSaysSoTheSecondTime)
{
    ProcessDataManager manager(ProcessDataManager::TimerStart::kManual);
    manager.SetUp(nullptr, nullptr);
    EXPECT_FALSE(manager.IsSetUp());
    manager.timerCallback();
    EXPECT_TRUE(mRecorder->Contains("message", "you need to call setup first"));

    manager.SetUp(&mBench.mController, &mBench.mPlugIns);
    EXPECT_TRUE(manager.IsSetUp());
    EXPECT_TRUE(mRecorder->Contains("internal", "Couldn't find \"MIDI Channel\" reserved param."));
    EXPECT_FALSE(mRecorder->Contains("internal", "second call"));
    manager.SetUp(&mBench.mController, &mBench.mPlugIns);
    EXPECT_TRUE(
        mRecorder->Contains("internal", "second call to this function processDataManager::SetUp should not happen"));
    manager.timerCallback();
    EXPECT_EQ(mBench.mController.mPublished, 1) << "each tick of a set-up manager publishes the read-back";
}

TEST_F(ProcessDataManagerTest, AUiValueReachesTheEngineInTheNextBlockAndEngineValuesReachTheController)
{
    mBench.Start();
    const float value = 0.625f;
    ASSERT_TRUE(mBench.mManager->PushParamDataToProcessorFromUIThread(2, &value, sizeof(value)));

    mBench.mState->mConfig.mOutputParamChanges = { { 3, 5, 0.25f } };
    ProcessDataWithBuffers record;
    FakeHostBlock host(64);
    RunBlock(record, host);
    const auto set = CallsNamed(*mBench.mState, "SetParameterValue");
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(set.front().mArg, 2);
    EXPECT_FLOAT_EQ(set.front().mValue, 0.625f);

    mBench.mManager->timerCallback();
    const auto received = mBench.mController.TakeReceived();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front().mOrigin, ParamChangeOrigin::kProcessor);
    EXPECT_EQ(received.front().mId, 3u) << "engine parameter 3 is bound to P3";
    EXPECT_EQ(received.front().mValue, 0.25f);
}

TEST_F(ProcessDataManagerTest, WhileTheHostDoesNotProcessAValueGoesDirectlyUnderTheSlotFlagElseItIsQueuedInOrder)
{
    mBench.Start();
    mBench.mController.mAudioRunning = false;
    ProcessDataManager& manager = *mBench.mManager;
    const float first = 0.1f;
    const float second = 0.2f;
    const float third = 0.3f;

    ASSERT_TRUE(manager.PushParamDataToProcessorFromUIThread(1, &first, sizeof(first)));
    EXPECT_EQ(CallsNamed(*mBench.mState, "SetParameterValue").size(), 1u) << "given to the engine at once";
    EXPECT_EQ(mBench.mPlugIns.mFlags[0].load(), 0) << "the flag is given back";

    mBench.mPlugIns.mFlags[0] = 1; // the audio thread holds the slot: processing is starting
    ASSERT_TRUE(manager.PushParamDataToProcessorFromUIThread(1, &second, sizeof(second)));
    mBench.mPlugIns.mFlags[0] = 0;
    ASSERT_TRUE(manager.PushParamDataToProcessorFromUIThread(1, &third, sizeof(third)));
    EXPECT_EQ(CallsNamed(*mBench.mState, "SetParameterValue").size(), 1u)
        << "the third value follows the queued second one instead of overtaking it";
    EXPECT_EQ(manager.GetQueues().mParamInputQueue[0].Size(), 2u);

    ProcessDataWithBuffers record;
    FakeHostBlock host(32);
    ASSERT_TRUE(manager.SetUpHalvornProcessData(host.mData, record, 0, mBench.mHandler.get(), true));
    ASSERT_EQ(record.paramsIn.count, 2u);
    EXPECT_FLOAT_EQ(record.paramsIn.packets[0].value, 0.2f);
    EXPECT_FLOAT_EQ(record.paramsIn.packets[1].value, 0.3f);
}

TEST_F(ProcessDataManagerTest, ADataChangeIsQueuedGivenToTheEngineAndItsBufferFreedByTheTimer)
{
    ParamDescriptor matrix = MakeDescriptor("AlgMatrix");
    matrix.mDefaultValue = ParamValue(std::vector<uint8_t>(36).data(), 36);
    const uint32_t id = mBench.AddInternal(matrix, 6);
    mBench.Start();
    ProcessDataManager& manager = *mBench.mManager;

    std::vector<uint8_t> bytes(36);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(manager.PushParamDataToProcessorFromUIThread(id, bytes.data(), bytes.size()));
    EXPECT_EQ(manager.GetQueues().mMessageInputQueue[0].Size(), 1u);
    bytes.assign(bytes.size(), 0); // the queue holds its own copy

    ProcessDataWithBuffers record;
    FakeHostBlock host(64);
    ASSERT_TRUE(manager.SetUpHalvornProcessData(host.mData, record, 0, mBench.mHandler.get(), true));
    ASSERT_EQ(record.dataIn.count, 1u);
    mBench.mHandler->Process(record);
    ASSERT_TRUE(manager.TearDownHalvornProcessData(record, host.mData, 0, mBench.mHandler.get(), true));

    const auto data = CallsNamed(*mBench.mState, "SetParameterData");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].mArg, 6);
    ASSERT_EQ(data[0].mBytes.size(), 36u);
    EXPECT_EQ(data[0].mBytes[5], 35);
    EXPECT_EQ(manager.GetQueues().mBuffersToFree[0].Size(), 1u) << "handed back after the block";
    manager.timerCallback();
    EXPECT_TRUE(manager.GetQueues().mBuffersToFree[0].IsEmpty()) << "and freed by the timer";
}

TEST_F(ProcessDataManagerTest, DataIsTakenOnlyAsFarAsTheBuffersToFreeQueueCanTakeItBack)
{
    ParamDescriptor matrix = MakeDescriptor("AlgMatrix");
    matrix.mDefaultValue = ParamValue(std::vector<uint8_t>(8).data(), 8);
    const uint32_t id = mBench.AddInternal(matrix, 6);
    mBench.Start();
    ProcessDataManager& manager = *mBench.mManager;
    // Fill the buffers-to-free queue up to three free entries, as if the timer had stalled.
    auto& toFree = manager.GetQueues().mBuffersToFree[0];
    while (toFree.FreeCount() > 3)
        ASSERT_TRUE(toFree.Push({ -1, 0, {}, 0, std::malloc(1) }));

    const uint64_t bytes = 0x1122334455667788;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(manager.PushParamDataToProcessorFromUIThread(id, &bytes, sizeof(bytes)));
    ProcessDataWithBuffers record;
    FakeHostBlock host(32);
    ASSERT_TRUE(manager.SetUpHalvornProcessData(host.mData, record, 0, mBench.mHandler.get(), true));
    EXPECT_EQ(record.dataIn.count, 3u);
    EXPECT_EQ(manager.GetQueues().mMessageInputQueue[0].Size(), 2u) << "the rest waits for the next block";
    ASSERT_TRUE(manager.TearDownHalvornProcessData(record, host.mData, 0, mBench.mHandler.get(), true));
    EXPECT_EQ(toFree.FreeCount(), 0u);
    // The destructor frees everything still pending (ASan checks that nothing leaks).
}

TEST_F(ProcessDataManagerTest, AFullParameterOutputQueueStopsCollectionUntilTheNextTick)
{
    mBench.Start();
    ProcessDataManager& manager = *mBench.mManager;
    FakeHostBlock host(32);
    auto engineReports = [&](uint32_t count)
    {
        ProcessDataWithBuffers record;
        for (uint32_t i = 0; i < count; ++i)
            record.paramsOut.packets[i] = { 1, 0, 0.5f };
        record.paramsOut.count = count;
        EXPECT_TRUE(manager.TearDownHalvornProcessData(record, host.mData, 0, mBench.mHandler.get(), true));
        EXPECT_EQ(record.paramsOut.count, 0u);
    };
    auto& queue = manager.GetQueues().mParamOutputQueue[0];
    engineReports(4000);
    engineReports(100);
    EXPECT_EQ(queue.Size(), 4096u);
    EXPECT_TRUE(manager.IsOutputOverflowing(0));
    EXPECT_TRUE(mRecorder->Contains(
        "parameters", "[AddParameterPacketOnOutputQueue] No more space available in the parameter output queue"));

    manager.timerCallback(); // takes 514 and clears the flag
    EXPECT_FALSE(manager.IsOutputOverflowing(0));
    engineReports(10);
    EXPECT_EQ(queue.Size(), 4096u - 514u + 10u);
}

TEST_F(ProcessDataManagerTest, AKeyboardNoteOfSlotZeroBecomesANoteOnEveryKeyboardRing)
{
    ParamDescriptor key = MakeDescriptor("KeyboardNote1");
    key.mTransmission = kNotTransmitted;
    const uint32_t base = mBench.AddVst(key);
    for (int n = 1; n < 128; ++n)
    {
        key.mName = "KeyboardNote" + std::to_string(n + 1);
        mBench.AddVst(key);
    }
    mBench.mController.mReserved[{ 0, 0 }] = base;
    mBench.Start();
    ProcessDataManager& manager = *mBench.mManager;

    const float half = 0.5f;
    const float zero = 0.0f;
    ASSERT_TRUE(manager.PushParamDataToProcessorFromUIThread(base + 60, &half, sizeof(half)));
    ASSERT_TRUE(manager.PushParamDataToProcessorFromUIThread(base + 60, &zero, sizeof(zero)));
    for (uint32_t slot = 0; slot < 4; ++slot)
    {
        auto& ring = manager.GetQueues().mKeyboardMidi[slot];
        MIDIPacket on;
        MIDIPacket off;
        ASSERT_TRUE(ring.Pop(on) && ring.Pop(off)) << "slot " << slot;
        EXPECT_EQ(on.status, 0x90);
        EXPECT_EQ(on.data1, 60);
        EXPECT_EQ(on.data2, 63);
        EXPECT_EQ(on.length, 3u);
        EXPECT_EQ(off.status, 0x80);
        EXPECT_EQ(off.data2, 0);
    }

    // Through the ring the note reaches the engine, and the keyboard shows it.
    ASSERT_TRUE(manager.PushParamDataToProcessorFromUIThread(base + 64, &half, sizeof(half)));
    ProcessDataWithBuffers record;
    FakeHostBlock host(32);
    int32_t gate = 0;
    ASSERT_TRUE(manager.SetUpHalvornProcessData(host.mData, record, 0, mBench.mHandler.get(), true));
    manager.SetUpMidi(host.mData, record, 0, mBench.mHandler.get(), gate);
    ASSERT_EQ(record.midiIn.count, 1u);
    EXPECT_EQ(record.midiIn.packets[0].data1, 64);
    EXPECT_EQ(manager.GetHeldNoteCount(0), 1);
    ASSERT_TRUE(manager.TearDownHalvornProcessData(record, host.mData, 0, mBench.mHandler.get(), true));
    manager.timerCallback();
    const auto received = mBench.mController.TakeReceived();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].mId, base + 64);
    EXPECT_EQ(received[0].mValue, 63.0f / 127.0f);
}

TEST_F(ProcessDataManagerTest, LinkedParametersCarryOneMinusTheValueAtEachHop)
{
    ParamDescriptor linked = MakeDescriptor("L");
    linked.mTransmission = kNotTransmitted;
    linked.mLinkedParamId = 1; // P1, engine 1
    const uint32_t oneHop = mBench.AddVst(linked);
    linked.mLinkedParamId = static_cast<int32_t>(oneHop);
    linked.mName = "LL";
    const uint32_t twoHops = mBench.AddVst(linked);
    linked.mLinkedParamId = -1;
    linked.mName = "Program";
    linked.mVstFlags = VstFlags::kIsProgramChange;
    const uint32_t program = mBench.AddVst(linked);
    linked.mVstFlags = VstFlags::kCanAutomate;
    linked.mName = "LoopA";
    linked.mLinkedParamId = static_cast<int32_t>(mBench.mSet->GetVstParamCount() + 1);
    const uint32_t loop = mBench.AddVst(linked);
    linked.mName = "LoopB";
    linked.mLinkedParamId = static_cast<int32_t>(loop);
    mBench.AddVst(linked);
    mBench.Start();

    struct Case
    {
        uint32_t mId;
        float mExpected;
    };
    for (const Case& c : { Case { 1, 0.25f }, Case { oneHop, 0.75f }, Case { twoHops, 0.25f } })
    {
        ProcessDataWithBuffers record;
        mBench.mManager->AddParameterPacketOnOutputQueue(record.paramsIn, c.mId, 9, 0, mBench.mHandler.get(), 0.25f);
        ASSERT_EQ(record.paramsIn.count, 1u) << c.mId;
        EXPECT_EQ(record.paramsIn.packets[0].id, 1) << c.mId;
        EXPECT_EQ(record.paramsIn.packets[0].sampleOffset, 9);
        EXPECT_FLOAT_EQ(record.paramsIn.packets[0].value, c.mExpected) << c.mId;
    }

    ProcessDataWithBuffers record;
    mBench.mManager->AddParameterPacketOnOutputQueue(record.paramsIn, program, 0, 0, mBench.mHandler.get(), 0.4f);
    mBench.mManager->AddParameterPacketOnOutputQueue(record.paramsIn, loop, 0, 0, mBench.mHandler.get(), 0.4f);
    EXPECT_EQ(record.paramsIn.count, 0u);
    EXPECT_TRUE(mRecorder->Contains("parameters", "linked parameters form a loop"));
    ParameterPacket shown;
    ASSERT_TRUE(mBench.mManager->GetQueues().mParamOutputQueue[0].Pop(shown)) << "a program change goes to the UI";
    EXPECT_EQ(shown.id, static_cast<int32_t>(program));
    EXPECT_FLOAT_EQ(shown.value, 0.4f);
}

TEST_F(ProcessDataManagerTest, AChangeForAnotherSlotTravelsThroughThatSlotsCrossSlotQueue)
{
    mBench.mController.mInstruments = { 25, 25 };
    mBench.mPlugIns.mProcessorIds = { 0, 0 };
    mBench.Start();
    ProcessDataManager& manager = *mBench.mManager;
    ProcessDataWithBuffers record0;
    manager.AddParameterPacketOnOutputQueue(record0.paramsIn, 1'000'002, 17, 0, mBench.mHandler.get(), 0.7f);
    EXPECT_EQ(record0.paramsIn.count, 0u);
    EXPECT_EQ(manager.GetQueues().mCrossSlotQueue[1].Size(), 1u);

    ProcessDataWithBuffers record1;
    ASSERT_TRUE(manager.SetUpParams(nullptr, record1, 1, mBench.mHandler.get()));
    ASSERT_EQ(record1.paramsIn.count, 1u);
    EXPECT_EQ(record1.paramsIn.packets[0].id, 2);
    EXPECT_EQ(record1.paramsIn.packets[0].sampleOffset, 17);
    EXPECT_FLOAT_EQ(record1.paramsIn.packets[0].value, 0.7f);
}

TEST_F(ProcessDataManagerTest, UnknownSlotsAndParametersAreRefusedWithTheirMessages)
{
    mBench.Start();
    ProcessDataManager& manager = *mBench.mManager;
    const float value = 0.5f;
    EXPECT_FALSE(manager.PushParamDataToProcessorFromUIThread(2'000'001, &value, sizeof(value)));
    EXPECT_TRUE(mRecorder->Contains("internal", "out of range slot id \n[LOG] ## outSlotId = 2\n[LOG] ## mSlotNb = 1"));
    EXPECT_FALSE(manager.PushParamDataToProcessorFromUIThread(400, &value, sizeof(value)));
    EXPECT_TRUE(mRecorder->Contains("internal", "message could not be delivered because descriptor does not exist"));

    ProcessDataWithBuffers record;
    FakeHostBlock host;
    EXPECT_FALSE(manager.SetUpHalvornProcessData(host.mData, record, 4, mBench.mHandler.get(), true));
    EXPECT_FALSE(manager.TearDownHalvornProcessData(record, host.mData, 4, mBench.mHandler.get(), true));
    EXPECT_TRUE(mRecorder->Contains("process", "Wrong slot id in TearDownHalvornProcessData: 4"));
}

TEST_F(ProcessDataManagerTest, TheMessageThreadAndTheAudioThreadMeetOnlyInTheQueues)
{
    ParamDescriptor matrix = MakeDescriptor("AlgMatrix");
    matrix.mDefaultValue = ParamValue(std::vector<uint8_t>(8).data(), 8);
    const uint32_t dataId = mBench.AddInternal(matrix, 6);
    mBench.Start();
    ProcessDataManager& manager = *mBench.mManager;
    constexpr int kValues = 20000;
    constexpr int kData = 2000;
    std::atomic<bool> pushing { true };

    // Audio thread: blocks with engine output values, until every UI value has arrived.
    std::atomic<int> valuesSeen { 0 };
    std::atomic<int> dataSeen { 0 };
    std::thread audio(
        [&]
        {
            ProcessDataWithBuffers record;
            FakeHostBlock host(32);
            host.mData.inputEvents = nullptr;
            while (pushing.load() || valuesSeen.load() < kValues || dataSeen.load() < kData)
            {
                manager.SetUpHalvornProcessData(host.mData, record, 0, mBench.mHandler.get(), true);
                valuesSeen += static_cast<int>(record.paramsIn.count);
                dataSeen += static_cast<int>(record.dataIn.count);
                record.paramsOut.packets[0] = { 3, 0, 0.5f };
                record.paramsOut.count = 1;
                manager.TearDownHalvornProcessData(record, host.mData, 0, mBench.mHandler.get(), true);
                std::this_thread::yield();
            }
        });

    // Message thread: values, data and timer ticks.
    const uint64_t bytes = 42;
    for (int i = 0; i < kValues; ++i)
    {
        const float value = static_cast<float>(i % 100) / 100.0f;
        while (!manager.PushParamDataToProcessorFromUIThread(1, &value, sizeof(value)))
            manager.timerCallback();
        if (i < kData)
            while (!manager.PushParamDataToProcessorFromUIThread(dataId, &bytes, sizeof(bytes)))
                manager.timerCallback();
        if (i % 500 == 0)
            manager.timerCallback();
    }
    pushing = false;
    audio.join();
    manager.timerCallback();

    EXPECT_EQ(valuesSeen.load(), kValues);
    EXPECT_EQ(dataSeen.load(), kData);
    EXPECT_FALSE(mBench.mController.TakeReceived().empty());
    EXPECT_TRUE(manager.GetQueues().mBuffersToFree[0].IsEmpty()) << "every data buffer came back and was freed";
}

} // namespace
} // namespace Halvorn::WrapperLib
