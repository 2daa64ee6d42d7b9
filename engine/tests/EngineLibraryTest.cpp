// The built engine library seen from outside, exactly as the bundle sees it: opened by path,
// driven only through the exported factory function and the binary interface.
#include "LoadedEngineLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Halvorn::Processor;
using namespace Ostrand::FenmarSynth::Testing;

/** Handler that records what the engine logs. */
class RecordingHandler : public IProcessorHandler
{
public:
    void Log(const char* message, int32_t type) override { mMessages.emplace_back(message, type); }
    void DumpDataToFile(const void*, uint64_t) override { ++mDumps; }

    std::vector<std::pair<std::string, int32_t>> mMessages;
    int mDumps = 0;
};

template <typename Record>
Record ReadRecordAt(const IProcessor* processor, size_t offset)
{
    Record record;
    std::memcpy(&record, reinterpret_cast<const char*>(processor) + offset, sizeof(record));
    return record;
}

class EngineLibraryTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { sLibrary = new LoadedEngineLibrary(FENMAR_PROCESSOR_LIBRARY_PATH); }
    static void TearDownTestSuite()
    {
        delete sLibrary;
        sLibrary = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(sLibrary->IsLoaded()) << sLibrary->GetError();
        ASSERT_NE(sLibrary->GetFactoryFunction(), nullptr);
        mFactory.reset(sLibrary->GetFactoryFunction()());
        ASSERT_NE(mFactory, nullptr);
    }

    ProcessorPtr CreateProcessor()
    {
        ProcessorPtr processor(mFactory->CreateProcessor());
        EXPECT_NE(processor, nullptr);
        return processor;
    }

    static IProcessor_V5& V5(const ProcessorPtr& processor) { return static_cast<IProcessor_V5&>(*processor); }

    static LoadedEngineLibrary* sLibrary;
    FactoryPtr mFactory;
};

LoadedEngineLibrary* EngineLibraryTest::sLibrary = nullptr;

TEST_F(EngineLibraryTest, FactoryCarriesItsTextsAndVersion)
{
    EXPECT_STREQ(mFactory->mVersion, "1.10.0");
    EXPECT_STREQ(mFactory->mVendor, "Halvorn");
    EXPECT_STREQ(mFactory->mName, "Fenmar V");
    EXPECT_EQ(mFactory->GetHighestVersion(), 5);
}

TEST_F(EngineLibraryTest, EveryCallGivesANewIndependentFactory)
{
    FactoryPtr second(sLibrary->GetFactoryFunction()());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second.get(), mFactory.get());

    ProcessorPtr fromSecond(second->CreateProcessor());
    second.reset(); // processors do not depend on their factory
    ASSERT_NE(fromSecond, nullptr);
    EXPECT_EQ(V5(fromSecond).GetVersion(), 5);
    ProcessorPtr fromFirst = CreateProcessor();
    EXPECT_NE(fromFirst, nullptr);
}

TEST_F(EngineLibraryTest, ProcessorsAreIndependent)
{
    std::array<ProcessorPtr, 4> processors;
    for (auto& processor : processors)
    {
        processor = CreateProcessor();
        ASSERT_NE(processor, nullptr);
    }
    ASSERT_TRUE(processors[1]->SetParameterValue(1944, 0.75f));
    const ProcessSetup setup { 96000.0f };
    ASSERT_TRUE(processors[2]->Setup(&setup));
    processors[0].reset();

    float value = -1.0f;
    ASSERT_TRUE(processors[1]->GetParameterValue(1944, &value));
    EXPECT_EQ(value, 0.75f);
    ASSERT_TRUE(processors[3]->GetParameterValue(1944, &value));
    EXPECT_EQ(value, 0.0f);

    float rate = 0.0f;
    uint32_t size = sizeof(rate);
    ASSERT_TRUE(processors[3]->GetParameterData(1970, &rate, &size));
    EXPECT_EQ(rate, 44100.0f);
    ASSERT_TRUE(processors[2]->GetParameterData(1970, &rate, &size));
    EXPECT_EQ(rate, 96000.0f);
}

