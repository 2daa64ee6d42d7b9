#pragma once

// A small VST2 host and a VST3 instrument for the wrapper's tests. The instrument is built on our
// single-component base, so the wrapper meets the same object layout as with the real controllers.
#include <pluginterfaces/fst/fst.h>

#include "SingleComponentEffect.h"
#include "Vst2Entry.h"
#include "Vst2Wrapper.h"

#include <base/source/fstring.h>
#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib::Vst2::Testing
{

using namespace Steinberg;

/** What the host sees of the effect's calls, and what it answers. One host per test. */
struct FakeHost
{
    /** Answers to the effect's capability queries; others answer 0. */
    std::map<std::string, intptr_t> canDo;
    std::vector<std::string> canDoAsked;
    std::string product = "Test Host";
    bool productAsked = false;
    struct Call
    {
        int32_t opcode;
        int32_t index;
        intptr_t value;
        float opt;
    };
    std::vector<Call> calls;
    bool giveTime = false;
    VstTimeInfo time {};

    static FakeHost*& Current()
    {
        static FakeHost* current = nullptr;
        return current;
    }

    FakeHost() { Current() = this; }
    ~FakeHost() { Current() = nullptr; }

    std::vector<Call> CallsOf(int32_t opcode) const
    {
        std::vector<Call> found;
        for (const Call& call : calls)
            if (call.opcode == opcode)
                found.push_back(call);
        return found;
    }

    static intptr_t Callback(AEffect*, int opcode, int index, intptr_t value, void* ptr, float opt)
    {
        FakeHost* host = Current();
        if (host == nullptr)
            return 0;
        switch (opcode)
        {
        case audioMasterVersion:
            return 2400;
        case audioMasterCanDo:
        {
            const std::string text = static_cast<const char*>(ptr);
            host->canDoAsked.push_back(text);
            const auto found = host->canDo.find(text);
            return found != host->canDo.end() ? found->second : 0;
        }
        case audioMasterGetProductString:
            host->productAsked = true;
            std::snprintf(static_cast<char*>(ptr), 64, "%s", host->product.c_str());
            return 1;
        case audioMasterGetTime:
            return host->giveTime ? reinterpret_cast<intptr_t>(&host->time) : 0;
        default:
            host->calls.push_back({ opcode, index, value, opt });
            return opcode == audioMasterSizeWindow ? 1 : 0;
        }
    }
};

/** A view that counts what is done to it. */
class FakeView : public IPlugView
{
public:
    struct Record
    {
        int created = 0;
        int destroyed = 0;
        void* parent = nullptr;
        std::string platform;
        int removed = 0;
        bool frameSet = false;
        ViewRect lastSize {};
        IPlugFrame* frame = nullptr;
        IPlugView* latest = nullptr; ///< the view made last
    };

    explicit FakeView(Record& record) : mRecord(record)
    {
        ++mRecord.created;
        mRecord.latest = this;
    }

    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override
    {
        return std::string(type) == kPlatformTypeX11EmbedWindowID ? kResultTrue : kResultFalse;
    }
    tresult PLUGIN_API attached(void* parent, FIDString type) override
    {
        mRecord.parent = parent;
        mRecord.platform = type;
        return kResultOk;
    }
    tresult PLUGIN_API removed() override
    {
        ++mRecord.removed;
        return kResultOk;
    }
    tresult PLUGIN_API onWheel(float) override { return kResultFalse; }
    tresult PLUGIN_API onKeyDown(char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API onKeyUp(char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API getSize(ViewRect* size) override
    {
        *size = ViewRect(0, 0, 640, 480);
        return kResultOk;
    }
    tresult PLUGIN_API onSize(ViewRect* newSize) override
    {
        mRecord.lastSize = *newSize;
        return kResultOk;
    }
    tresult PLUGIN_API onFocus(TBool) override { return kResultOk; }
    tresult PLUGIN_API setFrame(IPlugFrame* frame) override
    {
        mRecord.frame = frame;
        mRecord.frameSet = frame != nullptr;
        return kResultOk;
    }
    tresult PLUGIN_API canResize() override { return kResultTrue; }
    tresult PLUGIN_API checkSizeConstraint(ViewRect*) override { return kResultOk; }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IPlugView::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRefs; }
    uint32 PLUGIN_API release() override
    {
        if (--mRefs == 0)
        {
            ++mRecord.destroyed;
            delete this;
            return 0;
        }
        return mRefs;
    }

private:
    virtual ~FakeView() = default;
    Record& mRecord;
    uint32 mRefs = 1;
};

/** Parameter ids of the instrument. */
enum : Vst::ParamID
{
    kCutoff = 1,
    kTranspose = 2,
    kMeter = 3,   // read-only
    kProgram = 4, // program change
    kDistance = 5,
    kModWheel = 100, // what CC 1 drives
    kBend = 101,     // what pitch bend drives
    kPressure = 102, // what channel aftertouch drives
    kOtherWheel = 103,
};

/**
 * A VST3 instrument (component and controller in one object): a few parameters, a MIDI mapping,
 * an optional editor, a state of its parameter values, and a process that records what it was
 * given and plays 0.5 while a note sounds.
 */
class FakeInstrument : public SingleComponentEffect
{
public:
    struct Block
    {
        int32 frames = 0;
        std::vector<Vst::Event> events;
        std::vector<std::tuple<Vst::ParamID, int32, double>> changes; // id, offset, value
        bool hadContext = false;
        Vst::ProcessContext context {};
    };

    bool giveView = true;
    FakeView::Record view;
    std::string hostName;
    int setStateCalls = 0;
    std::vector<Block> blocks;
    std::vector<std::pair<Vst::ParamID, double>> controllerChanges;
    Vst::ProcessSetup lastSetup {};
    bool active = false;
    bool processing = false;
    Vst::ParamID wheelTarget = kModWheel;

    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        const tresult result = SingleComponentEffect::initialize(context);
        Vst::IHostApplication* application = nullptr;
        if (context != nullptr &&
            context->queryInterface(Vst::IHostApplication::iid, reinterpret_cast<void**>(&application)) == kResultOk)
        {
            Vst::String128 name {};
            application->getName(name);
            hostName = String(name).text8();
            application->release();
        }
        AddAudioOutput(STR16("Out"), Vst::SpeakerArr::kStereo);
        AddEventInput(STR16("MIDI"), 16);
        parameters.addParameter(STR16("Cutoff"), STR16("Hz"), 0, 0.5, Vst::ParameterInfo::kCanAutomate, kCutoff);
        parameters.addParameter(STR16("Transpose"), STR16("SEMITONES"), 48, 0.5, Vst::ParameterInfo::kCanAutomate,
                                kTranspose);
        parameters.addParameter(STR16("Meter"), nullptr, 0, 0.0, Vst::ParameterInfo::kIsReadOnly, kMeter);
        parameters.addParameter(STR16("Program"), nullptr, 127, 0.0, Vst::ParameterInfo::kIsProgramChange, kProgram);
        parameters.addParameter(STR16("Distance"), STR16("Kilometres"), 0, 0.0, 0, kDistance);
        parameters.addParameter(STR16("Wheel"), nullptr, 0, 0.0, Vst::ParameterInfo::kCanAutomate, kModWheel);
        parameters.addParameter(STR16("Bend"), nullptr, 0, 0.5, Vst::ParameterInfo::kCanAutomate, kBend);
        parameters.addParameter(STR16("Pressure"), nullptr, 0, 0.0, Vst::ParameterInfo::kCanAutomate, kPressure);
        parameters.addParameter(STR16("Other wheel"), nullptr, 0, 0.0, Vst::ParameterInfo::kCanAutomate, kOtherWheel);
        return result;
    }

    IPlugView* PLUGIN_API createView(FIDString name) override
    {
        if (!giveView || std::string(name) != Vst::ViewType::kEditor)
            return nullptr;
        return new FakeView(view);
    }

    tresult PLUGIN_API getMidiControllerAssignment(int32 bus, int16, Vst::CtrlNumber number, Vst::ParamID& id) override
    {
        if (bus != 0)
            return kResultFalse;
        switch (number)
        {
        case 1:
            id = wheelTarget;
            return kResultOk;
        case Vst::kPitchBend:
            id = kBend;
            return kResultOk;
        case Vst::kAfterTouch:
            id = kPressure;
            return kResultOk;
        default:
            return kResultFalse;
        }
    }

    tresult PLUGIN_API setParamNormalized(Vst::ParamID id, Vst::ParamValue value) override
    {
        controllerChanges.emplace_back(id, value);
        return SingleComponentEffect::setParamNormalized(id, value);
    }

    tresult PLUGIN_API setupProcessing(Vst::ProcessSetup& setup) override
    {
        lastSetup = setup;
        return SingleComponentEffect::setupProcessing(setup);
    }
    tresult PLUGIN_API setActive(TBool state) override
    {
        active = state != 0;
        return kResultOk;
    }
    tresult PLUGIN_API setProcessing(TBool state) override
    {
        processing = state != 0;
        return kResultOk;
    }

    tresult PLUGIN_API process(Vst::ProcessData& data) override
    {
        Block block;
        block.frames = data.numSamples;
        if (data.inputEvents != nullptr)
            for (int32 i = 0; i < data.inputEvents->getEventCount(); ++i)
            {
                Vst::Event e {};
                data.inputEvents->getEvent(i, e);
                block.events.push_back(e);
                if (e.type == Vst::Event::kNoteOnEvent)
                    mSounding.insert(e.noteOn.pitch);
                if (e.type == Vst::Event::kNoteOffEvent)
                    mSounding.erase(e.noteOff.pitch);
            }
        if (data.inputParameterChanges != nullptr)
            for (int32 i = 0; i < data.inputParameterChanges->getParameterCount(); ++i)
            {
                Vst::IParamValueQueue* queue = data.inputParameterChanges->getParameterData(i);
                for (int32 p = 0; p < queue->getPointCount(); ++p)
                {
                    int32 offset = 0;
                    Vst::ParamValue value = 0.0;
                    queue->getPoint(p, offset, value);
                    block.changes.emplace_back(queue->getParameterId(), offset, value);
                }
            }
        if (data.processContext != nullptr)
        {
            block.hadContext = true;
            block.context = *data.processContext;
        }
        for (int32 bus = 0; bus < data.numOutputs; ++bus)
            for (int32 c = 0; c < data.outputs[bus].numChannels; ++c)
                std::fill(data.outputs[bus].channelBuffers32[c],
                          data.outputs[bus].channelBuffers32[c] + data.numSamples, mSounding.empty() ? 0.0f : 0.5f);
        blocks.push_back(std::move(block));
        return kResultOk;
    }

    tresult PLUGIN_API getState(IBStream* state) override
    {
        std::string text;
        for (Vst::ParamID id : { kCutoff, kTranspose, kDistance })
            text += std::to_string(id) + "=" + std::to_string(getParamNormalized(id)) + ";";
        int32 written = 0;
        return state->write(text.data(), static_cast<int32>(text.size()), &written);
    }
    tresult PLUGIN_API setState(IBStream* state) override
    {
        ++setStateCalls;
        std::string text;
        char c = 0;
        int32 got = 0;
        while (state->read(&c, 1, &got) == kResultOk && got == 1)
            text += c;
        size_t at = 0;
        while (at < text.size())
        {
            const size_t equals = text.find('=', at);
            const size_t end = text.find(';', at);
            if (equals == std::string::npos || end == std::string::npos)
                return kResultFalse;
            SingleComponentEffect::setParamNormalized(
                static_cast<Vst::ParamID>(std::stoul(text.substr(at, equals - at))),
                std::stod(text.substr(equals + 1, end - equals - 1)));
            at = end + 1;
        }
        return kResultOk;
    }

    /** The edit a controller's editor makes: begin, perform, end through the host's handler. */
    void EditFromEditor(Vst::ParamID id, double value)
    {
        beginEdit(id);
        SingleComponentEffect::setParamNormalized(id, value);
        performEdit(id, value);
        endEdit(id);
    }
    void Restart(int32 flags) { componentHandler->restartComponent(flags); }

private:
    std::set<int16> mSounding;
};

/** The identity the tests give the wrapper. */
inline ClassIdentity TestIdentity()
{
    return { "Test Synth", "Halvorn", "1.2.3.0", "Instrument|Synth" };
}

/** Calls the effect's dispatcher. */
inline intptr_t Dispatch(AEffect* effect, int opcode, int index = 0, intptr_t value = 0, void* ptr = nullptr,
                         float opt = 0.0f)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

/** A MIDI event for a VstEvents list. */
inline VstMidiEvent Midi(int32_t offset, uint8_t status, uint8_t data1, uint8_t data2)
{
    VstMidiEvent event {};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.deltaFrames = offset;
    event.midiData[0] = status;
    event.midiData[1] = data1;
    event.midiData[2] = data2;
    return event;
}

/** Hands `events` to the effect as one VstEvents list. */
inline void SendEvents(AEffect* effect, std::vector<VstMidiEvent>& events)
{
    std::vector<char> storage(sizeof(VstEvents) + events.size() * sizeof(VstEvent*));
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = static_cast<int>(events.size());
    for (size_t i = 0; i < events.size(); ++i)
        list->events[i] = reinterpret_cast<VstEvent*>(&events[i]);
    Dispatch(effect, effProcessEvents, 0, 0, list);
}

} // namespace Halvorn::WrapperLib::Vst2::Testing
