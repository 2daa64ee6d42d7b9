#pragma once

#include "HalvornProcessor/ProcessDataWithBuffers.h"
#include "HalvornProcessor/ProcessorInterfaceV6.h"
#include "HalvornProcessor/RebufferizerIdIndex.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Halvorn::WrapperLib
{

/**
 * Sits between the host blocks of a processor slot and an engine that only processes blocks of
 * one fixed size: it owns the sample stores that act as one-engine-block FIFOs, the engine-block
 * record the engine processes, the carry record that holds engine output until the host has
 * received it, and the fixed-host-size declaration.
 *
 * Threads: configured, resized and cleared by the message thread while its slot is not
 * processing; otherwise used only by the thread that processes the slot.
 */
class Rebufferizer
{
public:
    /** Largest engine block and host block handled (samples per channel of each store). */
    static constexpr uint32_t kStoreFrames = 4096;
    /** Capacity of the pending-value list. */
    static constexpr uint32_t kMaxPending = 16384;

    /** One parameter value carried across engine blocks. */
    struct PendingValue
    {
        int32_t mId = 0;
        int32_t mOffset = -1; // within the current engine block; -1 = before it
        float mValue = 0.0f;
        int32_t mStamp = 0;
        uint32_t mHostCall = 0; // the last Process call whose host block automated this parameter
    };

    /** Preallocates the records, the pending list and its id index. Non-audio thread. */
    Rebufferizer();
    virtual ~Rebufferizer() = default;

    Rebufferizer(const Rebufferizer&) = delete;
    Rebufferizer& operator=(const Rebufferizer&) = delete;

    /**
     * Takes the engine information, sizes the stores and both records to its channel counts,
     * keeps the id offset of the handler's engine parameters, zeroes the outputs and restarts.
     * Always true. Non-audio thread.
     */
    bool Configure(const Halvorn::Processor::Info_V6& info, uint32_t indexOffset);

    /** Reads the engine's current value of a parameter (id with the handler's offset). */
    using ReadValueFunction = float (*)(void* context, uint32_t id);
    /** Runs one engine block on the engine-block record. */
    using ProcessBlockFunction = bool (*)(void* context, ProcessData& block);

    /**
     * Processes one host block: cuts it into engine blocks, runs each through `processBlock` and
     * hands the engine output back into `host` (one engine block later unless aligned). Returns
     * false, with nothing processed, when the host channel counts do not fit the configuration;
     * the error is counted here and reported by ReportSizeErrors. Slot thread; no allocation.
     */
    bool Process(ProcessData& host, void* readContext, ReadValueFunction readValue, void* blockContext,
                 ProcessBlockFunction processBlock);

    /**
     * Writes the size errors counted on the processing thread since the last call, one text per
     * kind with its last counts, to standard output, and logs once when host slot MIDI output lists
     * unknown to the engine were met. Message thread. Returns the number of errors.
     */
    uint32_t ReportSizeErrors();

    /** Sets the engine block size and restarts at an empty engine block. Non-audio thread. */
    void SetBlockSize(uint32_t blockSize);

    /** Declares (or withdraws) a constant host block size; declaring restarts the fill. Non-audio thread. */
    void SetFixedHostSize(uint32_t size, bool declared);

    /** Zeroes the output and feedback stores and restarts. Non-audio thread. */
    void Clear();

    uint32_t GetBlockSize() const { return mBlockSize; }
    uint32_t GetFixedHostSize() const { return mFixedHostSize; }
    bool IsFixedHostSizeDeclared() const { return mFixedHostSizeDeclared; }
    uint32_t GetFill() const { return mFill; }
    uint32_t GetIndexOffset() const { return mIndexOffset; }
    const Halvorn::Processor::Info_V6& GetInfo() const { return mInfo; }
    ProcessDataWithBuffers& GetEngineBlockRecord() { return mBlock; }
    ProcessDataWithBuffers& GetCarryRecord() { return mCarry; }

private:
    /** One store: channels of kStoreFrames floats and their pointers. */
    struct Store
    {
        std::vector<std::vector<float>> mChannels;
        std::vector<float*> mPointers;
        void Resize(size_t count);
        void Zero();
    };

    void Restart();
    void CopyIn(const ProcessData& host, uint32_t from, uint32_t at, uint32_t count);
    void HandOut(ProcessData& host, uint32_t hostOffset, uint32_t count, ProcessData& source);
    void CollectMidi(const ProcessData& host, uint32_t from, uint32_t length, uint32_t at);
    void CollectParams(const ProcessData& host, uint32_t from, uint32_t length, uint32_t at, void* readContext,
                       ReadValueFunction readValue);
    bool ValueAt(const ProcessData& host, uint32_t first, uint32_t end, int64_t sample, int64_t reachStart,
                 int64_t pendingAt, int64_t blockStart, void* readContext, ReadValueFunction readValue, float& value);
    PendingValue* FindPending(int32_t id);
    void AddPending(int32_t id, float value);
    void DropConsumedPending();
    void AppendBlockChange(int32_t id, int32_t offset, float value);
    void EmptyBlockChanges();
    RebufferizerIdIndex::Entry& IdEntry(int32_t id);
    void RebuildIdIndex();
    void MarkHostParameters(const ProcessData& host);
    void PendingStep();
    void RecordPending(const ProcessData& host, int64_t sample, int64_t pieceStart, void* readContext,
                       ReadValueFunction readValue);

    /** Size errors seen on the processing thread: kind 1 input, 2 output, 3 feedback. */
    struct SizeError
    {
        std::atomic<uint32_t> mCount{ 0 };
        std::atomic<uint32_t> mReported{ 0 };
        std::atomic<int32_t> mHost{ 0 };
        std::atomic<int32_t> mConfigured{ 0 };
    };
    SizeError mSizeErrors[3];
    /** Host slot MIDI output lists the engine does not have, met while handing output back. */
    std::atomic<uint32_t> mUnknownSlotAccesses{ 0 };
    std::atomic<uint32_t> mUnknownSlotReported{ 0 };
    bool mAligned = false;
    uint32_t mHostFrames = 0;

    Halvorn::Processor::Info_V6 mInfo;
    Store mInputs;
    Store mAux;
    Store mOutputs;
    Store mFeedback;
    ProcessDataWithBuffers mBlock;
    ProcessDataWithBuffers mCarry;
    std::vector<PendingValue> mPending;
    uint32_t mPendingCount = 0;
    RebufferizerIdIndex mIdIndex;
    uint32_t mCallNumber = 0;
    uint32_t mFill = 0;
    float mStartTempo = 0.0f;
    float mStartPosition = 0.0f;
    bool mStartPlaying = false;
    uint32_t mBlockSize = 0;
    uint32_t mFixedHostSize = 0;
    bool mFixedHostSizeDeclared = false;
    int32_t mBlocksRun = 0;
    int32_t mBlockCounter = 1;
    int32_t mConsumedMark = 0;
    uint32_t mIndexOffset = 0;
};

} // namespace Halvorn::WrapperLib
