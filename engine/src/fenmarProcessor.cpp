#include "fenmarProcessor.h"

#include "operators/AlgorithmCompiler.h"

#include <cmath>
#include <cstring>

namespace Ostrand::FenmarSynth
{
using namespace Halvorn::Processor;

namespace
{
constexpr int32_t kNumOutputs = 2;
constexpr int32_t kNumFeedbackOutputs = 1;

void FillCommonInfo(Info_V3& info, int32_t version)
{
    info.mParameterNumber = 0; // published by Init
    info.mNumOutputs = kNumOutputs;
    info.mNumInputs = 0;
    info.mNumFeedbackOutputs = kNumFeedbackOutputs;
    info.mBlockSize = fenmarProcessor::kBlockSize;
    info.mVersion = version;
}
} // namespace

fenmarProcessor::fenmarProcessor() : mRack(std::make_unique<EffectRack>())
{
    FillInfoRecords();
    mHandler = nullptr;
    mRack->BindCompMeters(mValues.data());
    mResampler.ConfigureResampler(0, 0, 1, 64, 32);
    // Interpolating between the two table rows before the sum instead of after it changes the
    // output by a few units of the last place of a float (about -130 dB), for a quarter of the work.
    mResampler.SetPrecision(OutputResampler::Precision::Fast);

    // mSynth registered with the microtuning service on construction; it deregisters when the
    // processor is destroyed.
    const ProcessSetup setup { kDefaultSampleRate };
    Setup(&setup);
}

fenmarProcessor::~fenmarProcessor() = default;

void fenmarProcessor::FillInfoRecords()
{
    FillCommonInfo(mInfo, 3);
    FillCommonInfo(mInfo_V4, 4);
    mInfo_V4.mNumAuxBuffers = 0;
    FillCommonInfo(mInfo_V5, kInterfaceVersion);
    mInfo_V5.mNumAuxBuffers = 0;
    mInfo_V5.mNoMidiOutput = 0;
}

const Info* fenmarProcessor::GetInfo()
{
    return &mInfo_V5;
}

bool fenmarProcessor::ProcessV1(ProcessData*)
{
    return false;
}

bool fenmarProcessor::Terminate()
{
    return OnTerminate();
}

bool fenmarProcessor::ReservedOp1()
{
    return true;
}

bool fenmarProcessor::ReservedOp2()
{
    return true;
}

bool fenmarProcessor::GetParameterValue(uint32_t index, float* value)
{
    if (value == nullptr || index >= Table::kValueCount)
    {
        return false;
    }
    if (index == Table::kMtsHasMaster)
    {
        // Answered live: a tuning master may connect or leave at any time.
        *value = mSynth.Tuning().HasMaster() ? 1.0f : 0.0f;
        return true;
    }
    *value = mValues[index];
    return true;
}

bool fenmarProcessor::SetParameterValue(uint32_t index, float value)
{
    if (index >= Table::kValueCount)
    {
        return false; // data blocks go through SetParameterData
    }
    if (std::isnan(value))
    {
        // Not a number: treated as unchanged and never stored; all-notes-off still acts.
        if (index == Table::kAllNotesOff)
        {
            AllNotesOff();
            mMatrix.Invalidate();
        }
        return true;
    }
    const float v = value > 1.0f ? 1.0f : (value >= 0.0f ? value : 0.0f);
    if (v == mValues[index] && index != Table::kAllNotesOff)
    {
        return true;
    }
    // Whatever the parameter, the matrix takes it in: it may be one the matrix reads, or one
    // whose setter just overrode a modulated destination.
    mMatrix.Invalidate();
    if (!ApplyParameter(index, v))
    {
        return false;
    }
    mValues[index] = v;
    return true;
}

void fenmarProcessor::SetReferenceControl(bool on) noexcept
{
    mReferenceControl = on;
    mSynth.Lfos().SetReferenceStepping(on);
    mSynth.Envelopes().SetReferenceStepping(on);
    mMatrix.Invalidate();
}

bool fenmarProcessor::GetParameterData(uint32_t index, void* dst, uint32_t* size)
{
    const uint32_t blockSize = Table::GetDataBlockSize(index);
    if (blockSize == 0 || dst == nullptr || size == nullptr || *size != blockSize)
    {
        return false;
    }
    if (index == Table::kAlgMatrix)
    {
        std::memcpy(dst, mAlgMatrix.data(), blockSize);
    }
    else if (index < Table::kLevelScaleDataFirst + Table::kOperatorCount)
    {
        std::memcpy(dst, mLevelScaleData[index - Table::kLevelScaleDataFirst].data(), blockSize);
    }
    else if (index == Table::kOscopeFreq)
    {
        std::memcpy(dst, mOscopeFreq.data(), blockSize);
    }
    else if (index == Table::kOscopeSampleRate)
    {
        std::memcpy(dst, &mSampleRate, blockSize);
    }
    else
    {
        std::memset(dst, 0, blockSize); // "OscopeStream" reads back as zeros
    }
    return true;
}

bool fenmarProcessor::SetParameterData(uint32_t index, const uint8_t* src, int32_t* size)
{
    const uint32_t blockSize = Table::GetDataBlockSize(index);
    if (blockSize == 0 || src == nullptr || size == nullptr || *size < 0 || uint32_t(*size) != blockSize)
    {
        return false;
    }
    if (index == Table::kAlgMatrix)
    {
        mSynth.Operators().SetAlgorithmMatrix(AlgorithmCompiler::Unpack(src));
        std::memcpy(mAlgMatrix.data(), src, blockSize);
        mMatrix.Invalidate(); // the carriers the envelope-rate destinations pick may have changed
    }
    else if (index < Table::kLevelScaleDataFirst + Table::kOperatorCount)
    {
        const uint32_t op = index - Table::kLevelScaleDataFirst;
        mSynth.Operators().SetLevelScaleDataBlock(int32_t(op), src);
        std::memcpy(mLevelScaleData[op].data(), src, blockSize);
        mMatrix.Invalidate();
    }
    // The oscilloscope blocks are outputs of the engine: accepted, nothing stored.
    return true;
}

bool fenmarProcessor::GetParameterInfo(uint32_t index, ParamInfo* info)
{
    return info != nullptr && Table::Describe(index, *info);
}

bool fenmarProcessor::GetParameterInfoWithId(uint32_t index, int32_t* id, ParamInfo* info)
{
    if (id == nullptr || !GetParameterInfo(index, info))
    {
        return false;
    }
    *id = int32_t(index);
    return true;
}

int32_t fenmarProcessor::GetVersion()
{
    return kInterfaceVersion;
}

int32_t fenmarProcessor::GetParameterCount()
{
    return int32_t(Table::kParameterCount);
}

bool fenmarProcessor::ProcessV2(ProcessData*)
{
    return false;
}

bool fenmarProcessor::OnMidiEvent(const MIDIPacket*)
{
    return true;
}

bool fenmarProcessor::OnTerminate()
{
    return true;
}

bool fenmarProcessor::ReservedOp3()
{
    return false;
}

bool fenmarProcessor::BeginBlock()
{
    return true;
}

bool fenmarProcessor::EndParameterChanges()
{
    return true;
}

bool fenmarProcessor::GetOutputParameterChanges(ParameterPacket** list, int32_t* count)
{
    if (list != nullptr)
    {
        *list = nullptr;
    }
    if (count != nullptr)
    {
        *count = 0;
    }
    return true;
}

bool fenmarProcessor::GetOutputDataChanges(DataPacket** list, uint32_t* count)
{
    if (list == nullptr || count == nullptr)
    {
        return false;
    }
    mDataNotices.HandOut(list, count);
    return true;
}

bool fenmarProcessor::GetOutputMidiEvents(MIDIPacket** list, uint32_t* count)
{
    if (list == nullptr || count == nullptr)
    {
        return false;
    }
    mMidiOut.HandOut(list, count);
    return true;
}

uint32_t fenmarProcessor::GetBlockSize(float)
{
    return uint32_t(mInfo.mBlockSize);
}

bool fenmarProcessor::ProcessV3(ProcessData*)
{
    return false;
}

int32_t fenmarProcessor::GetLatency()
{
    return mInfo_V5.mBlockSize + GetExtraLatency();
}

int32_t fenmarProcessor::GetExtraLatency()
{
    return 0;
}

void fenmarProcessor::PostDataNotice(int32_t index, uint64_t size, const void* data) noexcept
{
    // One notice per data parameter: a second change before the hand-out refreshes the first.
    DataPacket* pending = mDataNotices.FindPending([index](const DataPacket& p) { return p.index == index; });
    if (pending != nullptr)
    {
        pending->size = size;
        pending->data = data;
        return;
    }
    DataPacket notice;
    notice.index = index;
    notice.size = size;
    notice.data = data;
    mDataNotices.Push(notice);
}

void fenmarProcessor::WriteSilence(const ProcessData& data) noexcept
{
    const size_t bytes = size_t(data.numFrames) * sizeof(float);
    if (data.outputs != nullptr)
    {
        for (uint32_t c = 0; c < data.numOutputs; ++c)
        {
            if (data.outputs[c] != nullptr)
            {
                std::memset(data.outputs[c], 0, bytes);
            }
        }
    }
    if (data.feedback != nullptr)
    {
        for (uint32_t c = 0; c < data.numFeedback; ++c)
        {
            if (data.feedback[c] != nullptr)
            {
                std::memset(data.feedback[c], 0, bytes);
            }
        }
    }
}

} // namespace Ostrand::FenmarSynth
