#pragma once

#include "NksInterfaces.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <public.sdk/source/vst/vstbus.h>
#include <public.sdk/source/vst/vsteditcontroller.h>

namespace Halvorn::WrapperLib
{

/**
 * The one object a VST3 host creates for our instruments: edit controller (with units and
 * program lists) and audio processor at once, so the host finds IComponent, IAudioProcessor and
 * IEditController on the same object and never connects two halves.
 *
 * On top of the kit's edit controller it keeps the audio and event bus lists, the processing
 * set-up and the process-context requirements, and answers the interfaces that our controllers
 * add: IMidiMapping and the two NKS plug-in interfaces, with neutral defaults (no MIDI mapping,
 * no NKS request handled, no metadata) that a controller overrides. Every entry point answers
 * queryInterface alike, in this order: IMidiMapping; INKS1Plugin, INKSMetadataPlugin;
 * IConnectionPoint refused; IComponent, IAudioProcessor, IProcessContextRequirements; then what
 * the kit's edit controller answers (IUnitInfo, IEditController(2), IPluginBase, FUnknown and the
 * object identity). Reference counting is the kit's: at zero the count becomes -1000 and the
 * object deletes itself.
 *
 * Threads: the host's main thread for everything but process() and the real-time queries
 * (audio thread), as the VST3 rules say.
 */
class SingleComponentEffect : public Steinberg::Vst::EditControllerEx1,
                              public Steinberg::Vst::IComponent,
                              public Steinberg::Vst::IAudioProcessor,
                              public Steinberg::Vst::IProcessContextRequirements,
                              public Steinberg::Vst::IMidiMapping,
                              public nks::INKS1Plugin,
                              public nks::INKSMetadataPlugin
{
public:
    SingleComponentEffect();

    /** Adds an audio input bus; answers it (owned by the list). Main thread, before the host reads the buses. */
    Steinberg::Vst::AudioBus* AddAudioInput(const Steinberg::Vst::TChar* name,
                                            Steinberg::Vst::SpeakerArrangement arrangement,
                                            Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
                                            Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
    /** Adds an audio output bus; as AddAudioInput. */
    Steinberg::Vst::AudioBus* AddAudioOutput(const Steinberg::Vst::TChar* name,
                                             Steinberg::Vst::SpeakerArrangement arrangement,
                                             Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
                                             Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
    /** Adds an event input bus with `channelCount` MIDI channels. Main thread. */
    Steinberg::Vst::EventBus* AddEventInput(const Steinberg::Vst::TChar* name, Steinberg::int32 channelCount = 16,
                                            Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
                                            Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
    /** Adds an event output bus. Main thread. */
    Steinberg::Vst::EventBus* AddEventOutput(const Steinberg::Vst::TChar* name, Steinberg::int32 channelCount = 16,
                                             Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
                                             Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
    /** Removes every audio bus, every event bus, or both. Main thread. */
    void RemoveAudioBuses();
    void RemoveEventBuses();
    void RemoveAllBuses();

    /** The bus list of a media type and direction; null for an unknown pair. */
    Steinberg::Vst::BusList* GetBusList(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection direction);

    /** The set-up the host gave with setupProcessing (zeroed until then). */
    const Steinberg::Vst::ProcessSetup& GetProcessSetup() const { return mProcessSetup; }

    /** What getProcessContextRequirements answers (IProcessContextRequirements flags; 0 by default). */
    void SetProcessContextRequirements(Steinberg::uint32 flags) { mProcessContextRequirements = flags; }

    // IPluginBase (one operation for the component and the controller side)
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;

    // IComponent
    Steinberg::tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
    Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
    Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                             Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                                 Steinberg::Vst::RoutingInfo& outInfo) override;
    Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                              Steinberg::int32 index, Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    // One state for the component and the controller side.
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

    // IAudioProcessor (process() is the controller's)
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                    Steinberg::Vst::SpeakerArrangement& arrangement) override;
    /** 32-bit samples only. Any thread. */
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // IProcessContextRequirements
    Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

    // IMidiMapping: no controller is mapped unless a controller says so.
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                              Steinberg::Vst::ParamID& id) override;

    // NKS: nothing handled, no metadata, unless a controller says so.
    Steinberg::int32 PLUGIN_API vendorRequest(Steinberg::int32 index, Steinberg::int64 size, void* data) override;
    Steinberg::tresult PLUGIN_API getMetadata(Steinberg::IBStream* stream) override;

    // FUnknown, the same on every entry point
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return EditControllerEx1::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return EditControllerEx1::release(); }

    OBJ_METHODS(SingleComponentEffect, EditControllerEx1)

protected:
    ~SingleComponentEffect() override;

    Steinberg::Vst::BusList mAudioInputs;
    Steinberg::Vst::BusList mAudioOutputs;
    Steinberg::Vst::BusList mEventInputs;
    Steinberg::Vst::BusList mEventOutputs;
    Steinberg::Vst::ProcessSetup mProcessSetup {};
    Steinberg::uint32 mProcessContextRequirements = 0;
};

} // namespace Halvorn::WrapperLib
