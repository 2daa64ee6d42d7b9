// A configurable engine library for the bridge tests: it implements the processor interface up to
// version 9, answers what its configuration says and logs every call with thread and MXCSR.

#include "FakeEngineControl.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

using namespace Halvorn::Processor;
using Halvorn::Testing::FakeCall;
using Halvorn::Testing::FakeEngineState;

namespace
{

FakeEngineState gState;

uint32_t ReadMxcsr()
{
#if defined(__x86_64__)
    return _mm_getcsr();
#else
    return 0;
#endif
}

void Record(bool pre, const char* op, int64_t arg = 0, float value = 0.0f, const uint8_t* bytes = nullptr,
            size_t size = 0)
{
    FakeCall call;
    call.mOp = op;
    call.mArg = arg;
    call.mValue = value;
    call.mThread = std::this_thread::get_id();
    call.mMxcsr = ReadMxcsr();
    if (bytes != nullptr)
        call.mBytes.assign(bytes, bytes + size);
    std::lock_guard lock(gState.mMutex);
    call.mSeq = ++gState.mSeq;
    (pre ? gState.mPreCalls : gState.mCalls).push_back(std::move(call));
}

class FakeProcessor : public IProcessor_V9
{
public:
    explicit FakeProcessor(bool pre)
        : mPre(pre)
    {
        mInfo_V6 = &mOwnInfo;
        // Processors may be created and destroyed on several threads at once (engine cache).
        std::lock_guard lock(gState.mMutex);
        ++(mPre ? gState.mLivePreProcessors : gState.mLiveProcessors);
    }
    ~FakeProcessor() override
    {
        Record("Destroy");
        std::lock_guard lock(gState.mMutex);
        --(mPre ? gState.mLivePreProcessors : gState.mLiveProcessors);
    }

    const Info* GetInfo() override
    {
        const auto& c = gState.mConfig;
        mInfo.mParameterNumber = mInitialised ? static_cast<int32_t>(Params().size()) : 0;
        mInfo.mNumOutputs = c.mOutputs;
        mInfo.mNumInputs = c.mInputs;
        mInfo.mNumFeedbackOutputs = c.mFeedback;
        mInfo.mBlockSize = static_cast<int32_t>(c.mBlockSize);
        mInfo.mVersion = c.mVersion;
        // The version-4 record follows the version-3 one; report it through the same pointer.
        mReported.Info_V3::operator=(mInfo);
        mReported.mNumAuxBuffers = c.mAux;
        mReported.mNoMidiOutput = c.mNoMidiOutput;
        return &mReported;
    }
    Info_V6* GetInfo_V6() override
    {
        Record("GetInfo_V6");
        const Info_V5& base = *static_cast<const Info_V5*>(GetInfo());
        mOwnInfo.mParameterNumber = base.mParameterNumber;
        mOwnInfo.mNumOutputs = base.mNumOutputs;
        mOwnInfo.mNumInputs = base.mNumInputs;
        mOwnInfo.mNumFeedbackOutputs = base.mNumFeedbackOutputs;
        mOwnInfo.mBlockSize = base.mBlockSize;
        mOwnInfo.mVersion = base.mVersion;
        mOwnInfo.mNumAuxBuffers = base.mNumAuxBuffers;
        mOwnInfo.mNoMidiOutput = base.mNoMidiOutput;
        mOwnInfo.mNumSlotMidiOutputs = gState.mConfig.mSlotMidiOutputs;
        mOwnInfo.mSampleRateA = gState.mConfig.mSampleRateA;
        mOwnInfo.mSampleRateB = gState.mConfig.mSampleRateB;
        return &mOwnInfo;
    }
    bool ProcessV1(ProcessData* data) override { return RunBlock("ProcessV1", data); }
    bool Setup(const ProcessSetup* setup) override
    {
        Record("Setup", 0, setup->sampleRate);
        return gState.mConfig.mSetupResult;
    }
    bool Init(IProcessorHandler* handler) override
    {
        Record("Init");
        mHandler = handler;
        if (!gState.mConfig.mInitResult)
            return false;
        mInitialised = true;
        return true;
    }
    bool Terminate() override
    {
        Record("Terminate");
        return gState.mConfig.mTerminateResult;
    }
    bool ReservedOp1() override { return false; }
    bool ReservedOp2() override { return false; }
    bool GetParameterValue(uint32_t index, float* value) override
    {
        Record("GetParameterValue", index);
        if (index >= Params().size())
            return false;
        *value = Params()[index].mValue;
        return true;
    }
    bool SetParameterValue(uint32_t index, float value) override
    {
        Record("SetParameterValue", index, value);
        if (index >= Params().size())
            return false;
        Params()[index].mValue = value;
        return true;
    }
    bool GetParameterData(uint32_t index, void* destination, uint32_t* size) override
    {
        Record("GetParameterData", index, static_cast<float>(*size));
        const auto answer = gState.mConfig.mDataAnswers.find(index);
        if (answer != gState.mConfig.mDataAnswers.end())
        {
            *size = std::min<uint32_t>(*size, static_cast<uint32_t>(answer->second.size()));
            std::memcpy(destination, answer->second.data(), *size);
        }
        return true;
    }
    bool SetParameterData(uint32_t index, const uint8_t* bytes, int32_t* size) override
    {
        Record("SetParameterData", index, static_cast<float>(*size), bytes, *size > 0 ? static_cast<size_t>(*size) : 0);
        return true;
    }
    bool GetParameterInfo(uint32_t, ParamInfo*) override { return false; }
    bool GetParameterInfoWithId(uint32_t index, int32_t* id, ParamInfo* info) override
    {
        const auto& c = gState.mConfig;
        if (static_cast<int32_t>(index) == c.mFailInfoAt || index >= Params().size())
            return false;
        const auto& p = Params()[index];
        std::strncpy(info->name, p.mName.c_str(), sizeof(info->name) - 1);
        info->stepCount = p.mStepCount;
        info->kind = p.mKind;
        info->dataSize = p.mDataSize;
        *id = p.mId;
        return true;
    }

