#include "ControllerParamTestSupport.h"
#include "DescriptionFileSupport.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/Utf16Text.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <stdexcept>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Testing;
using namespace Steinberg;

class ControllerParamTest : public ::testing::Test, public ControllerParamFixture
{
};

TEST_F(ControllerParamTest, CreatesSlotZeroInTheHostContainerAndOtherSlotsInTheirRecords)
{
    ParamTestController& controller = MakeController();
    const ParameterDescriptors& set = InstrumentParamDescArray::GetInstrumentDescriptors(kInstrument);
    EXPECT_EQ(static_cast<size_t>(controller.getParameterCount()), set.GetVstParamCount());
    EXPECT_EQ(controller.GetSlotRecord(0).mInternalParameters.size(), set.GetInternalParamCount());
    EXPECT_TRUE(controller.GetSlotRecord(0).mVstParameters.empty());

    controller.CreateParameters(controller.GetSlotData(2), controller.GetReservedParamIdTables(), kInstrument);
    EXPECT_EQ(controller.GetSlotRecord(2).mVstParameters.size(), set.GetVstParamCount());
    EXPECT_EQ(static_cast<size_t>(controller.getParameterCount()), set.GetVstParamCount()); // not shown to the host

    // Ids resolve by arithmetic to the object of that slot and index, whatever kind it is.
    const struct
    {
        uint32_t mId;
        uint32_t mSlot;
        bool mInternal;
        uint32_t mIndex;
    } cases[] = {
        { 0x80000000u + 2000000u + 1u, 2, true, 1 },
        { 2000003u, 2, false, 3 },
        { 0x80000001u, 0, true, 1 },
        { 3u, 0, false, 3 },
    };
    for (const auto& c : cases)
    {
        BaseParameter* parameter = controller.FindParam(c.mId);
        ASSERT_NE(parameter, nullptr) << c.mId;
        EXPECT_EQ(parameter->GetId(), c.mId);
        ControllerSlotRecord& record = controller.GetSlotRecord(c.mSlot);
        if (c.mInternal)
            EXPECT_EQ(parameter, &record.mInternalParameters[c.mIndex]);
        else if (c.mSlot != 0)
            EXPECT_EQ(parameter, static_cast<BaseParameter*>(&record.mVstParameters[c.mIndex]));
        else
            EXPECT_EQ(parameter, static_cast<BaseParameter*>(controller.GetVstParamById(c.mIndex)));
    }
    EXPECT_EQ(controller.GetParamIdFromName("_Slot2_Mode"), std::optional<uint32_t>(2000001u));
    EXPECT_EQ(controller.GetParamIdFromName("Blob"), std::optional<uint32_t>(kBlob));
    EXPECT_FALSE(controller.GetParamIdFromName("_Slot1_Mode").has_value()); // slot 1 is empty
    EXPECT_EQ(controller.GetReservedParamId(ReservedParamIdTables::kPresetLoading, 2),
              static_cast<int32_t>(2000000u + 0x80000002u));
}

TEST_F(ControllerParamTest, CreateParametersKeepsTheSameInstrumentAndEmptiesForInstrumentZero)
{
    ParamTestController& controller = MakeController();
    BaseParameter* before = controller.FindParam(kCutoff);
    InternalParam* internalBefore = &controller.GetSlotRecord(0).mInternalParameters[0];
    EXPECT_TRUE(controller.CreateParameters(controller.GetSlotData(0), controller.GetReservedParamIdTables(),
                                            kInstrument));
    EXPECT_EQ(controller.FindParam(kCutoff), before);
    EXPECT_EQ(&controller.GetSlotRecord(0).mInternalParameters[0], internalBefore);
    ASSERT_NE(controller.GetReservedParamId(ReservedParamIdTables::kPresetLoading, 0), -1);

    EXPECT_TRUE(controller.CreateParameters(controller.GetSlotData(0), controller.GetReservedParamIdTables(), 0));
    EXPECT_EQ(controller.getParameterCount(), 0);
    EXPECT_TRUE(controller.GetSlotRecord(0).mInternalParameters.empty());
    EXPECT_EQ(controller.GetSlotRecord(0).GetInstrumentId(), 0u);
    for (int32_t kind = 0; kind < 69; ++kind)
        EXPECT_EQ(controller.GetReservedParamId(kind, 0), -1);
    for (int32_t kind = 0; kind < 34; ++kind)
        EXPECT_EQ(controller.GetReservedParamId2(kind, 0), -1);
    for (int32_t kind = 0; kind < 25; ++kind)
        EXPECT_EQ(controller.GetReservedParamId3(kind, 0), -1);
}