TEST_F(EngineLibraryTest, InfoRecordsByVersionBeforeAndAfterInit)
{
    ProcessorPtr processor = CreateProcessor();
    ASSERT_NE(processor, nullptr);
    RecordingHandler handler;

    for (const bool initialised : { false, true })
    {
        SCOPED_TRACE(initialised ? "after Init" : "before Init");
        if (initialised)
        {
            ASSERT_TRUE(processor->Init(&handler));
        }
        const int32_t parameterCount = initialised ? 1972 : 0;

        // GetInfo hands out the version-5 record; mVersion tells the caller which interface it has.
        const auto* info = static_cast<const Info_V5*>(processor->GetInfo());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->mVersion, 5);
        EXPECT_EQ(info->mParameterNumber, parameterCount);
        EXPECT_EQ(info->mNumOutputs, 2);
        EXPECT_EQ(info->mNumInputs, 0);
        EXPECT_EQ(info->mNumFeedbackOutputs, 1);
        EXPECT_EQ(info->mBlockSize, 32);
        EXPECT_EQ(info->mNumAuxBuffers, 0);
        EXPECT_EQ(info->mNoMidiOutput, 0);

        // The three records sit right after the table pointer, with the handler between the first two.
        EXPECT_EQ(reinterpret_cast<const char*>(info), reinterpret_cast<const char*>(processor.get()) + 68);
        const auto v3 = ReadRecordAt<Info_V3>(processor.get(), 8);
        const auto v4 = ReadRecordAt<Info_V4>(processor.get(), 40);
        EXPECT_EQ(v3.mVersion, 3);
        EXPECT_EQ(v4.mVersion, 4);
        for (const Info_V3& record : { v3, static_cast<const Info_V3&>(v4) })
        {
            EXPECT_EQ(record.mParameterNumber, parameterCount);
            EXPECT_EQ(record.mNumOutputs, 2);
            EXPECT_EQ(record.mNumInputs, 0);
            EXPECT_EQ(record.mNumFeedbackOutputs, 1);
            EXPECT_EQ(record.mBlockSize, 32);
        }
        EXPECT_EQ(v4.mNumAuxBuffers, 0);
        const auto handlerPointer = ReadRecordAt<IProcessorHandler*>(processor.get(), 32);
        EXPECT_EQ(handlerPointer, initialised ? &handler : nullptr);
    }
}

TEST_F(EngineLibraryTest, CallerWritesItsInfoCopyOverTheVersionFiveRecord)
{
    ProcessorPtr processor = CreateProcessor();
    ASSERT_NE(processor, nullptr);
    IProcessor_V5& v5 = V5(processor);
    ASSERT_EQ(v5.GetBlockSize(48000.0f), 32u);

    Info_V5 copy = *static_cast<const Info_V5*>(processor->GetInfo());
    copy.mBlockSize = 64;
    v5.mInfo_V5 = copy;

    // Latency follows the published record; the block size answer comes from the version-3 record.
    EXPECT_EQ(v5.GetLatency(), 64);
    EXPECT_EQ(v5.GetBlockSize(48000.0f), 32u);
}

