#pragma once

// Shared between the fake engine library and the tests that load it: the tests reach the fake's
// state through its exported "FakeEngineGetState" (same compiler and standard library on both sides).

#include "HalvornProcessor/ProcessorInterfaceV6.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Halvorn::Testing
{

/** One entry of the fake's parameter table. */
struct FakeParam
{
    std::string mName;
    int32_t mId = 0;
    int32_t mStepCount = 0;
    int32_t mKind = 1;
    uint64_t mDataSize = 0;
    float mValue = 0.0f;
};

/** What the fake engine reports and answers; set by the test before creating processors. */
struct FakeEngineConfig
{
    int32_t mVersion = 5;
    std::vector<FakeParam> mParams;
    int32_t mOutputs = 2;
    int32_t mInputs = 0;
    int32_t mFeedback = 1;
    int32_t mAux = 0;
    uint8_t mNoMidiOutput = 0;
    int32_t mSlotMidiOutputs = 0;
    float mSampleRateA = 48000.0f;
    float mSampleRateB = 96000.0f;
    uint32_t mBlockSize = 32;
    bool mInitResult = true;
    bool mSetupResult = true;
    bool mTerminateResult = true;
    int32_t mFailInfoAt = -1; // index whose GetParameterInfoWithId answers false
    bool mFactoryReturnsNull = false;
    bool mLoadingAsync = false;
    std::vector<Processor::ParameterPacket> mOutputParamChanges; // reported after every engine block
    std::vector<Processor::MIDIPacket> mOutputMidi;              // reported once per request
    // The pre-processor (made by "GetPreProcessorFactory") answers from its own table and outputs;
    // everything else of this configuration it shares with the processor.
    std::vector<FakeParam> mPreParams;
    std::vector<Processor::ParameterPacket> mPreOutputParamChanges;
    // What GetParameterData answers for an index: these bytes, cut to the size the caller offers.
    std::map<uint32_t, std::vector<uint8_t>> mDataAnswers;
};

/** One call the engine received, with the calling thread and its MXCSR (0 off x86-64). */
struct FakeCall
{
    std::string mOp;
    int64_t mArg = 0;
    float mValue = 0.0f;
    std::thread::id mThread;
    uint32_t mMxcsr = 0;
    std::vector<uint8_t> mBytes; // what SetParameterData was handed, read during the call
    uint64_t mSeq = 0;           // order of the call across both logs
};

/**
 * The fake's whole state: configuration, call logs and the last processors created. Processors
 * of the pre-processor factory log into mPreCalls and are counted apart, so the processor's log
 * stays as it is without a pre-processor.
 */
struct FakeEngineState
{
    FakeEngineConfig mConfig;
    std::mutex mMutex;
    std::vector<FakeCall> mCalls;
    std::vector<FakeCall> mPreCalls;
    Processor::IProcessor* mLastProcessor = nullptr;
    Processor::IProcessor* mLastPreProcessor = nullptr;
    int32_t mLiveProcessors = 0;
    int32_t mLivePreProcessors = 0;
    int32_t mLiveFactories = 0;
    uint64_t mSeq = 0;

    void Reset()
    {
        std::lock_guard lock(mMutex);
        mConfig = FakeEngineConfig();
        mCalls.clear();
        mPreCalls.clear();
        mLastProcessor = nullptr;
        mLastPreProcessor = nullptr;
    }

    std::vector<FakeCall> Calls()
    {
        std::lock_guard lock(mMutex);
        return mCalls;
    }

    /** Empties both call logs. */
    void ClearCalls()
    {
        std::lock_guard lock(mMutex);
        mCalls.clear();
        mPreCalls.clear();
    }

    std::vector<FakeCall> PreCalls()
    {
        std::lock_guard lock(mMutex);
        return mPreCalls;
    }

    std::vector<std::string> Ops() { return OpsOf(mCalls); }
    std::vector<std::string> PreOps() { return OpsOf(mPreCalls); }

private:
    std::vector<std::string> OpsOf(const std::vector<FakeCall>& calls)
    {
        std::lock_guard lock(mMutex);
        std::vector<std::string> ops;
        for (const FakeCall& call : calls)
            ops.push_back(call.mOp);
        return ops;
    }
};

using FakeEngineGetStateFunction = FakeEngineState* (*)();

} // namespace Halvorn::Testing
