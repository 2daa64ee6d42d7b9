// The plug-ins mixer's per-slot steps: taking a slot, filling its record, its MIDI during a
// transition, finishing it (tear-down and fade), and serving slots that do not process.

#include "HalvornProcessor/PlugInsMixer.h"

#include "HalvornProcessor/PlugInsMixerKernels.h"
#include "Log.h"

#include <algorithm>

namespace Halvorn::WrapperLib
{

using Steinberg::Vst::ProcessContext;
using HostProcessData = Steinberg::Vst::ProcessData;
using Halvorn::Processor::Transport;
namespace Kernels = MixerKernels;

namespace
{
bool IsRelease(const MIDIPacket& packet)
{
    const uint8_t kind = packet.status & 0xF0;
    return kind == 0x80 || (kind == 0x90 && packet.data2 == 0);
}
} // namespace

void PlugInsMixer::LogInvalidSlot() const
{
    CLog::GetInstance()->LogIfEnabled("process", CLog::kError, "invalid processor slot id");
}

bool PlugInsMixer::AllSlotsReady(const SlotTransitionState& state) const
{
    const uint32_t n = std::min(mSlotCount, kMaxProcessorSlots);
    for (uint32_t i = 0; i < n; ++i)
        if (!state.mReady[i])
            return false;
    return true;
}

bool PlugInsMixer::AcquirePrimarySlot(uint32_t id, uint32_t k, SlotTransitionState& state)
{
    MixerSlot& slot = *mSlots[k];
    const bool acquired = mPlugIns->TryTakeSlot(id, false);
    bool active = acquired;
    if (id < kMaxProcessorSlots)
    {
        state.mReady[id] = acquired;
        state.mLoading[id] = false;
    }
    if (acquired)
    {
        if (id >= mSlotCount)
        {
            LogInvalidSlot();
            active = false;
        }
        else
        {
            PlugInHandler* handler = mPlugIns->GetInstance(id, false);
            slot.mHandler = handler;
            slot.mProcessorSlotIndex = id;
            slot.mUseTransition = false;
            if (id == 0)
                mPrimary0HasInstance = handler != nullptr;
            active = handler != nullptr && handler->IsInitialized();
            if (active)
                state.mLoading[id] = handler->UpdateAsyncLoadState();
        }
        if (!active)
            mPlugIns->ReleaseSlot(id, false);
    }
    slot.mActive.store(active);
    return active;
}

void PlugInsMixer::AcquireTransitionSlot(uint32_t k, SlotTransitionState& state)
{
    MixerSlot& slot = *mSlots[k];
    const uint32_t id = slot.mProcessorSlotIndex;
    slot.mActive.store(false);
    if (!slot.mUseTransition)
    {
        if (AcquirePrimarySlot(id, k, state))
            mGates[k] = SetUpSlotProcessData(k, state);
    }
    else if (mPlugIns->TryTakeSlot(id, true))
    {
        PlugInHandler* handler = nullptr;
        if (id < mSlotCount)
            handler = mPlugIns->GetInstance(id, true);
        else
            LogInvalidSlot();
        slot.mHandler = handler;
        if (handler != nullptr && handler->IsInitialized())
        {
            slot.mActive.store(true);
            mGates[k] = SetUpSlotProcessData(k, state);
        }
        else
            mPlugIns->ReleaseSlot(id, true);
    }
    if (!slot.mActive.load() && id < kMaxProcessorSlots &&
        (state.mMode == SlotTransitionState::kNoTransition || (AllSlotsReady(state) && mPrimary0HasInstance)))
    {
        // A slot that cannot run is silenced until the controller restarts its fade.
        state.mFade[id] = SlotTransitionState::kFadeRateA;
        state.mGain[id] = 0.0f;
        mGates[k] = 0;
    }
}

int32_t PlugInsMixer::ComputeNoteGate(const MixerSlot& slot, const SlotTransitionState& state)
{
    const uint32_t id = slot.mProcessorSlotIndex;
    if (!slot.mUseTransition || state.mMode == SlotTransitionState::kNoTransition)
        return 0;
    bool allReady = true;
    if (mSlotCount == 0)
    {
        LogInvalidSlot();
        allReady = false;
    }
    else
        allReady = AllSlotsReady(state) && mPrimary0HasInstance;
    if (state.mState[id] == SlotTransitionState::kTransitionAlone && !allReady)
        return 0;
    if (state.mMode == SlotTransitionState::kSwitchAtFirstNote)
    {
        if (!allReady)
            return 0;
        const bool fading =
            state.mFade[0] != SlotTransitionState::kNoFade || state.mFade[id] != SlotTransitionState::kNoFade;
        return fading ? 2 : 1;
    }
    return state.mState[id] == SlotTransitionState::kTransitionAlone ? 1 : 3;
}

int32_t PlugInsMixer::SetUpSlotProcessData(uint32_t k, SlotTransitionState& state)
{
    MixerSlot& slot = *mSlots[k];
    if (!slot.mActive.load())
        return 3;
    ProcessDataWithBuffers& record = *slot.mProcessData;
    PlugInHandler* handler = slot.mHandler;
    const auto& info = handler->GetInfo();
    const int32_t version = info.mVersion;
    const uint32_t id = slot.mProcessorSlotIndex;
    HostProcessData& host = *mHost;

    record.outputs = slot.mOutputs;
    record.numOutputs = 2;
    record.inputs = slot.mInputs;
    record.numInputs = info.mNumInputs;
    if (version >= 4)
    {
        record.aux = slot.mAux;
        record.numAux = static_cast<uint32_t>(std::max(0, info.mNumAuxBuffers));
    }
    if (version >= 5)
        record.numSlotMidiOut = static_cast<uint32_t>(std::max(0, info.mNumSlotMidiOutputs));

    record.numFrames = mFrames;
    Transport transport = version >= 3 ? record.transport : record.legacyTransport;
    if (const ProcessContext* context = host.processContext; context != nullptr)
    {
        const bool tempoValid = (context->state & ProcessContext::kTempoValid) != 0;
        const bool musicValid = (context->state & ProcessContext::kProjectTimeMusicValid) != 0;
        transport.sampleRate = static_cast<float>(context->sampleRate);
        transport.tempo = tempoValid ? static_cast<float>(context->tempo) : 120.0f;
        transport.playing = (context->state & ProcessContext::kPlaying) != 0 ? 1 : 0;
        if (version >= 3)
        {
            if (transport.playing != 0 && !(tempoValid && musicValid) && context->sampleRate > 0.0)
                record.positionQuarterNotes = static_cast<float>(static_cast<double>(context->projectTimeSamples) *
                                                                 context->tempo / (60.0 * context->sampleRate));
            else
                record.positionQuarterNotes = static_cast<float>(context->projectTimeMusic);
        }
    }
    transport.offline = host.processMode == Steinberg::Vst::kOffline ? 1 : 0;
    if (version >= 3)
        record.transport = transport;
    record.legacyTransport = transport;

    const int32_t gate = ComputeNoteGate(slot, state);

    if (slot.mUseTransition && state.mState[id] == SlotTransitionState::kBothRunning)
    {
        // The instance that releases its notes: audio only, no parameters, MIDI added by RouteSlotMidi.
        ClearListCounts(record);
        mProcessData->SetUpAudio(host, record, handler);
        record.midiIn.count = 0;
        record.midiOut.count = 0;
        if (record.numSlotMidiOut > kMaxSlotMidiOutputs)
            CLog::GetInstance()->LogIfEnabled("midi", CLog::kError, "The engine requires ", record.numSlotMidiOut,
                                              " slot midi outputs, but ProcessDataWithBuffers supports a maximum of ",
                                              kMaxSlotMidiOutputs);
        const uint32_t outputs = std::min(record.numSlotMidiOut, kMaxSlotMidiOutputs);
        for (uint32_t m = 0; m < outputs; ++m)
            record.SlotMidiOut(m).count = 0;
    }
    else
        mProcessData->SetUpHalvornProcessData(host, record, id, handler, !slot.mUseTransition);

    auto& mix = mBuffers->mMix[0];
    const bool toMixingBuffer = k == 1 || k == 2 || (k == 3 && state.mState[0] == SlotTransitionState::kBothRunning);
    if (toMixingBuffer)
    {
        slot.mOutputs[0] = mix[k - 1][0];
        slot.mOutputs[1] = mix[k - 1][1];
        record.outputs = slot.mOutputs;
        record.numOutputs = 2;
    }

    const uint32_t n = mSlotCount;
    if (k == 0 && n >= 2)
    {
        // Processor slot 0 receives the other slots' audio as its inputs.
        float* pairs[2][2] = { { mix[0][0], mix[0][1] }, { mix[1][0], mix[1][1] } };
        if (state.mMode != SlotTransitionState::kNoTransition)
        {
            float* buffer0[2] = { mix[0][0], mix[0][1] };
            float* buffer1[2] = { mix[1][0], mix[1][1] };
            float* silence[2] = { mBuffers->mSilence, mBuffers->mSilence };
            float** first = nullptr;
            float** second = nullptr;
            const int32_t* s = state.mState;
            if (s[0] == SlotTransitionState::kBothRunning)
            {
                if (s[1] == SlotTransitionState::kBothRunning)
                    first = buffer1, second = silence;
                else if (s[2] == SlotTransitionState::kBothRunning)
                    first = silence, second = buffer0;
                else if (s[1] == SlotTransitionState::kTransitionAlone)
                    first = silence, second = buffer1;
                else
                    first = buffer0, second = silence;
            }
            else if (s[1] == SlotTransitionState::kBothRunning)
                first = buffer0, second = silence;
            else if (s[2] == SlotTransitionState::kBothRunning)
                first = silence, second = buffer1;
            if (first != nullptr)
            {
                pairs[0][0] = first[0];
                pairs[0][1] = first[1];
                pairs[1][0] = second[0];
                pairs[1][1] = second[1];
            }
        }
        for (uint32_t j = 0; j + 1 < n; ++j)
        {
            slot.mInputs[2 * j] = pairs[j][0];
            slot.mInputs[2 * j + 1] = pairs[j][1];
        }
        record.inputs = slot.mInputs;
        record.numInputs = static_cast<int32_t>(2 * (n - 1));
    }
    return gate;
}

void PlugInsMixer::RouteSlotMidi(uint32_t k, int32_t& gate, SlotTransitionState& state)
{
    MixerSlot& slot = *mSlots[k];
    const uint32_t id = slot.mProcessorSlotIndex;
    ProcessDataWithBuffers& record = *slot.mProcessData;
    const int32_t before = gate;
    const bool releasingInstance = slot.mUseTransition && state.mState[id] == SlotTransitionState::kBothRunning;

    if (!releasingInstance)
        mProcessData->SetUpMidi(*mHost, record, id, slot.mHandler, gate);
    else if (id == 0 && mSlots[0]->mActive.load())
    {
        // The old instance only hears the releases of the notes it still holds. Slot 0's list is
        // only current when slot 0 was set up in this block.
        const auto& source = mSlots[0]->mProcessData->midiIn;
        for (uint32_t i = 0; i < source.count; ++i)
        {
            const MIDIPacket& packet = source.packets[i];
            if (!IsRelease(packet))
                continue;
            if (record.midiIn.count < kMaxMidiEvents)
                record.midiIn.packets[record.midiIn.count++] = packet;
            state.RemoveHeldNote(packet.data1 & 0x7Fu);
        }
    }

    const int32_t after = gate;
    if (before == 1 && after == 2)
    {
        if (state.mMode == SlotTransitionState::kReleaseOldNotes)
            state.mAdvanceStates = true;
        else if (state.mMode == SlotTransitionState::kSwitchAtFirstNote &&
                 (id == 0 || state.mState[id] != SlotTransitionState::kPrimaryAlone))
        {
            state.mRestartFade = 0;
            state.StartFade(state.mState[0] != SlotTransitionState::kPrimaryAlone ? 0 : id);
        }
        return;
    }
    if (state.mMode != SlotTransitionState::kReleaseOldNotes || (before != 3 && before != 4))
        return;
    const int32_t held = releasingInstance ? state.mHeldNoteCount : mProcessData->GetHeldNoteCount(id);
    if (held != 0)
        return;
    if (id == 0 || state.mState[0] != SlotTransitionState::kBothRunning)
    {
        state.mRestartFade = 0;
        if (state.mFade[id] == SlotTransitionState::kNoFade)
        {
            state.mGain[id] = 1.0f;
            state.mFade[id] = SlotTransitionState::kFadeRateB;
        }
    }
}

void PlugInsMixer::FinishSlot(uint32_t k, SlotTransitionState& state)
{
    MixerSlot& slot = *mSlots[k];
    const uint32_t id = slot.mProcessorSlotIndex;
    ProcessDataWithBuffers& record = *slot.mProcessData;
    mProcessData->TearDownHalvornProcessData(record, *mHost, id, slot.mHandler, !slot.mUseTransition);

    if (state.mMode != SlotTransitionState::kNoTransition && !slot.mUseTransition)
        return;
    const int32_t fade = state.mFade[id];
    if (fade == SlotTransitionState::kNoFade || record.outputs == nullptr)
        return;
    const float rate = fade == SlotTransitionState::kFadeRateA ? state.mRateA : state.mRateB;
    const float gain = state.mGain[id];
    for (uint32_t c = 0; c < record.numOutputs; ++c)
    {
        float* channel = record.outputs[c];
        if (channel == nullptr)
            continue;
        if (gain > 0.0f)
            Kernels::ApplyFade(channel, mFrames, gain, rate);
        else
            Kernels::Clear(channel, mFrames);
    }
}

void PlugInsMixer::ServeIdleSlot(uint32_t id, SlotTransitionState& state)
{
    if (!mPlugIns->TryTakeSlot(id, false))
    {
        if (id < kMaxProcessorSlots)
        {
            state.mReady[id] = false;
            state.mLoading[id] = false;
        }
        return;
    }
    bool loading = false;
    if (id >= mSlotCount)
        LogInvalidSlot();
    else
    {
        PlugInHandler* handler = mPlugIns->GetInstance(id, false);
        if (id == 0)
            mPrimary0HasInstance = handler != nullptr;
        if (handler != nullptr && handler->IsInitialized())
        {
            if (mHost != nullptr && mHost->inputParameterChanges != nullptr)
            {
                const int32_t answer = SendPendingParameters(id, handler, mHost->inputParameterChanges);
                state.mRestartFade = state.mRestartFade == 1 ? 1 : answer;
            }
            if (handler->UpdateAsyncLoadState())
            {
                auto* engine = handler->GetProcessor();
                if (handler->GetInfo().mVersion >= 7 && engine != nullptr)
                    static_cast<Halvorn::Processor::IProcessor_V7*>(engine)->LoadIdleStep();
                loading = true;
            }
        }
    }
    if (id < kMaxProcessorSlots)
    {
        state.mLoading[id] = loading;
        state.mReady[id] = !state.mWaitForAsyncLoad || !loading;
    }
    mPlugIns->ReleaseSlot(id, false);
}

int32_t PlugInsMixer::SendPendingParameters(uint32_t id, PlugInHandler* handler,
                                            Steinberg::Vst::IParameterChanges* changes)
{
    ProcessDataWithBuffers& record = id == 0 ? *mSlots[0]->mProcessData : *mOwnData;
    // Counts left from an earlier block would be delivered again.
    ClearListCounts(record);
    mProcessData->SetUpParams(changes, record, id, handler);

    bool transition = false;
    for (uint32_t i = 0; i < record.paramsIn.count; ++i)
        transition = handler->SetEngineParameter(record.paramsIn.packets[i]) || transition;
    for (uint32_t i = 0; i < record.dataIn.count; ++i)
    {
        const DataPacket& change = record.dataIn.packets[i];
        int32_t size = static_cast<int32_t>(change.size);
        handler->SetParameterData(static_cast<uint32_t>(change.index), static_cast<const uint8_t*>(change.data), &size);
    }
    record.paramsIn.count = 0;
    // The data buffers were handed over by the UI; they go back to be freed like after a block.
    if (record.dataIn.count > 0)
        mProcessData->ReturnDataBuffers(record, id);
    record.dataIn.count = 0;
    return transition ? 1 : 0;
}

void PlugInsMixer::SendPendingParametersToAllSlots(Steinberg::Vst::IParameterChanges* changes)
{
    if (!mInitialized)
        return;
    const uint32_t n = std::min(mPlugIns->GetSlotCount(), kMaxProcessorSlots);
    for (uint32_t id = 0; id < n; ++id)
    {
        if (!mPlugIns->TryTakeSlot(id, false))
            continue;
        PlugInHandler* handler = mPlugIns->GetInstance(id, false);
        if (handler != nullptr && handler->IsInitialized())
            SendPendingParameters(id, handler, changes);
        mPlugIns->ReleaseSlot(id, false);
    }
}

} // namespace Halvorn::WrapperLib
