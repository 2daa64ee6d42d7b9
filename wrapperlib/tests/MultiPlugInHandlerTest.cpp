#include "HalvornProcessor/MultiPlugInHandler.h"
#include "DescriptionTestSupport.h"
#include "FakeEngineControl.h"
#include "HalvornProcessor/CreateHandler.h"
#include "HalvornProcessor/LoadProcessorFactories.h"
#include "HalvornProcessor/PrePlugInHandler.h"
#include "HostBlockTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Halvorn::Testing::FakeCall;
using Halvorn::Testing::FakeEngineState;
using Testing::LineRecorder;

/** Index of each pre-processor parameter in the fake's pre-processor table (engine id = index). */
enum PreParam : uint32_t
{
    kPresetLoading = 0,
    kGain = 1,
    kMode = 2,
    kTable = 3, // data block of 16 bytes
    kCurve = 4, // data block of 8 bytes
    kPreCount = 5,
};

/** (engine index, value) of every SetParameterValue call of a log. */
std::vector<std::pair<int64_t, float>> ValueCalls(const std::vector<FakeCall>& calls)
{
    std::vector<std::pair<int64_t, float>> values;
    for (const FakeCall& call : calls)
        if (call.mOp == "SetParameterValue")
            values.emplace_back(call.mArg, call.mValue);
    return values;
}

/** The SetParameterData calls of a log. */
std::vector<FakeCall> DataCalls(const std::vector<FakeCall>& calls)
{
    std::vector<FakeCall> data;
    for (const FakeCall& call : calls)
        if (call.mOp == "SetParameterData")
            data.push_back(call);
    return data;
}

/** The sequence number of the first call named `op`, 0 when there is none. */
uint64_t SeqOf(const std::vector<FakeCall>& calls, const std::string& op)
{
    for (const FakeCall& call : calls)
        if (call.mOp == op)
            return call.mSeq;
    return 0;
}

ParamDescriptor Descriptor(int32_t transmission, int32_t engineId, std::optional<uint32_t> preId = std::nullopt,
                           bool sendDuringTransition = false)
{
    ParamDescriptor descriptor;
    descriptor.mName = "param " + std::to_string(engineId);
    descriptor.mTransmission = transmission;
    descriptor.mProcessorParamId = engineId;
    descriptor.mHasPreProcessorParamId = preId.has_value();
    descriptor.mPreProcessorParamId = preId.value_or(0);
    descriptor.mSendToPreprocessorDuringTransition = sendDuringTransition;
    return descriptor;
}

/**
 * Two instances of an engine library with a pre-processor, made as the plug-ins manager makes
 * them: the first creates the shared pre-processor and is active, the second finds it and is not.
 * The processor has three parameters by default, fewer than the pre-processor's five.
 */
class MultiPlugInHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        mRecorder = std::make_unique<LineRecorder>(std::initializer_list<const char*> { "process" });
        mFactories = LoadProcessorFactories(mLibrary, FENMAR_FAKE_ENGINE_WITH_PRE);
        ASSERT_NE(mFactories.first, nullptr);
        ASSERT_NE(mFactories.second, nullptr);
        mState = reinterpret_cast<Halvorn::Testing::FakeEngineGetStateFunction>(
            mLibrary.GetFunction("FakeEngineGetState", false))();
        ASSERT_NE(mState, nullptr);
        mState->Reset();
        mState->mConfig.mInputs = 2;
        SetTables(3);
    }
    void TearDown() override
    {
        mSecond.reset();
        mFirst.reset();
        mShared.reset();
        delete mFactories.first;
        delete mFactories.second;
        mRecorder.reset();
        CLog::DestroyInstance();
    }

    void SetTables(int mainCount)
    {
        auto& config = mState->mConfig;
        config.mParams.clear();
        for (int i = 0; i < mainCount; ++i)
            config.mParams.push_back({ "P" + std::to_string(i), i });
        config.mPreParams = { { "PresetLoading", kPresetLoading },
                              { "Gain", kGain, 0, 1, 0, 0.5f },
                              { "Mode", kMode, 3 },
                              { "Table", kTable, 0, 0, 16 },
                              { "Curve", kCurve, 0, 0, 8 } };
    }

    /** Creates both instances and initialises them (the active one first, as the manager does). */
    void MakePair()
    {
        mFirstBase = CreateHandler("Fake", 0, mFactories, mShared, nullptr);
        mSecondBase = CreateHandler("Fake", 1, mFactories, mShared, nullptr);
        mFirst.reset(dynamic_cast<MultiPlugInHandler*>(mFirstBase.release()));
        mSecond.reset(dynamic_cast<MultiPlugInHandler*>(mSecondBase.release()));
        ASSERT_NE(mFirst, nullptr);
        ASSERT_NE(mSecond, nullptr);
        ASSERT_TRUE(mFirst->Init(false));
        ASSERT_TRUE(mSecond->Init(false));
        mState->ClearCalls();
    }

    uint32_t Offset() const { return mShared->GetIdOffset(); }
    uint32_t PreId(uint32_t index) const { return Offset() + index; }
    std::vector<std::string> Errors() const { return mRecorder->Messages("process", "error"); }

    std::unique_ptr<LineRecorder> mRecorder;
    DynamicLibrary mLibrary;
    ProcessorFactories mFactories { nullptr, nullptr };
    FakeEngineState* mState = nullptr;
    // Declared before the handlers: the shared pre-processor outlives them.
    std::unique_ptr<PrePlugInHandler> mShared;
    std::unique_ptr<PlugInHandler> mFirstBase;
    std::unique_ptr<PlugInHandler> mSecondBase;
    std::unique_ptr<MultiPlugInHandler> mFirst;
    std::unique_ptr<MultiPlugInHandler> mSecond;
};

