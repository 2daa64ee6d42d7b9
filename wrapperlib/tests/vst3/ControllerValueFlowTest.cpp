#include "ControllerParamTestSupport.h"
#include "JuceMessageThread.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/UndoSystem.h"
#include "PluginHostType.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Testing;
using namespace Steinberg;

class ControllerValueFlowTest : public ::testing::Test, public ControllerParamFixture
{
protected:
    CountingListener& Listen(uint32_t id)
    {
        mController->GetSlotData(0).mRegistry->AddListener(&mListener, id, ParamListenerRegistry::kPrimary);
        return mListener;
    }
    ParamDescriptor& MutableDescriptor(uint32_t id)
    {
        return *InstrumentParamDescArray::GetInstrumentDescriptors(kInstrument).FindMutableDescriptor(id);
    }

    CountingListener mListener;
};

TEST_F(ControllerValueFlowTest, TheOriginDecidesEveryReaction)
{
    const std::string perform = "perform 0 0.700000";
    const struct
    {
        int mOrigin;
        bool mNotified;
        bool mUndo;
        bool mModified;
        std::vector<std::string> mHost;
        bool mResult;
    } cases[] = {
        { 0, true, false, true, {}, true },
        { 1, false, false, false, {}, true },
        { 2, true, false, true, { perform }, true },
        { 3, true, true, false, {}, true },
        { 4, false, false, false, {}, true },
        { 5, true, true, true, {}, true },
        { 6, true, false, true, {}, false },
        { 8, true, false, false, {}, true },
        { 9, true, true, true, { perform }, true },
        { 10, true, true, true, { "begin 0", perform, "end 0" }, true },
        { 11, true, true, true, { perform }, true },
        { 13, true, true, true, { perform }, true },
        { -1, true, true, true, { perform }, true },
    };
    for (const auto& c : cases)
    {
        ControllerParamFixture fixture;
        ParamTestController& controller = fixture.MakeController();
        CountingListener listener;
        controller.GetSlotData(0).mRegistry->AddListener(&listener, kCutoff, ParamListenerRegistry::kPrimary);

        EXPECT_EQ(controller.ForceParamValue(kCutoff, ParamValue(0.7f), c.mOrigin), c.mResult) << c.mOrigin;
        EXPECT_EQ(!listener.mIds.empty(), c.mNotified) << c.mOrigin;
        if (c.mNotified)
        {
            EXPECT_EQ(listener.mOrigins.front(), c.mOrigin);
        }
        EXPECT_EQ(controller.GetUndoSystem().GetNbTransactions() > 0, c.mUndo) << c.mOrigin;
        EXPECT_EQ(!controller.mModified.empty(), c.mModified) << c.mOrigin;
        EXPECT_EQ(fixture.mHandler.mCalls, c.mHost) << c.mOrigin;
        // Origin 6 shows the MIDI position to the listeners but keeps the stored value.
        EXPECT_FLOAT_EQ(controller.GetParamValue(kCutoff), c.mOrigin == 6 ? 0.2f : 0.7f) << c.mOrigin;
        EXPECT_TRUE(controller.mPushed.empty()); // slot 0's host-visible values reach the engine through the host
        EXPECT_EQ(controller.mParamIdAutomation, -1);
    }
}

TEST_F(ControllerValueFlowTest, SetParamValueSkipsEqualValuesAndKindMismatches)
{
    ParamTestController& controller = MakeController();
    CountingListener& listener = Listen(kCutoff);
    EXPECT_TRUE(controller.SetParamValue(kCutoff, ParamValue(0.2f), 13));
    EXPECT_TRUE(listener.mIds.empty());
    EXPECT_EQ(controller.GetUndoSystem().GetNbTransactions(), 0);
    EXPECT_FALSE(controller.SetParamValue(kCutoff, ParamValue("ab", 2), 13));
    EXPECT_FALSE(controller.SetParamValue(4242, ParamValue(0.5f), 13));

    // Forcing the same value tells the listeners and, from the host, marks the preset modified.
    EXPECT_TRUE(controller.ForceParamValue(kCutoff, ParamValue(0.2f), BaseController::kOriginHost));
    EXPECT_EQ(listener.mIds.size(), 1u);
    EXPECT_EQ(controller.mModified, std::vector<uint32_t>({ kCutoff }));

    LineRecorder log { "internal" };
    EXPECT_FALSE(controller.ForceParamValue(5000000u, ParamValue(0.5f), 2));
    EXPECT_TRUE(log.Contains("internal", "out of range slot id "));
}

