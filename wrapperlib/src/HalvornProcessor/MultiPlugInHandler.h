#pragma once

#include "HalvornProcessor/PlugInHandler.h"
#include "HalvornProcessor/PrePlugInHandler.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Halvorn::WrapperLib
{

/**
 * The handler of a processor slot of an engine library that also offers a pre-processor: its own
 * part drives the slot's processor, and it routes pre-processor work to the shared
 * PrePlugInHandler (not owned; the plug-ins manager keeps it). Each parameter goes where its
 * transmission says: processor, pre-processor, both, or nowhere.
 *
 * The pre-processor can be switched inactive here (during a preset transition the slot's
 * transition instance must not drive it); its values and data are then held back and delivered,
 * bracketed by its "PresetLoading" parameter, when it becomes active again. Held data are copied
 * into storage reserved at Init from the declared data sizes, so the caller's buffer may go away
 * right after the call and holding never allocates.
 *
 * Threads: as PlugInHandler. Init, Setup, Terminate, SetPreProcessorHandler and the registration
 * calls on the message thread while no slot processes; PreProcess, Process, the value and data
 * setters and SetPreProcessorActive on the thread that processes the slot (no allocation there).
 */
class MultiPlugInHandler : public PlugInHandler
{
public:
    /** Creates the slot's processor with `factory`; no pre-processor yet, inactive. Message thread. */
    MultiPlugInHandler(std::string name, int32_t tag, Halvorn::Processor::IProcessorFactory* factory,
                       IPerformanceManager* recorder);
    /** Releases its own maps and processor; the shared pre-processor is left alone. Message thread. */
    ~MultiPlugInHandler() override;

    /** The pre-processor's Process when active, else false. Slot thread. */
    bool PreProcess(ProcessData& data) override;
    /** Own buffers, then the pre-processor's when active. */
    void ClearBuffers() override;
    /** Transmission 1: the pre-processor's map (an empty one without pre-processor); else its own. */
    const ParamInfoMap& GetParamInfoMap(int32_t transmission) const override;
    /** The pre-processor's Setup first when active, then its own; its own result. */
    bool Setup(const Halvorn::Processor::ProcessSetup& setup) override;
    /** The pre-processor's first when active, then its own; its own result. */
    bool SetHostBufferSize(const HostBufferSize& size) override;
    /**
     * Initialises its own processor; when active, sets the pre-processor's id offset to its own
     * parameter count and initialises it too; then reserves the held-back storage. Message thread.
     */
    bool Init(bool lightInit) override;
    /** Own Terminate; when that succeeded and the pre-processor is active, the pre-processor's result; else false. */
    bool Terminate() override;

    /** Routes a value in engine scale by the descriptor's transmission, holding it back while inactive. */
    bool SetParameterValue(const ParamDescriptor& descriptor, float engineValue) override;
    /** Own ids: own pass-through; pre-processor ids: its engine's value of id − offset. */
    bool GetParameterValue(uint32_t id, float* value) override;
    /** Own ids: own pass-through; pre-processor ids: sent when active, else copied and held back. */
    bool SetParameterData(uint32_t id, const uint8_t* bytes, int32_t* size) override;
    /** Own ids: own pass-through; pre-processor ids: its engine's data of id − offset. */
    bool GetParameterData(uint32_t id, void* destination, uint32_t* size) override;
    /** Ids from its own parameter count on are the pre-processor's. */
    bool IsPreProcessorParamId(uint32_t id) const override { return id >= mParamInfos.size(); }
    /** Own ids to its own engine; the others to the pre-processor, or held back while inactive (false). Slot thread. */
    bool SetEngineParameter(const ParameterPacket& packet) override;
    /** The pre-processor's id for `name` when active, else none. */
    std::optional<uint32_t> FindPreProcessorParamId(const std::string& name) const override;
    /** Registers the link with the pre-processor when active, else with itself. Message thread. */
    void SetSharedParamLink(uint32_t preId, int32_t processorId) override;
    bool IsPreProcessorActive() const override { return mPreProcessorActive; }
    /** The step count the pre-processor's map gives `id`; 0 without pre-processor. */
    int32_t GetPreProcessorStepCount(uint32_t id) const override;
    /** Points to the shared pre-processor (null: none; a handler of another kind is refused). Message thread. */
    void SetPreProcessorHandler(PlugInHandler* handler) override;
    /**
     * Inactive: only the flag. Active (needs a pre-processor): "PresetLoading" 1.0, every held
     * value, every held data block, "PresetLoading" 0.0, and the held-back state emptied.
     * Slot thread (the controller's process call); no allocation.
     */
    void SetPreProcessorActive(bool active) override;
    /** A pre-processor id that is sent at once even while inactive. Message thread. */
    void AddSendDuringTransitionParam(uint32_t id) override { mSendDuringTransition.insert(id); }
    /** Own ids into its own set, the others into the pre-processor's. Message thread. */
    void AddTransitionTriggerParam(uint32_t id) override;
    /** The pre-processor's links when active, else its own. */
    const std::unordered_map<uint32_t, int32_t>& GetSharedParamLinks() const override;

    PrePlugInHandler* GetPreProcessor() const { return mPreProcessor; }
    /** Number of values and data blocks held back for the pre-processor. */
    size_t GetHeldValueCount() const { return mHeldValueCount; }
    size_t GetHeldDataCount() const { return mHeldDataCount; }

private:
    struct HeldValue
    {
        float mValue = 0.0f;
        bool mHeld = false;
    };
    /** A copy of a data block; mBytes is sized once from the parameter's declared data size. */
    struct HeldData
    {
        std::vector<uint8_t> mBytes;
        int32_t mSize = 0;
        bool mHeld = false;
    };

    bool IsActiveWithPreProcessor() const { return mPreProcessorActive && mPreProcessor != nullptr; }
    /** Sizes the held-back storage to the pre-processor's map, keeping what is held already. Message thread. */
    void PrepareHeldStorage();
    /** Sends a descriptor's value to the pre-processor's engine; `result` is the processor's part. */
    bool SendValueToPreProcessor(const ParamDescriptor& descriptor, float engineValue, bool result);
    /** Sends data to the pre-processor's engine (ids at or above its offset only). */
    bool SendDataToPreProcessor(uint32_t id, const uint8_t* bytes, int32_t* size);
    bool HoldValue(uint32_t id, float value);
    void DropHeldValue(uint32_t id);
    bool HoldData(uint32_t id, const uint8_t* bytes, const int32_t* size);
    void DropHeldData(uint32_t id);

    PrePlugInHandler* mPreProcessor = nullptr;
    // Both tables have one entry per pre-processor parameter from Init on; holding only flips
    // mHeld, so nothing is allocated on the processing thread.
    std::unordered_map<uint32_t, HeldValue> mHeldValues;
    std::unordered_map<uint32_t, HeldData> mHeldData;
    size_t mHeldValueCount = 0;
    size_t mHeldDataCount = 0;
    bool mPreProcessorActive = false;
    ParamInfoMap mEmptyParamInfos;
    std::unordered_set<uint32_t> mSendDuringTransition;
};

} // namespace Halvorn::WrapperLib
