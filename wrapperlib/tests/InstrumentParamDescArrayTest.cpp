#include "Params/InstrumentParamDescArray.h"
#include "LogRecorder.h"
#include "LogTestSupport.h"
#include "Params/InstrumentParamDescProxy.h"
#include "TestDescriptors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::AddNext;
using Testing::MakeDescriptor;

constexpr uint32_t kInt = ParamIds::kInternalBit;
constexpr uint32_t kFenmar = 25;

class InstrumentParamDescArrayTest : public testing::Test
{
protected:
    Halvorn::Testing::FreshLogger mFreshLogger;
    Testing::FreshDescriptorRegistry mFreshRegistry;
};

TEST_F(InstrumentParamDescArrayTest, SetsAreCreatedOnceAndFoundWithoutCreating)
{
    EXPECT_EQ(InstrumentParamDescArray::FindInstrumentDescriptors(kFenmar), nullptr);
    ParameterDescriptors* set = InstrumentParamDescArray::EnsureInstrument(kFenmar);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(InstrumentParamDescArray::EnsureInstrument(kFenmar), set);
    EXPECT_EQ(InstrumentParamDescArray::FindInstrumentDescriptors(kFenmar), set);
    EXPECT_EQ(&InstrumentParamDescArray::GetInstrumentDescriptors(kFenmar), set);
    EXPECT_EQ(&InstrumentParamDescArray::GetInstance()->GetDescriptors(kFenmar), set);

    // Id 0 ("no product") is never found by FindInstrumentDescriptors, even once it has a set.
    InstrumentParamDescArray::EnsureInstrument(0);
    EXPECT_EQ(InstrumentParamDescArray::FindInstrumentDescriptors(0), nullptr);
    EXPECT_NO_THROW(InstrumentParamDescArray::GetInstrumentDescriptors(0));
}

TEST_F(InstrumentParamDescArrayTest, UnknownInstruments)
{
    Halvorn::Testing::LogRecorder recorder("parameters");
    try
    {
        InstrumentParamDescArray::GetInstrumentDescriptors(7);
        FAIL();
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "unordered_map::at: key not found");
    }
    EXPECT_EQ(InstrumentParamDescArray::GetVstParamCount(7), 0u);
    EXPECT_EQ(InstrumentParamDescArray::GetInternalParamCount(7), 0u);
    EXPECT_EQ(InstrumentParamDescArray::GetFirstMIDICCHelperVstIndex(7), 0xFFFFFFFFu);
    EXPECT_EQ(InstrumentParamDescArray::GetParamIdFromName(7, "A"), std::nullopt);
    EXPECT_EQ(InstrumentParamDescArray::GetGlobalParamIdFromName(7, "A"), std::nullopt);
    EXPECT_EQ(InstrumentParamDescArray::GetMidiChannelParamId(7, { 1, 0 }), 0u);
    uint32_t id = 1234;
    EXPECT_FALSE(InstrumentParamDescArray::GetParamIdFromEngineParamId(7, 0, 3, id));
    EXPECT_EQ(id, 1234u);

    // The table has one slot per catalogue row: other ids are refused and logged.
    EXPECT_EQ(InstrumentParamDescArray::EnsureInstrument(InstrumentParamDescArray::kInstrumentCount), nullptr);
    EXPECT_EQ(InstrumentParamDescArray::FindInstrumentDescriptors(0xFFFFFFFFu), nullptr);
    EXPECT_THROW(InstrumentParamDescArray::GetInstrumentDescriptors(105), std::out_of_range);
    ASSERT_EQ(recorder.At("error").size(), 1u);
    EXPECT_NE(InstrumentParamDescArray::EnsureInstrument(104), nullptr);
}

