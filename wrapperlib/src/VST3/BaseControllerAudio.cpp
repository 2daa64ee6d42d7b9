// The audio entry points: process, setupProcessing, setActive, setProcessing, setBusArrangements,
// getLatencySamples, getProcessContextRequirements.
#include "BaseController.h"

#include "BaseControllerMessageListener.h"
#include "HalvornProcessor/PlugInsManager.h"
#include "HalvornProcessor/PlugInsMixer.h"
#include "HalvornProcessor/ProcessDataManager.h"
#include "Log.h"
#include "LogMacros.h"
#include "ProcessorInterface.h"
#include "SoftClip.h"

#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>

namespace Halvorn::WrapperLib
{

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool HasBuffers(const AudioBusBuffers& bus)
{
    return bus.numChannels > 0 && bus.channelBuffers32 != nullptr;
}
} // namespace

bool BaseController::ProtectInput(Steinberg::Vst::ProcessData& data, Sample32**& savedList)
{
    savedList = nullptr;
    if (data.numInputs <= 0 || data.inputs == nullptr || data.numOutputs <= 0 || data.outputs == nullptr)
        return true;
    AudioBusBuffers& in = data.inputs[0];
    const AudioBusBuffers& out = data.outputs[0];
    if (in.numChannels > 2 || !HasBuffers(in) || !HasBuffers(out))
        return true;
    const int32 channels = std::min({ in.numChannels, out.numChannels, int32 { 2 } });
    const size_t frames = static_cast<size_t>(std::max(data.numSamples, int32 { 0 }));
    bool copied = false;
    for (int32 c = 0; c < channels; ++c)
    {
        float* input = in.channelBuffers32[c];
        if (input != nullptr && input == out.channelBuffers32[c])
        {
            // Copies hold the host's largest block; a larger one cannot be protected.
            if (frames > mInputCopies[c].size())
                return false;
            std::memcpy(mInputCopies[c].data(), input, frames * sizeof(float));
            mInputChannels[c] = mInputCopies[c].data();
            copied = true;
        }
        else
            mInputChannels[c] = input;
    }
    if (copied)
    {
        savedList = in.channelBuffers32;
        in.channelBuffers32 = mInputChannels.data();
    }
    return true;
}

void BaseController::SilenceOutputs(Steinberg::Vst::ProcessData& data)
{
    if (data.outputs == nullptr || data.numSamples <= 0)
        return;
    const size_t frames = static_cast<size_t>(data.numSamples);
    const bool passInput = PassesInputWhenSilent() && data.numInputs > 0 && data.inputs != nullptr &&
                           HasBuffers(data.inputs[0]);
    for (int32 bus = 0; bus < data.numOutputs; ++bus)
    {
        AudioBusBuffers& out = data.outputs[bus];
        if (!HasBuffers(out))
            continue;
        for (int32 c = 0; c < out.numChannels; ++c)
        {
            float* target = out.channelBuffers32[c];
            if (target == nullptr)
                continue;
            const float* source = nullptr;
            if (bus == 0 && passInput && c < data.inputs[0].numChannels)
                source = data.inputs[0].channelBuffers32[c];
            if (source == target)
                continue;
            if (source != nullptr)
                std::memmove(target, source, frames * sizeof(float));
            else
                std::memset(target, 0, frames * sizeof(float));
        }
    }
}

void BaseController::SoftClipOutputs(Steinberg::Vst::ProcessData& data)
{
    if (data.outputs == nullptr || data.numSamples <= 0)
        return;
    for (int32 bus = 0; bus < data.numOutputs; ++bus)
    {
        const AudioBusBuffers& out = data.outputs[bus];
        if (!HasBuffers(out))
            continue;
        for (int32 c = 0; c < out.numChannels; ++c)
            SoftClip::Buffer(out.channelBuffers32[c], static_cast<size_t>(data.numSamples));
    }
}

void BaseController::NoticeNoteEvents(Steinberg::Vst::ProcessData& data)
{
    if (data.inputEvents == nullptr || mMidiEventParamId < 0)
        return;
    const int32 count = data.inputEvents->getEventCount();
    for (int32 i = 0; i < count; ++i)
    {
        Event event {};
        if (data.inputEvents->getEvent(i, event) != kResultOk)
            continue;
        if (event.type == Event::kNoteOnEvent || event.type == Event::kNoteOffEvent)
        {
            // Applied by the 20 ms timer on the message thread: no message is built here.
            mMidiEventPending.store(true, std::memory_order_release);
            return;
        }
    }
}