    int32_t GetVersion() override { return gState.mConfig.mVersion; }
    int32_t GetParameterCount() override { return static_cast<int32_t>(Params().size()); }
    bool ProcessV2(ProcessData* data) override { return RunBlock("ProcessV2", data); }
    bool OnMidiEvent(const MIDIPacket* packet) override
    {
        Record("OnMidiEvent", packet->sampleOffset, packet->data1);
        return true;
    }
    bool Reset() override { return true; }
    bool OnTerminate() override { return true; }
    bool ReservedOp3() override { return false; }
    bool BeginBlock() override
    {
        Record("BeginBlock");
        return true;
    }
    bool EndParameterChanges() override
    {
        Record("EndParameterChanges");
        return true;
    }
    bool GetOutputParameterChanges(ParameterPacket** list, int32_t* count) override
    {
        Record("GetOutputParameterChanges");
        mOutParams = mPre ? gState.mConfig.mPreOutputParamChanges : gState.mConfig.mOutputParamChanges;
        *list = mOutParams.data();
        *count = static_cast<int32_t>(mOutParams.size());
        return true;
    }
    bool GetOutputDataChanges(DataPacket** list, uint32_t* count) override
    {
        Record("GetOutputDataChanges");
        *list = nullptr;
        *count = 0;
        return true;
    }
    bool GetOutputMidiEvents(MIDIPacket** list, uint32_t* count) override
    {
        Record("GetOutputMidiEvents");
        mOutMidi = gState.mConfig.mOutputMidi;
        *list = mOutMidi.data();
        *count = static_cast<uint32_t>(mOutMidi.size());
        return true;
    }
    uint32_t GetBlockSize(float sampleRate) override
    {
        Record("GetBlockSize", 0, sampleRate);
        return gState.mConfig.mBlockSize;
    }
    bool ProcessV3(ProcessData* data) override { return RunBlock("ProcessV3", data); }
    bool Process(ProcessData* data) override { return RunBlock("Process", data); }
    int32_t GetLatency() override { return 0; }
    int32_t GetExtraLatency() override { return 0; }
    bool ProcessV6(ProcessData* data) override { return RunBlock("ProcessV6", data); }
    void OnEnterCache() override { Record("OnEnterCache"); }
    void OnLeaveCache() override { Record("OnLeaveCache"); }
    bool IsLoadingAsync() override
    {
        Record("IsLoadingAsync");
        return gState.mConfig.mLoadingAsync;
    }
    void LoadIdleStep() override { Record("LoadIdleStep"); }
    bool ProcessV8(ProcessData* data) override { return RunBlock("ProcessV8", data); }

private:
    /**
     * A deterministic output: a running sample counter plus the value of parameter 0, the input of
     * the same channel and a step for each MIDI event at its offset.
     */
    bool RunBlock(const char* op, ProcessData* data)
    {
        Record(op, data->numFrames);
        const float p0 = Params().empty() ? 0.0f : Params()[0].mValue;
        for (uint32_t k = 0; k < data->numFrames; ++k, ++mCounter)
        {
            float value = static_cast<float>(mCounter % 1000) * 0.001f + p0;
            for (uint32_t e = 0; e < data->midiIn.count; ++e)
                if (data->midiIn.packets[e].sampleOffset == static_cast<int32_t>(k))
                    value += static_cast<float>(data->midiIn.packets[e].data1) * 0.01f;
            for (uint32_t c = 0; c < data->numOutputs; ++c)
            {
                float sample = value * static_cast<float>(c + 1);
                if (static_cast<int32_t>(c) < data->numInputs && data->inputs != nullptr)
                    sample += data->inputs[c][k];
                data->outputs[c][k] = sample;
            }
            for (uint32_t f = 0; f < data->numFeedback; ++f)
                data->feedback[f][k] = f == 0 ? value : 0.0f;
        }
        return true;
    }