TEST_F(InstrumentParamDescArrayTest, CountsNamesAndEngineIds)
{
    ParameterDescriptors& set = *InstrumentParamDescArray::EnsureInstrument(kFenmar);
    AddNext(set, MakeDescriptor("Level"));
    AddNext(set, MakeDescriptor("Pan"));
    AddNext(set, MakeDescriptor("Table"), true);
    set.SetFirstMIDIHelper(2);
    set.SetDescriptorPlugInsBinding(1, std::nullopt, 10);
    set.SetDescriptorPlugInsBinding(kInt, std::nullopt, 11);

    EXPECT_EQ(InstrumentParamDescArray::GetVstParamCount(kFenmar), 2u);
    EXPECT_EQ(InstrumentParamDescArray::GetInternalParamCount(kFenmar), 1u);
    EXPECT_EQ(InstrumentParamDescArray::GetFirstMIDICCHelperVstIndex(kFenmar), 2u);
    EXPECT_EQ(InstrumentParamDescArray::GetParamIdFromName(kFenmar, "Table"), kInt);
    EXPECT_EQ(InstrumentParamDescArray::GetSlotParamName(2, "Pan"), "_Slot2_Pan");

    uint32_t id = 0;
    EXPECT_TRUE(InstrumentParamDescArray::GetParamIdFromEngineParamId(kFenmar, 2, 10, id));
    EXPECT_EQ(id, 2000001u);
    EXPECT_TRUE(InstrumentParamDescArray::GetParamIdFromEngineParamId(kFenmar, 2, 11, id));
    EXPECT_EQ(id, kInt | 2000000u);
    id = 99;
    EXPECT_FALSE(InstrumentParamDescArray::GetParamIdFromEngineParamId(kFenmar, 0, 12, id));
    EXPECT_EQ(id, 99u);
}

TEST_F(InstrumentParamDescArrayTest, GlobalIdsFromSlotQualifiedNames)
{
    ParameterDescriptors& set = *InstrumentParamDescArray::EnsureInstrument(kFenmar);
    AddNext(set, MakeDescriptor("A"));
    AddNext(set, MakeDescriptor("Cutoff"));
    AddNext(set, MakeDescriptor("_Slot2Cutoff"));
    AddNext(set, MakeDescriptor("Int"), true);

    struct Case
    {
        const char* mName;
        std::optional<uint32_t> mId;
    };
    const Case cases[] = {
        { "Cutoff", 1u },
        { "_Slot2_Cutoff", 2000001u },
        { "_Slot0_Cutoff", 1u },
        { "_Slot12_Cutoff", 12000001u },
        { "_Slot2_Int", kInt | 2000000u },
        { "_Slot2Cutoff", 2u },            // no "_" after the number: the whole name, slot 0
        { "_Slotx_Cutoff", std::nullopt }, // no number: looked up whole
        { "_Slot_Cutoff", std::nullopt },
        { "_Slot2_", std::nullopt },
        { "_Slot99999999999_A", std::nullopt }, // beyond any slot: looked up whole
        { "Missing", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstrumentParamDescArray::GetGlobalParamIdFromName(kFenmar, c.mName), c.mId) << c.mName;
}

TEST_F(InstrumentParamDescArrayTest, ProxyLookups)
{
    InstrumentParamDescProxy proxy(3, kFenmar);
    ASSERT_NE(InstrumentParamDescArray::FindInstrumentDescriptors(kFenmar), nullptr);
    ParameterDescriptors& set = InstrumentParamDescArray::GetInstrumentDescriptors(kFenmar);
    AddNext(set, MakeDescriptor("Level"));
    AddNext(set, MakeDescriptor("Data"), true);

    EXPECT_EQ(proxy.GetDescriptor(kFenmar, 0).mName, "Level");
    EXPECT_EQ(proxy.GetDescriptor(kFenmar, kInt).mName, "Data");
    EXPECT_TRUE(proxy.GetDescriptor(30, 0).mName.empty()); // no set: the proxy's own default

    auto parameters = std::make_unique<Halvorn::Testing::LogRecorder>("parameters");
    EXPECT_FALSE(InstrumentParamDescProxy::IsOutOfRange(kFenmar, 0, true));
    EXPECT_TRUE(InstrumentParamDescProxy::IsOutOfRange(kFenmar, 1, true));
    EXPECT_FALSE(InstrumentParamDescProxy::IsOutOfRange(kFenmar, 0, false));
    EXPECT_TRUE(InstrumentParamDescProxy::IsOutOfRange(kFenmar, 1, false));
    EXPECT_THROW(InstrumentParamDescProxy::IsOutOfRange(30, 0, true), std::out_of_range);
    const auto errors = parameters->At("error");
    parameters.reset(); // one recorder at a time
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("InstrumentParamDescProxy: out of range vst param index "), std::string::npos);
    EXPECT_NE(errors[0].find("[LOG] ## inSlotParamIdx = 1"), std::string::npos);
    EXPECT_NE(errors[0].find("[LOG] ## inInstrumentId = 25"), std::string::npos);
    EXPECT_NE(errors[1].find("InstrumentParamDescProxy: out of range internal param index "), std::string::npos);

    Halvorn::Testing::LogRecorder internal("internal");
    uint32_t slot = 0;
    EXPECT_FALSE(proxy.GetSlotIdFromParamId(3000000, slot));
    EXPECT_EQ(slot, 3u);
    EXPECT_TRUE(proxy.GetSlotIdFromParamId(kInt | 1000000u, slot));
    EXPECT_EQ(slot, 1u);
    const auto slotErrors = internal.At("error");
    ASSERT_EQ(slotErrors.size(), 1u);
    EXPECT_NE(slotErrors[0].find("out of range slot id "), std::string::npos);
    EXPECT_NE(slotErrors[0].find("[LOG] ## outSlotId = 3"), std::string::npos);
    EXPECT_NE(slotErrors[0].find("[LOG] ## mSlotNb = 3"), std::string::npos);
}

