// The binary interface between the sound-engine library and the plug-in bundle that loads it.
//
// Both sides are built separately, so everything here is a binary contract: the records are
// plain structures with natural alignment whose offsets are pinned below, and the virtual
// operations are called through the virtual table in the order they are declared. Never
// reorder, insert or remove a member or a virtual operation; new operations go into a new
// interface version at the end. No exception crosses this boundary: every operation reports
// failure by its return value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Halvorn::Processor
{

/** Processor self-description of interface versions 0 and 1. */
struct Info
{
    int32_t mParameterNumber = 0;
    int32_t mNumOutputs = 0;
    int32_t mNumInputs = 0;
};

/** Processor self-description of interface version 2; `mVersion` sits at the same place in every later record. */
struct Info_V2 : Info
{
    int32_t mNumFeedbackOutputs = 0;
    int32_t mBlockSize = 0;
    int32_t mVersion = 0;
};

/** Processor self-description of interface version 3 (same fields as version 2). */
struct Info_V3 : Info_V2
{
};

/** Processor self-description of interface version 4: adds the number of auxiliary buffers wanted. */
struct Info_V4 : Info_V3
{
    int32_t mNumAuxBuffers = 0;
};

/** Processor self-description of interface version 5: adds the "caller does not collect output MIDI" flag. */
struct Info_V5 : Info_V4
{
    uint8_t mNoMidiOutput = 0;
};

/** Description of one engine parameter: allocated and pre-filled by the caller, completed by the processor. */
struct ParamInfo
{
    char name[256];    // zero-terminated
    float min;         // caller pre-sets 0; the engine never changes it
    float max;         // caller pre-sets 1; the engine never changes it
    int32_t stepCount; // 0 = continuous, 2 = switch, n = n items sent as i / (n - 1)
    int32_t reserved;  // never written by the engine
    int32_t kind;      // 1 = normalised float value, 0 = data block
    uint64_t dataSize; // bytes of a data block (kind 0), else 0
};

/** One MIDI event of a block. */
struct MIDIPacket
{
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t spare = 0;
    int32_t sampleOffset = 0; // 0 .. block size - 1
    uint64_t length = 0;      // message length in bytes; 3 for channel messages
};

/** One parameter change (engine index inside the engine, index plus the caller's id offset outside). */
struct ParameterPacket
{
    int32_t id = 0;
    int32_t sampleOffset = 0;
    float value = 0.0f;
};

/** One data-parameter change or notice: the bytes stay owned by whoever filled the packet. */
struct DataPacket
{
    int32_t index = -1;
    uint8_t flags = 0; // caller-side bookkeeping (its storage arena); the engine writes 0
    uint8_t padding[3] = {};
    uint64_t size = 0;
    const void* data = nullptr;
};

/** A counted list inside `ProcessData`: count first, the pointer 8 bytes later. */
template <typename Packet>
struct PacketList
{
    uint32_t count = 0;
    Packet* packets = nullptr;
};

using MIDIPacketList = PacketList<MIDIPacket>;
using ParameterPacketList = PacketList<ParameterPacket>;
using DataPacketList = PacketList<DataPacket>;

/** Host transport state handed in with every block. */
struct Transport
{
    int32_t offline = 0; // 1 while the host renders offline
    float sampleRate = 44100.0f;
    float tempo = 120.0f; // beats per minute; 120 when the host gives no valid tempo
    uint8_t playing = 0;  // non-zero while the host transport runs
};

/** Everything the caller hands to the processor for one engine block; owned and filled by the caller. */
struct ProcessData
{
    Transport legacyTransport; // copy of `transport`, read by interface versions below 3
    float** outputs = nullptr; // numOutputs buffers of numFrames floats
    float** inputs = nullptr;
    int32_t numInputs = 0;
    uint32_t numOutputs = 0;
    uint32_t numFrames = 0;
    MIDIPacketList midiIn;         // ordered by sample offset
    ParameterPacketList paramsIn;  // delivered by SetParameterValue
    DataPacketList dataIn;         // delivered by SetParameterData
    ParameterPacketList paramsOut; // filled by the caller from GetOutputParameterChanges
    DataPacketList dataOut;        // filled by the caller from GetOutputDataChanges
    MIDIPacketList midiOut;        // filled by the caller from GetOutputMidiEvents
    float** feedback = nullptr;    // mono feedback buffers of numFrames floats
    uint32_t numFeedback = 0;
    Transport transport;               // interface versions 3 and later
    float positionQuarterNotes = 0.0f; // song position (version 3 and later)
    float** aux = nullptr;             // auxiliary (side-chain) input channels (version 4 and later)
    uint32_t numAux = 0;
    MIDIPacketList** slotMidiOut = nullptr; // up to four per-slot MIDI outputs of later versions
    uint32_t numSlotMidiOut = 0;            // 0 for a version-5 processor
    int32_t positionJumpFrame = 0;          // frame of the block at which the host position jumped, else 0
    float positionJumpQuarterNotes = 0.0f;  // host position at that frame
};

/** Argument of `IProcessor::Setup`: only the first field, the host sample rate, is read by the engine. */
struct ProcessSetup
{
    float sampleRate = 44100.0f;
};

/** Implemented by the caller and handed to `IProcessor::Init`; the processor never frees it. */
class IProcessorHandler
{
public:
    /** Writes a message into the caller's log: type 1 warning, 2 error, anything else notice. */
    virtual void Log(const char* message, int32_t type) = 0;
    /** Writes the bytes into a new ".dumplog" file on the caller's side. */
    virtual void DumpDataToFile(const void* data, uint64_t size) = 0;

protected:
    ~IProcessorHandler() = default;
};

/** Processor interface of versions 0 and 1. Operations of one processor come from one thread at a time. */
class IProcessor
{
public:
    virtual const Info* GetInfo() = 0;
    virtual bool ProcessV1(ProcessData* data) = 0;
    virtual bool Setup(const ProcessSetup* setup) = 0;
    virtual bool Init(IProcessorHandler* handler) = 0;
    virtual bool Terminate() = 0;
    virtual bool ReservedOp1() = 0;
    virtual bool ReservedOp2() = 0;
    virtual bool GetParameterValue(uint32_t index, float* value) = 0;
    virtual bool SetParameterValue(uint32_t index, float value) = 0;
    virtual bool GetParameterData(uint32_t index, void* dst, uint32_t* size) = 0;
    virtual bool SetParameterData(uint32_t index, const uint8_t* src, int32_t* size) = 0;
    virtual bool GetParameterInfo(uint32_t index, ParamInfo* info) = 0;
    virtual bool GetParameterInfoWithId(uint32_t index, int32_t* id, ParamInfo* info) = 0;
    // The destructor's two table slots (complete and deleting) sit here, between the operations.
    virtual ~IProcessor() = default;

    Info_V3 mInfo;                         // record of versions 2 and 3
    IProcessorHandler* mHandler = nullptr; // set by Init
};

/** Processor interface of version 2: engine blocks, output lists and block size. */
class IProcessor_V2 : public IProcessor
{
public:
    virtual int32_t GetVersion() = 0;
    virtual int32_t GetParameterCount() = 0;
    virtual bool ProcessV2(ProcessData* data) = 0;
    virtual bool OnMidiEvent(const MIDIPacket* packet) = 0;
    virtual bool Reset() = 0;
    virtual bool OnTerminate() = 0;
    virtual bool ReservedOp3() = 0;
    virtual bool BeginBlock() = 0;
    virtual bool EndParameterChanges() = 0;
    virtual bool GetOutputParameterChanges(ParameterPacket** list, int32_t* count) = 0;
    virtual bool GetOutputDataChanges(DataPacket** list, uint32_t* count) = 0;
    virtual bool GetOutputMidiEvents(MIDIPacket** list, uint32_t* count) = 0;
    virtual uint32_t GetBlockSize(float sampleRate) = 0;
};

/** Processor interface of version 3: its own process entry. */
class IProcessor_V3 : public IProcessor_V2
{
public:
    virtual bool ProcessV3(ProcessData* data) = 0;
};

/** Processor interface of version 4: the process entry of versions 4 and 5 and the version-4 record. */
class IProcessor_V4 : public IProcessor_V3
{
public:
    virtual bool Process(ProcessData* data) = 0;

    Info_V4 mInfo_V4;
};

/** Processor interface of version 5: latency report and the version-5 record. */
class IProcessor_V5 : public IProcessor_V4
{
public:
    virtual int32_t GetLatency() = 0;
    virtual int32_t GetExtraLatency() = 0;

    Info_V5 mInfo_V5;
};

/** Creates processors; returned by the library's exported `GetProcessorFactory`, owned by the caller. */
class IProcessorFactory
{
public:
    virtual int32_t GetHighestVersion() = 0;
    virtual IProcessor* CreateProcessor() = 0;
    virtual ~IProcessorFactory() = default;

    char mVersion[256] = {};
    char mVendor[256] = {};
    char mName[256] = {};
};

/** Signature of the exported factory function "GetProcessorFactory". */
using GetProcessorFactoryFunction = IProcessorFactory* (*)();

// ---- Pinned layouts -------------------------------------------------------------------------
// The Info chain and the interface classes are not standard-layout, which makes offsetof
// "conditionally supported"; this ABI (Itanium C++) supports it, so the warning is muted here.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif

static_assert(sizeof(Info) == 12 && alignof(Info) == 4);
static_assert(offsetof(Info, mParameterNumber) == 0 && offsetof(Info, mNumOutputs) == 4 &&
              offsetof(Info, mNumInputs) == 8);
static_assert(sizeof(Info_V2) == 24 && sizeof(Info_V3) == 24);
static_assert(offsetof(Info_V3, mNumFeedbackOutputs) == 12 && offsetof(Info_V3, mBlockSize) == 16 &&
              offsetof(Info_V3, mVersion) == 20);
static_assert(sizeof(Info_V4) == 28 && offsetof(Info_V4, mNumAuxBuffers) == 24);
static_assert(sizeof(Info_V5) == 32 && offsetof(Info_V5, mNoMidiOutput) == 28);

static_assert(sizeof(ParamInfo) == 288 && alignof(ParamInfo) == 8);
static_assert(offsetof(ParamInfo, min) == 256 && offsetof(ParamInfo, max) == 260 &&
              offsetof(ParamInfo, stepCount) == 264);
static_assert(offsetof(ParamInfo, reserved) == 268 && offsetof(ParamInfo, kind) == 272 &&
              offsetof(ParamInfo, dataSize) == 280);

static_assert(sizeof(MIDIPacket) == 16 && offsetof(MIDIPacket, sampleOffset) == 4 && offsetof(MIDIPacket, length) == 8);
static_assert(sizeof(ParameterPacket) == 12 && offsetof(ParameterPacket, sampleOffset) == 4 &&
              offsetof(ParameterPacket, value) == 8);
static_assert(sizeof(DataPacket) == 24 && offsetof(DataPacket, flags) == 4 && offsetof(DataPacket, size) == 8 &&
              offsetof(DataPacket, data) == 16);
static_assert(sizeof(MIDIPacketList) == 16 && offsetof(MIDIPacketList, packets) == 8);

static_assert(sizeof(Transport) == 16 && offsetof(Transport, sampleRate) == 4 && offsetof(Transport, tempo) == 8 &&
              offsetof(Transport, playing) == 12);

static_assert(offsetof(ProcessData, legacyTransport) == 0);
static_assert(offsetof(ProcessData, outputs) == 16 && offsetof(ProcessData, inputs) == 24);
static_assert(offsetof(ProcessData, numInputs) == 32 && offsetof(ProcessData, numOutputs) == 36 &&
              offsetof(ProcessData, numFrames) == 40);
static_assert(offsetof(ProcessData, midiIn) == 48 &&
              offsetof(ProcessData, midiIn) + offsetof(MIDIPacketList, packets) == 56);
static_assert(offsetof(ProcessData, paramsIn) == 64 && offsetof(ProcessData, dataIn) == 80 &&
              offsetof(ProcessData, paramsOut) == 96);
static_assert(offsetof(ProcessData, dataOut) == 112 && offsetof(ProcessData, midiOut) == 128);
static_assert(offsetof(ProcessData, feedback) == 144 && offsetof(ProcessData, numFeedback) == 152);
static_assert(offsetof(ProcessData, transport) == 156 && offsetof(ProcessData, positionQuarterNotes) == 172);
static_assert(offsetof(ProcessData, aux) == 176 && offsetof(ProcessData, numAux) == 184);
static_assert(offsetof(ProcessData, slotMidiOut) == 192 && offsetof(ProcessData, numSlotMidiOut) == 200);
static_assert(offsetof(ProcessData, positionJumpFrame) == 204 &&
              offsetof(ProcessData, positionJumpQuarterNotes) == 208);
static_assert(sizeof(ProcessData) == 216);

static_assert(offsetof(ProcessSetup, sampleRate) == 0);

// Interface data members right after the virtual-table pointer; the caller writes into them.
static_assert(offsetof(IProcessor_V5, mInfo) == 8 && offsetof(IProcessor_V5, mHandler) == 32);
static_assert(offsetof(IProcessor_V5, mInfo_V4) == 40 && offsetof(IProcessor_V5, mInfo_V5) == 68);
static_assert(offsetof(IProcessorFactory, mVersion) == 8 && offsetof(IProcessorFactory, mVendor) == 264);
static_assert(offsetof(IProcessorFactory, mName) == 520 && sizeof(IProcessorFactory) == 776);

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

} // namespace Halvorn::Processor