    /** The parameter table this processor answers from. */
    std::vector<Halvorn::Testing::FakeParam>& Params()
    {
        return mPre ? gState.mConfig.mPreParams : gState.mConfig.mParams;
    }

    /** Logs a call into this processor's own log. */
    void Record(const char* op, int64_t arg = 0, float value = 0.0f, const uint8_t* bytes = nullptr, size_t size = 0)
    {
        ::Record(mPre, op, arg, value, bytes, size);
    }

    bool mPre = false;
    Info_V5 mReported;
    Info_V6 mOwnInfo;
    bool mInitialised = false;
    uint64_t mCounter = 0;
    std::vector<ParameterPacket> mOutParams;
    std::vector<MIDIPacket> mOutMidi;
};

class FakeFactory : public IProcessorFactory
{
public:
    FakeFactory(const char* name, bool pre)
        : mPre(pre)
    {
        std::strcpy(mVersion, "1.2.3");
        std::strcpy(mVendor, "Fake Vendor");
        std::strcpy(mName, name);
        ++gState.mLiveFactories;
    }
    ~FakeFactory() override { --gState.mLiveFactories; }
    int32_t GetHighestVersion() override { return gState.mConfig.mVersion; }
    IProcessor* CreateProcessor() override
    {
        Record(mPre, "CreateProcessor");
        auto* processor = new FakeProcessor(mPre);
        std::lock_guard lock(gState.mMutex);
        (mPre ? gState.mLastPreProcessor : gState.mLastProcessor) = processor;
        return processor;
    }

private:
    bool mPre = false;
};

} // namespace

extern "C" __attribute__((visibility("default"))) FakeEngineState* FakeEngineGetState()
{
    return &gState;
}

#if !defined(FAKE_ENGINE_NO_FACTORY)
extern "C" __attribute__((visibility("default"))) IProcessorFactory* GetProcessorFactory()
{
    if (gState.mConfig.mFactoryReturnsNull)
        return nullptr;
    return new FakeFactory("Fake Engine", false);
}
#endif

#if defined(FAKE_ENGINE_WITH_PREPROCESSOR)
extern "C" __attribute__((visibility("default"))) IProcessorFactory* GetPreProcessorFactory()
{
    return new FakeFactory("Fake PreProcessor", true);
}
#endif
