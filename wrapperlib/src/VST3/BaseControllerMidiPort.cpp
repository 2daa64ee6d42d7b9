// The hardware controller's MIDI output port as the controller handles it (the delayed release after
// an unlock, the notice when the port cannot be opened) and the preset preview streamer's place in
// the controller.
#include "BaseController.h"

#include "BaseControllerMessageListener.h"
#include "IMidiOutputPort.h"
#include "Log.h"
#include "LogMacros.h"
#include "MessageThread.h"
#include "MidiPortNotice.h"
#include "PresetPreviewStreamer.h"

#include <juce_events/juce_events.h>

namespace Halvorn::WrapperLib
{

namespace
{
constexpr int32_t kHostFamilyWithoutPortNotice1 = 7;
constexpr int32_t kHostFamilyWithoutPortNotice2 = 11;
constexpr const char* kStandaloneHostName = "Standalone Halvorn";

/** Runs `task` (made with WhileAlive) on the message thread after `delayMs`. */
void CallAfterDelay(int delayMs, const char* what, std::function<void()> task)
{
    if (!MessageThread::HasMessageManager())
    {
        HLOG_ERROR("midi", std::string("No message thread: dropped the delayed ") + what);
        return;
    }
    juce::Timer::callAfterDelay(delayMs, std::move(task));
}
} // namespace

// ---- MIDI output port ---------------------------------------------------------------------------

void BaseController::ReleaseMidiController()
{
    CallAfterDelay(kMidiPortReleaseDelayMs, "MIDI port release",
                   WhileAlive([](BaseController& controller) { controller.ReleaseMidiPortNow(); }));
}

void BaseController::ReleaseMidiPortNow()
{
    IControllerNeighbours& neighbours = GetNeighbours();
    if (!neighbours.HasMidiOutputManager())
        return;
    // The answer is the port's business: the release is not retried.
    if (IMidiOutputPort* port = neighbours.GetMidiOutputPort())
        (void)port->Unlock();
}

void BaseController::TryOpenMidiPort(const std::string& portName)
{
    IControllerNeighbours& neighbours = GetNeighbours();
    if (!neighbours.HasMidiOutputManager() || neighbours.OpenMidiOutputPort(portName))
        return;
    if (!neighbours.CurrentControllerAsksForPortNotice() || mHostFamily == kHostFamilyWithoutPortNotice1 ||
        mHostFamily == kHostFamilyWithoutPortNotice2)
        return;
    if (HasEditorComponentTree())
        ShowMidiPortNotice(portName);
    else
        QueueEditorTask([this, portName] { ShowMidiPortNotice(portName); });
}

void BaseController::ShowMidiPortNotice(const std::string& portName)
{
    IMessagePopup* popup = FindEditorMessagePopup();
    if (popup == nullptr)
        return;
    IControllerNeighbours& neighbours = GetNeighbours();
    const std::string text = MidiPortNotice::Text(mHostName == kStandaloneHostName, neighbours.GetMidiOutputPortName(),
                                                  neighbours.GetMidiPortInUseMessage(portName));
    // The retry is decided when it runs: a controller gone by then is left alone.
    std::function<void()> retry =
        WhileAlive([portName](BaseController& controller) { controller.TryOpenMidiPort(portName); });
    MidiPortNotice::Show(*popup, text,
                         [retry] { CallAfterDelay(kMidiPortRetryDelayMs, "MIDI port retry", retry); });
}

void BaseController::OnPortParamChanged(uint32_t id, const ParamValue& value, int origin)
{
    const std::optional<uint32_t> lockId = mReservedIds[0].GetFirst(kMidiControllerLockIndex, 0);
    if (lockId && id == *lockId)
    {
        // A data value logs and counts as 0 (GetFloat).
        if (origin != kOriginInternal && GetNeighbours().HasMidiOutputManager() && value.GetFloat() <= 0.5f)
            ReleaseMidiController();
        return;
    }
    const std::optional<uint32_t> playId = mReservedIds[0].GetFirst(kUrlAudioStreamerPlayIndex, 0);
    if (playId && id == *playId && mPreviewStreamer != nullptr)
    {
        const bool play = value.IsFloat() && value.GetFloat() > 0.5f;
        if (play && mMessageListener != nullptr)
            mMessageListener->StartListenerTimer(BaseControllerMessageListener::kPreviewStreamTimer);
        mPreviewStreamer->OpenStream(play);
    }
}

// ---- preset preview -----------------------------------------------------------------------------

void BaseController::CreatePreviewStreamerIfSupported()
{
    if (SupportsPreviewStreaming())
        mPreviewStreamer = std::make_shared<PresetPreviewStreamer>();
}

void BaseController::PreparePreviewStreamer(int32_t maxBlockSize, double sampleRate)
{
    if (mPreviewStreamer != nullptr)
        mPreviewStreamer->Prepare(maxBlockSize, sampleRate);
}

void BaseController::MixPreviewInto(Steinberg::Vst::ProcessData& data) noexcept
{
    PresetPreviewStreamer* streamer = mPreviewStreamer.get();
    if (streamer == nullptr || data.numOutputs <= 0 || data.outputs == nullptr)
        return;
    Steinberg::Vst::AudioBusBuffers& bus = data.outputs[0];
    if (bus.channelBuffers32 != nullptr && bus.numChannels > 0)
        streamer->MixInto(bus.channelBuffers32, bus.numChannels, data.numSamples);
}

bool BaseController::RetireFinishedPreviewStreams()
{
    return mPreviewStreamer == nullptr || mPreviewStreamer->RetireFinished();
}

} // namespace Halvorn::WrapperLib
