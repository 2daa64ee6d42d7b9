#pragma once

#include "HalvornProcessor/IPerformanceManager.h"
#include "HalvornProcessor/ProcessorInterfaceV6.h"
#include "HalvornProcessor/Rebufferizer.h"
#include "Params/ParamDescriptor.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Halvorn::WrapperLib
{

/** Host block size declaration handed to `PlugInHandler::SetHostBufferSize`. */
struct HostBufferSize
{
    uint32_t mSize = 0;
    bool mFixed = false;
};

/**
 * Owner of one engine processor: creates it from the engine library's factory, learns its
 * interface version and adapts every later call to it, keeps its parameter table by name and by
 * id, keeps a copy of its information record and the feedback buffers it writes, and is the
 * handler the engine calls back for log messages and data dumps.
 *
 * Threads: Init, Setup, SetHostBufferSize, ClearBuffers and Terminate on the message thread while
 * the slot is not processing; processing calls on the thread that processes the slot; Log and
 * DumpDataToFile from whatever thread the engine calls them.
 */
class PlugInHandler : public Halvorn::Processor::IProcessorHandler
{
public:
    using ParamInfo = Halvorn::Processor::ParamInfo;
    using ParamInfoMap = std::unordered_map<uint32_t, ParamInfo>;
    using NameMap = std::unordered_map<std::string, uint32_t>;

    /** Largest engine block size accepted plus one, and the feedback buffer length in floats. */
    static constexpr uint32_t kMaxBlockSize = 4096;

    /** Creates the processor with `factory` when one is given. `recorder` is not owned and may be null. Message thread. */
    PlugInHandler(std::string name, int32_t tag, Halvorn::Processor::IProcessorFactory* factory,
                  IPerformanceManager* recorder);
    /** Terminates a still initialised processor, then destroys it. Message thread. */
    virtual ~PlugInHandler();

    PlugInHandler(const PlugInHandler&) = delete;
    PlugInHandler& operator=(const PlugInHandler&) = delete;

    // IProcessorHandler
    /** Logs an engine message in category "external" (type 1 warning, 2 error, else notice). Any thread. */
    void Log(const char* message, int32_t type) override;
    /** Writes the bytes into a new ".dumplog" file of the user log folder. Any thread, not real-time. */
    void DumpDataToFile(const void* data, uint64_t size) override;

    /**
     * Processes one host block: the whole block for a version-0 engine, else data changes, the
     * engine blocks cut by the Rebufferizer and the engine's output data and MIDI. Slot thread.
     */
    virtual bool Process(ProcessData& data);
    /** Runs the pre-processor on the host block before Process; a plain handler has none (false). Slot thread. */
    virtual bool PreProcess(ProcessData&) { return false; }

    /** Context of the Rebufferizer's read callback. */
    struct ReadContext
    {
        Halvorn::Processor::IProcessor* mProcessor = nullptr;
        Rebufferizer* mRebufferizer = nullptr;
    };
    /** Context of the per-engine-block callback. */
    struct BlockContext
    {
        uint32_t mIdOffset = 0;
        Halvorn::Processor::IProcessor* mProcessor = nullptr;
    };
    /** The engine's current value of `id` (minus the id offset), 0 when it does not answer. Slot thread. */
    static float ReadEngineParameter(void* readContext, uint32_t id);
    /**
     * One engine block of an engine of interface `Version` (2..9): FP environment flushing
     * denormals, BeginBlock, parameter changes, EndParameterChanges, MIDI events, the version's
     * process call, output parameter changes; the FP environment restored. Slot thread.
     */
    template <int Version>
    static bool ProcessEngineBlock(void* blockContext, ProcessData& block);

    /** The parameter information map for a transmission target (a plain handler has one). */
    virtual const ParamInfoMap& GetParamInfoMap(int32_t) const { return mParamInfos; }
    /** The engine's SetParameterValue (descriptor's engine id, value in engine scale); false when not initialised. */
    virtual bool SetParameterValue(const ParamDescriptor& descriptor, float engineValue);
    /** Hands a packet's value to the engine; true when its id starts a preset transition. Slot thread. */
    virtual bool SetEngineParameter(const ParameterPacket& packet);
    /** Fills a packet for the descriptor from a plug-in value (converted to the engine's scale). Any thread. */
    bool CreateParameterPacket(const ParamDescriptor& descriptor, ParameterPacket* out, float value);
    /** Converts a plug-in value to the engine's scale in place with the bound engine parameter's steps. Any thread. */
    bool ScaleValueToIProcessor(const ParamDescriptor& descriptor, float* value);

    /** Zeroes the re-buffered output and restarts the re-buffering. */
    virtual void ClearBuffers();
    /** Asks the engine its block size for the sample rate, writes the information back and sets the engine up. */
    virtual bool Setup(const Halvorn::Processor::ProcessSetup& setup);
    /** Declares (or withdraws) a constant host block size; refuses a declared size of 4096 or more. */
    virtual bool SetHostBufferSize(const HostBufferSize& size);
    /** Initialises the engine and reads its parameter table; `lightInit` reads only the channel counts. */
    virtual bool Init(bool lightInit);
    /** Terminates the engine and empties the parameter maps. */
    virtual bool Terminate();
    /** Engine pass-throughs (the id goes to the engine unchanged); false when not initialised. */
    virtual bool GetParameterValue(uint32_t id, float* value);
    virtual bool SetParameterData(uint32_t id, const uint8_t* bytes, int32_t* size);
    virtual bool GetParameterData(uint32_t id, void* destination, uint32_t* size);
    /** The copy of the engine's information record. */
    virtual const Halvorn::Processor::Info_V6& GetInfo() const { return mInfo; }
    /** Pre-processor defaults of a plain handler. */
    virtual bool IsPreProcessorParamId(uint32_t) const { return false; }
    virtual std::optional<uint32_t> FindPreProcessorParamId(const std::string&) const { return std::nullopt; }
    virtual void SetSharedParamLink(uint32_t preId, int32_t processorId) { mSharedParamLinks[preId] = processorId; }
    virtual bool IsPreProcessorActive() const { return false; }
    virtual int32_t GetPreProcessorStepCount(uint32_t) const { return 0; }
    virtual void SetPreProcessorHandler(PlugInHandler*) {}
    virtual void SetPreProcessorActive(bool) {}
    virtual void AddSendDuringTransitionParam(uint32_t) {}
    virtual void AddTransitionTriggerParam(uint32_t id) { mTransitionTriggers.insert(id); }
    virtual const std::unordered_map<uint32_t, int32_t>& GetSharedParamLinks() const { return mSharedParamLinks; }

    /**
     * Fills `infoMap` and `nameMap` from `processor`'s parameter table with `idOffset` added to
     * every id, copies the information record and configures `rebufferizer`. Throws CException
     * when two parameters share a name. Message thread.
     */
    bool InitProcessor(Halvorn::Processor::IProcessor* processor, Rebufferizer& rebufferizer, uint32_t idOffset,
                       bool lightInit, ParamInfoMap& infoMap, NameMap& nameMap);

    /** Polls an engine of version 7 or later for its asynchronous loading, logging the load time. Slot thread. */
    bool UpdateAsyncLoadState();

    const std::string& GetName() const { return mName; }
    int32_t GetTag() const { return mTag; }
    bool IsInitialized() const { return mInitialized; }
    bool AreAllParamsContinuous() const { return mAllContinuous; }
    const ParamInfoMap& GetParamInfos() const { return mParamInfos; }
    const NameMap& GetNameMap() const { return mNameMap; }
    Halvorn::Processor::IProcessor* GetProcessor() const { return mProcessor.get(); }
    Rebufferizer& GetRebufferizer() { return mRebufferizer; }
    const std::vector<float*>& GetFeedbackBuffers() const { return mFeedbackPointers; }

protected:
    /** Fills the information copy from the engine as its version allows (version 0 for light or unknown). */
    void CopyInfo(Halvorn::Processor::IProcessor* processor, bool lightInit);

    std::unique_ptr<Halvorn::Processor::IProcessor> mProcessor;
    std::string mName;
    int32_t mTag = 0;
    ParamInfoMap mParamInfos;
    NameMap mNameMap;
    bool mAllContinuous = true;
    bool mInitialized = false;
    Halvorn::Processor::Info_V6 mInfo;
    Rebufferizer mRebufferizer;
    std::vector<std::vector<float>> mFeedbackBlocks;
    std::vector<float*> mFeedbackPointers;
    std::unordered_map<uint32_t, int32_t> mSharedParamLinks;
    std::unordered_set<uint32_t> mTransitionTriggers;
    std::chrono::steady_clock::time_point mAsyncLoadStart{};
    bool mLastAsyncLoading = false;
    IPerformanceManager* mRecorder = nullptr;
};

} // namespace Halvorn::WrapperLib
