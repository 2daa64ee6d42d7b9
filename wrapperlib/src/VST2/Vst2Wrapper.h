#pragma once

// Private to the VST2 side: the only header that includes the VST2 interface declaration.
#include <pluginterfaces/fst/fst.h>

#include "HalvornProcessor/SpscRing.h"
#include "NksHostNotifier.h"
#include "Vst2EventList.h"
#include "Vst2HostContext.h"
#include "Vst2ParameterChanges.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Halvorn::WrapperLib::Vst2
{

/** What the VST2 effect tells the host about the wrapped class (from its class information). */
struct ClassIdentity
{
    std::string mName;
    std::string mVendor;
    std::string mVersion;       ///< "a.b.c.d"
    std::string mSubCategories; ///< "Instrument" among them makes a synth
};

/**
 * Presents one VST3 audio-module class (component and edit controller in one object) to a VST2
 * host as an effect:
 * - its parameters (all but read-only and program-change ones, in the controller's order) with
 *   names, labels and display texts; host changes go to the controller and, lock-free, to the next
 *   process block; the controller's edits go to the host as automation;
 * - processing: sample rate, block size and activation become the VST3 set-up calls; each block is
 *   processed with the host's MIDI (notes, poly pressure, and through the controller's MIDI mapping
 *   control changes, channel aftertouch, pitch bend and program changes) and its transport;
 * - its state as a chunk (both sizes, then the component and the controller state);
 * - its editor embedded in the host's X11 window;
 * - when the controller is one of our BaseControllers, the NKS link: vendor requests from the host
 *   and the controller's vendor messages to it.
 *
 * Threads: the host's main thread for the dispatcher (but effProcessEvents, on the audio thread),
 * the audio thread for processing, any thread for getParameter/setParameter. Nothing on the audio
 * path allocates, locks or waits: changes made on the audio thread reach the controller through a
 * ring that a feeder thread of the wrapper drains.
 */
class Wrapper final : public IHostContextOwner, public IVst2HostLink
{
public:
    /**
     * Creates the class `classId` of `factory` and wraps it; null (logged) when it cannot be
     * created or initialised. The factory reference stays the caller's. Host's main thread.
     */
    static Wrapper* Create(audioMasterCallback host, Steinberg::IPluginFactory* factory, const Steinberg::TUID classId,
                           int32_t uniqueId);

    /**
     * Wraps `object`, a VST3 component that is also its edit controller, not yet initialised;
     * takes one reference of its own. Null (logged) when it lacks a needed interface or refuses to
     * initialise. Host's main thread.
     */
    static Wrapper* CreateFor(audioMasterCallback host, Steinberg::FUnknown* object, const ClassIdentity& identity,
                              int32_t uniqueId);

    Wrapper(const Wrapper&) = delete;
    Wrapper& operator=(const Wrapper&) = delete;

    /** The effect record handed to the host; its `object` is this wrapper. */
    AEffect* GetEffect() { return &mEffect; }

    /** The host's product string asked at the end of the start; empty when it gave none. */
    const std::string& GetHostProductString() const { return mHostProduct; }

    // IVst2HostLink: what the NKS notifier asks of the effect.
    bool EffectHasEditor() const override;
    intptr_t HostCanDo(const char* text) override;
    intptr_t CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;

private:
    /** One parameter of the controller: its information and what waits for the next block. */
    struct ParamSlot
    {
        Steinberg::Vst::ParameterInfo mInfo {};
        std::atomic<double> mPendingValue { 0.0 };
        std::atomic<bool> mPendingForProcess { false };
        /** Set on the audio thread: the controller has not heard mPendingValue yet. */
        std::atomic<bool> mAwaitingController { false };
    };

    /** A change made on the audio thread that the controller still has to hear. */
    struct ControllerChange
    {
        Steinberg::Vst::ParamID mId;
        double mValue;
    };
    using ControllerFeed = SpscRing<ControllerChange, 4096>;

    Wrapper(audioMasterCallback host, int32_t uniqueId);
    ~Wrapper() override;

    bool Start(Steinberg::FUnknown* object, const ClassIdentity& identity);
    void ReadParameters();
    void ReadBuses();
    void ReadMidiMapping();
    void InstallEditorByRule();
    void AskHostProduct();
    void Close();

    // The entries the host calls through the effect record.
    static intptr_t DispatchEntry(AEffect* effect, int opcode, int index, intptr_t value, void* ptr, float opt);
    static float GetParameterEntry(AEffect* effect, int index);
    static void SetParameterEntry(AEffect* effect, int index, float value);
    static void ProcessReplacingEntry(AEffect* effect, float** inputs, float** outputs, int frames);
    static void ProcessEntry(AEffect* effect, float** inputs, float** outputs, int frames);

    intptr_t Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    intptr_t DispatchParameterText(int32_t opcode, int32_t index, char* text);
    intptr_t CanDo(const char* text) const;

    // Parameters (Vst2WrapperParams.cpp)
    ParamSlot* ExportedSlot(int32_t index);
    float GetParameter(int32_t index);
    void SetParameter(int32_t index, float value);
    void QueueForProcess(ParamSlot& slot, double value);
    void DropPendingForProcess();
    bool StringToParameter(int32_t index, const char* text);
    std::string ParameterLabel(int32_t index);
    bool IsAudioThread() const;
    void PushToController(Steinberg::Vst::ParamID id, double value);
    void StartFeeder();
    void StopFeeder();
    void FeedController();

    // Processing (Vst2WrapperProcess.cpp)
    void SetMainsOn(bool on);
    void ProcessReplacing(float** inputs, float** outputs, int32_t frames);
    void ProcessAccumulating(float** inputs, float** outputs, int32_t frames);
    void ProcessPiece(float** inputs, float** outputs, int32_t start, int32_t frames);
    void TakePendingParameters();
    void ReadTransport();
    intptr_t ProcessEvents(const VstEvents* events);
    void TakeMidiEvent(const VstMidiEvent& event);
    void TakeMappedController(int32_t channel, int32_t controller, double value, int32_t offset);

    // State (Vst2WrapperState.cpp)
    intptr_t GetChunk(void** data);
    intptr_t SetChunk(const void* data, intptr_t size);

    // Editor (Vst2WrapperEditor.cpp)
    intptr_t EditGetRect(ERect** rect);
    intptr_t EditOpen(void* window);
    void EditClose();
    Steinberg::IPlugView* CreateEditorView();

    // IHostContextOwner
    void OnBeginEdit(Steinberg::Vst::ParamID id) override;
    void OnPerformEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    void OnEndEdit(Steinberg::Vst::ParamID id) override;
    void OnRestartComponent(Steinberg::int32 flags) override;
    bool OnResizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* size) override;

    int32_t IndexOfId(Steinberg::Vst::ParamID id) const;

    AEffect mEffect {};
    audioMasterCallback mHost;
    HostContext* mContext = nullptr;
    ClassIdentity mIdentity;
    std::string mHostProduct;

    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    Steinberg::Vst::IMidiMapping* mMidiMapping = nullptr;
    NKSHostNotifier* mNotifier = nullptr;
    bool mInitialized = false;

    // Parameters: every controller parameter has a slot; the VST2 indices name exported slots.
    std::unique_ptr<ParamSlot[]> mSlots;
    int32_t mSlotCount = 0;
    std::vector<int32_t> mExported;
    std::unordered_map<Steinberg::Vst::ParamID, int32_t> mSlotOfId;
    std::unordered_map<Steinberg::Vst::ParamID, int32_t> mIndexOfId;
    std::atomic<bool> mAnyPendingForProcess { false };

    std::unique_ptr<ControllerFeed> mFeed;
    std::mutex mFeedConsumerMutex;
    std::thread mFeeder;
    std::atomic<bool> mFeederStop { false };
    std::atomic<uint32_t> mFeedDropped { 0 };
    std::atomic<std::thread::id> mAudioThread {};

    // MIDI: the parameter of each channel and controller number (kNoParamId: none), and the
    // program-change parameter of each channel with its step count.
    std::unique_ptr<std::atomic<Steinberg::Vst::ParamID>[]> mControllerParams;
    Steinberg::Vst::ParamID mProgramChangeIds[16] {};
    int32_t mProgramChangeSteps[16] {};

    // Processing.
    double mSampleRate = 44100.0;
    int32_t mMaxBlock = 1024;
    bool mActive = false;
    std::vector<int32_t> mInputBusChannels;
    std::vector<int32_t> mOutputBusChannels;
    std::vector<Steinberg::Vst::AudioBusBuffers> mInputBuses;
    std::vector<Steinberg::Vst::AudioBusBuffers> mOutputBuses;
    std::vector<float*> mInputPointers;
    std::vector<float*> mOutputPointers;
    std::vector<std::vector<float>> mAccumulateScratch;
    std::vector<float*> mScratchPointers;
    std::vector<float*> mAccumulateInputs;
    std::vector<float> mSilentInput; ///< stands in for input channels the host does not give
    ParameterChanges mInputChanges;
    EventList mEvents;
    Steinberg::Vst::ProcessContext mProcessContext {};
    bool mHasProcessContext = false;

    // State and editor.
    std::string mChunk;
    Steinberg::IPlugView* mView = nullptr;
    bool mViewAttached = false;
    ERect mRect {};
};

} // namespace Halvorn::WrapperLib::Vst2
