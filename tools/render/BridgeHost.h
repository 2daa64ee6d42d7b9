#pragma once

#include "HostBlock.h"

#include "HalvornProcessor/IBridgeController.h"
#include "HalvornProcessor/IParametersModifier.h"
#include "HalvornProcessor/PlugInsManager.h"
#include "HalvornProcessor/PlugInsMixer.h"
#include "HalvornProcessor/PlugInsMixerServices.h"
#include "HalvornProcessor/ProcessDataManager.h"
#include "HalvornProcessor/ProcessDataManagerPlugIns.h"
#include "HalvornProcessor/SlotTransitionState.h"
#include "Params/ParamValue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Halvorn::Tools
{

/** A note event of one host block, at a frame offset inside it. */
struct HostNote
{
    int32_t mOffset = 0;
    uint8_t mPitch = 60;
    float mVelocity = 0.8f; ///< 0..1; a note-off ignores it
    bool mOn = true;
    int16_t mChannel = 0;
};

/** One point of a host parameter change inside a host block (host parameter id, normalised value). */
struct HostParamChange
{
    uint32_t mParamId = 0;
    int32_t mOffset = 0;
    double mValue = 0.0;
};

/**
 * A headless instrument host: the plug-in's controller reduced to what the engine bridge needs.
 * It loads the instrument description and the engine library, keeps the current value of every
 * parameter (the description's defaults at first), binds the engine through the plug-ins manager,
 * and renders host blocks through the plug-ins mixer and the process-data manager exactly as the
 * plug-in does - with the rebufferizer's one engine block of latency. The 20 ms timer is not
 * started; the caller drives it with RunTimer.
 *
 * The description registries are process-wide: one host runs at a time, and Start replaces the
 * instrument that an earlier host loaded.
 *
 * Threads: Start, the parameter setters, RunTimer and the destructor on one "message" thread;
 * PrepareBlock and ProcessBlock (or Render) on one "audio" thread, never at the same time as a
 * setter (the harness is driven by one caller at a time). ProcessBlock never allocates, locks or
 * waits once the first block has run.
 */
class BridgeHost : public WrapperLib::IBridgeController,
                   public WrapperLib::IParametersModifier,
                   public WrapperLib::IMixerController
{
public:
    /** This instrument's catalogue row (and descriptor registry id). */
    static constexpr uint32_t kInstrumentId = WrapperLib::PlugInsManager::kProductCatalogueIndex;

    struct Options
    {
        std::string mDescriptionPath; ///< the instrument description ("Fenmar V.xml")
        std::string mEnginePath;      ///< the engine library; empty keeps the description's reference
        float mSampleRate = 48000.0f;
        uint32_t mMaxBlockSize = 512; ///< the largest host block announced to the plug-in
    };

    BridgeHost();
    /** Stops everything and removes the private copy of the description. Message thread. */
    ~BridgeHost() override;

    BridgeHost(const BridgeHost&) = delete;
    BridgeHost& operator=(const BridgeHost&) = delete;

    /**
     * Loads the description (pointed at the chosen engine), the engine and its factories, binds
     * every parameter with the current values and sets the bridge up for processing. False with
     * `error` set when any step fails. Message thread, once.
     */
    bool Start(const Options& options, std::string& error);

    /** The global id (slot 0) of a parameter name. Any thread after Start. */
    std::optional<uint32_t> FindParamId(const std::string& name) const;
    /** The current value of a parameter as the controller holds it. Message thread. */
    std::optional<WrapperLib::ParamValue> GetValue(uint32_t paramId);

    /** A float value from the "UI": stored and handed to the engine. Message thread. */
    bool SetParamValue(uint32_t paramId, float value);
    /** A data value from the "UI": stored and handed to the engine. Message thread. */
    bool SetParamData(uint32_t paramId, const void* data, size_t size);
    /** SetParamValue by name; false for an unknown name. Message thread. */
    bool SetParamValueByName(const std::string& name, float value);

    /** One tick of the process-data manager's 20 ms timer. Message thread. */
    void RunTimer();

    /**
     * Fills the host block for `frames` frames into `left`/`right`: events and parameter points
     * beyond the block's capacity are dropped. Audio thread, before ProcessBlock.
     */
    void PrepareBlock(uint32_t frames, std::span<const HostNote> notes, std::span<const HostParamChange> changes,
                      float* left, float* right);
    /** Runs the prepared block through the mixer; false when no slot ran (the outputs are then zero). Audio thread. */
    bool ProcessBlock();
    /** PrepareBlock + ProcessBlock. */
    bool Render(uint32_t frames, std::span<const HostNote> notes, std::span<const HostParamChange> changes,
                float* left, float* right);

    // The parts, for tests and benchmarks.
    WrapperLib::PlugInsManager& GetPlugInsManager() { return *mPlugIns; }
    WrapperLib::ProcessDataManager& GetProcessDataManager() { return *mProcessData; }
    WrapperLib::PlugInsMixer& GetMixer() { return *mMixer; }
    HostBlock& GetHostBlock() { return *mHostBlock; }
    /** Values the engine sent back through the timer since Start. Message thread. */
    uint64_t GetValuesFromEngineCount() const { return mValuesFromEngine; }

    // ---- IBridgeController ----
    void SetParamValueFromSource(int32_t origin, uint32_t paramId, WrapperLib::ParamValue& value) override;
    const WrapperLib::ParamDescriptor& GetParamDescriptor(uint32_t paramId) const override;
    uint32_t GetSlotCount() const override;
    uint32_t GetInstrumentIdOfSlot(uint32_t slot) const override { return slot == 0 ? kInstrumentId : 0; }
    bool IsAudioRunning() const override { return mAudioRunning.load(std::memory_order_acquire); }
    bool IsExclusive() const override { return false; }
    std::optional<uint32_t> GetReservedParamId(uint32_t kind, uint32_t slot) const override;
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t kind, uint32_t slot) const override;
    WrapperLib::IBridgeMappingService* GetMappingService() override { return nullptr; }
    WrapperLib::IMidiAssignmentManager* GetMidiAssignmentManager() override { return nullptr; }
    WrapperLib::IOutputMidiManager* GetOutputMidiManager() override { return nullptr; }
    void PublishEngineReadBack() override;

    // ---- IParametersModifier ----
    std::optional<float> GetCurrentFloatValue(uint32_t paramId, int32_t valueSource) override;
    std::optional<DataView> GetCurrentData(uint32_t paramId) override;
    std::optional<WrapperLib::ParamValue> GetCurrentValue(uint32_t paramId) override;
    bool HasPendingChange(uint32_t) override { return false; }
    bool IsReadBackEnabled(uint32_t) override { return false; }
    int32_t GetReservedTableMode() override { return 0; }
    const ReservedParamIds& GetReservedParamIds(int32_t table, uint32_t slot) override;
    std::vector<uint32_t> GetParamsToPushOnBind(uint32_t) override { return {}; }

    // ---- IMixerController ----
    void ResetTransportTables() override {}

private:
    /** The stored value of a slot-0 global id, or null. Caller holds mValuesMutex. */
    WrapperLib::ParamValue* FindValue(uint32_t paramId);
    bool WriteDescriptionCopy(const Options& options, std::string& path, std::string& error);

    std::string mPrivateFolder;
    std::unique_ptr<WrapperLib::PlugInsManager> mPlugIns;
    std::unique_ptr<WrapperLib::ProcessDataManagerPlugIns> mPlugInsAdapter;
    std::unique_ptr<WrapperLib::ProcessDataManager> mProcessData;
    std::unique_ptr<WrapperLib::PlugInsMixer> mMixer;
    std::unique_ptr<HostBlock> mHostBlock;
    WrapperLib::SlotTransitionState mTransition;

    std::mutex mValuesMutex; ///< the binding may ask for values from the engine cache's threads
    std::vector<WrapperLib::ParamValue> mVstValues;
    std::vector<WrapperLib::ParamValue> mInternalValues;
    ReservedParamIds mReserved {};
    std::optional<uint32_t> mMidiChannelId;
    std::optional<uint32_t> mKeyboardBaseId;
    std::atomic<bool> mAudioRunning { false };
    uint64_t mValuesFromEngine = 0;
    bool mStarted = false;
};

} // namespace Halvorn::Tools
