#include "fenmarProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using namespace Halvorn::Processor;
using Ostrand::FenmarSynth::fenmarProcessor;

class FenmarProcessorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mProcessor = std::make_unique<fenmarProcessor>();
        DrainNotices();
    }

    std::vector<DataPacket> DrainNotices()
    {
        DataPacket* list = nullptr;
        uint32_t count = 0;
        EXPECT_TRUE(mProcessor->GetOutputDataChanges(&list, &count));
        return list != nullptr ? std::vector<DataPacket>(list, list + count) : std::vector<DataPacket> {};
    }

    std::unique_ptr<fenmarProcessor> mProcessor;
};

TEST_F(FenmarProcessorTest, ValuesAreClampedToTheNormalisedRange)
{
    // A NaN counts as unchanged: the stored value stays.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float cases[][2] = { { 0.25f, 0.25f }, { -1.0f, 0.0f }, { 1.5f, 1.0f }, { 1.0f, 1.0f }, { nan, 0.5f } };
    for (const auto& [in, expected] : cases)
    {
        SCOPED_TRACE(in);
        ASSERT_TRUE(mProcessor->SetParameterValue(1944, 0.5f));
        ASSERT_TRUE(mProcessor->SetParameterValue(1944, in));
        float value = -1.0f;
        ASSERT_TRUE(mProcessor->GetParameterValue(1944, &value));
        EXPECT_EQ(value, expected);
    }
}

TEST_F(FenmarProcessorTest, ValueIndicesStopBeforeTheDataBlocks)
{
    for (const uint32_t index : { 0u, 1961u })
    {
        EXPECT_TRUE(mProcessor->SetParameterValue(index, 0.5f)) << index;
        float value = 0.0f;
        EXPECT_TRUE(mProcessor->GetParameterValue(index, &value)) << index;
        EXPECT_EQ(value, 0.5f);
    }
    for (const uint32_t index : { 1962u, 1971u, 1972u, 0xFFFFFFFFu })
    {
        EXPECT_FALSE(mProcessor->SetParameterValue(index, 0.5f)) << index;
        float value = -7.0f;
        EXPECT_FALSE(mProcessor->GetParameterValue(index, &value)) << index;
        EXPECT_EQ(value, -7.0f) << "left alone";
    }
    EXPECT_FALSE(mProcessor->GetParameterValue(0, nullptr));
}

TEST_F(FenmarProcessorTest, DataBlocksNeedTheirExactSize)
{
    struct Case
    {
        uint32_t index;
        uint32_t size;
    };
    const Case cases[] = { { 1962, 6 }, { 1963, 384 }, { 1968, 384 }, { 1969, 24 }, { 1970, 4 }, { 1971, 8 } };
    std::vector<uint8_t> buffer(512, 0xAB);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        for (const int32_t wrong : { int32_t(c.size) - 1, int32_t(c.size) + 1, 0, -1 })
        {
            int32_t setSize = wrong;
            EXPECT_FALSE(mProcessor->SetParameterData(c.index, buffer.data(), &setSize));
            uint32_t getSize = uint32_t(wrong);
            EXPECT_FALSE(mProcessor->GetParameterData(c.index, buffer.data(), &getSize));
        }
        int32_t size = int32_t(c.size);
        EXPECT_FALSE(mProcessor->SetParameterData(c.index, nullptr, &size));
        EXPECT_FALSE(mProcessor->SetParameterData(c.index, buffer.data(), nullptr));
        EXPECT_TRUE(mProcessor->SetParameterData(c.index, buffer.data(), &size));
    }
    // Float parameters and indices past the table have no data.
    for (const uint32_t index : { 0u, 1961u, 1972u })
    {
        int32_t size = 4;
        uint32_t getSize = 4;
        EXPECT_FALSE(mProcessor->SetParameterData(index, buffer.data(), &size)) << index;
        EXPECT_FALSE(mProcessor->GetParameterData(index, buffer.data(), &getSize)) << index;
    }
}