TEST_F(MultiPlugInHandlerTest, WithoutPreProcessorFactoryCreateHandlerGivesAPlainHandler)
{
    DynamicLibrary plainLibrary;
    const ProcessorFactories plain = LoadProcessorFactories(plainLibrary, FENMAR_FAKE_ENGINE);
    ASSERT_EQ(plain.first, nullptr);
    ASSERT_NE(plain.second, nullptr);
    std::unique_ptr<PrePlugInHandler> shared;
    {
        auto handler = CreateHandler("Plain", 3, plain, shared, nullptr);
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(dynamic_cast<MultiPlugInHandler*>(handler.get()), nullptr);
        EXPECT_EQ(shared, nullptr);
        EXPECT_EQ(handler->GetTag(), 3);
        ProcessDataWithBuffers data;
        EXPECT_FALSE(handler->PreProcess(data));
        for (uint32_t id : { 0u, 1971u, 1972u, 0xFFFFFFFFu })
            EXPECT_FALSE(handler->IsPreProcessorParamId(id)) << id;
        EXPECT_FALSE(handler->IsPreProcessorActive());
    }
    delete plain.second;
}

TEST_F(MultiPlugInHandlerTest, TheFirstInstanceCreatesTheSharedPreProcessorAndIsTheOnlyActiveOne)
{
    auto first = CreateHandler("Fake", 0, mFactories, mShared, nullptr);
    ASSERT_NE(mShared, nullptr);
    PrePlugInHandler* shared = mShared.get();
    auto second = CreateHandler("Fake", 1, mFactories, mShared, nullptr);
    EXPECT_EQ(mShared.get(), shared); // found, not replaced

    auto* multiFirst = dynamic_cast<MultiPlugInHandler*>(first.get());
    auto* multiSecond = dynamic_cast<MultiPlugInHandler*>(second.get());
    ASSERT_NE(multiFirst, nullptr);
    ASSERT_NE(multiSecond, nullptr);
    EXPECT_TRUE(multiFirst->IsPreProcessorActive());
    EXPECT_FALSE(multiSecond->IsPreProcessorActive());
    EXPECT_EQ(multiFirst->GetPreProcessor(), shared);
    EXPECT_EQ(multiSecond->GetPreProcessor(), shared);
    EXPECT_EQ(shared->GetIdOffset(), 0u);
    EXPECT_FALSE(shared->HasPresetLoading());
    EXPECT_EQ(mState->mLiveProcessors, 2);
    EXPECT_EQ(mState->mLivePreProcessors, 1);
    EXPECT_EQ(mState->PreOps(), std::vector<std::string> { "CreateProcessor" });

    // Only a pre-processor handler can be the pre-processor.
    PlugInHandler plain("Plain", 0, nullptr, nullptr);
    multiSecond->SetPreProcessorHandler(&plain);
    EXPECT_EQ(multiSecond->GetPreProcessor(), nullptr);
    EXPECT_EQ(Errors().back(), "Handler 'Plain' is not a pre-processor handler; Fake keeps none");
    multiSecond->SetPreProcessorActive(true);
    EXPECT_FALSE(multiSecond->IsPreProcessorActive()); // nothing to activate

    // The instances only borrow the pre-processor.
    first.reset();
    second.reset();
    EXPECT_EQ(mState->mLiveProcessors, 0);
    EXPECT_EQ(mState->mLivePreProcessors, 1);
    mShared.reset();
    EXPECT_EQ(mState->mLivePreProcessors, 0);
}