TEST_F(ControllerValueFlowTest, DataValuesAreMeasuredAgainstTheDescriptor)
{
    ParamTestController& controller = MakeController();
    const uint8_t bytes[20] = { 7 };
    EXPECT_FALSE(controller.ForceParamValue(kBlob, ParamValue(0.5f), 13));
    EXPECT_TRUE(mLog.Contains("parameters", "Invalid parameter type"));
    EXPECT_FALSE(controller.ForceParamValue(kBlob, ParamValue(bytes, 20), 13));
    EXPECT_TRUE(mLog.Contains("parameters",
                              "parameter value size set (20) is bigger than the param data descriptor size (16)"));
    EXPECT_TRUE(controller.ForceParamValue(kVarBlob, ParamValue(bytes, 20), 13));
    EXPECT_TRUE(controller.ForceParamValue(kBlob, ParamValue(bytes, 16), 13));
    EXPECT_EQ(controller.GetParamDataView(kBlob)->second, 16u);
    // Internal parameters of slot 0 go to the processor directly.
    EXPECT_EQ(controller.mPushed, std::vector<uint32_t>({ kVarBlob, kBlob }));
}

TEST_F(ControllerValueFlowTest, HostValuesAreCheckedInOrder)
{
    ParamTestController& controller = MakeController();
    CountingListener& listener = Listen(kCutoff);
    EXPECT_EQ(controller.setParamNormalized(kCutoff, -1.0), kResultOk);
    EXPECT_EQ(controller.setParamNormalized(kCutoff, 1.5), kResultFalse);
    EXPECT_EQ(controller.setParamNormalized(kCutoff, -0.5), kResultFalse);
    EXPECT_EQ(controller.setParamNormalized(kCutoff, 0.2f), kResultOk);
    EXPECT_TRUE(mLog.Contains("parameters", "] IGNORED (equal value) "));
    controller.mEditedParamId = static_cast<int32_t>(kCutoff);
    EXPECT_EQ(controller.setParamNormalized(kCutoff, 0.6), kResultOk);
    EXPECT_TRUE(mLog.Contains("parameters", "] IGNORED (param under edition) "));
    controller.mEditedParamId = -1;
    EXPECT_TRUE(listener.mIds.empty());
    EXPECT_FLOAT_EQ(controller.GetParamValue(kCutoff), 0.2f);

    EXPECT_EQ(controller.setParamNormalized(kCutoff, 0.6), kResultOk);
    EXPECT_FLOAT_EQ(static_cast<float>(controller.getParamNormalized(kCutoff)), 0.6f);
    EXPECT_EQ(listener.mOrigins, std::vector<int>({ BaseController::kOriginHost }));
    EXPECT_TRUE(mHandler.mCalls.empty()); // no performEdit back to the host
    EXPECT_EQ(controller.GetUndoSystem().GetNbTransactions(), 0);
    EXPECT_TRUE(mLog.Contains("parameters", "Set mParamIdAutomation to 0"));
    EXPECT_EQ(controller.mParamIdAutomation, -1);

    EXPECT_EQ(controller.setParamNormalized(4242, 0.5), kResultFalse);
    controller.mPresetLoading = true;
    EXPECT_EQ(controller.setParamNormalized(kCutoff, 0.9), kResultFalse);
    EXPECT_TRUE(mLog.Contains("parameters", "Preset is loading : do not process host event."));
}

TEST_F(ControllerValueFlowTest, ExceptionsOfListenersEndAsAFailedHostCall)
{
    ParamTestController& controller = MakeController();
    CountingListener& listener = Listen(kCutoff);
    listener.mAction = [](uint32_t) { throw std::runtime_error("listener failed"); };
    LineRecorder log { "internal" };
    EXPECT_EQ(controller.setParamNormalized(kCutoff, 0.9), kResultFalse);
    EXPECT_TRUE(log.Contains("internal", "listener failed"));
    EXPECT_EQ(controller.mParamIdAutomation, -1); // given back on the way out
}

