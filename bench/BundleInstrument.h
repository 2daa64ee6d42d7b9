#pragma once

// The built plug-in bundle opened by path and driven as a host drives it: the module's entries,
// the factory's instrument, its IComponent/IAudioProcessor set up, active and processing, and host
// blocks with real event lists and parameter changes. Benchmarks only (one thread drives it).

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <optional>
#include <string>
#include <vector>

namespace Halvorn::Bench
{

/**
 * The module of the built bundle: FENMAR_VST3_MODULE when set, else the bundle that the build puts
 * beside the running benchmark's folder.
 */
std::string BundleModulePath();

/** The events of one host block: note-ons at chosen offsets, or none. Fixed capacity, no allocation once built. */
class BlockEvents : public Steinberg::Vst::IEventList
{
public:
    BlockEvents();

    Steinberg::int32 PLUGIN_API getEventCount() override;
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event&) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    /** Replaces the events with one note-on at the block's start. */
    void SetNoteOn(Steinberg::int16 pitch);
    /** Adds a note-on at `offset`; false when the list is full. */
    bool AddNoteOn(Steinberg::int16 pitch, Steinberg::int32 offset = 0);
    /** Adds a note-off at `offset`; false when the list is full. */
    bool AddNoteOff(Steinberg::int16 pitch, Steinberg::int32 offset = 0);
    void Clear() { mCount = 0; }

    static constexpr Steinberg::int32 kCapacity = 128;

private:
    /** A cleared event of `type` at `offset` at the end of the list; null when the list is full. */
    Steinberg::Vst::Event* Append(Steinberg::uint16 type, Steinberg::int32 offset);

    std::vector<Steinberg::Vst::Event> mEvents;
    Steinberg::int32 mCount = 0;
};

/** The parameter changes of one host block: one point per parameter at offset 0. */
class BlockParamChanges : public Steinberg::Vst::IParameterChanges
{
public:
    BlockParamChanges();

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID&,
                                                                  Steinberg::int32&) override
    {
        return nullptr;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    /** Adds a change of `id` to the normalised `value`; false when the list is full. */
    bool Add(Steinberg::Vst::ParamID id, double value);
    void Clear() { mCount = 0; }

    static constexpr Steinberg::int32 kCapacity = 64;

private:
    /** One parameter's single point. */
    class Queue : public Steinberg::Vst::IParamValueQueue
    {
    public:
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }
        Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                               Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override
        {
            return Steinberg::kResultFalse;
        }
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        Steinberg::Vst::ParamID mId = 0;
        double mValue = 0.0;
    };

    std::vector<Queue> mQueues;
    Steinberg::int32 mCount = 0;
};

/** A host block with a stereo output bus, no input, its events and its parameter changes. */
struct HostBlock
{
    explicit HostBlock(Steinberg::int32 frames);
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;

    /** The largest absolute sample of the last block on either channel. */
    float Peak() const;

    std::vector<float> mLeft;
    std::vector<float> mRight;
    float* mChannels[2] = {};
    Steinberg::Vst::AudioBusBuffers mBus {};
    BlockEvents mEvents;
    BlockParamChanges mChanges;
    Steinberg::Vst::ProcessData mData {};
};

/** A host context that offers nothing. */
class EmptyHostContext : public Steinberg::FUnknown
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

/** The instrument from the bundle, initialised, set up and active; empty `mError` on success. */
class BundleInstrument
{
public:
    BundleInstrument(Steinberg::int32 frames, double rate);
    ~BundleInstrument();
    BundleInstrument(const BundleInstrument&) = delete;
    BundleInstrument& operator=(const BundleInstrument&) = delete;

    /** The host id of the parameter titled `title` (the title a host shows), or none. */
    std::optional<Steinberg::Vst::ParamID> FindParamId(const std::string& title) const;
    /** The component's state chunk as a host saves it in a project; false when it gives none. */
    bool GetState(std::string& chunk) const;
    /** Hands a state chunk back as a host restoring a project does; false when it is refused. */
    bool SetState(const std::string& chunk) const;
    /** How many parameters the edit controller shows. */
    Steinberg::int32 ParameterCount() const { return mController != nullptr ? mController->getParameterCount() : 0; }

    std::string mError;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;

private:
    EmptyHostContext mHostContext;
    void* mHandle = nullptr;
    bool (*mExit)() = nullptr;
    Steinberg::IPluginFactory* mFactory = nullptr;
    Steinberg::Vst::IComponent* mComponent = nullptr;
    bool mInitialised = false;
    bool mActive = false;
};

} // namespace Halvorn::Bench
