#pragma once

// An engine that does nothing but clear its outputs, for measuring what the bridge itself costs
// per host block (re-buffering, engine-block procedure, mixing) without any synthesis.

#include "ProcessorInterface.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace Halvorn::Bench
{

/** A version-5 engine with 32-frame blocks, `parameters` parameters "P0".. and stereo output. */
class NullProcessor : public Halvorn::Processor::IProcessor_V5
{
public:
    NullProcessor(int32_t parameters, int32_t feedbackOutputs)
        : mValues(static_cast<size_t>(parameters), 0.0f)
        , mFeedbackOutputs(feedbackOutputs)
    {
    }

    const Halvorn::Processor::Info* GetInfo() override
    {
        mInfo_V5.mParameterNumber = static_cast<int32_t>(mValues.size());
        mInfo_V5.mNumOutputs = 2;
        mInfo_V5.mNumFeedbackOutputs = mFeedbackOutputs;
        mInfo_V5.mBlockSize = 32;
        mInfo_V5.mVersion = 5;
        return &mInfo_V5;
    }
    bool ProcessV1(Halvorn::Processor::ProcessData*) override { return false; }
    bool Setup(const Halvorn::Processor::ProcessSetup*) override { return true; }
    bool Init(Halvorn::Processor::IProcessorHandler* handler) override
    {
        mHandler = handler;
        return true;
    }
    bool Terminate() override { return true; }
    bool ReservedOp1() override { return false; }
    bool ReservedOp2() override { return false; }
    bool GetParameterValue(uint32_t index, float* value) override
    {
        *value = index < mValues.size() ? mValues[index] : 0.0f;
        return true;
    }
    bool SetParameterValue(uint32_t index, float value) override
    {
        if (index < mValues.size())
            mValues[index] = value;
        return true;
    }
    bool GetParameterData(uint32_t, void*, uint32_t*) override { return false; }
    bool SetParameterData(uint32_t, const uint8_t*, int32_t*) override { return false; }
    bool GetParameterInfo(uint32_t, Halvorn::Processor::ParamInfo*) override { return false; }
    bool GetParameterInfoWithId(uint32_t index, int32_t* id, Halvorn::Processor::ParamInfo* info) override
    {
        std::snprintf(info->name, sizeof(info->name), "P%u", index);
        *id = static_cast<int32_t>(index);
        return true;
    }
    int32_t GetVersion() override { return 5; }
    int32_t GetParameterCount() override { return static_cast<int32_t>(mValues.size()); }
    bool ProcessV2(Halvorn::Processor::ProcessData*) override { return false; }
    bool OnMidiEvent(const Halvorn::Processor::MIDIPacket*) override { return true; }
    bool Reset() override { return true; }
    bool OnTerminate() override { return true; }
    bool ReservedOp3() override { return false; }
    bool BeginBlock() override { return true; }
    bool EndParameterChanges() override { return true; }
    bool GetOutputParameterChanges(Halvorn::Processor::ParameterPacket** list, int32_t* count) override
    {
        *list = nullptr;
        *count = 0;
        return true;
    }
    bool GetOutputDataChanges(Halvorn::Processor::DataPacket** list, uint32_t* count) override
    {
        *list = nullptr;
        *count = 0;
        return true;
    }
    bool GetOutputMidiEvents(Halvorn::Processor::MIDIPacket** list, uint32_t* count) override
    {
        *list = nullptr;
        *count = 0;
        return true;
    }
    uint32_t GetBlockSize(float) override { return 32; }
    bool ProcessV3(Halvorn::Processor::ProcessData*) override { return false; }
    bool Process(Halvorn::Processor::ProcessData* data) override
    {
        for (uint32_t c = 0; c < data->numOutputs; ++c)
            std::memset(data->outputs[c], 0, data->numFrames * sizeof(float));
        return true;
    }
    int32_t GetLatency() override { return 0; }
    int32_t GetExtraLatency() override { return 0; }

private:
    std::vector<float> mValues;
    int32_t mFeedbackOutputs = 0;
};

/** Makes NullProcessors with a fixed parameter and feedback count. */
class NullFactory : public Halvorn::Processor::IProcessorFactory
{
public:
    NullFactory(int32_t parameters, int32_t feedbackOutputs)
        : mParameters(parameters)
        , mFeedbackOutputs(feedbackOutputs)
    {
    }
    int32_t GetHighestVersion() override { return 5; }
    Halvorn::Processor::IProcessor* CreateProcessor() override
    {
        return new NullProcessor(mParameters, mFeedbackOutputs);
    }

private:
    int32_t mParameters;
    int32_t mFeedbackOutputs;
};

} // namespace Halvorn::Bench