TEST_F(ControllerValueFlowTest, HostFamiliesChangeTheDelivery)
{
    ParamTestController& controller = MakeController();
    // Pro Tools: a value changed while the host automates another goes straight to the processor.
    controller.mHostFamily = kHostFamilyProTools;
    Listen(kCutoff).mAction = [&](uint32_t) { controller.ForceParamValue(kMode, ParamValue(0.9f), 2); };
    EXPECT_EQ(controller.setParamNormalized(kCutoff, 0.6), kResultOk);
    EXPECT_EQ(controller.mPushed, std::vector<uint32_t>({ kMode }));
    EXPECT_TRUE(mHandler.mCalls.empty());
    EXPECT_TRUE(mLog.Contains("parameters", "dont performEdit 1 (Mode) during parameter 0 automation."));

    // Pro Tools: a program change from the engine is handed to the program-change handling only.
    MutableDescriptor(kMode).mVstFlags |= VstFlags::kIsProgramChange;
    EXPECT_TRUE(controller.SetParamValue(kMode, ParamValue(0.1f), BaseController::kOriginProcessor));
    EXPECT_EQ(controller.mProgramChanges, std::vector<uint32_t>({ kMode }));
    EXPECT_FLOAT_EQ(controller.GetParamValue(kMode), 0.9f);

    // Elsewhere the same change is performed on the host.
    controller.mHostFamily = kHostFamilyOther;
    mListener.mAction = [&](uint32_t) { controller.ForceParamValue(kMode, ParamValue(0.3f), 2); };
    EXPECT_EQ(controller.setParamNormalized(kCutoff, 0.4), kResultOk);
    EXPECT_EQ(mHandler.mCalls, std::vector<std::string>({ "perform 1 0.300000" }));

    // Learned MIDI controllers reach the host only under Fruity Loops.
    mListener.mAction = nullptr;
    mHandler.mCalls.clear();
    controller.ForceParamValue(kCutoff, ParamValue(0.5f), BaseController::kOriginMidiController);
    EXPECT_TRUE(mHandler.mCalls.empty());
    controller.mHostFamily = kHostFamilyFruityLoops;
    controller.ForceParamValue(kCutoff, ParamValue(0.55f), BaseController::kOriginMidiController);
    EXPECT_EQ(mHandler.mCalls, std::vector<std::string>({ "perform 0 0.550000" }));

    // Before initialisation nothing reaches the host.
    controller.mInitialised.store(false);
    controller.ForceParamValue(kCutoff, ParamValue(0.1f), 2);
    EXPECT_EQ(mHandler.mCalls.size(), 1u);
}

TEST_F(ControllerValueFlowTest, AHostMovedMappingSkipsTheUndoOfItsTargetOnce)
{
    ParamTestController& controller = MakeController();
    MutableDescriptor(kCutoff).mMappingFlags |= MappingFlags::kIsMappingParam;
    controller.mMappingTarget = kMode;
    EXPECT_EQ(controller.setParamNormalized(kCutoff, 0.8), kResultOk);
    controller.ForceParamValue(kMode, ParamValue(0.9f), 13);
    EXPECT_EQ(controller.GetUndoSystem().GetNbTransactions(), 0);
    controller.ForceParamValue(kMode, ParamValue(0.1f), 13);
    EXPECT_EQ(controller.GetUndoSystem().GetNbTransactions(), 1);
    // Values saved in presets are mirrored into the current preset's values either way.
    EXPECT_FLOAT_EQ(controller.GetCurrentPresetParamValues().at("Mode"), 0.1f);
}