TEST_F(MultiPlugInHandlerTest, InitPutsThePreProcessorIdsAboveTheProcessorIds)
{
    // 1,972 is the product's own processor; 3 is fewer entries than the pre-processor has.
    for (int mainCount : { 1972, 3 })
    {
        SCOPED_TRACE(mainCount);
        mSecond.reset();
        mFirst.reset();
        mShared.reset();
        SetTables(mainCount);
        mState->mConfig.mParams[static_cast<size_t>(mainCount) - 1].mValue = 0.125f;
        MakePair();
        const uint32_t main = static_cast<uint32_t>(mainCount);

        EXPECT_EQ(Offset(), main);
        EXPECT_EQ(mShared->GetRebufferizer().GetIndexOffset(), main);
        EXPECT_EQ(mFirst->GetParamInfoMap(kTransmitToProcessor).size(), main);
        const auto& preMap = mFirst->GetParamInfoMap(kTransmitToPreProcessor);
        ASSERT_EQ(preMap.size(), static_cast<size_t>(kPreCount));
        EXPECT_STREQ(preMap.at(main + kTable).name, "Table");
        EXPECT_EQ(&mSecond->GetParamInfoMap(kTransmitToPreProcessor), &preMap);
        EXPECT_TRUE(mShared->HasPresetLoading());
        EXPECT_EQ(mShared->GetPresetLoadingId(), main + kPresetLoading);

        for (MultiPlugInHandler* handler : { mFirst.get(), mSecond.get() })
        {
            EXPECT_FALSE(handler->IsPreProcessorParamId(main - 1));
            EXPECT_TRUE(handler->IsPreProcessorParamId(main));
            EXPECT_EQ(handler->GetPreProcessorStepCount(main + kMode), 3);
            EXPECT_EQ(handler->GetPreProcessorStepCount(main + kGain), 0);
            EXPECT_EQ(handler->GetPreProcessorStepCount(1), 0); // not a pre-processor id
            // Every pre-processor id reads the pre-processor's engine, also those below the
            // pre-processor's own parameter count when it has more parameters than the processor.
            float value = -1.0f;
            EXPECT_TRUE(handler->GetParameterValue(main + kGain, &value));
            EXPECT_EQ(value, 0.5f);
            EXPECT_TRUE(handler->GetParameterValue(main - 1, &value));
            EXPECT_EQ(value, 0.125f);
            EXPECT_FALSE(handler->GetParameterValue(main + kPreCount, &value));
        }
        EXPECT_EQ(mFirst->FindPreProcessorParamId("Curve"), std::optional<uint32_t>(main + kCurve));
        EXPECT_EQ(mSecond->FindPreProcessorParamId("Curve"), std::nullopt); // inactive
        EXPECT_EQ(mFirst->FindPreProcessorParamId("P0"), std::nullopt);

        // The pre-processor handler itself refuses the processor's ids.
        float value = -1.0f;
        EXPECT_FALSE(mShared->GetParameterValue(main - 1, &value));
        EXPECT_TRUE(mShared->IsPreProcessorParamId(main));
        EXPECT_FALSE(mShared->IsPreProcessorParamId(main - 1));
        EXPECT_EQ(mShared->FindPreProcessorParamId("Gain"), std::optional<uint32_t>(main + kGain));
        EXPECT_TRUE(ValueCalls(mState->Calls()).empty());
    }
}

