#pragma once

// A process-data record with its own output and feedback buffers, for driving a bound engine
// directly in its block size: the reference that bridge rendering is compared and measured against.

#include "ProcessorInterface.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Halvorn::Tools
{

/** Buffers of one engine block for every output and feedback channel the engine declares. */
struct DirectEngineBlock
{
    std::vector<std::vector<float>> mOutputs;
    std::vector<std::vector<float>> mFeedback;
    std::vector<float*> mOutputPointers;
    std::vector<float*> mFeedbackPointers;
    Halvorn::Processor::ProcessData mData;

    DirectEngineBlock(int32_t outputs, int32_t feedback, uint32_t frames)
        : mOutputs(static_cast<size_t>(std::max(outputs, 0)), std::vector<float>(frames))
        , mFeedback(static_cast<size_t>(std::max(feedback, 0)), std::vector<float>(frames))
    {
        for (auto& channel : mOutputs)
            mOutputPointers.push_back(channel.data());
        for (auto& channel : mFeedback)
            mFeedbackPointers.push_back(channel.data());
        mData.outputs = mOutputPointers.data();
        mData.numOutputs = static_cast<uint32_t>(mOutputPointers.size());
        mData.feedback = mFeedbackPointers.empty() ? nullptr : mFeedbackPointers.data();
        mData.numFeedback = static_cast<uint32_t>(mFeedbackPointers.size());
        mData.numFrames = frames;
    }

    DirectEngineBlock(const DirectEngineBlock&) = delete;
    DirectEngineBlock& operator=(const DirectEngineBlock&) = delete;
};

} // namespace Halvorn::Tools