TEST_F(ControllerValueFlowTest, PresetLoadingTellsTheListenersTheStoredValues)
{
    ParamTestController& controller = MakeController();
    CountingListener& listener = Listen(kCutoff);
    controller.GetSlotData(0).mRegistry->AddListener(&listener, kBlob, ParamListenerRegistry::kPrimary);
    int calls = 0;
    controller.SetPresetLoading(0, BaseController::kOriginInternal, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    // Internal parameters first, then the host-visible ones, values unchanged.
    EXPECT_EQ(listener.mIds, std::vector<uint32_t>({ kBlob, kCutoff }));
    EXPECT_FLOAT_EQ(listener.mValues.back(), 0.2f);
}

TEST_F(ControllerValueFlowTest, OffTheMessageThreadChangesArePostedAndTheHostReadsItsValueAtOnce)
{
    ParamTestController& controller = MakeController();
    controller.mDirectHostCalls = false;
    Halvorn::Testing::JuceMessageThread loop;
    controller.CreateMessageListener();
    CountingListener& listener = Listen(kCutoff);
    std::thread::id notifiedOn;
    listener.mAction = [&](uint32_t) { notifiedOn = std::this_thread::get_id(); };

    {
        std::promise<void> release = loop.Block();
        EXPECT_EQ(controller.setParamNormalized(kCutoff, 0.4), kResultOk);
        EXPECT_FLOAT_EQ(static_cast<float>(controller.getParamNormalized(kCutoff)), 0.4f);
        EXPECT_FLOAT_EQ(controller.GetParamValue(kCutoff), 0.2f); // not applied yet
        EXPECT_TRUE(controller.ForceParamValue(kCutoff, ParamValue(0.7f), 2));
        release.set_value();
    }
    loop.Flush();
    EXPECT_EQ(notifiedOn, loop.GetThreadId());
    EXPECT_EQ(listener.mOrigins, std::vector<int>({ BaseController::kOriginHost, 2 }));
    EXPECT_FLOAT_EQ(controller.GetParamValue(kCutoff), 0.7f);
    EXPECT_FLOAT_EQ(static_cast<float>(controller.getParamNormalized(kCutoff)), 0.7f);
    // The host was told of the change of origin 2 from the message thread.
    loop.Flush();
    EXPECT_EQ(mHandler.mCalls, std::vector<std::string>({ "perform 0 0.700000" }));

    // On the message thread itself the change applies at once.
    loop.Run([&] { EXPECT_TRUE(controller.ForceParamValue(kCutoff, ParamValue(0.3f), 1)); });
    EXPECT_FLOAT_EQ(controller.GetParamValue(kCutoff), 0.3f);
}

TEST_F(ControllerValueFlowTest, AFloodOfHostChangesFromAnotherThreadLandsAsItsLatestValueOnce)
{
    ParamTestController& controller = MakeController();
    controller.mDirectHostCalls = false;
    Halvorn::Testing::JuceMessageThread loop;
    controller.CreateMessageListener();
    CountingListener& listener = Listen(kCutoff);
    {
        // While the message thread is busy, a host thread writes as fast as it can: nothing piles
        // up for the message thread, and the host reads back each value at once.
        std::promise<void> release = loop.Block();
        std::thread host(
            [&]
            {
                for (int i = 1; i <= 100000; ++i)
                    controller.setParamNormalized(kCutoff, (i % 1000) / 1000.0);
                controller.setParamNormalized(kCutoff, 0.625);
            });
        host.join();
        EXPECT_FLOAT_EQ(static_cast<float>(controller.getParamNormalized(kCutoff)), 0.625f);
        EXPECT_FLOAT_EQ(controller.GetParamValue(kCutoff), 0.2f);
        release.set_value();
    }
    loop.Flush();
    loop.Flush();
    EXPECT_EQ(listener.mOrigins, std::vector<int>({ BaseController::kOriginHost }));
    EXPECT_EQ(listener.mValues, std::vector<float>({ 0.625f }));
    EXPECT_FLOAT_EQ(controller.GetParamValue(kCutoff), 0.625f);
    EXPECT_FLOAT_EQ(static_cast<float>(controller.getParamNormalized(kCutoff)), 0.625f);
}

TEST_F(ControllerValueFlowTest, HostChangesWaitingWhenTheControllerTerminatesNeverApply)
{
    ParamTestController& controller = MakeController();
    controller.mDirectHostCalls = false;
    Halvorn::Testing::JuceMessageThread loop;
    controller.CreateMessageListener();
    CountingListener& listener = Listen(kCutoff);
    {
        std::promise<void> release = loop.Block();
        std::thread host([&] { controller.setParamNormalized(kCutoff, 0.9); });
        host.join();
        // What terminate does first: the lifecycle ends for every task posted so far.
        controller.CancelPendingTasks();
        release.set_value();
    }
    loop.Flush();
    EXPECT_TRUE(listener.mValues.empty());
    EXPECT_FLOAT_EQ(controller.GetParamValue(kCutoff), 0.2f);
}

TEST_F(ControllerValueFlowTest, APostedChangeOutlivingItsControllerDoesNothing)
{
    ParamTestController& controller = MakeController();
    Halvorn::Testing::JuceMessageThread loop;
    controller.CreateMessageListener();
    std::promise<void> release = loop.Block();
    EXPECT_TRUE(controller.ForceParamValue(kCutoff, ParamValue(0.7f), 2));
    controller.setComponentHandler(nullptr);
    mController = nullptr;
    controller.release();
    release.set_value();
    loop.Flush();
}

} // namespace
} // namespace Halvorn::WrapperLib