tresult PLUGIN_API BaseController::process(Steinberg::Vst::ProcessData& data)
{
    mProcessCalled.store(true);
    mLastBlockNs.store(NowNs(), std::memory_order_release);
    Sample32** savedList = nullptr;
    tresult result = kResultOk;
    try
    {
        const bool protectedInput = ProtectInput(data, savedList);
        if (data.numSamples <= 0 || data.numOutputs <= 0)
        {
            if (data.inputParameterChanges != nullptr && mPlugInsMixer != nullptr)
                mPlugInsMixer->SendPendingParametersToAllSlots(data.inputParameterChanges);
        }
        else if (mPlugInsMixer != nullptr && mPlugInsManager != nullptr)
        {
            bool rendered = false;
            const bool oversize = static_cast<size_t>(data.numSamples) > mInputCopies[0].size();
            if (!mApplyingState && protectedInput && !oversize)
            {
                mTransitionMachine->BeforeMixer(mAudioTransition, mSlotTransitions, mHostFamily,
                                                mMultiCore.load(std::memory_order_acquire), mAudioTransitionBusy);
                rendered = mPlugInsMixer->Process(data, mAudioTransition.mMixer);
                const bool busy = mTransitionMachine->AfterMixer(mAudioTransition, mSlotTransitions, data.numSamples);
                mAudioTransitionBusy.store(busy, std::memory_order_release);
                mTransitionBusy = busy;
                MixPreviewInto(data);
            }
            if (!rendered || !mInitialised.load(std::memory_order_acquire) || !mSampleRateSupported)
                SilenceOutputs(data);
        }
        NoticeNoteEvents(data);
    }
    catch (const std::exception& error)
    {
        HLOG_ERROR("internal", std::string("assert fail  => false\nat file : BaseController.cpp\n"
                                           "Error in BaseController process : ") + error.what());
        result = kResultFalse;
    }
    catch (...)
    {
        HLOG_ERROR("internal", "assert fail  => false\nat file : BaseController.cpp\n"
                               "Unknown error in BaseController process");
        result = kResultFalse;
    }
    SoftClipOutputs(data);
    if (savedList != nullptr)
        data.inputs[0].channelBuffers32 = savedList;
    mInputChannels = {};
    return result;
}

tresult PLUGIN_API BaseController::setupProcessing(ProcessSetup& setup)
{
    CLog::GetInstance()->LogIfEnabled("init", CLog::kNotice, "setupProcessing");
    tresult result = kResultOk;
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
    {
        HLOG_ERROR("init", "AudioEffect::setupProcessing failed ");
        result = kResultFalse;
    }
    else
        mProcessSetup = setup;

    float rate = static_cast<float>(setup.sampleRate);
    if (rate >= mMinSampleRate && rate <= mMaxSampleRate)
        mSampleRateSupported = true;
    else if (mSampleRateSupported)
    {
        mSampleRateSupported = false;
        // Shown once per change into the unsupported range, on the message thread.
        CLog::GetInstance()->LogIfEnabled("init", CLog::kError, "Unsupported Sample Rate ", setup.sampleRate);
        PostControllerMessage(BaseControllerMessageListener::eNotifySamplerateUnsupported, 3, 0.0f);
    }
    rate = std::isnan(rate) ? mMinSampleRate : std::clamp(rate, mMinSampleRate, mMaxSampleRate);

    if (mPlugInsMixer != nullptr)
    {
        const bool fixed =
            mHostName == "Standalone Halvorn" && setup.maxSamplesPerBlock >= 1 && setup.maxSamplesPerBlock <= 4095;
        mPlugInsMixer->SetSampleRate(rate, { static_cast<uint32_t>(std::max(setup.maxSamplesPerBlock, int32 { 0 })),
                                             fixed });
    }
    else
        HLOG_ERROR("init", "No plugin mixer at this stage ");

    if (mProcessDataManager != nullptr)
    {
        mProcessDataManager->SetFeedbackSampleRate(rate);
        try
        {
            SetupEngineOutputStreams(GetSlotInstrumentIdForAudio(0), 0);
            const uint32_t count = mPlugInsManager ? static_cast<uint32_t>(mPlugInsManager->GetSlotCount()) : 0;
            for (uint32_t slot = 1; slot < count && slot < kSlotCount; ++slot)
                if (const uint32_t id = GetSlotInstrumentIdForAudio(slot); id != 0)
                    SetupEngineOutputStreams(id, slot);
        }
        catch (const std::exception& error)
        {
            // A faulty description must not reach the host through setupProcessing.
            HLOG_ERROR("init", error.what());
        }
    }
    PreparePreviewStreamer(setup.maxSamplesPerBlock, setup.sampleRate);
    const size_t block = static_cast<size_t>(std::max(setup.maxSamplesPerBlock, int32 { 0 }));
    for (std::vector<float>& copy : mInputCopies)
        copy.assign(block, 0.0f);
    mAudioTransition.SetFadeRates(rate);
    return result;
}

