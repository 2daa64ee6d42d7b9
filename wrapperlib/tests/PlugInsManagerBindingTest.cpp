#include "PlugInsManagerTestSupport.h"

#include "HalvornProcessor/PlugInsManager.h"
#include "Params/ContentLoader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Halvorn::WrapperLib
{
namespace
{

using Halvorn::Testing::FakeCall;

using Testing::FakeInstrumentTest;

class PlugInsManagerBindingTest : public FakeInstrumentTest
{
};

TEST_F(PlugInsManagerBindingTest, TheEngineSeesTheBindingStepsInTheirOrder)
{
    Load();
    mOwner.Set(ParamIds::MakeGlobalId(0, LocalId("Mode")), ParamValue(0.6f));
    size_t pushStart = 0;
    size_t pushEnd = 0;
    size_t readBackEntriesAtPush = 0;
    ASSERT_TRUE(Bind(
        [&](bool after)
        {
            (after ? pushEnd : pushStart) = mFake->Calls().size();
            if (!after)
                readBackEntriesAtPush = mManager->SwapReadBackLists()[0].saved.size();
        }));

    const std::vector<std::pair<int64_t, float>> all = Values();
    ASSERT_GE(all.size(), 5u);
    const int64_t presetLoading = Index("PresetLoading");
    const int64_t soundsOff = Index("VST3_CtrlAllSoundsOff");
    // PresetLoading 1.0, then all sounds off as 1.0 and 0.0, ..., PresetLoading 0.0 last.
    EXPECT_EQ(all[0], std::make_pair(presetLoading, 1.0f));
    EXPECT_EQ(all[1], std::make_pair(soundsOff, 1.0f));
    EXPECT_EQ(all[2], std::make_pair(soundsOff, 0.0f));
    EXPECT_EQ(all.back(), std::make_pair(presetLoading, 0.0f));
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](const auto& v) { return v.first == presetLoading; }), 2);

    // The initial values (binding) come before the push, which sends them again, converted.
    const std::pair<int64_t, float> cutoff { Index("Cutoff"), 0.25f };
    const std::pair<int64_t, float> mode { Index("Mode"), 2.0f / 3.0f };
    const auto bound = Values(0, pushStart);
    const auto pushed = Values(pushStart, pushEnd);
    EXPECT_NE(std::find(bound.begin(), bound.end(), cutoff), bound.end());
    EXPECT_NE(std::find(bound.begin(), bound.end(), mode), bound.end());
    EXPECT_NE(std::find(pushed.begin(), pushed.end(), cutoff), pushed.end());
    EXPECT_NE(std::find(pushed.begin(), pushed.end(), mode), pushed.end());
    EXPECT_EQ(std::find_if(pushed.begin(), pushed.end(), [&](const auto& v) { return v.first == presetLoading; }),
              pushed.end());

    // The read-back lists exist when the values are pushed.
    EXPECT_EQ(readBackEntriesAtPush, 1u);

    // The table data reaches the engine with its bytes, in the push as well.
    const std::vector<FakeCall> calls = mFake->Calls();
    size_t tableSends = 0;
    for (const FakeCall& call : calls)
    {
        if (call.mOp != "SetParameterData")
            continue;
        EXPECT_EQ(call.mArg, Index("Table"));
        EXPECT_EQ(call.mBytes, (std::vector<uint8_t> { 1, 2, 3, 4, 5, 6, 7, 8 }));
        ++tableSends;
    }
    EXPECT_EQ(tableSends, 2u);

    // One offline warm-up block of the engine's block size ends the binding.
    EXPECT_EQ(calls.back().mOp, "ProcessV1");
    EXPECT_EQ(calls.back().mArg, 32);
    EXPECT_FALSE(mManager->GetPrimarySlot(0).needsBinding);
}