TEST_F(MultiPlugInHandlerTest, AnActiveInstanceRoutesValuesByTransmission)
{
    MakePair();
    struct Case
    {
        const char* what;
        ParamDescriptor descriptor;
        std::vector<std::pair<int64_t, float>> processor;
        std::vector<std::pair<int64_t, float>> pre;
        bool result;
    };
    const Case cases[] = {
        { "processor only", Descriptor(kTransmitToProcessor, 1), { { 1, 0.25f } }, {}, true },
        { "pre-processor only", Descriptor(kTransmitToPreProcessor, 3 + kGain), {}, { { kGain, 0.25f } }, true },
        { "shared", Descriptor(kTransmitToBoth, 2, 3 + kMode), { { 2, 0.25f } }, { { kMode, 0.25f } }, true },
        { "shared without pre-processor id", Descriptor(kTransmitToBoth, 2), { { 2, 0.25f } }, {}, false },
        { "pre-processor only below the offset", Descriptor(kTransmitToPreProcessor, 1), {}, {}, false },
        { "pre-processor only, unknown to its engine",
          Descriptor(kTransmitToPreProcessor, 3 + kPreCount),
          {},
          { { kPreCount, 0.25f } },
          false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mState->ClearCalls();
        EXPECT_EQ(mFirst->SetParameterValue(c.descriptor, 0.25f), c.result);
        EXPECT_EQ(ValueCalls(mState->Calls()), c.processor);
        EXPECT_EQ(ValueCalls(mState->PreCalls()), c.pre);
    }

    // Packets: own ids to the processor, the others to the pre-processor with the offset taken
    // off; each answers whether its id starts a preset transition, from the right set.
    mFirst->AddTransitionTriggerParam(1);
    mFirst->AddTransitionTriggerParam(PreId(kMode));
    mState->ClearCalls();
    EXPECT_TRUE(mFirst->SetEngineParameter({ 1, 0, 0.5f }));
    EXPECT_FALSE(mFirst->SetEngineParameter({ 2, 0, 0.5f }));
    EXPECT_FALSE(mFirst->SetEngineParameter({ static_cast<int32_t>(PreId(kGain)), 0, 0.75f }));
    EXPECT_TRUE(mFirst->SetEngineParameter({ static_cast<int32_t>(PreId(kMode)), 0, 1.0f }));
    EXPECT_EQ(ValueCalls(mState->Calls()), (std::vector<std::pair<int64_t, float>> { { 1, 0.5f }, { 2, 0.5f } }));
    EXPECT_EQ(ValueCalls(mState->PreCalls()),
              (std::vector<std::pair<int64_t, float>> { { kGain, 0.75f }, { kMode, 1.0f } }));

    // Data likewise; the packet of a pre-processor parameter also finds its map.
    const uint8_t bytes[4] = { 1, 2, 3, 4 };
    int32_t size = 4;
    EXPECT_TRUE(mFirst->SetParameterData(PreId(kCurve), bytes, &size));
    EXPECT_TRUE(mFirst->SetParameterData(0, bytes, &size));
    ASSERT_EQ(DataCalls(mState->PreCalls()).size(), 1u);
    EXPECT_EQ(DataCalls(mState->PreCalls())[0].mArg, kCurve);
    EXPECT_EQ(DataCalls(mState->PreCalls())[0].mBytes, std::vector<uint8_t>(bytes, bytes + 4));
    ASSERT_EQ(DataCalls(mState->Calls()).size(), 1u);
    EXPECT_EQ(DataCalls(mState->Calls())[0].mArg, 0);
    ParameterPacket packet;
    EXPECT_TRUE(mFirst->CreateParameterPacket(Descriptor(kTransmitToPreProcessor, static_cast<int32_t>(PreId(kGain))),
                                              &packet, 0.5f));
    EXPECT_EQ(packet.id, static_cast<int32_t>(PreId(kGain)));

    // Shared links are the pre-processor's while active, the instance's own otherwise.
    mFirst->SetSharedParamLink(PreId(kGain), 2);
    mSecond->SetSharedParamLink(PreId(kMode), 1);
    EXPECT_EQ(mFirst->GetSharedParamLinks(), (std::unordered_map<uint32_t, int32_t> { { PreId(kGain), 2 } }));
    EXPECT_EQ(&mFirst->GetSharedParamLinks(), &mShared->GetSharedParamLinks());
    EXPECT_EQ(mSecond->GetSharedParamLinks(), (std::unordered_map<uint32_t, int32_t> { { PreId(kMode), 1 } }));
}

TEST_F(MultiPlugInHandlerTest, AnInactiveInstanceHoldsValuesUntilActivationBetweenPresetLoadingOneAndZero)
{
    MakePair();
    const ParamDescriptor shared = Descriptor(kTransmitToBoth, 2, PreId(kMode));
    const ParamDescriptor gain = Descriptor(kTransmitToPreProcessor, static_cast<int32_t>(PreId(kGain)));

    EXPECT_TRUE(mSecond->SetParameterValue(shared, 0.5f));
    EXPECT_TRUE(mSecond->SetParameterValue(gain, 0.1f));
    EXPECT_TRUE(mSecond->SetParameterValue(gain, 0.2f)); // the last value wins
    EXPECT_FALSE(mSecond->SetEngineParameter({ static_cast<int32_t>(PreId(kMode)), 0, 1.0f }));
    EXPECT_FALSE(mSecond->SetEngineParameter({ static_cast<int32_t>(PreId(kPresetLoading)), 0, 0.0f }));
    EXPECT_EQ(ValueCalls(mState->Calls()), (std::vector<std::pair<int64_t, float>> { { 2, 0.5f } })); // at once
    EXPECT_TRUE(mState->PreCalls().empty());
    EXPECT_EQ(mSecond->GetHeldValueCount(), 3u);
    float value = -1.0f;
    EXPECT_TRUE(mSecond->GetParameterValue(PreId(kGain), &value)); // reads still reach the engine
    EXPECT_EQ(value, 0.5f);

    // Deactivating again keeps what is held; activating delivers it once.
    mSecond->SetPreProcessorActive(false);
    mFirst->SetPreProcessorActive(false);
    mState->ClearCalls();
    mSecond->SetPreProcessorActive(true);
    EXPECT_TRUE(mSecond->IsPreProcessorActive());
    const auto delivered = ValueCalls(mState->PreCalls());
    ASSERT_EQ(delivered.size(), 5u);
    EXPECT_EQ(delivered.front(), (std::pair<int64_t, float> { kPresetLoading, 1.0f }));
    EXPECT_EQ(delivered.back(), (std::pair<int64_t, float> { kPresetLoading, 0.0f }));
    const std::set<std::pair<int64_t, float>> middle(delivered.begin() + 1, delivered.end() - 1);
    EXPECT_EQ(middle,
              (std::set<std::pair<int64_t, float>> { { kMode, 1.0f }, { kGain, 0.2f }, { kPresetLoading, 0.0f } }));
    EXPECT_TRUE(mState->Calls().empty());
    EXPECT_EQ(mSecond->GetHeldValueCount(), 0u);

    mState->ClearCalls();
    mSecond->SetPreProcessorActive(true);
    EXPECT_EQ(ValueCalls(mState->PreCalls()),
              (std::vector<std::pair<int64_t, float>> { { kPresetLoading, 1.0f }, { kPresetLoading, 0.0f } }));

    // Values with nothing to wait for are refused rather than kept forever.
    mSecond->SetPreProcessorActive(false);
    EXPECT_FALSE(mSecond->SetParameterValue(Descriptor(kTransmitToBoth, 2), 0.5f)); // no pre-processor id
    EXPECT_FALSE(mSecond->SetEngineParameter({ static_cast<int32_t>(PreId(kPreCount + 4)), 0, 1.0f }));
    EXPECT_EQ(Errors().back(), "Pre-processor param id " + std::to_string(PreId(kPreCount + 4)) +
                                   " is unknown; its value is not held for activation");
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(mSecond->GetHeldValueCount(), 0u);
}

TEST_F(MultiPlugInHandlerTest, SendDuringTransitionParametersReachThePreProcessorAtOnce)
{
    MakePair();
    const uint32_t mode = PreId(kMode);
    EXPECT_FALSE(mSecond->SetEngineParameter({ static_cast<int32_t>(mode), 0, 0.9f }));
    EXPECT_EQ(mSecond->GetHeldValueCount(), 1u);

    // The flagged shared descriptor: both engines now, the earlier held value discarded.
    mState->ClearCalls();
    EXPECT_TRUE(mSecond->SetParameterValue(Descriptor(kTransmitToBoth, 2, mode, true), 0.4f));
    EXPECT_EQ(ValueCalls(mState->Calls()), (std::vector<std::pair<int64_t, float>> { { 2, 0.4f } }));
    EXPECT_EQ(ValueCalls(mState->PreCalls()), (std::vector<std::pair<int64_t, float>> { { kMode, 0.4f } }));
    EXPECT_EQ(mSecond->GetHeldValueCount(), 0u);

    // Registered ids do the same for packets and data.
    mSecond->AddSendDuringTransitionParam(PreId(kGain));
    mSecond->AddSendDuringTransitionParam(PreId(kCurve));
    const uint8_t late[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    int32_t size = 8;
    mState->ClearCalls();
    EXPECT_FALSE(mSecond->SetEngineParameter({ static_cast<int32_t>(PreId(kGain)), 0, 0.3f }));
    EXPECT_TRUE(mSecond->SetParameterData(PreId(kCurve), late, &size));
    EXPECT_EQ(ValueCalls(mState->PreCalls()), (std::vector<std::pair<int64_t, float>> { { kGain, 0.3f } }));
    ASSERT_EQ(DataCalls(mState->PreCalls()).size(), 1u);
    EXPECT_EQ(DataCalls(mState->PreCalls())[0].mBytes, std::vector<uint8_t>(late, late + 8));

    mState->ClearCalls();
    mSecond->SetPreProcessorActive(true);
    EXPECT_EQ(ValueCalls(mState->PreCalls()),
              (std::vector<std::pair<int64_t, float>> { { kPresetLoading, 1.0f }, { kPresetLoading, 0.0f } }));
    EXPECT_TRUE(DataCalls(mState->PreCalls()).empty());
}

TEST_F(MultiPlugInHandlerTest, HeldDataAreDeliveredFromACopyAfterTheCallersBufferIsGone)
{
    MakePair();
    int32_t size = 16;
    {
        auto buffer = std::make_unique<uint8_t[]>(16);
        std::fill_n(buffer.get(), 16, uint8_t { 0x11 });
        EXPECT_TRUE(mSecond->SetParameterData(PreId(kTable), buffer.get(), &size));
        std::fill_n(buffer.get(), 16, uint8_t { 0x22 });
        EXPECT_TRUE(mSecond->SetParameterData(PreId(kTable), buffer.get(), &size)); // the last data win
        std::fill_n(buffer.get(), 16, uint8_t { 0x33 });
    } // freed: a kept pointer would now read freed memory
    {
        std::vector<uint8_t> curve = { 1, 2, 3 };
        int32_t curveSize = 3; // shorter than declared is fine
        EXPECT_TRUE(mSecond->SetParameterData(PreId(kCurve), curve.data(), &curveSize));
    }
    EXPECT_TRUE(DataCalls(mState->PreCalls()).empty());
    EXPECT_EQ(mSecond->GetHeldDataCount(), 2u);

    // Refused, with a logged error: more than declared, no declared size, and a broken size.
    std::vector<uint8_t> big(17, 0x44);
    int32_t bigSize = 17;
    EXPECT_FALSE(mSecond->SetParameterData(PreId(kTable), big.data(), &bigSize));
    EXPECT_EQ(Errors().back(),
              "Pre-processor data for param id " + std::to_string(PreId(kTable)) + " refused: 17 bytes, 16 declared");
    EXPECT_FALSE(mSecond->SetParameterData(PreId(kGain), big.data(), &size));
    EXPECT_EQ(Errors().back(), "Pre-processor param id " + std::to_string(PreId(kGain)) +
                                   " has no declared data size; its data are not held for activation");
    int32_t negative = -1;
    EXPECT_FALSE(mSecond->SetParameterData(PreId(kCurve), big.data(), &negative));
    EXPECT_EQ(Errors().size(), 3u);

    mSecond->SetPreProcessorActive(true);
    const auto calls = mState->PreCalls();
    const auto data = DataCalls(calls);
    ASSERT_EQ(data.size(), 2u);
    std::map<int64_t, std::vector<uint8_t>> byIndex;
    for (const FakeCall& call : data)
        byIndex[call.mArg] = call.mBytes;
    EXPECT_EQ(byIndex[kTable], std::vector<uint8_t>(16, 0x22));
    EXPECT_EQ(byIndex[kCurve], (std::vector<uint8_t> { 1, 2, 3 }));
    // Data arrive inside the "PresetLoading" bracket too.
    const auto values = ValueCalls(calls);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_LT(SeqOf(calls, "SetParameterValue"), data.front().mSeq);
    EXPECT_GT(calls.back().mSeq, data.back().mSeq);
    EXPECT_EQ(calls.back().mOp, "SetParameterValue");
    EXPECT_EQ(mSecond->GetHeldDataCount(), 0u);
}

TEST_F(MultiPlugInHandlerTest, OnlyTheActiveInstanceSetsUpAndTerminatesThePreProcessor)
{
    MakePair();
    ASSERT_TRUE(mSecond->Setup({ 48000.0f }));
    EXPECT_TRUE(mSecond->SetHostBufferSize({ 64, true }));
    EXPECT_EQ(SeqOf(mState->PreCalls(), "Setup"), 0u);
    EXPECT_FALSE(mShared->GetRebufferizer().IsFixedHostSizeDeclared());

    mState->ClearCalls();
    ASSERT_TRUE(mFirst->Setup({ 48000.0f }));
    const uint64_t preSetup = SeqOf(mState->PreCalls(), "Setup");
    EXPECT_NE(preSetup, 0u);
    EXPECT_LT(preSetup, SeqOf(mState->Calls(), "GetBlockSize")); // the pre-processor first
    EXPECT_EQ(mShared->GetRebufferizer().GetBlockSize(), 32u);
    EXPECT_TRUE(mFirst->SetHostBufferSize({ 64, true }));
    EXPECT_TRUE(mShared->GetRebufferizer().IsFixedHostSizeDeclared());
    EXPECT_EQ(mShared->GetRebufferizer().GetFixedHostSize(), 64u);
    EXPECT_FALSE(mFirst->SetHostBufferSize({ 4096, true }));
    EXPECT_FALSE(mShared->GetRebufferizer().IsFixedHostSizeDeclared());

    // Inactive: its own processor terminates, the result is still false.
    mState->ClearCalls();
    EXPECT_FALSE(mSecond->Terminate());
    EXPECT_EQ(mState->Ops(), std::vector<std::string> { "Terminate" });
    EXPECT_FALSE(mSecond->IsInitialized());
    EXPECT_TRUE(mState->PreOps().empty());
    EXPECT_TRUE(mShared->IsInitialized());

    mState->ClearCalls();
    EXPECT_TRUE(mFirst->Terminate());
    EXPECT_EQ(mState->Ops(), std::vector<std::string> { "Terminate" });
    EXPECT_EQ(mState->PreOps(), std::vector<std::string> { "Terminate" });
    EXPECT_FALSE(mShared->IsInitialized());
}

using Testing::HostBlock;

TEST_F(MultiPlugInHandlerTest, PreProcessRunsThePreProcessorWithItsIdOffset)
{
    MakePair();
    ASSERT_TRUE(mFirst->Setup({ 44100.0f }));
    mState->mConfig.mPreOutputParamChanges = { { static_cast<int32_t>(kMode), 3, 0.5f } };
    mState->ClearCalls();

    HostBlock block(32);
    EXPECT_FALSE(mSecond->PreProcess(block.mRecord)); // inactive: the pre-processor is not run
    EXPECT_TRUE(mState->PreCalls().empty());

    block.mRecord.paramsIn.packets[0] = { 1, 0, 0.25f };
    block.mRecord.paramsIn.packets[1] = { static_cast<int32_t>(PreId(kGain)), 0, 0.75f };
    block.mRecord.paramsIn.count = 2;
    std::vector<ParameterPacket> preOut;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(mFirst->PreProcess(block.mRecord));
        for (uint32_t k = 0; k < block.mRecord.paramsOut.count; ++k)
            preOut.push_back(block.mRecord.paramsOut.packets[k]);
        block.mRecord.paramsIn.count = 0;
    }
    // The pre-processor sees only its own parameter, at its own index (the re-buffering may
    // repeat it at later engine block starts).
    const auto preValues = ValueCalls(mState->PreCalls());
    ASSERT_FALSE(preValues.empty());
    for (const auto& call : preValues)
        EXPECT_EQ(call, (std::pair<int64_t, float> { kGain, 0.75f }));
    EXPECT_TRUE(mState->Calls().empty()); // the processor is not run by PreProcess
    // What it reports comes back in the instrument's ids.
    ASSERT_FALSE(preOut.empty());
    for (const ParameterPacket& packet : preOut)
    {
        EXPECT_EQ(packet.id, static_cast<int32_t>(PreId(kMode)));
        EXPECT_EQ(packet.value, 0.5f);
    }

    EXPECT_TRUE(mFirst->Process(block.mRecord));
    EXPECT_NE(SeqOf(mState->Calls(), "Process"), 0u);
}

} // namespace
} // namespace Halvorn::WrapperLib
