#include "PlugInsManagerTestSupport.h"

#include "HalvornProcessor/EngineReadBack.h"
#include "HalvornProcessor/PlugInsManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::FakeInstrumentTest;

/** The fake engine bound to the test instrument; Shape is saved, Meter is not, Cutoff has engine id 0. */
class EngineReadBackTest : public FakeInstrumentTest
{
protected:
    void SetUp() override
    {
        FakeInstrumentTest::SetUp();
        Load();
        ASSERT_TRUE(Bind());
    }

    /** The engine's own change of a parameter value (as the audio thread would see it). */
    void EngineChanges(const std::string& name, float value)
    {
        mFake->mConfig.mParams[static_cast<size_t>(Index(name))].mValue = value;
    }

    static const ReadBackEntry* Find(const std::vector<ReadBackEntry>& list, int32_t paramIndex)
    {
        for (const ReadBackEntry& entry : list)
            if (entry.paramIndex == paramIndex)
                return &entry;
        return nullptr;
    }

    const ReadBackEntry* Saved(const std::string& name)
    {
        return Find(mManager->SwapReadBackLists()[0].saved, static_cast<int32_t>(LocalId(name)));
    }
    const ReadBackEntry* Other(const std::string& name)
    {
        return Find(mManager->SwapReadBackLists()[0].other, static_cast<int32_t>(LocalId(name)));
    }
};

TEST_F(EngineReadBackTest, ListsHoldBoundListenersBySavedState)
{
    const std::vector<ReadBackItem>& lists = mManager->SwapReadBackLists();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].processorId, 0);
    ASSERT_EQ(lists[0].saved.size(), 1u);
    ASSERT_EQ(lists[0].other.size(), 1u);

    const ReadBackEntry* shape = Saved("Shape");
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->engineId, Index("Shape"));
    EXPECT_EQ(shape->value, 0.5f); // the parameter's value when the lists were built
    ASSERT_NE(Other("Meter"), nullptr);
    // Cutoff listens to the engine too, but is bound to engine id 0: it is in neither list.
    EXPECT_EQ(Descriptor("Cutoff").mProcessorParamId, 0);
    EXPECT_EQ(Saved("Cutoff"), nullptr);
    EXPECT_EQ(Other("Cutoff"), nullptr);
}

TEST_F(EngineReadBackTest, OnlySavedParametersAreRefreshedUnlessTheSlotAsksForAll)
{
    EngineChanges("Shape", 0.75f);
    EngineChanges("Meter", 0.125f);
    ASSERT_TRUE(mManager->ReadBackSlotParameters(0));
    EXPECT_EQ(Saved("Shape")->value, 0.75f);
    EXPECT_EQ(Other("Meter")->value, 0.5f);

    mOwner.mReadBackEnabled[0] = true;
    ASSERT_TRUE(mManager->ReadBackSlotParameters(0));
    EXPECT_EQ(Other("Meter")->value, 0.125f);

    // Slots without an instance, or beyond the slot count, are not read.
    EXPECT_FALSE(mManager->ReadBackSlotParameters(1));
}

TEST_F(EngineReadBackTest, ASwapWithoutANewReadChangesNothing)
{
    EngineChanges("Shape", 0.25f);
    ASSERT_TRUE(mManager->ReadBackSlotParameters(0));
    EXPECT_EQ(Saved("Shape")->value, 0.25f);
    EngineChanges("Shape", 0.875f);
    // No read since the last swap: the lists stay as they are, swap after swap.
    EXPECT_EQ(Saved("Shape")->value, 0.25f);
    EXPECT_EQ(Saved("Shape")->value, 0.25f);
}

TEST_F(EngineReadBackTest, TheAudioThreadNeverWaitsForTheSwapper)
{
    // The audio thread changes the engine value and reads it back about every block; the message
    // thread swaps meanwhile and must only ever see values the engine had, in increasing order.
    constexpr int kBlocks = 3000;
    PlugInHandler* handler = mManager->GetSlotHandler(0);
    ASSERT_NE(handler, nullptr);
    const uint32_t shape = static_cast<uint32_t>(Index("Shape"));
    handler->GetProcessor()->SetParameterValue(shape, 0.0f);
    ASSERT_TRUE(mManager->ReadBackSlotParameters(0));
    ASSERT_EQ(Saved("Shape")->value, 0.0f);
    std::atomic<bool> done { false };
    int reads = 0;
    std::thread audio(
        [&]
        {
            for (int k = 1; k <= kBlocks; ++k)
            {
                handler->GetProcessor()->SetParameterValue(shape, static_cast<float>(k) / kBlocks);
                reads += mManager->ReadBackSlotParameters(0) ? 1 : 0;
            }
            done = true;
        });

    float last = 0.0f;
    bool ordered = true;
    while (!done)
    {
        const ReadBackEntry* entry = Saved("Shape");
        const float value = entry->value.GetFloat();
        ordered = ordered && value >= last && value <= 1.0f;
        last = value;
    }
    audio.join();
    EXPECT_TRUE(ordered);
    EXPECT_GT(reads, 0);

    ASSERT_TRUE(mManager->ReadBackSlotParameters(0));
    EXPECT_EQ(Saved("Shape")->value, 1.0f);
}

/** The test instrument with a data parameter that listens to the engine ("Curve", 8 bytes). */
class EngineReadBackDataTest : public FakeInstrumentTest
{
protected:
    void SetUp() override
    {
        FakeInstrumentTest::SetUp();
        Halvorn::Testing::FakeParam curve;
        curve.mName = "Curve";
        curve.mId = static_cast<int32_t>(mFake->mConfig.mParams.size());
        curve.mKind = 0;
        curve.mDataSize = 8;
        mFake->mConfig.mParams.push_back(curve);
        Load({}, R"(<param name="Curve" datasize="8" enginelistener="1" datainittype="bytes" )"
                 R"(datainitval="1,1,1,1,1,1,1,1"/>)");
        ASSERT_TRUE(Bind());
    }

    std::vector<uint8_t> CurveAfterRead(std::vector<uint8_t> engineBytes)
    {
        mFake->mConfig.mDataAnswers[static_cast<uint32_t>(Index("Curve"))] = std::move(engineBytes);
        EXPECT_TRUE(mManager->ReadBackSlotParameters(0));
        for (const ReadBackEntry& entry : mManager->SwapReadBackLists()[0].saved)
            if (entry.paramIndex == static_cast<int32_t>(LocalId("Curve")))
                return std::vector<uint8_t>(entry.value.GetData(), entry.value.GetData() + entry.value.GetSize());
        ADD_FAILURE() << "no Curve entry";
        return {};
    }
};

TEST_F(EngineReadBackDataTest, DataValuesAreReadWithinTheSizeTheEngineDeclares)
{
    EXPECT_EQ(CurveAfterRead({ 9, 8, 7, 6, 5, 4, 3, 2 }), (std::vector<uint8_t> { 9, 8, 7, 6, 5, 4, 3, 2 }));
    // More than the engine declared is cut to the declared size; less shortens the value.
    EXPECT_EQ(CurveAfterRead({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }),
              (std::vector<uint8_t> { 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ(CurveAfterRead({ 4, 3, 2, 1 }), (std::vector<uint8_t> { 4, 3, 2, 1 }));
}

} // namespace
} // namespace Halvorn::WrapperLib