TEST_F(ControllerParamTest, UnknownIdsAreReportedAndAnsweredEmpty)
{
    ParamTestController& controller = MakeController();
    LineRecorder log { "internal" };
    EXPECT_EQ(controller.GetParamById(0x80000000u + 500u, controller.GetSlotData(0)), nullptr);
    EXPECT_TRUE(log.Contains("internal", "Param not found (wrong id) "));
    EXPECT_TRUE(log.Contains("internal", "[LOG] ## inSlotData.mVstParameters->getParameterCount() = "));

    EXPECT_EQ(controller.GetParamValue(ParamIds::kInvalidId), -1.0f);
    EXPECT_EQ(controller.GetParamValue(kBlob), -1.0f); // a data value
    EXPECT_FLOAT_EQ(controller.GetParamValue(kCutoff), 0.2f);
    EXPECT_EQ(controller.GetVstParamById(ParamIds::kInvalidId), nullptr);
    EXPECT_EQ(controller.GetVstParamById(kBlob), nullptr);
    EXPECT_FALSE(controller.GetParamDataView(kCutoff).has_value());
    ASSERT_TRUE(controller.GetParamDataView(kBlob).has_value());
    EXPECT_EQ(controller.GetParamDataView(kBlob)->second, 16u);

    try
    {
        controller.GetParamInterface(ParamIds::kInvalidId);
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "ParamInterface 4294967295 not found");
    }
    EXPECT_TRUE(log.Contains("internal", "paraminterface is null "));

    // The edits change nothing for -1.
    controller.SetParamDisplayName(ParamIds::kInvalidId, "X");
    controller.SetParamDefaultValue(ParamIds::kInvalidId, 0.9f);
    EXPECT_TRUE(mHandler.mCalls.empty());
}

TEST_F(ControllerParamTest, TheLoaderThreadSeesTheShadowRecordsOnlyInLoadModeOne)
{
    ParamTestController& controller = MakeController();
    const struct
    {
        bool mLoaderThread;
        int32_t mMode;
        bool mShadow;
    } cases[] = { { false, 0, false }, { false, 1, false }, { true, 0, false }, { true, 1, true } };
    for (const auto& c : cases)
    {
        BaseController::SetPresetLoaderThreadFlag(c.mLoaderThread);
        controller.mLoaderMode = c.mMode;
        const ControllerSlotData data = controller.GetSlotData(0);
        EXPECT_EQ(data.mShadow, c.mShadow);
        EXPECT_EQ(data.mSlot, &controller.GetSlotRecord(0, c.mShadow));
        EXPECT_EQ(controller.GetReservedTableMode(), c.mShadow ? 1 : 0);
        // The shadow set is empty until the loader fills it.
        EXPECT_EQ(controller.GetVstParamById(kCutoff) == nullptr, c.mShadow);
    }
    BaseController::SetPresetLoaderThreadFlag(false);
    VstParam* main = controller.GetVstParamById(kCutoff);
    BaseController::SetPresetLoaderThreadFlag(true);
    controller.mLoaderMode = 1;
    controller.CreateParameters(controller.GetSlotData(0), controller.GetReservedParamIdTables(true), kInstrument);
    VstParam* shadow = controller.GetVstParamById(kCutoff);
    EXPECT_NE(shadow, nullptr);
    EXPECT_NE(shadow, main);
    EXPECT_NE(controller.GetReservedParamId(ReservedParamIdTables::kPresetLoading, 0), -1);
    BaseController::SetPresetLoaderThreadFlag(false);
    EXPECT_EQ(controller.GetVstParamById(kCutoff), main);
}

TEST_F(ControllerParamTest, NameQueriesReadTheDescriptorFlags)
{
    ParamTestController& controller = MakeController();
    float defaultValue = -5.0f;
    EXPECT_TRUE(controller.HasParamName("Cutoff", kInstrument));
    EXPECT_FALSE(controller.HasParamName("Nothing", kInstrument));
    EXPECT_TRUE(controller.IsParamSavedInPreset("Cutoff", defaultValue, kInstrument));
    EXPECT_FLOAT_EQ(defaultValue, 0.2f);
    EXPECT_FALSE(controller.IsParamSavedInPreset("Macro", defaultValue, kInstrument));
    EXPECT_TRUE(controller.IsParamSavedInState("Macro", defaultValue, kInstrument));
    EXPECT_TRUE(controller.IsParamOptimizeSave("Optional", defaultValue, kInstrument));
    EXPECT_FALSE(controller.IsParamOptimizeSave("Cutoff", defaultValue, kInstrument));
    EXPECT_TRUE(controller.IsParamResetOnLoad("Optional", kInstrument));
    EXPECT_FALSE(controller.IsParamResetOnLoad("Nothing", kInstrument));

    LineRecorder log { "internal" };
    EXPECT_FALSE(controller.IsParamResetOnLoad("_Slot7_Cutoff", kInstrument));
    EXPECT_TRUE(log.Contains("internal", "out of range param id 7000000. Deduced slot id :7"));
}