tresult PLUGIN_API BaseController::setActive(TBool state)
{
    const bool active = state != 0;
    if (mPlugInsMixer != nullptr)
    {
        mPlugInsMixer->SetSlotThreadsActive(active);
        if (!active && mPlugInsManager != nullptr)
        {
            const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(mPlugInsManager->GetSlotCount()), kSlotCount);
            for (uint32_t slot = 0; slot < count; ++slot)
            {
                mAudioTransition.mMixer.mState[slot] = SlotTransitionState::kPrimaryAlone;
                mAudioTransition.mMixer.mFade[slot] = SlotTransitionState::kNoFade;
                mSlotTransitions[slot].mFadeState.store(SlotTransitionFields::kSounding, std::memory_order_release);
                mSlotTransitions[slot].mSwapState.store(SlotTransitionFields::kTransitionFinished,
                                                        std::memory_order_release);
            }
        }
    }
    mAudioActive.store(active, std::memory_order_release);
    if (!active)
        mLastBlockNs.store(0, std::memory_order_release);
    if (active && IsAAXWrapperHostForAudio() && mPanicParamId != -1)
    {
        ForceAudioParamValue(static_cast<uint32_t>(mPanicParamId), ParamValue(1.0f), 2);
        ForceAudioParamValue(static_cast<uint32_t>(mPanicParamId), ParamValue(0.0f), 2);
    }
    return kResultOk;
}

tresult PLUGIN_API BaseController::setProcessing(TBool state)
{
    mAudioProcessing.store(state != 0, std::memory_order_release);
    return kResultOk;
}

tresult PLUGIN_API BaseController::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                      SpeakerArrangement* outputs, int32 numOuts)
{
    const auto stereo = [](const SpeakerArrangement* arrangements)
    { return arrangements != nullptr && std::popcount(static_cast<uint64>(arrangements[0])) == 2; };
    if (numIns != 0 && !stereo(inputs))
        return kResultFalse;
    if (numOuts != 0 && !stereo(outputs))
        return kResultFalse;
    return kResultOk;
}

uint32 PLUGIN_API BaseController::getLatencySamples()
{
    if (mPlugInsManager == nullptr || mPlugInsManager->GetSlotCount() == 0)
        return 0;
    const PlugInHandler* handler = mPlugInsManager->GetPrimarySlot(0).handler.get();
    if (handler == nullptr)
        return 0;
    const auto& info = handler->GetInfo();
    if (info.mVersion >= 5 && handler->GetProcessor() != nullptr)
    {
        // The interface version is the engine's promise of the entry points that report latency.
        auto* engine = static_cast<Halvorn::Processor::IProcessor_V5*>(handler->GetProcessor());
        return static_cast<uint32>(std::max(engine->GetLatency(), int32_t { 0 }));
    }
    return static_cast<uint32>(std::max(info.mBlockSize, int32_t { 0 }));
}

uint32 PLUGIN_API BaseController::getProcessContextRequirements()
{
    // The arpeggiator and the sequencer follow the host's tempo and position: ask for them.
    using R = IProcessContextRequirements;
    return R::kNeedTempo | R::kNeedTimeSignature | R::kNeedProjectTimeMusic | R::kNeedBarPositionMusic |
           R::kNeedTransportState | R::kNeedSystemTime;
}

} // namespace Halvorn::WrapperLib
