#include "HalvornProcessor/ProcessDataWithBuffers.h"

#include <gtest/gtest.h>

namespace Halvorn::WrapperLib
{
namespace
{

ptrdiff_t OffsetIn(const ProcessDataWithBuffers& record, const void* p)
{
    return static_cast<const uint8_t*>(p) - record.GetStorage();
}

TEST(ProcessDataWithBuffersTest, ListsPointAtTheirFixedPlacesInTheStorageBlock)
{
    ProcessDataWithBuffers record;
    EXPECT_EQ(OffsetIn(record, record.dataIn.packets), 0x0);
    EXPECT_EQ(OffsetIn(record, record.midiIn.packets), 0x18000);
    EXPECT_EQ(OffsetIn(record, record.midiOut.packets), 0x1C000);
    EXPECT_EQ(OffsetIn(record, record.slotMidiOut), 0x30040);
    for (uint32_t slot = 0; slot < kMaxSlotMidiOutputs; ++slot)
    {
        EXPECT_EQ(OffsetIn(record, record.slotMidiOut[slot]), 0x30000 + 16 * slot);
        EXPECT_EQ(OffsetIn(record, record.slotMidiOut[slot]->packets), 0x20000 + 0x4000 * slot);
        EXPECT_EQ(record.slotMidiOut[slot]->count, 0u);
    }
    EXPECT_EQ(OffsetIn(record, record.paramsIn.packets), 0x30060);
    EXPECT_EQ(OffsetIn(record, record.paramsOut.packets), 0x60060);
    // The owning pointer follows the engine's record directly.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&record) + 216 - reinterpret_cast<const uint8_t*>(&record), 216);
    EXPECT_EQ(*reinterpret_cast<const uint8_t* const*>(reinterpret_cast<const uint8_t*>(&record) + 216), record.GetStorage());
}

TEST(ProcessDataWithBuffersTest, StartsEmptyWithDefaultTransportAndUnsetIds)
{
    ProcessDataWithBuffers record;
    EXPECT_EQ(record.legacyTransport.sampleRate, 44100.0f);
    EXPECT_EQ(record.legacyTransport.tempo, 120.0f);
    EXPECT_EQ(record.transport.sampleRate, 44100.0f);
    EXPECT_EQ(record.transport.tempo, 120.0f);
    EXPECT_EQ(record.midiIn.count + record.paramsIn.count + record.dataIn.count + record.paramsOut.count +
                  record.dataOut.count + record.midiOut.count,
              0u);
    EXPECT_EQ(record.dataOut.packets, nullptr); // provided by the engine
    EXPECT_EQ(record.numSlotMidiOut, 0u);
    for (uint32_t i : { 0u, 1u, kMaxParameterChanges - 1 })
    {
        EXPECT_EQ(record.paramsIn.packets[i].id, -1);
        EXPECT_EQ(record.paramsIn.packets[i].sampleOffset, 0);
        EXPECT_EQ(record.paramsIn.packets[i].value, 0.0f);
    }
    for (uint32_t i : { 0u, kMaxDataChanges - 1 })
    {
        EXPECT_EQ(record.dataIn.packets[i].index, -1);
        EXPECT_EQ(record.dataIn.packets[i].size, 0u);
    }
    EXPECT_EQ(record.paramsOut.packets[kMaxOutputParameterChanges - 1].id, 0);
}

} // namespace
} // namespace Halvorn::WrapperLib
