#pragma once

#include "HalvornProcessor/IBridgeController.h"
#include "HalvornProcessor/PlugInsMixerServices.h"
#include "HalvornProcessor/ProcessData.h"
#include "HalvornProcessor/ProcessDataManagerQueues.h"

#include <juce_events/juce_events.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace Halvorn::WrapperLib
{

class PlugInHandler;
struct ParamDescriptor;

/**
 * The one object through which values cross between the message thread, the audio threads of the
 * processor slots and the engines. It owns, in one allocation, fixed single-producer/single-consumer
 * queues for every slot (UI values and data to the engine, values between slots, keyboard and
 * held-back MIDI, engine messages and values back to the UI, data buffers to free), fills each
 * slot's process-data record before the engine runs a host block (audio buses, UI and host
 * parameter changes, host MIDI) and collects what the engine produced afterwards; on the message
 * thread a 20 ms timer drains the engine-to-UI queues into the controller.
 *
 * Slot indexes are 0-3 (the timer serves 0-2). Nothing on the audio-thread paths allocates, locks
 * or waits, except the counted malloc copy of an engine message that does not fit the arena; every
 * queue and list is bounded and drops (with a log) what does not fit.
 *
 * Threads: construction, SetUp, timerCallback, FreePendingBuffers, PushParamDataToProcessorFromUIThread,
 * the slot and feedback set-up and the MIDI output settings on the message thread; the set-up and
 * tear-down of a slot's block and everything they call on the thread that processes that slot.
 * FreePendingBuffers and the slot set-up only while that slot is not processed.
 */
class ProcessDataManager : public juce::Timer, public IMixerProcessData, public IParamValueReader
{
public:
    /** Per-slot arrays, and the slots the timer drains. */
    static constexpr uint32_t kSlots = QueueBlock::kSlots;
    static constexpr uint32_t kTimerSlots = 3;
    static constexpr int kTimerPeriodMs = 20;
    /** Budgets of one timer tick. */
    static constexpr int32_t kMessagesPerTick = 512;
    static constexpr int32_t kBuffersToFreePerTick = 4098;
    static constexpr int32_t kParamOutputsPerTick = 514;
    /** Number of MIDI-CC helper parameters (130 controllers on 16 channels). */
    static constexpr uint32_t kMidiHelperCount = 130 * 16;

    /** Whether the 20 ms JUCE timer runs; tools and tests that drive the drain themselves use kManual. */
    enum class TimerStart
    {
        kStart,
        kManual,
    };

    /** Output rule of one slot for host MIDI output. */
    struct SlotOutputRule
    {
        int32_t mMode = 1; // 2: nothing; 0: the slot's MIDI input; other: the engine's MIDI output
        std::optional<uint8_t> mChannel;
    };

    /** Builds the block and the scratch containers and (kStart) starts the timer. Message thread. */
    explicit ProcessDataManager(TimerStart start = TimerStart::kStart);
    /** Stops the timer and releases every pending payload of slots 0-3. Message thread. */
    ~ProcessDataManager() override;

    ProcessDataManager(const ProcessDataManager&) = delete;
    ProcessDataManager& operator=(const ProcessDataManager&) = delete;

    /**
     * Binds the controller and the plug-ins manager, looks up "MIDI Channel" and slot 0's
     * keyboard base. A null controller does nothing; a second call logs and rebinds. Message thread.
     */
    void SetUp(IBridgeController* controller, IBridgePlugInsManager* plugInsManager);
    bool IsSetUp() const { return mSetUp.load(std::memory_order_acquire); }

    /** The 20 ms drain of slots 0-2 into the controller; never throws. Message thread (tests and tools call it
     * directly). */
    void timerCallback() override;

    /**
     * Prepares `record` for one host block of `slot`: counts cleared, audio buses mapped and, with
     * `takeHostParameters`, UI and host parameter changes taken (the result of that step, else
     * true). Slot's audio thread.
     */
    bool SetUpHalvornProcessData(Steinberg::Vst::ProcessData& hostData, ProcessData& record, uint32_t slot,
                                 PlugInHandler* handler, bool takeHostParameters) override;

    /**
     * Collects what the engine produced in `record` (messages and values to the UI, feedback, host
     * MIDI output, keyboard feedback) and hands the block's data buffers back. False for a slot above
     * 3 or an unknown instrument. Slot's audio thread.
     */
    bool TearDownHalvornProcessData(ProcessData& record, Steinberg::Vst::ProcessData& hostData, uint32_t slot,
                                    PlugInHandler* handler, bool collectOutputs) override;

    /**
     * Routes one change of plug-in parameter `paramId` seen while processing `currentSlot`: follows
     * not-transmitted parameters through their linked parameters (1 - value at each hop), appends
     * the engine packet to `changeList` for the current slot or queues it for the target slot.
     * Slot's audio thread.
     */
    void AddParameterPacketOnOutputQueue(ParameterPacketList& changeList, uint32_t paramId, int32_t sampleOffset,
                                         uint32_t currentSlot, PlugInHandler* handler, float value);

    /**
     * Hands a value (`data` points to one float) or a data block from the UI to the engine: queued
     * while the host processes, else given to the slot's engine directly while holding the slot's
     * flag (queued when the flag is busy or earlier values still wait). Keyboard-note parameters
     * become MIDI packets on the keyboard rings. Message thread.
     */
    bool PushParamDataToProcessorFromUIThread(uint32_t paramId, const void* data, uint64_t size);

    /**
     * Empties the slot's queues and releases every payload they own; `alsoMidi` also empties the two
     * MIDI rings. Never throws. Message thread, while the slot is not processed.
     */
    void FreePendingBuffers(uint32_t slot, bool alsoMidi);

    // ---- Host event conversion (per slot and host block, slot's audio thread) ----

    /** Points the record at the host's audio buses and the handler's feedback buffers. */
    void SetUpAudio(Steinberg::Vst::ProcessData& hostData, ProcessData& record, PlugInHandler* handler) override;

    /**
     * Fills the record's parameter and data change lists from the UI queues, the cross-slot queue
     * and the host's parameter changes (MIDI-CC helpers, all-notes/sounds-off, macros). False when a
     * host parameter could not be forwarded.
     */
    bool SetUpParams(Steinberg::Vst::IParameterChanges* hostChanges, ProcessData& record, uint32_t slot,
                     PlugInHandler* handler) override;

    /** Drains the held-back and keyboard rings and converts the host's events, gated by `gate`. */
    void SetUpMidi(Steinberg::Vst::ProcessData& hostData, ProcessData& record, uint32_t slot, PlugInHandler* handler,
                   int32_t& gate) override;

    /** The single entry of every MIDI packet into the record: held notes, gate and accept hook. */
    bool AddMidiPacket(uint32_t slot, PlugInHandler* handler, ProcessData& record, const MIDIPacket& packet,
                       int32_t& gate, bool fromInput);

    /**
     * Hands the record's data changes back to the slot's buffers-to-free queue and empties the list.
     * For callers that deliver a record's data changes themselves (idle slots). Slot's audio thread.
     */
    void ReturnDataBuffers(ProcessData& record, uint32_t slot) override;

    /** Pushes {id, offset, value} on the slot's parameter output queue; false (logged) when full. Slot's audio thread.
     */
    bool PushOutputParameter(uint32_t slot, const ParameterPacket& packet) override;

    // ---- Slot set-up (message thread, slot not processed) ----

    /**
     * A processor was installed in `slot`: takes its keyboard base, the all-sounds-off and
     * all-notes-off ids and sizes its value caches with the descriptors' default values.
     */
    void OnSlotProcessorInstalled(uint32_t slot);
    /** Stores a current value in the value caches (any thread). */
    void SetCachedValue(uint32_t paramId, float value);
    /** IParamValueReader: the cached value of a global id. Any thread. */
    float GetCachedValue(uint32_t paramId) const override;

    /** Grows (empty streams) or shrinks the slot's feedback streams. */
    void ResizeFeedbackStreams(uint32_t slot, uint32_t count);
    /** Sets the sample rate of every feedback stream of every slot. */
    void SetFeedbackSampleRate(float rate);
    /** A feedback stream, or null. */
    FeedbackStream* GetFeedbackStream(uint32_t slot, uint32_t index);

    // ---- Host MIDI output settings (message thread) ----
    void SetMidiOutputEnabled(bool enabled) { mMidiOutputEnabled.store(enabled, std::memory_order_relaxed); }
    void SetMidiOutputMode(int32_t mode) { mMidiOutputMode.store(mode, std::memory_order_relaxed); }
    /** A channel 0-15 for every event sent to the host, or none. */
    void SetGlobalOutputChannel(std::optional<uint8_t> channel);
    void SetSlotOutputRule(uint32_t slot, const SlotOutputRule& rule);

    // ---- State read by others ----
    /** Number of notes held in a slot's engine. Any thread. */
    int32_t GetHeldNoteCount(uint32_t slot) const override;
    bool IsNoteHeld(uint32_t slot, uint8_t note) const;
    /** Whether the slot's parameter output queue ran full since the last tick. Any thread. */
    bool IsOutputOverflowing(uint32_t slot) const;
    /** Engine messages copied into malloc blocks because the arena had no room, since creation. Any thread. */
    uint64_t GetArenaFallbackCount(uint32_t slot) const;

    /** The queue block (for tests and diagnostics). */
    QueueBlock& GetQueues() { return *mQueues; }

protected:
    /** A hook not called by this class. */
    virtual void ReservedHook() {}
    /** Called between the held-back and the keyboard MIDI ring. Slot's audio thread. */
    virtual void OnBetweenMidiRings(uint32_t /*slot*/) {}
    /** Called by the tear-down before the host MIDI output step. Slot's audio thread. */
    virtual void OnBeforeHostMidiOutput(uint32_t /*slot*/) {}
    /** Accepts (true) or refuses a non-note MIDI packet. Slot's audio thread. */
    virtual bool AcceptMidiPacket(uint32_t /*slot*/, PlugInHandler* /*handler*/, ProcessData& /*record*/,
                                  const MIDIPacket& /*packet*/)
    {
        return true;
    }

private:
    /** One entry of the keyboard-feedback table. */
    struct KeyboardNote
    {
        int32_t mParamId = -1;
        int32_t mSampleOffset = 0;
        float mValue = 0.0f;
        uint8_t mChannel = 0;
    };

    /** Held notes of one slot: two words of 64 notes and their count. */
    struct HeldNotes
    {
        std::atomic<uint64_t> mWords[2] {};
        std::atomic<int32_t> mCount { 0 };
    };

    void DrainSlot(uint32_t slot);
    /** Writes the size errors the slots' re-buffering counted on the processing threads. Message thread. */
    void ReportRebufferizerErrors();
    void LogArenaFallbacks();
    /** Releases one payload of the message output queue, repairing the arena order when it is broken. */
    void ReleaseOutputPayload(uint32_t slot, const MessageEntry& entry);
    void FreeMallocPayload(const MessageEntry& entry);

    void CollectEngineMessages(ProcessData& record, uint32_t slot, uint32_t instrumentId);
    void CollectEngineValues(ProcessData& record, uint32_t slot, uint32_t instrumentId, PlugInHandler* handler);
    void WriteFeedbackStreams(ProcessData& record, uint32_t slot);
    void SendHostMidiOutput(ProcessData& record, Steinberg::Vst::ProcessData& hostData, uint32_t slot);
    void ReflectKeyboard(ProcessData& record, uint32_t slot, uint32_t instrumentId);
    void FillKeyboardTable(const MIDIPacketList& list, uint32_t keyboardBase);
    bool PushParamOutput(uint32_t slot, const ParameterPacket& entry);

    bool PushDirectOrQueued(uint32_t slot, uint32_t paramId, const ParamDescriptor& descriptor, float value);
    bool PushDataDirectOrQueued(uint32_t slot, const ParamDescriptor& descriptor, const void* data, uint64_t size);
    bool PushKeyboardNote(uint32_t slot, uint32_t paramId, uint32_t base, float value);

    /** The descriptor of a global id in an instrument (default descriptor when none). */
    const ParamDescriptor& DescriptorInInstrument(uint32_t instrumentId, uint32_t paramId) const;
    /** The descriptor of a global id in its own slot's instrument, with the out-of-range log. */
    const ParamDescriptor& DescriptorOfOwnSlot(uint32_t paramId) const;
    /** Appends {engine id, offset, engine value} (and the pre-processor twin) to a change list. */
    bool AppendEnginePacket(ParameterPacketList& list, PlugInHandler* handler, const ParamDescriptor& descriptor,
                            int32_t sampleOffset, float value, bool logFailures);

    void TakeUiData(ProcessData& record, uint32_t slot);
    void TakeUiValues(ProcessData& record, uint32_t slot, PlugInHandler* handler);
    void TakeCrossSlotValues(ProcessData& record, uint32_t slot, PlugInHandler* handler);
    bool TakeHostQueue(Steinberg::Vst::IParamValueQueue& queue, ProcessData& record, uint32_t slot,
                       PlugInHandler* handler);
    /** The macro fan-out of one host parameter queue: its P x K change entries, reserved at the first point. */
    struct FanOut
    {
        bool mActive = false;
        bool mReserved = false;
        uint32_t mBase = 0;
        uint32_t mTargets = 0;
        uint32_t mPoints = 0;
    };
    void FanOutPoint(FanOut& macro, uint32_t sourceId, const ParamDescriptor& source, uint32_t point, int32_t offset,
                     float value, ProcessData& record, uint32_t slot, PlugInHandler* handler);
    void Propagate(uint32_t paramId, float value);
    bool IsMidiHelperId(uint32_t paramId, uint32_t& controller, uint32_t& channel) const;

    void DrainRing(SpscRing<MIDIPacket, QueueSizes::kMidi>& ring, ProcessData& record, uint32_t slot,
                   PlugInHandler* handler, int32_t& gate);
    void TakeHostEvents(Steinberg::Vst::IEventList& events, ProcessData& record, uint32_t slot, PlugInHandler* handler,
                        int32_t& gate);
    void UpdateHeldNotes(uint32_t slot, const MIDIPacket& packet);

    std::atomic<bool> mSetUp { false };
    IBridgeController* mController = nullptr;
    IBridgePlugInsManager* mPlugInsManager = nullptr;
    std::unique_ptr<QueueBlock> mQueues;
    std::array<std::atomic<bool>, kSlots> mOutputOverflow {};
    std::array<std::atomic<uint64_t>, kSlots> mArenaFallbacks {};
    std::array<uint64_t, kSlots> mArenaFallbacksLogged {};
    MappingScratch mMappingScratch;
    std::array<SlotValueCache, kTimerSlots> mValueCaches;
    std::optional<uint32_t> mAllSoundsOffId;
    std::optional<uint32_t> mAllNotesOffId;
    std::optional<uint32_t> mKeyboardBaseSlot0;
    std::array<std::optional<uint32_t>, kSlots> mKeyboardBase;
    std::optional<uint32_t> mMidiChannelParamId;
    std::atomic<bool> mMidiOutputEnabled { true };
    std::atomic<int32_t> mMidiOutputMode { 2 };
    std::atomic<int32_t> mGlobalOutputChannel { -1 };
    std::array<std::atomic<int32_t>, kSlots> mSlotOutputMode {};
    std::array<std::atomic<int32_t>, kSlots> mSlotOutputChannel {};
    IOutputMidiManager* mOutputMidiManager = nullptr;
    std::optional<uint32_t> mPolyPressureParamId;
    bool mPolyPressureLookedUp = false;
    std::array<KeyboardNote, 128> mKeyboardNotes {};
    std::array<HeldNotes, kSlots> mHeldNotes;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
};

} // namespace Halvorn::WrapperLib
