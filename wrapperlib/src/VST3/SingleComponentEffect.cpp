#include "SingleComponentEffect.h"

#include <pluginterfaces/gui/iplugview.h>

// Interface ids that the SDK subset's edit controller uses but none of its files defines (the
// plug-in view interfaces). Defined with the base that brings the edit controller in.
namespace Steinberg
{
DEF_CLASS_IID(IPlugView)
DEF_CLASS_IID(IPlugFrame)
} // namespace Steinberg

namespace Halvorn::WrapperLib
{

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
/** Adds one reference and hands out `view`, as every successful query does. */
template <typename View>
tresult Answer(View* view, void** obj)
{
    view->addRef();
    *obj = view;
    return kResultOk;
}
} // namespace

SingleComponentEffect::SingleComponentEffect()
    : mAudioInputs(kAudio, kInput), mAudioOutputs(kAudio, kOutput), mEventInputs(kEvent, kInput),
      mEventOutputs(kEvent, kOutput)
{
}

SingleComponentEffect::~SingleComponentEffect() = default;

AudioBus* SingleComponentEffect::AddAudioInput(const TChar* name, SpeakerArrangement arrangement, BusType busType,
                                               int32 flags)
{
    auto* bus = new AudioBus(name, busType, flags, arrangement);
    mAudioInputs.emplace_back(IPtr<Bus>(bus, false));
    return bus;
}

AudioBus* SingleComponentEffect::AddAudioOutput(const TChar* name, SpeakerArrangement arrangement, BusType busType,
                                                int32 flags)
{
    auto* bus = new AudioBus(name, busType, flags, arrangement);
    mAudioOutputs.emplace_back(IPtr<Bus>(bus, false));
    return bus;
}

EventBus* SingleComponentEffect::AddEventInput(const TChar* name, int32 channelCount, BusType busType, int32 flags)
{
    auto* bus = new EventBus(name, busType, flags, channelCount);
    mEventInputs.emplace_back(IPtr<Bus>(bus, false));
    return bus;
}

EventBus* SingleComponentEffect::AddEventOutput(const TChar* name, int32 channelCount, BusType busType, int32 flags)
{
    auto* bus = new EventBus(name, busType, flags, channelCount);
    mEventOutputs.emplace_back(IPtr<Bus>(bus, false));
    return bus;
}

void SingleComponentEffect::RemoveAudioBuses()
{
    mAudioInputs.clear();
    mAudioOutputs.clear();
}

void SingleComponentEffect::RemoveEventBuses()
{
    mEventInputs.clear();
    mEventOutputs.clear();
}

void SingleComponentEffect::RemoveAllBuses()
{
    RemoveAudioBuses();
    RemoveEventBuses();
}

BusList* SingleComponentEffect::GetBusList(MediaType type, BusDirection direction)
{
    if (type == kAudio)
        return direction == kInput ? &mAudioInputs : &mAudioOutputs;
    if (type == kEvent)
        return direction == kInput ? &mEventInputs : &mEventOutputs;
    return nullptr;
}

tresult PLUGIN_API SingleComponentEffect::initialize(FUnknown* context)
{
    return EditControllerEx1::initialize(context);
}

tresult PLUGIN_API SingleComponentEffect::terminate()
{
    RemoveAllBuses();
    return EditControllerEx1::terminate();
}

tresult PLUGIN_API SingleComponentEffect::getControllerClassId(TUID /*classId*/)
{
    // There is no separate controller class: this object is the controller.
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setIoMode(IoMode /*mode*/)
{
    return kNotImplemented;
}

int32 PLUGIN_API SingleComponentEffect::getBusCount(MediaType type, BusDirection dir)
{
    const BusList* list = GetBusList(type, dir);
    return list != nullptr ? static_cast<int32>(list->size()) : 0;
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info)
{
    BusList* list = GetBusList(type, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size()))
        return kInvalidArgument;
    info.mediaType = type;
    info.direction = dir;
    return list->at(static_cast<size_t>(index))->getInfo(info) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getRoutingInfo(RoutingInfo& /*inInfo*/, RoutingInfo& /*outInfo*/)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
    BusList* list = GetBusList(type, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size()))
        return kInvalidArgument;
    list->at(static_cast<size_t>(index))->setActive(state);
    return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::setActive(TBool /*state*/)
{
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setState(IBStream* /*state*/)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::getState(IBStream* /*state*/)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                             SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns < 0 || numOuts < 0 || (numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
        return kInvalidArgument;
    if (numIns != static_cast<int32>(mAudioInputs.size()) || numOuts != static_cast<int32>(mAudioOutputs.size()))
        return kResultFalse;
    for (int32 i = 0; i < numIns; ++i)
        static_cast<AudioBus*>(mAudioInputs.at(static_cast<size_t>(i)).get())->setArrangement(inputs[i]);
    for (int32 i = 0; i < numOuts; ++i)
        static_cast<AudioBus*>(mAudioOutputs.at(static_cast<size_t>(i)).get())->setArrangement(outputs[i]);
    return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement(BusDirection dir, int32 index,
                                                            SpeakerArrangement& arrangement)
{
    BusList* list = GetBusList(kAudio, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size()))
        return kInvalidArgument;
    arrangement = static_cast<AudioBus*>(list->at(static_cast<size_t>(index)).get())->getArrangement();
    return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API SingleComponentEffect::getLatencySamples()
{
    return 0;
}

tresult PLUGIN_API SingleComponentEffect::setupProcessing(ProcessSetup& setup)
{
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    mProcessSetup = setup;
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setProcessing(TBool /*state*/)
{
    return kResultOk;
}

uint32 PLUGIN_API SingleComponentEffect::getTailSamples()
{
    return kNoTail;
}

uint32 PLUGIN_API SingleComponentEffect::getProcessContextRequirements()
{
    return mProcessContextRequirements;
}

tresult PLUGIN_API SingleComponentEffect::getMidiControllerAssignment(int32 /*busIndex*/, int16 /*channel*/,
                                                                      CtrlNumber /*midiControllerNumber*/,
                                                                      ParamID& /*id*/)
{
    return kResultFalse;
}

int32 PLUGIN_API SingleComponentEffect::vendorRequest(int32 /*index*/, int64 /*size*/, void* /*data*/)
{
    return 0;
}

tresult PLUGIN_API SingleComponentEffect::getMetadata(IBStream* /*stream*/)
{
    return kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, IMidiMapping::iid))
        return Answer(static_cast<IMidiMapping*>(this), obj);
    if (FUnknownPrivate::iidEqual(iid, nks::INKS1Plugin::iid))
        return Answer(static_cast<nks::INKS1Plugin*>(this), obj);
    if (FUnknownPrivate::iidEqual(iid, nks::INKSMetadataPlugin::iid))
        return Answer(static_cast<nks::INKSMetadataPlugin*>(this), obj);
    // The kit's base offers a connection point; a host that finds one would treat this object as
    // two halves to connect.
    if (FUnknownPrivate::iidEqual(iid, IConnectionPoint::iid))
    {
        *obj = nullptr;
        return kNoInterface;
    }
    if (FUnknownPrivate::iidEqual(iid, IComponent::iid))
        return Answer(static_cast<IComponent*>(this), obj);
    if (FUnknownPrivate::iidEqual(iid, IAudioProcessor::iid))
        return Answer(static_cast<IAudioProcessor*>(this), obj);
    if (FUnknownPrivate::iidEqual(iid, IProcessContextRequirements::iid))
        return Answer(static_cast<IProcessContextRequirements*>(this), obj);
    return EditControllerEx1::queryInterface(iid, obj);
}

} // namespace Halvorn::WrapperLib
