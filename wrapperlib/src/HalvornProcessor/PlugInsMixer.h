#pragma once

#include "HalvornProcessor/MixerSlot.h"
#include "HalvornProcessor/PlugInsMixerHostSlicer.h"
#include "HalvornProcessor/PlugInsMixerServices.h"
#include "HalvornProcessor/SlotThread.h"
#include "HalvornProcessor/SlotTransitionState.h"
#include "PerfMeasures.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace Halvorn::WrapperLib
{

class PlugInsManager;
class ProcessDataManager;

/**
 * The per-instrument object through which every host audio block reaches the engine processors.
 * For each block it decides which processor slots run (taking each slot's flag with one
 * compare-and-swap, never waiting), fills one process-data record per running slot, runs the
 * slots inline or on the real-time slot thread, mixes their outputs into the host's buffers,
 * applies the gain ramps of a preset transition, triggers the engine parameter read-back about
 * every 30 ms, and reports the processing load to the reserved "CPU" parameter.
 *
 * Host blocks longer than the 4096-frame mixing buffers are processed in pieces of at most 4096
 * frames. Whenever the mixer cannot render (no slot could run), the host's output channels are
 * cleared so that no stale audio is played.
 *
 * Threads: `Init`, the setters, `SetSampleRate` and `SetSlotThreadsActive` from the controller
 * while processing is stopped (`setupProcessing`, `setActive`); `Process` and
 * `SendPendingParametersToAllSlots` on the host's audio thread, one call at a time. Nothing on
 * the audio path allocates, locks (except the slot thread's wake) or waits on another thread.
 *
 * Owners delete it as itself: the slot-runner base is private and its destructor protected, and
 * the class is final, so no deletion can go through a base or miss a derived part.
 */
class PlugInsMixer final : private ISlotRunner
{
public:
    static constexpr uint32_t kMaxFrames = 4096;
    static constexpr uint32_t kMixerSlotCount = 4;
    static constexpr uint32_t kMaxProcessorSlots = 3;

    /** Columns of the mixer's performance measures. */
    enum Column : unsigned
    {
        kColumnProcess = 0,
        kColumnSlot0 = 1, ///< + processor slot index, + 3 for a transition instance
        kColumnAudioWait = 7,
        kColumnCallback = 8,
        kColumnSlot1Wait = 9,
        kColumnSlot2Wait = 10,
        kColumnSlot1Sleep = 11,
        kColumnSlot2Sleep = 12,
        kColumnCount = 13,
    };

    /** An uninitialised mixer; `Process` clears the outputs and returns false until `Init`. */
    PlugInsMixer();
    /** Stops the slot thread. Controller thread. */
    ~PlugInsMixer();

    PlugInsMixer(const PlugInsMixer&) = delete;
    PlugInsMixer& operator=(const PlugInsMixer&) = delete;

    /**
     * Builds the records, buffers and performance measures (about 10 ms for the time-stamp
     * calibration) and binds the mixer to the plug-ins manager and the process-data manager (both
     * borrowed, non-null). Rate 44100, no "CPU" parameter. Controller thread.
     */
    bool Init(IMixerPlugIns* plugIns, IMixerProcessData* processData);

    /** Init with the controller's plug-ins manager and process-data manager (both borrowed). Controller thread. */
    bool Init(PlugInsManager* plugInsManager, ProcessDataManager* processDataManager);

    /** The controller whose transport tables are reset when the transport starts (may be null). Controller thread. */
    void SetController(IMixerController* controller) { mController = controller; }
    /** The performance recorder (may be null). Controller thread. */
    void SetPerformanceRecorder(IPerformanceManager* recorder);
    /** The id of the reserved internal parameter "CPU"; -1 reports nothing. Controller thread. */
    void SetLoadParamId(int32_t id) { mLoadParamId = id; }

    /**
     * Stores the rate, sets every engine instance up through the plug-ins manager, renames the
     * "process" measure to "process@" + the rate, and restarts the read-back cadence at 30 ms.
     * Controller thread (`setupProcessing`).
     */
    void SetSampleRate(float sampleRate, const HostBufferSize& blockSize);

    /** Starts or stops the slot thread ("Slot B"; only with two or more processor slots). Controller thread
     * (`setActive`). */
    void SetSlotThreadsActive(bool on);

    /**
     * One host block. Returns false when no slot ran (the outputs are then cleared). Host audio
     * thread. An exception from an engine leaves after the slot flags held by the audio thread
     * have been released.
     */
    bool Process(Steinberg::Vst::ProcessData& host, SlotTransitionState& state);

    /**
     * For a host call without frames (a parameter flush): every primary slot that can be taken
     * right now and holds a ready engine receives the pending parameters. Host audio thread.
     */
    void SendPendingParametersToAllSlots(Steinberg::Vst::IParameterChanges* changes);

    // Observers (tests and diagnostics); the audio thread writes these values.
    const MixerSlot& GetMixerSlot(uint32_t k) const { return *mSlots[k]; }
    float GetSampleRate() const { return mSampleRate; }
    int32_t GetReadBackPeriod() const { return mReadBackPeriod; }
    bool IsReadBackDue(uint32_t slot) const { return slot < kMaxProcessorSlots && mReadBackDue[slot]; }
    float GetSmoothedLoad() const { return mSmoothedLoad; }
    float GetReportedLoad() const { return mReportedLoad; }
    bool AreSlotThreadsRunning() const { return mThreadsRunning; }
    bool IsSlotThreadStarted() const { return mSlotThread && mSlotThread->IsRunning(); }
    PerfMeasures* GetMeasures() const { return mMeasures.get(); }
    /** Audio-thread runs of the mixer that cleared the host outputs because no slot could run. */
    uint64_t GetSilencedBlockCount() const { return mSilencedBlocks.load(std::memory_order_relaxed); }

private:
    /** Mixing buffers: bank 0 only; buffer j serves mixer slot j + 1. 16-byte aligned. */
    struct Buffers
    {
        alignas(16) float mMix[2][kMaxProcessorSlots][2][kMaxFrames];
        alignas(16) float mSilence[kMaxFrames];
    };

    // ISlotRunner
    void RunSlotOnThread(uint32_t mixerSlot) override;

    /** Steps of one block of at most kMaxFrames frames (PlugInsMixer.cpp). */
    bool ProcessBlock(Steinberg::Vst::ProcessData& host, SlotTransitionState& state);
    bool ProcessSlots(Steinberg::Vst::ProcessData& host, SlotTransitionState& state);
    void UpdateTransport(const Steinberg::Vst::ProcessData& host);
    void CountReadBack(const Steinberg::Vst::ProcessData& host, const SlotTransitionState& state);
    void ServeSlotsOutsideTheBlock(SlotTransitionState& state);
    bool AcquireTransitionOfSlot0(SlotTransitionState& state);
    void PrepareSlots1And2(SlotTransitionState& state);
    int64_t RunSlot(uint32_t k);
    void RunSlot2(SlotTransitionState& state, bool slot1Ran);
    void FinishBookkeeping(SlotTransitionState& state);
    void ReleaseHeldFlags();
    void ReportLoad(int64_t processNs, uint32_t frames);
    void RecordTiming(int64_t processNs, const Steinberg::Vst::ProcessData& host, uint32_t frames);
    void ZeroHostOutputs(Steinberg::Vst::ProcessData& host, uint32_t frames);
    int64_t TicksToNs(int64_t ticks) const;

    /** Per-slot steps (PlugInsMixerSlots.cpp). */
    bool AcquirePrimarySlot(uint32_t id, uint32_t k, SlotTransitionState& state);
    void AcquireTransitionSlot(uint32_t k, SlotTransitionState& state);
    int32_t SetUpSlotProcessData(uint32_t k, SlotTransitionState& state);
    int32_t ComputeNoteGate(const MixerSlot& slot, const SlotTransitionState& state);
    void RouteSlotMidi(uint32_t k, int32_t& gate, SlotTransitionState& state);
    void FinishSlot(uint32_t k, SlotTransitionState& state);
    void ServeIdleSlot(uint32_t id, SlotTransitionState& state);
    int32_t SendPendingParameters(uint32_t id, PlugInHandler* handler, Steinberg::Vst::IParameterChanges* changes);
    bool AllSlotsReady(const SlotTransitionState& state) const;
    void LogInvalidSlot() const;

    IMixerPlugIns* mPlugIns = nullptr;
    std::unique_ptr<IMixerPlugIns> mOwnedPlugIns; ///< the adapter over a PlugInsManager, when Init made one
    IMixerProcessData* mProcessData = nullptr;
    IMixerController* mController = nullptr;
    IPerformanceManager* mRecorder = nullptr;
    IAudioTimingRecorder* mTimingRecorder = nullptr;
    bool mInitialized = false;

    std::unique_ptr<ProcessDataWithBuffers> mOwnData;
    std::unique_ptr<Buffers> mBuffers;
    std::unique_ptr<PlugInsMixerHostSlicer> mSlicer;
    std::array<std::unique_ptr<MixerSlot>, kMixerSlotCount> mSlots;
    std::unique_ptr<SlotThread> mSlotThread;
    std::unique_ptr<PerfMeasures> mMeasures;

    float mSampleRate = 44100.0f;
    int32_t mLoadParamId = -1;
    float mSmoothedLoad = 0.0f;
    float mReportedLoad = 0.0f;
    float mMaxThreadLoad = 0.0f;
    float mFramesSinceReport = 0.0f;
    int32_t mReadBackPeriod = 1320;
    int32_t mReadBackAccumulator = 0;
    bool mReadBackDue[kMaxProcessorSlots] = {};
    bool mThreadsRunning = false;
    bool mTransportRunning = false;
    bool mStatisticsFullLogged = false;
    bool mPrimary0HasInstance = false; ///< last seen while holding slot 0's flag

    // The block being processed (audio thread).
    Steinberg::Vst::ProcessData* mHost = nullptr;
    uint32_t mFrames = 0;
    uint32_t mSlotCount = 0;
    int32_t mGates[kMixerSlotCount] = {};
    int64_t mCallbackStartTick = 0;
    std::atomic<uint64_t> mSilencedBlocks { 0 };
};

} // namespace Halvorn::WrapperLib
