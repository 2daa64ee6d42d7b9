#pragma once

#include "EngineParameterTable.h"
#include "HandOutList.h"
#include "ProcessorInterface.h"
#include "synth/SynthEngine.h"

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * The engine's processor: the version-5 processor interface over the engine's parameter
 * store, data blocks and output lists.
 *
 * The caller creates it through the factory (already set up at 44100 Hz), then drives it from
 * one thread at a time: set-up calls (Init, Setup, Reset, Terminate, parameter queries) while
 * no block runs, block calls (BeginBlock .. Process, the output hand-outs) on its audio thread.
 * No operation throws, locks or allocates.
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

private:
    void FillInfoRecords();
    void PostDataNotice(int32_t index, uint64_t size, const void* data) noexcept;
    bool ApplyParameter(uint32_t index, float value) noexcept;
    static void WriteSilence(const ProcessData& data) noexcept;

    using Table = EngineParameterTable;

    SynthEngine mSynth;
    std::array<float, Table::kValueCount> mValues {};
    HandOutList<DataPacket, kMaxDataNotices> mDataNotices;
    HandOutList<MIDIPacket, kMaxMidiOutEvents> mMidiOut;
    float mSampleRate = 0.0f; // 0 until the constructor's own Setup

    // Stored copies of the data blocks the caller sets, and the engine-written frequencies.
    std::array<uint8_t, Table::kAlgMatrixSize> mAlgMatrix {};
    std::array<std::array<uint8_t, Table::kLevelScaleDataSize>, Table::kOperatorCount> mLevelScaleData {};
    std::array<float, Table::kOperatorCount> mOscopeFreq {};
};

} // namespace Ostrand::FenmarSynth
