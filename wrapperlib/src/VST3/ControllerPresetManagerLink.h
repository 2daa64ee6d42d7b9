#pragma once

#include "presetmanager/IPresetManagerController.h"

namespace Halvorn::WrapperLib
{

class BaseController;

/**
 * The plug-in controller as its preset manager and the manager's loader see it: every operation
 * forwards to the controller. A separate object rather than a base of the controller because a few
 * names mean something else on the controller's own interfaces (its undo system, its host restart
 * through the message listener).
 *
 * Owned by the controller, which outlives the preset manager. Threads: as the interface says.
 */
class ControllerPresetManagerLink : public IPresetManagerController
{
public:
    /** `controller` must outlive the link. */
    explicit ControllerPresetManagerLink(BaseController& controller) : mController(controller) {}

    bool IsRestoringHostState() const override;
    bool IsPresetLoadingFlag() const override;
    void SetPresetLoadingFlag(bool loading) override;
    void SetStepOneFlag(bool inStepOne) override;
    bool IsBusy() override;
    void MarkPresetLoaderThread(bool isLoaderThread) override;

    bool UsesEngineSwaps() const override;
    int32_t GetSlotEngineState(uint32_t slot) override;
    void SetSlotEngineState(uint32_t slot, int32_t state) override;
    bool HasEngineSwapRequests() override;
    void TakeProcessorFromSlot(uint32_t slot) override;
    void StopEngineSwapTimer() override;
    void ReturnEnginesToCache() override;
    void SwapSlotEngine(uint32_t slot, int32_t instrumentId, bool async) override;
    void SwapEngines(const std::array<int32_t, 3>& instrumentIds, bool async) override;
    void SetSlotInstrument(uint32_t slot, int32_t instrumentId) override;
    uint32_t GetSlotInstrumentId(uint32_t slot, bool pending) override;

    void LockProcessorSlot(bool lock, uint32_t slot) override;
    void SyncPendingSlot(uint32_t slot) override;
    void OnSlotPresetLoaded(uint32_t slot, bool async) override;
    bool RunLoadTimeActions(uint32_t slot) override;
    bool BindSlotParameters(uint32_t slot) override;
    void CompleteSlotLoad(uint32_t slot, int32_t mode) override;
    bool RestartComponent(int32_t flags) override;
    IPerformanceManager* GetPerformanceManager() override;

    std::optional<uint32_t> FindInternalParamId(const std::string& roleName, int32_t part) override;
    std::optional<uint32_t> FindReservedHostParamId(int32_t role, int32_t part) override;
    bool SetParamFloatThreadSafe(uint32_t id, float value) override;
    std::optional<float> GetParamFloatValue(uint32_t id) override;
    int32_t GetParamItemCount(uint32_t id) override;
    const ParameterDescriptors* GetInstrumentDescriptors(uint32_t instrumentId) override;
    const ParamDescriptor& GetDefaultDescriptor() override;
    bool IsParameterFileParsed(int32_t instrumentId) override;

    JuceHalvornLib::ISysexConvertor* GetSysexConvertor() override;
    IUndoSystem* GetUndoSystem() override;
    JuceHalvornLib::IUndoSystemGetter* GetUndoSystemGetter() override;
    void SnapshotPartPreset(int32_t part) override;
    void RecordPresetLoadUndo() override;

private:
    BaseController& mController;
};

} // namespace Halvorn::WrapperLib