TEST_F(FenmarProcessorTest, StoredBlocksReadBackAndOutputBlocksIgnoreWrites)
{
    // A wrong-size write leaves the stored routing as it was.
    const std::array<uint8_t, 6> matrix = { 0x01, 0x23, 0x45, 0x67, 0x89, 0x0A };
    int32_t size = 6;
    ASSERT_TRUE(mProcessor->SetParameterData(1962, matrix.data(), &size));
    const std::array<uint8_t, 6> other = {};
    size = 5;
    EXPECT_FALSE(mProcessor->SetParameterData(1962, other.data(), &size));
    std::array<uint8_t, 6> readMatrix = {};
    uint32_t readSize = 6;
    ASSERT_TRUE(mProcessor->GetParameterData(1962, readMatrix.data(), &readSize));
    EXPECT_EQ(readMatrix, matrix);

    // Each operator keeps its own level-scaling block.
    for (uint32_t op = 0; op < 6; ++op)
    {
        std::array<uint8_t, 384> block;
        block.fill(uint8_t(op + 1));
        size = 384;
        ASSERT_TRUE(mProcessor->SetParameterData(1963 + op, block.data(), &size));
    }
    for (uint32_t op = 0; op < 6; ++op)
    {
        std::array<uint8_t, 384> block = {};
        readSize = 384;
        ASSERT_TRUE(mProcessor->GetParameterData(1963 + op, block.data(), &readSize));
        EXPECT_EQ(block.front(), op + 1);
        EXPECT_EQ(block.back(), op + 1);
    }

    // The oscilloscope blocks are outputs: writes are accepted and change nothing.
    std::array<uint8_t, 24> junk;
    junk.fill(0xFF);
    for (const auto& [index, blockSize] : { std::pair { 1969u, 24 }, std::pair { 1970u, 4 }, std::pair { 1971u, 8 } })
    {
        size = blockSize;
        EXPECT_TRUE(mProcessor->SetParameterData(index, junk.data(), &size));
    }
    std::array<float, 6> frequencies;
    frequencies.fill(-1.0f);
    readSize = 24;
    ASSERT_TRUE(mProcessor->GetParameterData(1969, frequencies.data(), &readSize));
    EXPECT_EQ(frequencies, (std::array<float, 6> {}));
    float rate = 0.0f;
    readSize = 4;
    ASSERT_TRUE(mProcessor->GetParameterData(1970, &rate, &readSize));
    EXPECT_EQ(rate, 44100.0f);
    std::array<uint8_t, 8> stream;
    stream.fill(0xEE);
    readSize = 8;
    ASSERT_TRUE(mProcessor->GetParameterData(1971, stream.data(), &readSize));
    EXPECT_EQ(stream, (std::array<uint8_t, 8> {}));
}

TEST_F(FenmarProcessorTest, RateChangesAreAnnouncedOncePerHandOut)
{
    // Two changes before the hand-out give one notice with the latest rate.
    const ProcessSetup first { 48000.0f };
    const ProcessSetup second { 96000.0f };
    ASSERT_TRUE(mProcessor->Setup(&first));
    ASSERT_TRUE(mProcessor->Setup(&second));
    std::vector<DataPacket> notices = DrainNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].index, 1970);
    EXPECT_EQ(notices[0].size, 4u);
    EXPECT_EQ(*static_cast<const float*>(notices[0].data), 96000.0f);
    EXPECT_EQ(mProcessor->GetSampleRate(), 96000.0f);

    // The same rate again is not a change; invalid rates change nothing.
    ASSERT_TRUE(mProcessor->Setup(&second));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float invalid : { 0.0f, -1.0f, nan })
    {
        const ProcessSetup setup { invalid };
        EXPECT_FALSE(mProcessor->Setup(&setup));
    }
    EXPECT_FALSE(mProcessor->Setup(nullptr));
    EXPECT_TRUE(DrainNotices().empty());
    EXPECT_EQ(mProcessor->GetSampleRate(), 96000.0f);
}

TEST_F(FenmarProcessorTest, ProcessToleratesMissingAndOddBuffers)
{
    EXPECT_TRUE(mProcessor->Process(nullptr));

    std::array<float, 64> left;
    left.fill(1.0f);
    float* outputs[] = { left.data(), nullptr, nullptr };
    ProcessData data {};
    data.outputs = outputs;
    data.numOutputs = 3;
    data.numFrames = 64; // not an engine block: silence
    EXPECT_TRUE(mProcessor->Process(&data));
    for (const float sample : left)
    {
        ASSERT_EQ(sample, 0.0f);
    }

    data.outputs = nullptr;
    EXPECT_TRUE(mProcessor->Process(&data));
}

TEST_F(FenmarProcessorTest, HandOutOperationsRefuseNullArguments)
{
    DataPacket* notices = nullptr;
    MIDIPacket* events = nullptr;
    uint32_t count = 0;
    EXPECT_FALSE(mProcessor->GetOutputDataChanges(nullptr, &count));
    EXPECT_FALSE(mProcessor->GetOutputDataChanges(&notices, nullptr));
    EXPECT_FALSE(mProcessor->GetOutputMidiEvents(nullptr, &count));
    EXPECT_FALSE(mProcessor->GetOutputMidiEvents(&events, nullptr));
    EXPECT_TRUE(mProcessor->GetOutputParameterChanges(nullptr, nullptr));
    EXPECT_FALSE(mProcessor->GetParameterInfo(0, nullptr));
    ParamInfo info {};
    EXPECT_FALSE(mProcessor->GetParameterInfoWithId(0, nullptr, &info));
}

} // namespace
