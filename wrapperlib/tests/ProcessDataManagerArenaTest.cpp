#include "FakeBridgeController.h"
#include "HalvornProcessor/MessageArena.h"
#include "HostEventFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::BridgeBench;
using Testing::FakeHostBlock;
using Testing::LineRecorder;
using Result = MessageArena::ReleaseResult;

TEST(MessageArenaTest, AllocationFollowsTheRingRulesAndReleaseKeepsQueueOrder)
{
    auto arena = std::make_unique<MessageArena>();
    uint8_t* first = arena->Allocate(100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(arena->ExpectedAddress(), first);
    EXPECT_EQ(arena->Allocate(8193), nullptr) << "a payload above 8,192 bytes never uses the arena";

    uint8_t* second = arena->Allocate(8192);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, first + 100);
    EXPECT_EQ(arena->Release(second, 8192), Result::kOutOfOrder) << "only the oldest payload may go";
    EXPECT_EQ(arena->Release(nullptr, 1), Result::kInvalidFree);
    EXPECT_EQ(arena->Release(first, 100), Result::kOk);
    EXPECT_EQ(arena->Release(second, 8192), Result::kOk);
    EXPECT_EQ(arena->GetReadPosition(), 8292u);
}

TEST(MessageArenaTest, AWrapNeedsTheReaderBeyondThePayloadSize)
{
    auto arena = std::make_unique<MessageArena>();
    ASSERT_EQ(arena->Release(arena->Allocate(100), 100), Result::kOk);
    // Write position 32,769 (past the ring) with the read position at 100.
    for (uint64_t size : { 8192u, 8192u, 8192u, 8093u })
        ASSERT_NE(arena->Allocate(size), nullptr);
    ASSERT_EQ(arena->GetWritePosition(), 32769u);
    ASSERT_EQ(arena->GetReadPosition(), 100u);

    EXPECT_EQ(arena->Allocate(100), nullptr) << "100 bytes need the reader above 100";
    uint8_t* wrapped = arena->Allocate(99);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(arena->GetWritePosition(), 99u);
    EXPECT_EQ(arena->Allocate(1), nullptr) << "behind the reader a payload must end before it";

    // The reader releases the four old payloads, then finds the wrapped one at the start.
    uint64_t read = 100;
    for (uint64_t size : { 8192u, 8192u, 8192u, 8093u })
    {
        ASSERT_EQ(arena->Release(arena->ExpectedAddress(), size), Result::kOk);
        read += size;
    }
    EXPECT_EQ(arena->GetReadPosition(), read);
    EXPECT_EQ(arena->ExpectedAddress(), wrapped);
    EXPECT_EQ(arena->Release(wrapped, 99), Result::kOk);
    EXPECT_EQ(arena->GetReadPosition(), 99u);
}

class ArenaThroughManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        mRecorder = std::make_unique<LineRecorder>(std::initializer_list<const char*> { "process", "message" });
        ParamDescriptor table = Testing::MakeDescriptor("Table");
        table.mDefaultValue = ParamValue(std::vector<uint8_t>(8).data(), 8);
        table.mFlags |= ParamFlags::kVariableSize;
        mTable = mBench.AddVst(table, 4);
        ParamDescriptor meter = table;
        meter.mName = "Meter";
        meter.mCanLoseMessageFromProcessor = true;
        mMeter = mBench.AddVst(meter, 5);
        mBench.Start();
    }
    void TearDown() override
    {
        mRecorder.reset();
        CLog::DestroyInstance();
    }

    /** Tear-down of one block whose engine reported `messages`. */
    void EngineSends(std::vector<DataPacket> messages)
    {
        ProcessDataWithBuffers record;
        record.dataOut.packets = messages.data();
        record.dataOut.count = static_cast<uint32_t>(messages.size());
        FakeHostBlock host;
        ASSERT_TRUE(mBench.mManager->TearDownHalvornProcessData(record, host.mData, 0, mBench.mHandler.get(), true));
        EXPECT_EQ(record.dataOut.count, 0u);
    }

    static DataPacket Message(int32_t engineId, const std::vector<uint8_t>& bytes)
    {
        DataPacket packet;
        packet.index = engineId;
        packet.size = bytes.size();
        packet.data = bytes.data();
        return packet;
    }

    BridgeBench mBench;
    std::unique_ptr<LineRecorder> mRecorder;
    uint32_t mTable = 0;
    uint32_t mMeter = 0;
};

TEST_F(ArenaThroughManagerTest, EngineMessagesReachTheControllerWithTheirBytesAndFreeTheArena)
{
    const std::vector<uint8_t> small(20, 7);
    const std::vector<uint8_t> large(8193, 9);
    EngineSends({ Message(4, small), Message(4, large), Message(5, large), Message(77, small) });
    EXPECT_TRUE(
        mRecorder->Contains("parameters", "Audio Engine parameter not found on processor (ProcessorParamId =77)"));
    EXPECT_EQ(mBench.mManager->GetArenaFallbackCount(0), 1u) << "the 8,193-byte message went to malloc";

    mBench.mManager->timerCallback();
    const auto received = mBench.mController.TakeReceived();
    ASSERT_EQ(received.size(), 2u) << "the Meter may lose messages: its large one is dropped";
    for (const auto& value : received)
    {
        EXPECT_EQ(value.mOrigin, ParamChangeOrigin::kProcessor);
        EXPECT_EQ(value.mId, mTable);
    }
    EXPECT_EQ(received[0].mValue, ParamValue(small.data(), small.size()));
    EXPECT_EQ(received[1].mValue, ParamValue(large.data(), large.size()));
    const MessageArena& arena = mBench.mManager->GetQueues().mMessageOutputQueue[0].mArena;
    EXPECT_EQ(arena.GetReadPosition(), arena.GetWritePosition());
    EXPECT_TRUE(mRecorder->Contains("process", "engine messages copied outside the message arena"))
        << "the fallback is reported by the timer";
}

TEST_F(ArenaThroughManagerTest, MoreMessagesThanTheQueueHoldsAreCutWithOneLog)
{
    const std::vector<uint8_t> bytes(16, 1);
    std::vector<DataPacket> messages(600, Message(4, bytes));
    EngineSends(messages);
    EXPECT_EQ(mRecorder->Messages("process", "error").size(), 1u);
    EXPECT_TRUE(mRecorder->Contains("process", "overflow too many output messages"));
    mBench.mManager->timerCallback();
    EXPECT_EQ(mBench.mController.TakeReceived().size(), 512u);
}

TEST_F(ArenaThroughManagerTest, AControllerThatThrowsDoesNotEscapeTheTimerNorKeepThePayload)
{
    struct ThrowingController : Testing::FakeBridgeController
    {
        void SetParamValueFromSource(int32_t, uint32_t, ParamValue&) override { throw std::logic_error("listener"); }
    } throwing;
    mBench.mManager->SetUp(&throwing, &mBench.mPlugIns);
    const std::vector<uint8_t> bytes(40, 3);
    EngineSends({ Message(4, bytes), Message(4, bytes) });
    EXPECT_NO_THROW(mBench.mManager->timerCallback());
    const MessageArena& arena = mBench.mManager->GetQueues().mMessageOutputQueue[0].mArena;
    EXPECT_EQ(arena.GetReadPosition(), 80u) << "both payloads were released";
    EXPECT_TRUE(mRecorder->Contains("message", "working quit unexpectedly"));
}

} // namespace
} // namespace Halvorn::WrapperLib