TEST_F(ControllerParamTest, DisplayNameChangesTellTheHostOnlyWhenNothingIsLoading)
{
    ParamTestController& controller = MakeController();
    controller.SetParamDisplayName(kCutoff, "Brightness");
    EXPECT_EQ(controller.FindParam(kCutoff)->GetName(), "Brightness");
    EXPECT_EQ(Utf16Text::ToUtf8(reinterpret_cast<const char16_t*>(controller.GetVstParamById(kCutoff)->getInfo().title)),
              "Brightness");
    EXPECT_EQ(mHandler.mCalls, std::vector<std::string>({ "restart 16" }));

    controller.SetParamDisplayName(kCutoff, "Brightness"); // same name: nothing
    controller.mPresetLoading = true;
    controller.SetParamDisplayName(kCutoff, ""); // back to the display name, quietly
    controller.mPresetLoading = false;
    controller.SetParamDisplayName(kBlob, "Table"); // internal: the host is not told
    EXPECT_EQ(controller.FindParam(kCutoff)->GetName(), "Cutoff");
    EXPECT_EQ(controller.FindParam(kBlob)->GetName(), "Table");
    EXPECT_EQ(mHandler.mCalls.size(), 1u);

    controller.SetParamUnit(kOptional, "ms-s");
    EXPECT_EQ(Utf16Text::ToUtf8(reinterpret_cast<const char16_t*>(controller.GetVstParamById(kOptional)->getInfo().units)),
              "ms");
    EXPECT_EQ(controller.GetParamDescriptor(kOptional).mUnit, "ms-s");
}

TEST_F(ControllerParamTest, StoredValuesMustMatchTheDescriptor)
{
    ParamTestController& controller = MakeController();
    const ControllerSlotData data = controller.GetSlotData(0);
    const uint8_t bytes[20] = { 1, 2, 3 };
    const struct
    {
        uint32_t mId;
        ParamValue mValue;
        bool mApplied;
    } cases[] = {
        { kCutoff, ParamValue(0.7f), true },
        { kCutoff, ParamValue(bytes, 4), false },   // kind differs
        { kBlob, ParamValue(bytes, 16), true },
        { kBlob, ParamValue(bytes, 20), false },    // larger than a fixed-size block
        { kVarBlob, ParamValue(bytes, 20), true },  // variable size
        { kBlob, ParamValue(0.5f), false },
    };
    for (const auto& c : cases)
    {
        ParamValue value = c.mValue;
        EXPECT_EQ(controller.ApplyStoredParamValue(data, controller.GetParamDescriptor(c.mId),
                                                   BaseController::kOriginPresetLock, c.mId, std::move(value)),
                  c.mApplied)
            << c.mId;
        if (c.mApplied)
        {
            EXPECT_EQ(controller.FindParam(c.mId)->GetValue(), c.mValue);
            EXPECT_EQ(value, ParamValue(0.0f)); // moved in
            bool loaded = false;
            controller.GetParamValueAndLoadedFlag(c.mId, loaded);
            EXPECT_TRUE(loaded);
        }
    }
}

TEST_F(ControllerParamTest, SmallOperations)
{
    ParamTestController& controller = MakeController();
    Vst::UnitID unit = -7;
    EXPECT_EQ(controller.getUnitByBus(Vst::kEvent, Vst::kInput, 0, 0, unit), kResultTrue);
    EXPECT_EQ(unit, 1);
    EXPECT_EQ(controller.getUnitByBus(Vst::kEvent, Vst::kInput, 0, 15, unit), kResultTrue);
    EXPECT_EQ(unit, 16);
    EXPECT_EQ(controller.getUnitByBus(Vst::kEvent, Vst::kInput, 0, 16, unit), kResultFalse);
    EXPECT_EQ(controller.getUnitByBus(Vst::kEvent, Vst::kInput, 1, 0, unit), kResultFalse);
    EXPECT_EQ(controller.getUnitByBus(Vst::kEvent, Vst::kOutput, 0, 0, unit), kResultFalse);
    EXPECT_EQ(controller.getUnitByBus(Vst::kAudio, Vst::kInput, 0, 0, unit), kResultFalse);

    EXPECT_FALSE(controller.IsBusy());
    controller.GetSlotRecord(2).mEditorBuilding = true;
    EXPECT_TRUE(controller.IsBusy());
    controller.GetSlotRecord(2).mEditorBuilding = false;
    controller.mApplyingState = true;
    EXPECT_TRUE(controller.IsBusy());
    controller.mApplyingState = false;

    CountingListener listener;
    const auto loading = static_cast<uint32_t>(controller.GetReservedParamId(ReservedParamIdTables::kPresetLoading, 0));
    controller.GetSlotData(0).mRegistry->AddListener(&listener, loading, ParamListenerRegistry::kPrimary);
    controller.ActivateSlot(0, true, false);
    EXPECT_TRUE(controller.GetSlotRecord(1).mActive && controller.GetSlotRecord(2).mActive);
    EXPECT_TRUE(controller.mPresetLoading);
    EXPECT_TRUE(controller.IsBusy());
    EXPECT_EQ(listener.mValues, std::vector<float>({ 1.0f }));
    controller.ActivateSlot(1, false, true); // quiet: the flag only
    EXPECT_FALSE(controller.mPresetLoading);
    EXPECT_EQ(listener.mValues.size(), 1u);
    EXPECT_FALSE(controller.GetPresetManagerFlag());
    EXPECT_FALSE(controller.CreatePresetBrowserController("db.db3", { "Fenmar V" }, false));
}