/**
 * Creators and readers at once: readers never lock, and each sees either no set or a complete one
 * (ThreadSanitizer checks the publication); racing creators agree on one set per instrument.
 */
TEST_F(InstrumentParamDescArrayTest, ConcurrentCreatorsAndReaders)
{
    constexpr uint32_t kCount = InstrumentParamDescArray::kInstrumentCount;
    std::atomic<bool> start { false };
    std::atomic<int> readersDone { 0 };
    std::vector<std::vector<ParameterDescriptors*>> created(3, std::vector<ParameterDescriptors*>(kCount));
    std::vector<std::thread> threads;
    for (int creator = 0; creator < 3; ++creator)
        threads.emplace_back(
            [&, creator]
            {
                while (!start.load())
                    std::this_thread::yield();
                for (uint32_t i = 0; i < kCount; ++i)
                {
                    const uint32_t id = creator == 1 ? kCount - 1 - i : i;
                    created[creator][id] = InstrumentParamDescArray::EnsureInstrument(id);
                }
            });
    for (int reader = 0; reader < 4; ++reader)
        threads.emplace_back(
            [&]
            {
                while (!start.load())
                    std::this_thread::yield();
                for (int round = 0; round < 200; ++round)
                    for (uint32_t id = 1; id < kCount; ++id)
                        if (const ParameterDescriptors* set = InstrumentParamDescArray::FindInstrumentDescriptors(id))
                        {
                            // Reading the set's state must not race with its construction.
                            EXPECT_EQ(set->GetVstParamCount(), 0u);
                            EXPECT_EQ(set->GetFirstMIDIHelper(), 0xFFFFFFFFu);
                        }
                ++readersDone;
            });
    start = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(readersDone.load(), 4);
    for (uint32_t id = 0; id < kCount; ++id)
    {
        ASSERT_NE(created[0][id], nullptr);
        EXPECT_EQ(created[1][id], created[0][id]);
        EXPECT_EQ(created[2][id], created[0][id]);
        EXPECT_EQ(InstrumentParamDescArray::GetInstance()->Find(id), created[0][id]);
    }
}

} // namespace
} // namespace Halvorn::WrapperLib