TEST_F(PlugInsManagerBindingTest, ATestDescriptionBindsCompletely)
{
    Load();
    EXPECT_TRUE(Bind());
    EXPECT_EQ(mLog->Messages("parameters", "notice"),
              std::vector<std::string> { "[XML] Binding between vst3 and engine parameters OK" });
    EXPECT_FALSE(mLog->Contains("parameters", "not recognized"));
    EXPECT_TRUE(mLog->Messages("parameters", "error").empty());

    // Every parameter the engine knows is bound to its index; PresetLoading is only sent by the binding.
    for (const char* name :
         { "Cutoff", "Mode", "Shape", "Meter", "Table", "VST3_CtrlAllSoundsOff", "VST3_CtrlAllNotesOff" })
        EXPECT_EQ(Descriptor(name).mProcessorParamId, Index(name)) << name;
    EXPECT_FALSE(Descriptor("PresetLoading").IsTransmitted());

    // Reserved parameters the engine does not know are silently kept from it.
    const ParameterDescriptors& set = Descriptors();
    size_t reservedUnknown = 0;
    for (uint32_t i = 0; i < set.GetVstParamCount(); ++i)
        if (set.IsReservedParam(i) && set.GetDescriptor(i).mProcessorParamId == -1)
        {
            EXPECT_FALSE(set.GetDescriptor(i).IsTransmitted()) << set.GetDescriptor(i).mName;
            ++reservedUnknown;
        }
    EXPECT_GT(reservedUnknown, 0u);

    // A second binding of the same instance binds nothing again but brackets and pushes again.
    ClearCalls();
    EXPECT_TRUE(Bind());
    const auto values = Values();
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), std::make_pair(Index("PresetLoading"), 1.0f));
    EXPECT_EQ(values.back(), std::make_pair(Index("PresetLoading"), 0.0f));
}

TEST_F(PlugInsManagerBindingTest, AnUnknownOrdinaryParameterFailsTheSlotButNotTheOthers)
{
    Load(R"(<param name="Resonance"/>)");
    EXPECT_FALSE(Bind());
    EXPECT_TRUE(mLog->Contains("parameters",
                               "param `Resonance` not found in the engine `Fake Engine`. Meaning VST not recognized"));
    EXPECT_EQ(mLog->Messages("parameters", "error").back(),
              "[XML] Binding between vst3 and engine parameters FAILED for slot 0");
    EXPECT_EQ(Descriptor("Resonance").mProcessorParamId, -1);
    EXPECT_EQ(Descriptor("Cutoff").mProcessorParamId, Index("Cutoff"));
    EXPECT_EQ(Descriptor("Meter").mProcessorParamId, Index("Meter"));
}

TEST_F(PlugInsManagerBindingTest, ValuesTheOwnerCannotGiveFailTheirParameter)
{
    Load();
    // A data value where a float is expected: the binding of that parameter fails.
    mOwner.Set(ParamIds::MakeGlobalId(0, LocalId("Cutoff")), ParamValue("abc", 3));
    EXPECT_FALSE(Bind());
    EXPECT_EQ(Descriptor("Cutoff").mProcessorParamId, Index("Cutoff"));
    // The push then sends 0 for it and logs the data value.
    EXPECT_TRUE(mLog->Contains("internal", "GetFloat called on a ParamValue containing data."));
}

TEST_F(PlugInsManagerBindingTest, AnEmptySlotBindsTriviallyAndUnboundSlotsAreRefused)
{
    Load();
    ProcessorSlot empty;
    EXPECT_TRUE(mManager->BindVst3AndEngineParameters(empty, false, { kInstrument, 0 }));
    EXPECT_TRUE(mFake->Calls().empty());

    // A slot index beyond the slot vectors refuses every parameter of that slot.
    const ParamDescriptor& cutoff = Descriptor("Cutoff");
    EXPECT_FALSE(mManager->InitBindingParamId(mManager->GetPrimarySlot(0), ParamIds::MakeGlobalId(1, 0), 1, 0, cutoff,
                                              Descriptors(), 0));
    EXPECT_TRUE(mLog->Contains("parameters", "InitBindingParamId: slot id out of range: 1"));
}

} // namespace
} // namespace Halvorn::WrapperLib
