// The plug-ins mixer: lifecycle, the slot thread, and the flow of one host block.

#include "HalvornProcessor/PlugInsMixer.h"

#include "HalvornProcessor/PlugInsMixerKernels.h"
#include "Log.h"
#include "NumberText.h"
#include "PerfLogger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Halvorn::WrapperLib
{

using Steinberg::Vst::ProcessContext;
using HostProcessData = Steinberg::Vst::ProcessData;
namespace Kernels = MixerKernels;

namespace
{
/** The statistics-queue message is written once per process, whatever the number of mixers. */
std::atomic<bool> gStatisticsFullLogged { false };

uint32_t FramesOf(const HostProcessData& host)
{
    return host.numSamples > 0 ? static_cast<uint32_t>(host.numSamples) : 0u;
}
} // namespace

PlugInsMixer::PlugInsMixer() = default;

PlugInsMixer::~PlugInsMixer()
{
    if (mInitialized)
        SetSlotThreadsActive(false);
    mSlotThread.reset();
}

bool PlugInsMixer::Init(IMixerPlugIns* plugIns, IMixerProcessData* processData)
{
    if (plugIns == nullptr || processData == nullptr)
    {
        CLog::GetInstance()->LogIfEnabled(
            "init", CLog::kError, "PlugInsMixer : Init needs the plug-ins manager and the process data manager");
        return false;
    }
    if (mInitialized)
        SetSlotThreadsActive(false);
    mSlotThread.reset();

    mPlugIns = plugIns;
    mProcessData = processData;
    mOwnData = std::make_unique<ProcessDataWithBuffers>();
    mBuffers.reset(new Buffers()); // value-initialised: every buffer starts silent
    mSlicer = std::make_unique<PlugInsMixerHostSlicer>();
    for (uint32_t k = 0; k < kMixerSlotCount; ++k)
        mSlots[k] = std::make_unique<MixerSlot>();
    mSlots[1]->mProcessorSlotIndex = 1;
    mSlots[2]->mProcessorSlotIndex = 2;
    mSlots[3]->mProcessorSlotIndex = 0;
    mSlots[3]->mUseTransition = true;
    mSlotThread.reset(new SlotThread(static_cast<ISlotRunner&>(*this), *mSlots[2], 2));
    mMeasures =
        PerfLogger::CreateMeasures({ "process", "slot0", "slot1", "slot2", "slot0'", "slot1'", "slot2'", "audio wait",
                                     "callback", "slot1 wait", "slot2 wait", "slot1 sleep", "slot2 sleep" },
                                   PerfMeasures::kMicroseconds);

    mSampleRate = 44100.0f;
    mLoadParamId = -1;
    mSmoothedLoad = mReportedLoad = mMaxThreadLoad = mFramesSinceReport = 0.0f;
    mReadBackPeriod = 1320;
    mReadBackAccumulator = 0;
    std::fill(std::begin(mReadBackDue), std::end(mReadBackDue), false);
    mThreadsRunning = false;
    mTransportRunning = false;
    mPrimary0HasInstance = false;
    mCallbackStartTick = 0;
    mInitialized = true;
    return true;
}

void PlugInsMixer::SetPerformanceRecorder(IPerformanceManager* recorder)
{
    mRecorder = recorder;
    mTimingRecorder = dynamic_cast<IAudioTimingRecorder*>(recorder);
}

void PlugInsMixer::SetSampleRate(float sampleRate, const HostBufferSize& blockSize)
{
    CLog* log = CLog::GetInstance();
    // A rate of zero would make the read-back period zero and the cadence loop endless.
    if (!(sampleRate >= 1.0f) || !std::isfinite(sampleRate))
    {
        log->LogIfEnabled("init", CLog::kError, "PlugInsMixer : invalid sample rate ", sampleRate, " ignored");
        return;
    }
    mSampleRate = sampleRate;
    if (mPlugIns != nullptr)
        mPlugIns->SetUpProcessing(sampleRate, blockSize);
    if (mMeasures)
    {
        mMeasures->RenameColumn(kColumnProcess,
                                "process@" + NumberText::FormatFixed(static_cast<double>(sampleRate), 6));
    }
    mReadBackPeriod = std::max(1, static_cast<int32_t>(sampleRate * 0.030000001f));
    mReadBackAccumulator = 0;
    log->LogIfEnabled("init", CLog::kNotice, "PlugInsMixer : set sample rate to ", sampleRate);
}

void PlugInsMixer::SetSlotThreadsActive(bool on)
{
    if (!mInitialized)
        return;
    const uint32_t slotCount = std::min(mPlugIns->GetSlotCount(), kMaxProcessorSlots);
    if (on)
    {
        // With one processor slot everything runs on the audio thread.
        if (slotCount >= 2 && !mThreadsRunning)
            mSlotThread->Start();
    }
    else if (mThreadsRunning)
    {
        MixerSlot& slot0 = *mSlots[0];
        if (slot0.mActive.load())
        {
            mPlugIns->ReleaseSlot(0, false);
            slot0.mActive.store(false);
        }
        // The next block then resets the expected durations of the measures.
        slot0.mProcessData->numFrames = 0;
        if (mCallbackStartTick != 0 && mMeasures)
            mMeasures->AddSample(kColumnCallback, TicksToNs(PerfMeasures::ReadTimeStampCounter() - mCallbackStartTick));
        mCallbackStartTick = 0;
        if (slotCount >= 2)
        {
            mSlotThread->Stop();
            mPlugIns->ReleaseSlot(1, false);
            mPlugIns->ReleaseSlot(2, false);
            // Only flags still held by the audio thread are released; a writer's flag stays its own.
            for (uint32_t slot = 0; slot < slotCount; ++slot)
                mPlugIns->ReleaseSlot(slot, true);
            for (auto& slot : mSlots)
                slot->mActive.store(false);
        }
    }
    mThreadsRunning = on;
}

int64_t PlugInsMixer::TicksToNs(int64_t ticks) const
{
    if (!mMeasures)
        return 0;
    return static_cast<int64_t>(static_cast<double>(ticks) * mMeasures->GetMicrosecondsPerTick() * 1000.0);
}

bool PlugInsMixer::Process(HostProcessData& host, SlotTransitionState& state)
{
    const uint32_t total = FramesOf(host);
    if (!mInitialized)
    {
        ZeroHostOutputs(host, total);
        return false;
    }
    const int64_t now = PerfMeasures::ReadTimeStampCounter();
    if (mCallbackStartTick != 0)
        mMeasures->AddSample(kColumnCallback, TicksToNs(now - mCallbackStartTick));
    mCallbackStartTick = now;

    UpdateTransport(host);
    if (total <= kMaxFrames)
        return ProcessBlock(host, state);

    // Hosts with blocks longer than the mixing buffers get them rendered in pieces.
    bool processed = false;
    for (uint32_t start = 0; start < total; start += kMaxFrames)
    {
        const uint32_t frames = std::min(kMaxFrames, total - start);
        HostProcessData& piece = mSlicer->MakePiece(host, static_cast<int32_t>(start), static_cast<int32_t>(frames),
                                                    start + frames >= total);
        processed = ProcessBlock(piece, state) || processed;
    }
    return processed;
}

void PlugInsMixer::UpdateTransport(const HostProcessData& host)
{
    if (host.processContext == nullptr)
        return;
    const bool running =
        host.processMode == Steinberg::Vst::kOffline || (host.processContext->state & ProcessContext::kPlaying) != 0;
    if (running && !mTransportRunning)
    {
        if (mController != nullptr)
            mController->ResetTransportTables();
        mTransportRunning = true;
    }
    else if (!running)
        mTransportRunning = false;
}

void PlugInsMixer::CountReadBack(const HostProcessData& host, const SlotTransitionState& state)
{
    if (host.processMode == Steinberg::Vst::kOffline && state.mOfflineReadBack != 4)
        return;
    mReadBackAccumulator += static_cast<int32_t>(mFrames);
    if (mReadBackAccumulator <= mReadBackPeriod)
        return;
    std::fill(std::begin(mReadBackDue), std::end(mReadBackDue), true);
    while (mReadBackAccumulator > mReadBackPeriod)
        mReadBackAccumulator -= mReadBackPeriod;
}

bool PlugInsMixer::ProcessBlock(HostProcessData& host, SlotTransitionState& state)
{
    const uint32_t frames = FramesOf(host);
    if (frames != mSlots[0]->mProcessData->numFrames && mSampleRate > 0.0f)
    {
        const auto blockNs = static_cast<int64_t>(static_cast<double>(frames) * 1.0e9 / mSampleRate);
        for (unsigned column = kColumnProcess; column <= kColumnAudioWait; ++column)
            mMeasures->GetColumn(column).mReferenceNs.store(blockNs, std::memory_order_relaxed);
    }
    const int64_t startTick = PerfMeasures::ReadTimeStampCounter();
    if (frames > kMaxFrames)
    {
        // Process() cuts long blocks; this only guards the buffers against a direct misuse.
        CLog::GetInstance()->LogIfEnabled("process", CLog::kError,
                                          "PlugInsMixer : the requested buffer period is too high : ", frames);
        ZeroHostOutputs(host, frames);
        return false;
    }

    mHost = &host;
    mFrames = frames;
    mSlotCount = std::min(mPlugIns->GetSlotCount(), kMaxProcessorSlots);
    CountReadBack(host, state);

    bool processed = false;
    try
    {
        processed = ProcessSlots(host, state);
    }
    catch (...)
    {
        ReleaseHeldFlags();
        mHost = nullptr;
        throw;
    }
    ReleaseHeldFlags();
    if (!processed)
    {
        ZeroHostOutputs(host, frames);
        mSilencedBlocks.fetch_add(1, std::memory_order_relaxed);
    }

    const int64_t processNs = TicksToNs(PerfMeasures::ReadTimeStampCounter() - startTick);
    mMeasures->AddSample(kColumnProcess, processNs);
    ReportLoad(processNs, frames);
    RecordTiming(processNs, host, frames);
    mHost = nullptr;
    return processed;
}

bool PlugInsMixer::ProcessSlots(HostProcessData& host, SlotTransitionState& state)
{
    const uint32_t n = mSlotCount;
    const uint32_t frames = mFrames;
    mMaxThreadLoad = 0.0f;
    if (n >= 2 && frames > 0)
        for (uint32_t j = 0; j + 1 < n; ++j)
            for (auto& channel : mBuffers->mMix[0][j])
                Kernels::Clear(channel, frames);

    ServeSlotsOutsideTheBlock(state);

    MixerSlot& slot0 = *mSlots[0];
    MixerSlot& slot3 = *mSlots[3];
    const int32_t state0 = state.mState[0];
    if (state0 != SlotTransitionState::kTransitionAlone && AcquirePrimarySlot(0, 0, state))
    {
        mGates[0] = SetUpSlotProcessData(0, state);
        RouteSlotMidi(0, mGates[0], state);
    }
    if (state0 == SlotTransitionState::kPrimaryAlone)
        slot3.mActive.store(false);
    else
        AcquireTransitionOfSlot0(state);

    bool process = false;
    if (state0 != SlotTransitionState::kPrimaryAlone)
    {
        if (state0 == SlotTransitionState::kTransitionAlone && slot0.mActive.load())
        {
            slot0.mActive.store(false);
            mPlugIns->ReleaseSlot(0, false);
        }
        process = (slot0.mActive.load() && state0 != SlotTransitionState::kTransitionAlone) || slot3.mActive.load();
    }
    else
        process = slot0.mActive.load();
    if (!process)
    {
        for (uint32_t k = 1; k < kMixerSlotCount; ++k)
            mSlots[k]->mActive.store(false);
        return false;
    }

    if (n >= 2)
    {
        PrepareSlots1And2(state);
        const bool slot1Ran = mSlots[1]->mActive.load();
        if (slot1Ran)
        {
            RouteSlotMidi(1, mGates[1], state);
            RunSlot(1);
            FinishSlot(1, state);
        }
        if (mSlots[2]->mActive.load())
            RunSlot2(state, slot1Ran);
        if (state0 != SlotTransitionState::kBothRunning)
        {
            auto& mix = mBuffers->mMix[0];
            for (int c = 0; c < 2; ++c)
            {
                if (state.mState[1] == SlotTransitionState::kBothRunning)
                    Kernels::AddInto(mix[0][c], mix[1][c], frames);
                if (state.mState[2] == SlotTransitionState::kBothRunning)
                    Kernels::AddInto(mix[1][c], mix[0][c], frames);
            }
        }
    }

    // Slot 0 writes the host buffers itself; when it cannot, nothing stale may stay in them.
    const bool slot3WritesHost = slot3.mActive.load() && state0 != SlotTransitionState::kBothRunning;
    if (!slot0.mActive.load() && !slot3WritesHost)
        ZeroHostOutputs(host, frames);
    if (slot0.mActive.load())
    {
        RunSlot(0);
        FinishSlot(0, state);
    }
    if (slot3.mActive.load())
    {
        RunSlot(3);
        FinishSlot(3, state);
        if (state0 == SlotTransitionState::kBothRunning && host.numOutputs > 0 && host.outputs != nullptr &&
            host.outputs[0].channelBuffers32 != nullptr)
        {
            const int32_t channels = std::min(host.outputs[0].numChannels, 2);
            for (int32_t c = 0; c < channels; ++c)
                if (float* out = host.outputs[0].channelBuffers32[c]; out != nullptr)
                    Kernels::AddInto(out, mBuffers->mMix[0][2][c], frames);
        }
    }

    for (const auto& slot : mSlots)
    {
        const uint32_t id = slot->mProcessorSlotIndex;
        if (slot->mActive.load() && !slot->mUseTransition && id < kMaxProcessorSlots && mReadBackDue[id] &&
            mPlugIns->ReadBackSlotParameters(id))
            mReadBackDue[id] = false;
    }
    FinishBookkeeping(state);
    return true;
}

void PlugInsMixer::ServeSlotsOutsideTheBlock(SlotTransitionState& state)
{
    MixerSlot& slot0 = *mSlots[0];
    if (state.mState[0] == SlotTransitionState::kTransitionAlone)
    {
        slot0.mActive.store(false);
        ServeIdleSlot(0, state);
    }
    else if (slot0.mActive.load())
        state.mReady[0] = true;
    else
        ServeIdleSlot(0, state);
    for (uint32_t i = 1; i < mSlotCount; ++i)
    {
        state.mReady[i] = true;
        if (state.mState[i] == SlotTransitionState::kTransitionAlone)
            ServeIdleSlot(i, state);
    }
}

bool PlugInsMixer::AcquireTransitionOfSlot0(SlotTransitionState& state)
{
    MixerSlot& slot3 = *mSlots[3];
    slot3.mActive.store(false);
    slot3.mProcessorSlotIndex = 0;
    slot3.mUseTransition = true;
    if (mPlugIns->TryTakeSlot(0, true))
    {
        PlugInHandler* handler = mPlugIns->GetInstance(0, true);
        slot3.mHandler = handler;
        if (handler != nullptr && handler->IsInitialized())
        {
            slot3.mActive.store(true);
            mGates[3] = SetUpSlotProcessData(3, state);
            RouteSlotMidi(3, mGates[3], state);
            return true;
        }
        mPlugIns->ReleaseSlot(0, true);
    }
    state.mRestartFade = 0;
    state.StartFade(0);
    return false;
}

void PlugInsMixer::PrepareSlots1And2(SlotTransitionState& state)
{
    MixerSlot& slot1 = *mSlots[1];
    MixerSlot& slot2 = *mSlots[2];
    if (state.mState[1] == SlotTransitionState::kBothRunning)
    {
        slot1.mProcessorSlotIndex = 1;
        slot1.mUseTransition = true;
        slot2.mProcessorSlotIndex = 1;
        slot2.mUseTransition = false;
        AcquireTransitionSlot(2, state);
        AcquireTransitionSlot(1, state);
        return;
    }
    if (state.mState[2] == SlotTransitionState::kBothRunning)
    {
        slot1.mProcessorSlotIndex = 2;
        slot1.mUseTransition = false;
        slot2.mProcessorSlotIndex = 2;
        slot2.mUseTransition = true;
    }
    else
    {
        slot1.mProcessorSlotIndex = 1;
        slot1.mUseTransition = state.mState[1] != SlotTransitionState::kPrimaryAlone;
        slot2.mProcessorSlotIndex = 2;
        slot2.mUseTransition = state.mState[2] != SlotTransitionState::kPrimaryAlone;
    }
    AcquireTransitionSlot(1, state);
    AcquireTransitionSlot(2, state);
}

int64_t PlugInsMixer::RunSlot(uint32_t k)
{
    MixerSlot& slot = *mSlots[k];
    const unsigned column = kColumnSlot0 + slot.mProcessorSlotIndex + (slot.mUseTransition ? 3u : 0u);
    const int64_t start = PerfMeasures::ReadTimeStampCounter();
    slot.mHandler->Process(*slot.mProcessData);
    const int64_t elapsed = TicksToNs(PerfMeasures::ReadTimeStampCounter() - start);
    mMeasures->AddSample(column, elapsed);
    const uint32_t frames = slot.mProcessData->numFrames;
    slot.mNsPerFrame = frames > 0 ? elapsed / frames : 0;
    slot.mLoad = 0.0f;
    return elapsed;
}

void PlugInsMixer::RunSlotOnThread(uint32_t mixerSlot)
{
    MixerSlot& slot = *mSlots[mixerSlot];
    const int64_t elapsedNs = RunSlot(mixerSlot);
    const ProcessDataWithBuffers& record = *slot.mProcessData;
    const double frames = static_cast<double>(record.numFrames);
    slot.mLoad = frames > 0.0
                     ? static_cast<float>(static_cast<double>(elapsedNs / 1000) *
                                          static_cast<double>(record.legacyTransport.sampleRate) / (frames * 1.0e6))
                     : 0.0f;
}

void PlugInsMixer::RunSlot2(SlotTransitionState& state, bool slot1Ran)
{
    MixerSlot& slot2 = *mSlots[2];
    RouteSlotMidi(2, mGates[2], state);
    if (state.mParallel && slot1Ran && mSlotThread && mSlotThread->IsRunning())
    {
        slot2.mThreadFailed = false;
        mMeasures->StartTiming(kColumnAudioWait);
        slot2.Wake();
        slot2.WaitUntilDone();
        mMeasures->StopTiming(kColumnAudioWait);
        if (slot2.mThreadFailed)
            for (auto& channel : mBuffers->mMix[0][1])
                Kernels::Clear(channel, mFrames);
    }
    else
        RunSlot(2);
    FinishSlot(2, state);
    mMaxThreadLoad = std::max(mMaxThreadLoad, slot2.mLoad);
}

void PlugInsMixer::FinishBookkeeping(SlotTransitionState& state)
{
    if (state.mAdvanceStates)
    {
        for (int32_t& slotState : state.mState)
            if (slotState == SlotTransitionState::kTransitionAlone)
                slotState = SlotTransitionState::kBothRunning;
        state.mAdvanceStates = false;
    }
    if (state.mRestartFade != 1)
        return;
    if (state.mMode != SlotTransitionState::kNoTransition && !(AllSlotsReady(state) && mPrimary0HasInstance))
        return;
    if (state.mState[0] != SlotTransitionState::kPrimaryAlone)
    {
        state.mRestartFade = 0;
        state.StartFade(0);
        return;
    }
    for (uint32_t i = 1; i < mSlotCount; ++i)
        if (state.mState[i] != SlotTransitionState::kPrimaryAlone)
        {
            state.mRestartFade = 0;
            state.StartFade(i);
        }
}

void PlugInsMixer::ReleaseHeldFlags()
{
    for (const uint32_t k : { 1u, 2u, 3u, 0u })
    {
        const MixerSlot& slot = *mSlots[k];
        if (slot.mProcessorSlotIndex < mSlotCount)
            mPlugIns->ReleaseSlot(slot.mProcessorSlotIndex, slot.mUseTransition);
    }
}

void PlugInsMixer::ReportLoad(int64_t processNs, uint32_t frames)
{
    if (frames == 0)
        return;
    const float load = static_cast<float>(static_cast<double>(processNs) * 1.0e-9 * mSampleRate / frames);
    mSmoothedLoad = 0.1f * std::max(load, mMaxThreadLoad) + 0.9f * mSmoothedLoad;
    mFramesSinceReport += static_cast<float>(frames);
    if (mFramesSinceReport < mSampleRate * 0.5f)
        return;
    mFramesSinceReport = 0.0f;
    mReportedLoad = mSmoothedLoad;
    if (mLoadParamId >= 0)
        mProcessData->PushOutputParameter(0, ParameterPacket { mLoadParamId, 0, mReportedLoad });
}

void PlugInsMixer::RecordTiming(int64_t processNs, const HostProcessData& host, uint32_t frames)
{
    if (mRecorder == nullptr || mTimingRecorder == nullptr || !mRecorder->IsRecording())
        return;
    AudioTimingRecord record;
    record.mProcessMs = static_cast<float>(static_cast<double>(processNs) * 1.0e-6);
    for (uint32_t k = 0; k < kMixerSlotCount; ++k)
        record.mMicrosecondsPerFrame[k] =
            mSlots[k]->mActive.load() ? static_cast<float>(static_cast<double>(mSlots[k]->mNsPerFrame) * 0.001) : 0.0f;
    record.mFrames = static_cast<uint16_t>(frames);
    record.mInputBusCount = static_cast<uint16_t>(std::max(0, host.numInputs));
    record.mSampleRate = mSampleRate;
    if (!mTimingRecorder->AddAudioTiming(record) && !gStatisticsFullLogged.exchange(true))
        CLog::GetInstance()->LogIfEnabled("process", CLog::kWarning, "PlugInsMixer: Statistics queue is full.");
}

void PlugInsMixer::ZeroHostOutputs(HostProcessData& host, uint32_t frames)
{
    if (host.outputs == nullptr || frames == 0)
        return;
    for (int32_t b = 0; b < host.numOutputs; ++b)
    {
        const Steinberg::Vst::AudioBusBuffers& bus = host.outputs[b];
        if (bus.channelBuffers32 == nullptr)
            continue;
        for (int32_t c = 0; c < bus.numChannels; ++c)
            if (bus.channelBuffers32[c] != nullptr)
                Kernels::Clear(bus.channelBuffers32[c], frames);
    }
}

} // namespace Halvorn::WrapperLib
