#pragma once

#include "EngineParameterTable.h"
#include "HandOutList.h"
#include "ParamSmoother.h"
#include "ProcessorInterface.h"
#include "effects/rack/EffectRack.h"
#include "modmatrix/ModMatrix.h"
#include "processor/OutputStage.h"
#include "processor/ProcessorSeams.h"
#include "resampler/OutputResampler.h"
#include "sequencer/Arpeggiator.h"
#include "sequencer/StepSequencer.h"
#include "synth/SynthEngine.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Ostrand::FenmarSynth
{

/**
 * The engine's processor: the version-5 processor interface over the engine's parameter
 * store, data blocks and output lists.
 *
 * The caller creates it through the factory (already set up at 44100 Hz), then drives it from
 * one thread at a time: set-up calls (Init, Setup, Reset, Terminate, parameter queries) while
 * no block runs, block calls (BeginBlock .. Process, the output hand-outs) on its audio thread.
 * No operation throws or locks; only construction and Setup allocate (rate-dependent storage).
 *
 * The work is split over several files: parameter dispatch (processor/ParameterDispatch*.cpp),
 * set-up, reset and all-notes-off (processor/ProcessorLifecycle.cpp), and block processing with
 * the MIDI input and the display values (processor/ProcessorBlock.cpp). ProcessorSeams connects
 * the modulation matrix, the sequencer and the arpeggiator to the synthesiser, the smoothers, the
 * output stage and the effect rack.
 */
class fenmarProcessor final : public Halvorn::Processor::IProcessor_V5
{
public:
    using DataPacket = Halvorn::Processor::DataPacket;
    using MIDIPacket = Halvorn::Processor::MIDIPacket;
    using ParameterPacket = Halvorn::Processor::ParameterPacket;
    using ProcessData = Halvorn::Processor::ProcessData;

    static constexpr int32_t kInterfaceVersion = 5;
    static constexpr int32_t kBlockSize = 32;
    static constexpr float kDefaultSampleRate = 44100.0f;
    static constexpr uint32_t kMaxDataNotices = 2;
    static constexpr uint32_t kMaxMidiOutEvents = 128;

    /** Builds the processor and sets it up for 44100 Hz. Any non-audio thread. */
    fenmarProcessor();
    ~fenmarProcessor() override;

    fenmarProcessor(const fenmarProcessor&) = delete;
    fenmarProcessor& operator=(const fenmarProcessor&) = delete;

    // ---- Version 1 operations --------------------------------------------------------------
    /** The version-5 self-description record. */
    const Halvorn::Processor::Info* GetInfo() override;
    /** Process entry of interface versions 0 and 1: not supported, returns false. */
    bool ProcessV1(ProcessData* data) override;
    /** Sets the host sample rate; an invalid rate is reported to the handler and refused. Set-up thread. */
    bool Setup(const Halvorn::Processor::ProcessSetup* setup) override;
    /** Publishes the parameter count, keeps the handler (never freed here) and resets. Set-up thread. */
    bool Init(Halvorn::Processor::IProcessorHandler* handler) override;
    /** Returns the result of OnTerminate; nothing is released before destruction. */
    bool Terminate() override;
    /** Kept for the order of the operations; returns true. */
    bool ReservedOp1() override;
    /** Kept for the order of the operations; returns true. */
    bool ReservedOp2() override;
    /** Reads a float parameter (0 .. 1961). */
    bool GetParameterValue(uint32_t index, float* value) override;
    /** Stores a float parameter (0 .. 1961), clamped to 0 .. 1. */
    bool SetParameterValue(uint32_t index, float value) override;
    /** Copies a data block (1962 .. 1971) into dst; *size must equal the block's size. */
    bool GetParameterData(uint32_t index, void* dst, uint32_t* size) override;
    /** Takes a data block (1962 .. 1971); *size must equal the block's size, else nothing changes. */
    bool SetParameterData(uint32_t index, const uint8_t* src, int32_t* size) override;
    /** Completes the caller's pre-filled description of one parameter. */
    bool GetParameterInfo(uint32_t index, Halvorn::Processor::ParamInfo* info) override;
    /** As GetParameterInfo; on success the id is the index. */
    bool GetParameterInfoWithId(uint32_t index, int32_t* id, Halvorn::Processor::ParamInfo* info) override;

    // ---- Version 2 operations --------------------------------------------------------------
    int32_t GetVersion() override;
    int32_t GetParameterCount() override;
    /** Process entry of interface version 2: not supported, returns false. */
    bool ProcessV2(ProcessData* data) override;
    /** Returns true; MIDI input is read from the process data instead. */
    bool OnMidiEvent(const MIDIPacket* packet) override;
    /** Puts the smoothed outputs at their rest values. Set-up thread. */
    bool Reset() override;
    bool OnTerminate() override;
    /** Kept for the order of the operations; returns false. */
    bool ReservedOp3() override;
    bool BeginBlock() override;
    bool EndParameterChanges() override;
    /** This engine never has output parameter changes: null list, count 0. */
    bool GetOutputParameterChanges(ParameterPacket** list, int32_t* count) override;
    /** Hands out the pending data notices (at most two, null when none); each goes out once. Audio thread. */
    bool GetOutputDataChanges(DataPacket** list, uint32_t* count) override;
    /** Hands out the pending output MIDI events (at most 128, null when none). Audio thread. */
    bool GetOutputMidiEvents(MIDIPacket** list, uint32_t* count) override;
    /** The engine block size, 32 frames at every rate. */
    uint32_t GetBlockSize(float sampleRate) override;

    // ---- Version 3 to 5 operations ---------------------------------------------------------
    /** Process entry of interface version 3: not supported, returns false. */
    bool ProcessV3(ProcessData* data) override;
    /** Process entry of versions 4 and 5: renders one 32-frame block. Audio thread. */
    bool Process(ProcessData* data) override;
    /** Block size of the published record plus the extra latency. */
    int32_t GetLatency() override;
    int32_t GetExtraLatency() override;

    /** The host sample rate last accepted by Setup (44100 after construction). */
    float GetSampleRate() const noexcept { return mSampleRate; }

    /** The synthesiser (tests and benchmarks inspect it). Processor's thread. */
    const SynthEngine& GetSynth() const noexcept { return mSynth; }
    /** The step sequencer (tests inspect its position). Processor's thread. */
    const StepSequencer& GetSequencer() const noexcept { return mSequencer; }
    /** The output stage (tests inspect its volume). Processor's thread. */
    const OutputStage& GetOutputStage() const noexcept { return mOutputStage; }
    /** The modulation-level smoother, the operator gain and pan smoothers and the unison-detune one. */
    const ParamSmoother& GetModLevelSmoother() const noexcept { return mModLevel; }
    const ParamSmoother& GetOperatorPanSmoother(int32_t op) const noexcept { return mOperatorPan[uint32_t(op) % 6]; }
    const ParamSmoother& GetUnisonDetuneSmoother() const noexcept { return mUnisonDetune; }
    /** The display clock's accumulator (wraps about 60 times a second). */
    uint32_t GetDisplayPhase() const noexcept { return mDisplayPhase; }
    /** The display voice the envelope displays follow (-1 for none). */
    int32_t GetDisplayVoice() const noexcept { return mDisplayVoice; }

    /**
     * Reference control path: the modulation matrix evaluates in full every block, and the
     * smoothers, the sequencer clock, the LFOs' amplitude smoothing and the engine-wide envelopes
     * are stepped every sample, even where skipping what cannot change gives the same result
     * (tests comparing the two, benchmarks). Processor's thread, between blocks.
     */
    void SetReferenceControl(bool on) noexcept;

private:
    friend class ProcessorSeams;

    void FillInfoRecords();
    void PostDataNotice(int32_t index, uint64_t size, const void* data) noexcept;
    static void WriteSilence(const ProcessData& data) noexcept;

    // Parameter dispatch (ParameterDispatch*.cpp): converts a value and calls its setter.
    bool ApplyParameter(uint32_t index, float value) noexcept;
    void ApplyPerformanceParameter(uint32_t index, float value) noexcept;
    void ApplyOperatorParameter(int32_t op, uint32_t local, float value) noexcept;
    void ApplyEnvelopeParameter(int32_t env, uint32_t local, float value) noexcept;
    void ApplyLfoParameter(int32_t lfo, uint32_t local, float value) noexcept;
    void ApplySequencerParameter(uint32_t index, float value) noexcept;

    // Lifecycle helpers (ProcessorLifecycle.cpp).
    void AllNotesOff() noexcept;
    void Panic() noexcept;
    void ReapplyAllParameters() noexcept;

    // Block processing (ProcessorBlock.cpp).
    void ReadTransport(const Halvorn::Processor::Transport& transport) noexcept;
    void RenderBlock(ProcessData& data) noexcept;
    void ConsumeMidi(const MIDIPacket& event) noexcept;
    /** The matrix for the coming block: in full on the reference path, else only what may have changed. */
    void EvaluateMatrix() noexcept;
    bool AnySmootherMoving() const noexcept;
    /** One sample of every moving smoother; returns whether any still moves. */
    bool StepSmoothers() noexcept;
    void AdvanceDisplayClock(uint32_t frames) noexcept;
    void UpdateDisplay() noexcept;
    void UpdateEnvelopeDisplay() noexcept;
    void UpdateOscilloscope() noexcept;

    using Table = EngineParameterTable;

    SynthEngine mSynth;
    std::array<float, Table::kValueCount> mValues {};
    HandOutList<DataPacket, kMaxDataNotices> mDataNotices;
    MidiOutList mMidiOut;
    float mSampleRate = 0.0f; // 0 until the constructor's own Setup
    float mTempo = 120.0f;
    uint8_t mPlaying = 0;
    bool mReferenceControl = false;

    // Note state read by the modulation sources.
    std::array<float, 128> mKeyPressure {};
    float mMaxKeyPressure = 0.0f;
    int32_t mLastKey = 0;
    float mKeyFollow = 0.0f;
    float mVelocityValue = 0.0f;

    StepSequencer mSequencer;
    Arpeggiator mArpeggiator;
    ProcessorSeams mSeams { *this };
    ModMatrix mMatrix { mValues.data(), mSeams, mSeams, mSequencer, mArpeggiator };

    // Smoothers stepped per internal sample.
    ParamSmoother mModLevel;
    std::array<ParamSmoother, Table::kOperatorCount> mOperatorGain {};
    ParamSmoother mUnisonDetune;
    std::array<ParamSmoother, Table::kOperatorCount> mOperatorPan {};

    OutputResampler mResampler;
    OutputStage mOutputStage;
    std::unique_ptr<EffectRack> mRack; // tens of megabytes of delay lines: always on the heap

    int32_t mScopeVoice = -1;
    int32_t mDisplayVoice = -1;
    uint32_t mDisplayPhase = 0;
    uint32_t mDisplayStep = 1;

    // Block buffers: the resampler's output (interleaved) and the two host channels.
    alignas(32) std::array<float, 2 * kBlockSize> mResampled {};

    // Stored copies of the data blocks the caller sets, and the engine-written frequencies.
    std::array<uint8_t, Table::kAlgMatrixSize> mAlgMatrix {};
    std::array<std::array<uint8_t, Table::kLevelScaleDataSize>, Table::kOperatorCount> mLevelScaleData {};
    std::array<float, Table::kOperatorCount> mOscopeFreq {};
};

} // namespace Ostrand::FenmarSynth