TEST_F(EngineLibraryTest, TrivialOperationResults)
{
    ProcessorPtr processor = CreateProcessor();
    ASSERT_NE(processor, nullptr);
    IProcessor_V5& p = V5(processor);
    ProcessData data {};
    const MIDIPacket packet { 0x90, 60, 100, 0, 0, 3 };

    EXPECT_EQ(p.GetVersion(), 5);
    EXPECT_EQ(p.GetParameterCount(), 1972);
    for (const float rate : { 1.0f, 22050.0f, 44100.0f, 192000.0f })
    {
        EXPECT_EQ(p.GetBlockSize(rate), 32u);
    }
    EXPECT_EQ(p.GetLatency(), 32);
    EXPECT_EQ(p.GetExtraLatency(), 0);
    EXPECT_FALSE(p.ProcessV1(&data));
    EXPECT_FALSE(p.ProcessV2(&data));
    EXPECT_FALSE(p.ProcessV3(&data));
    EXPECT_TRUE(p.ReservedOp1());
    EXPECT_TRUE(p.ReservedOp2());
    EXPECT_FALSE(p.ReservedOp3());
    EXPECT_TRUE(p.OnMidiEvent(&packet));
    EXPECT_TRUE(p.BeginBlock());
    EXPECT_TRUE(p.EndParameterChanges());
    EXPECT_TRUE(p.Reset());
    EXPECT_TRUE(p.OnTerminate());
    EXPECT_TRUE(p.Terminate());

    ParameterPacket dummy {};
    ParameterPacket* list = &dummy;
    int32_t count = 7;
    EXPECT_TRUE(p.GetOutputParameterChanges(&list, &count));
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(EngineLibraryTest, OutputHandOutsGiveEachNoticeOnceThenNull)
{
    ProcessorPtr processor = CreateProcessor();
    ASSERT_NE(processor, nullptr);
    IProcessor_V5& p = V5(processor);

    // Construction set the processor up at 44100 Hz, which is announced once.
    DataPacket* notices = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(p.GetOutputDataChanges(&notices, &count));
    ASSERT_EQ(count, 1u);
    ASSERT_NE(notices, nullptr);
    EXPECT_EQ(notices[0].index, 1970);
    EXPECT_EQ(notices[0].size, 4u);
    ASSERT_NE(notices[0].data, nullptr);
    EXPECT_EQ(*static_cast<const float*>(notices[0].data), 44100.0f);

    ASSERT_TRUE(p.GetOutputDataChanges(&notices, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(notices, nullptr);

    // Its set-up also re-applied "AllNotesOff": 128 note-offs, handed out once.
    MIDIPacket* events = nullptr;
    ASSERT_TRUE(p.GetOutputMidiEvents(&events, &count));
    ASSERT_EQ(count, 128u);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events[127].data1, 127);
    EXPECT_EQ(events[127].data2, 0);
    events = reinterpret_cast<MIDIPacket*>(&count);
    count = 5;
    ASSERT_TRUE(p.GetOutputMidiEvents(&events, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(events, nullptr);
}

TEST_F(EngineLibraryTest, InvalidSampleRateIsReportedAndRefused)
{
    ProcessorPtr processor = CreateProcessor();
    ASSERT_NE(processor, nullptr);
    RecordingHandler handler;
    ASSERT_TRUE(processor->Init(&handler));

    for (const float rate : { 0.0f, -44100.0f })
    {
        const ProcessSetup setup { rate };
        EXPECT_FALSE(processor->Setup(&setup));
    }
    ASSERT_EQ(handler.mMessages.size(), 2u);
    EXPECT_EQ(handler.mMessages[0].first, "## Fenmar V Processor - Invalid sample rate.");
    EXPECT_EQ(handler.mMessages[0].second, 2);
    EXPECT_EQ(handler.mDumps, 0);

    float rate = 0.0f;
    uint32_t size = sizeof(rate);
    ASSERT_TRUE(processor->GetParameterData(1970, &rate, &size));
    EXPECT_EQ(rate, 44100.0f);
}

TEST_F(EngineLibraryTest, ProcessWritesTheOutputAndFeedbackBuffersOnly)
{
    ProcessorPtr processor = CreateProcessor();
    ASSERT_NE(processor, nullptr);
    RecordingHandler handler;
    ASSERT_TRUE(processor->Init(&handler));
    // "DacMode" on: no output-stage noise, so silence in gives exact zeros out.
    ASSERT_TRUE(processor->SetParameterValue(1688, 1.0f));

    std::array<std::array<float, 32>, 3> buffers;
    for (auto& buffer : buffers)
    {
        buffer.fill(0.5f);
    }
    float* outputs[] = { buffers[0].data(), buffers[1].data() };
    float* feedback[] = { buffers[2].data() };
    ProcessData data {};
    data.outputs = outputs;
    data.numOutputs = 2;
    data.numFrames = 32;
    data.feedback = feedback;
    data.numFeedback = 1;
    const ProcessData before = data;

    EXPECT_TRUE(V5(processor).Process(&data));
    EXPECT_EQ(std::memcmp(&before, &data, sizeof(data)), 0);
    for (const auto& buffer : buffers)
    {
        for (const float sample : buffer)
        {
            ASSERT_EQ(sample, 0.0f);
        }
    }
}

} // namespace
