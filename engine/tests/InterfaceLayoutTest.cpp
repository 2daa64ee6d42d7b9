// The virtual-table slot of every interface operation: the bundle and the engine are built
// separately, so a reordered declaration would silently call the wrong operation.
#include "ProcessorInterface.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace
{
using namespace Halvorn::Processor;

// On this ABI (Itanium C++) a pointer to a virtual member function holds 1 + the byte offset
// of its slot in the virtual table.
template <typename MemberFunction>
ptrdiff_t SlotOf(MemberFunction function)
{
    struct Representation
    {
        uintptr_t pointerOrOffset;
        ptrdiff_t thisAdjustment;
    };
    static_assert(sizeof(MemberFunction) == sizeof(Representation));
    Representation representation;
    std::memcpy(&representation, &function, sizeof(representation));
    EXPECT_EQ(representation.pointerOrOffset % sizeof(void*), 1u) << "not a virtual operation";
    return ptrdiff_t((representation.pointerOrOffset - 1) / sizeof(void*));
}

TEST(InterfaceLayoutTest, ProcessorOperationsKeepTheirSlots)
{
    // Slots 13 and 14 are the destructor pair, between GetParameterInfoWithId and GetVersion.
    const std::pair<ptrdiff_t, ptrdiff_t> slots[] = {
        { SlotOf(&IProcessor_V5::GetInfo), 0 },
        { SlotOf(&IProcessor_V5::ProcessV1), 1 },
        { SlotOf(&IProcessor_V5::Setup), 2 },
        { SlotOf(&IProcessor_V5::Init), 3 },
        { SlotOf(&IProcessor_V5::Terminate), 4 },
        { SlotOf(&IProcessor_V5::ReservedOp1), 5 },
        { SlotOf(&IProcessor_V5::ReservedOp2), 6 },
        { SlotOf(&IProcessor_V5::GetParameterValue), 7 },
        { SlotOf(&IProcessor_V5::SetParameterValue), 8 },
        { SlotOf(&IProcessor_V5::GetParameterData), 9 },
        { SlotOf(&IProcessor_V5::SetParameterData), 10 },
        { SlotOf(&IProcessor_V5::GetParameterInfo), 11 },
        { SlotOf(&IProcessor_V5::GetParameterInfoWithId), 12 },
        { SlotOf(&IProcessor_V5::GetVersion), 15 },
        { SlotOf(&IProcessor_V5::GetParameterCount), 16 },
        { SlotOf(&IProcessor_V5::ProcessV2), 17 },
        { SlotOf(&IProcessor_V5::OnMidiEvent), 18 },
        { SlotOf(&IProcessor_V5::Reset), 19 },
        { SlotOf(&IProcessor_V5::OnTerminate), 20 },
        { SlotOf(&IProcessor_V5::ReservedOp3), 21 },
        { SlotOf(&IProcessor_V5::BeginBlock), 22 },
        { SlotOf(&IProcessor_V5::EndParameterChanges), 23 },
        { SlotOf(&IProcessor_V5::GetOutputParameterChanges), 24 },
        { SlotOf(&IProcessor_V5::GetOutputDataChanges), 25 },
        { SlotOf(&IProcessor_V5::GetOutputMidiEvents), 26 },
        { SlotOf(&IProcessor_V5::GetBlockSize), 27 },
        { SlotOf(&IProcessor_V5::ProcessV3), 28 },
        { SlotOf(&IProcessor_V5::Process), 29 },
        { SlotOf(&IProcessor_V5::GetLatency), 30 },
        { SlotOf(&IProcessor_V5::GetExtraLatency), 31 },
    };
    for (const auto& [actual, expected] : slots)
    {
        EXPECT_EQ(actual, expected);
    }
}

TEST(InterfaceLayoutTest, FactoryAndHandlerOperationsKeepTheirSlots)
{
    EXPECT_EQ(SlotOf(&IProcessorFactory::GetHighestVersion), 0);
    EXPECT_EQ(SlotOf(&IProcessorFactory::CreateProcessor), 1);
    EXPECT_EQ(SlotOf(&IProcessorHandler::Log), 0);
    EXPECT_EQ(SlotOf(&IProcessorHandler::DumpDataToFile), 1);
}

} // namespace