/** The shipped description: every reserved name resolves to the instrument's own id. */
class ControllerReservedIdsTest : public ::testing::Test, public ShippedDescriptionTest
{
};

TEST_F(ControllerReservedIdsTest, CachesEveryReservedNameOfTheRealDescription)
{
    ASSERT_EQ(LoadShippedDescription(), 1);
    ControllerLoggerRegistration::SetTaskPoster([](ControllerLoggerRegistration::Task) {});
    auto* controller = new ParamTestController;
    ReservedParamIdTables& ids = controller->GetReservedParamIdTables();
    controller->CreateParameters(controller->GetSlotData(0), ids, kInstrument);

    auto expected = [](const char* name) -> int32_t
    {
        const auto id = InstrumentParamDescArray::GetParamIdFromName(kInstrument, name);
        return id ? static_cast<int32_t>(*id) : -1;
    };
    int found = 0;
    for (uint32_t i = 0; i < ReservedParamIdTables::kFirstCount; ++i)
    {
        EXPECT_EQ(controller->GetReservedParamId(static_cast<int32_t>(i), 0), expected(ReservedParamIdTables::kFirstNames[i]));
        found += controller->GetReservedParamId(static_cast<int32_t>(i), 0) != -1;
    }
    for (uint32_t i = 0; i < ReservedParamIdTables::kSecondCount; ++i)
        EXPECT_EQ(controller->GetReservedParamId2(static_cast<int32_t>(i), 0), expected(ReservedParamIdTables::kSecondNames[i]));
    for (uint32_t i = 0; i < ReservedParamIdTables::kThirdCount; ++i)
        EXPECT_EQ(controller->GetReservedParamId3(static_cast<int32_t>(i), 0), expected(ReservedParamIdTables::kThirdNames[i]));
    EXPECT_GT(found, 0);
    // The names the controller itself relies on exist in the instrument.
    EXPECT_NE(controller->GetReservedParamId(ReservedParamIdTables::kPresetLoading, 0), -1);
    EXPECT_NE(controller->GetReservedParamId3(ReservedParamIdTables::kMidiChannel, 0), -1);
    EXPECT_EQ(controller->GetReservedParamIds(0, 0)[ReservedParamIdTables::kPresetLoading],
              controller->GetReservedParamId(ReservedParamIdTables::kPresetLoading, 0));
    EXPECT_EQ(controller->GetBridgeReservedParamId(1, 0).value_or(0xFFFFFFFFu),
              static_cast<uint32_t>(controller->GetReservedParamId(1, 0)));
    // Out of range kinds and slots are not found.
    EXPECT_EQ(controller->GetReservedParamId(69, 0), -1);
    EXPECT_EQ(controller->GetReservedParamId2(0, 3), -1);
    EXPECT_EQ(controller->GetReservedParamId3(-1, 0), -1);
    // The VST3 controller list holds the plain and per-channel forms.
    const auto& allSoundsOff = ids.mVst3Controllers[ReservedParamIdTables::kVst3CtrlAllSoundsOff][0];
    EXPECT_TRUE(allSoundsOff.mFound);
    EXPECT_EQ(allSoundsOff.mDescriptorId, expected("VST3_CtrlAllSoundsOff"));
    const auto& pitchBend2 = ids.mVst3Controllers[ReservedParamIdTables::kVst3PitchBend][2];
    EXPECT_EQ(pitchBend2.mFound, expected("Channel2_VST3_PitchBend") != -1);
    controller->release();
    ControllerLoggerRegistration::SetTaskPoster({});
}

} // namespace
} // namespace Halvorn::WrapperLib
