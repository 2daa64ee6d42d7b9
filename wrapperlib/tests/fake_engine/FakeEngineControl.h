#pragma once

// Shared between the fake engine library and the tests that load it: the tests reach the fake's
// state through its exported "FakeEngineGetState" (same compiler and standard library on both sides).

#include "HalvornProcessor/ProcessorInterfaceV6.h"

#include <cstdint>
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
};

/** One call the engine received, with the calling thread and its MXCSR (0 off x86-64). */
struct FakeCall
{
    std::string mOp;
    int64_t mArg = 0;
    float mValue = 0.0f;
    std::thread::id mThread;
    uint32_t mMxcsr = 0;
};

/** The fake's whole state: configuration, call log and the last processor created. */
struct FakeEngineState
{
    FakeEngineConfig mConfig;
    std::mutex mMutex;
    std::vector<FakeCall> mCalls;
    Processor::IProcessor* mLastProcessor = nullptr;
    int32_t mLiveProcessors = 0;
    int32_t mLiveFactories = 0;

    void Reset()
    {
        std::lock_guard lock(mMutex);
        mConfig = FakeEngineConfig();
        mCalls.clear();
        mLastProcessor = nullptr;
    }

    std::vector<FakeCall> Calls()
    {
        std::lock_guard lock(mMutex);
        return mCalls;
    }

    std::vector<std::string> Ops()
    {
        std::lock_guard lock(mMutex);
        std::vector<std::string> ops;
        for (const FakeCall& call : mCalls)
            ops.push_back(call.mOp);
        return ops;
    }
};

using FakeEngineGetStateFunction = FakeEngineState* (*)();

} // namespace Halvorn::Testing
