#pragma once

#include "HalvornProcessor/ProcessDataWithBuffers.h"

#include <cstdint>
#include <vector>

namespace Halvorn::WrapperLib::Testing
{

/** Host-side buffers for one host block of up to 4096 frames: two inputs, two outputs, one feedback. */
struct HostBlock
{
    std::vector<std::vector<float>> mIn = std::vector<std::vector<float>>(2, std::vector<float>(4096));
    std::vector<std::vector<float>> mOut = std::vector<std::vector<float>>(2, std::vector<float>(4096));
    std::vector<float> mFeedback = std::vector<float>(4096);
    float* mInPtr[2] = { mIn[0].data(), mIn[1].data() };
    float* mOutPtr[2] = { mOut[0].data(), mOut[1].data() };
    float* mFeedbackPtr[1] = { mFeedback.data() };
    ProcessDataWithBuffers mRecord;

    explicit HostBlock(uint32_t frames = 0)
    {
        mRecord.inputs = mInPtr;
        mRecord.numInputs = 2;
        mRecord.outputs = mOutPtr;
        mRecord.numOutputs = 2;
        mRecord.feedback = mFeedbackPtr;
        mRecord.numFeedback = 1;
        mRecord.numFrames = frames;
    }
};

} // namespace Halvorn::WrapperLib::Testing
