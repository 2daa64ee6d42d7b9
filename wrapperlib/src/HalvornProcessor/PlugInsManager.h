#pragma once

#include "DynamicLibrary.h"
#include "HalvornProcessor/EngineReadBack.h"
#include "HalvornProcessor/IParametersModifier.h"
#include "HalvornProcessor/IPerformanceManager.h"
#include "HalvornProcessor/LoadProcessorFactories.h"
#include "HalvornProcessor/MixerSlotFlag.h"
#include "HalvornProcessor/PlugInHandler.h"
#include "HalvornProcessor/PluginCache.h"
#include "HalvornProcessor/ProcessorSlot.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Halvorn::WrapperLib
{

class ParameterDescriptors;
class PrePlugInHandler;

/**
 * Everything between the processor descriptors of the description and the running engine
 * instances: loads one engine library per descriptor and keeps its factories, keeps the processor
 * slots (primary, transition and pre-loaded instances) with their spin flags, creates, sets up and
 * re-uses engine instances through the engine cache, binds every plug-in parameter to its engine
 * parameter by name and pushes the current values into a freshly bound engine, and keeps the
 * engine read-back lists.
 *
 * Threads: the controller's threads (message thread, preset loader), one at a time; the cache
 * pre-fill runs engine creation on four threads of its own. The audio thread only reads the
 * primary and transition handlers under the slot flags (GetSlotHandler, the flags, the read-back).
 * A caller that replaces a primary or transition instance while processing runs holds the slot's
 * flag as a writer (TakeProcessorFromSlot does); new instances are prepared in the pre-loaded
 * vector, which the audio thread never reads.
 */
class PlugInsManager
{
public:
    /** This product's row in the instrument catalogue. */
    static constexpr uint32_t kProductCatalogueIndex = 25;
    /** The catalogue row whose engines are created with a light initialisation. */
    static constexpr uint32_t kLightInitCatalogueIndex = 16;
    /** Most processor slots an instrument runs. */
    static constexpr uint32_t kMaxSlots = 3;
    /** Threads that pre-fill the engine cache. */
    static constexpr uint32_t kCacheThreadCount = 4;

    /** How many instances of a processor the cache keeps ready (minimum) and allows (maximum). */
    struct Quota
    {
        uint32_t minCount = 0;
        uint32_t maxCount = 4;
    };

    /** Which instrument's parameters a processor slot runs, and which slot it is. */
    struct SlotContext
    {
        uint32_t instrumentId = kProductCatalogueIndex;
        uint32_t slotIndex = 0;
    };

    /** Called right before (false) and right after (true) the values are pushed into a bound engine. */
    using BindCallback = std::function<void(bool afterSending)>;

    /** An empty manager: 44100 Hz, no block size, no slots, empty cache; the "PluginGC" worker starts. Message thread.
     */
    explicit PlugInsManager(uint32_t productCatalogueIndex = kProductCatalogueIndex);
    /** Destroys the cache, the instances, the pre-processor and the factories, then closes the libraries. Message
     * thread. */
    virtual ~PlugInsManager();

    PlugInsManager(const PlugInsManager&) = delete;
    PlugInsManager& operator=(const PlugInsManager&) = delete;

    /**
     * Stores the owner and recorder, sizes the slot vectors (1 with one processor descriptor, else
     * 3) with empty records, frees the slot flags and read-back locks and checks the descriptors.
     * False (logged) for a bad descriptor. Message thread, while no audio runs.
     */
    bool Init(IParametersModifier* owner, IPerformanceManager* recorder);

    /**
     * Loads every descriptor's engine library and factories, installs the main processor in primary
     * slot 0, then initialises the engine cache. False when a descriptor failed (logged). Message thread.
     */
    bool LoadPlugInsFactories();

    /** Trims the engine cache to the settings and pre-fills it on four threads (blocks until done). Message thread. */
    void InitEngineCache();

    /**
     * Stores the sample rate and host block size, sets up every instance of the three slot vectors
     * and clears their buffers. Always true. Message thread, between processing calls.
     */
    bool SetupProcessing(const Halvorn::Processor::ProcessSetup& setup, const HostBufferSize& block);

    /** Creates and initialises a new engine instance of a processor in the slot, then sets it up. Controller or cache
     * thread. */
    bool InitEngine(ProcessorSlot& slot, int32_t processorId, uint32_t catalogueIndex, bool initFlag);

    /**
     * Makes the slot hold a ready instance of a processor: the one it holds, one from the cache or a
     * new one (an instance of another processor goes to the cache or is destroyed). -1 empties the
     * slot's processor id without creating anything. Message thread or preset loader.
     */
    bool PutProcessorInstanceInSlot(ProcessorSlot& slot, int32_t processorId, uint32_t catalogueIndex);

    /** Brings the slot's instance to the manager's sample rate and block size (only what changed). */
    bool SetUpPluginSlot(ProcessorSlot& slot);

    /**
     * Binds all parameters of one slot's instance and pushes the current values, bracketed by the
     * slot's "PresetLoading" parameter, after an all-sounds-off; then clears the engine's buffers and
     * runs one offline warm-up block. `listChoice` picks the preset lists (true) or the state lists.
     * Logs the OK or FAILED binding line. Message thread or preset loader.
     */
    bool BindVst3AndEngineParameters(ProcessorSlot& slot, bool listChoice, const SlotContext& context,
                                     const BindCallback& callback = {});

    /** Binds every internal, then every host-visible parameter of the slot (once per new instance). */
    bool BindSlotParameters(ProcessorSlot& slot, const SlotContext& context);

    /**
     * Binds one parameter (global id `paramId`, local id `localId` in `descriptors`) to its engine
     * parameter by name and sends its initial value. True for parameters that need no binding.
     */
    bool InitBindingParamId(ProcessorSlot& slot, uint32_t paramId, uint32_t slotIndex, uint32_t localId,
                            const ParamDescriptor& descriptor, ParameterDescriptors& descriptors, int32_t valueSource);

    /** The packet of a plug-in value for the primary instance of a slot; false for a bad or empty slot. Any thread. */
    bool CreateParameterPacket(uint32_t slotIndex, const ParamDescriptor& descriptor, ParameterPacket& packet,
                               float value);

    /**
     * Keeps a record's instance in the cache (true) or hands it to the "PluginGC" worker (false).
     * The record is left empty. Message thread or preset loader.
     */
    bool AddToCacheOrDestroy(ProcessorSlot& record);

    /** Evicts the oldest cache entry whose processor has more instances than its minimum. */
    bool MakeRoomInCache();

    /**
     * Takes a primary instance out of its slot (waiting for the audio thread to leave it) and gives
     * it to the cache or the worker. Message thread or preset loader.
     */
    void TakeProcessorFromSlot(uint32_t index);

    /** The primary handler of a slot; out of range logs "invalid processor slot id" and answers null. Any thread. */
    PlugInHandler* GetSlotHandler(uint32_t index);

    /** Reads a slot's engine read-back lists (about every 30 ms). False when skipped. Audio thread; never waits. */
    bool ReadBackSlotParameters(uint32_t slot);
    /** Publishes the freshest read-back values and answers the per-slot lists. Message thread. */
    const std::vector<ReadBackItem>& SwapReadBackLists();

    // Slots and flags.
    size_t GetSlotCount() const { return mPrimary.size(); }
    ProcessorSlot& GetPrimarySlot(uint32_t index) { return mPrimary[index]; }
    ProcessorSlot& GetTransitionSlot(uint32_t index) { return mTransition[index]; }
    ProcessorSlot& GetPreloadedSlot(uint32_t index) { return mPreloaded[index]; }
    /** The spin flag of a primary (or transition) slot, 0..2. Any thread. */
    MixerSlotFlag& GetPrimaryFlag(uint32_t index) { return mPrimaryFlags[index]; }
    MixerSlotFlag& GetTransitionFlag(uint32_t index) { return mTransitionFlags[index]; }

    // Engine-cache settings, copied by the controller from the instrument's engine-cache action.
    void SetCacheSize(uint32_t size) { mCacheSize = size; }
    uint32_t GetCacheSize() const { return mCacheSize; }
    /** Sets a processor's quota (taken as {min(min, max), max} when the cache is initialised). */
    void SetQuota(int32_t processorId, uint32_t minCount, uint32_t maxCount);
    /** A processor's quota; a processor without one gets {0, 4}. */
    Quota GetQuota(int32_t processorId);
    void SetPresetTransitionKind(int32_t kind) { mPresetTransitionKind = kind; }
    int32_t GetPresetTransitionKind() const { return mPresetTransitionKind; }
    void SetWaitForAsyncLoad(bool wait) { mWaitForAsyncLoad = wait; }
    bool GetWaitForAsyncLoad() const { return mWaitForAsyncLoad; }

    float GetSampleRate() const { return mSetup.sampleRate; }
    bool IsLoaded() const { return mLoaded; }
    PluginCache& GetCache() { return *mCache; }
    /** The shared pre-processor handler, or null when the engine library has no pre-processor. */
    PrePlugInHandler* GetPreProcessor() const { return mPreProcessor.get(); }

    /** Records of a processor in the three slot vectors plus its cache entries. */
    size_t CountInstances(int32_t processorId) const;
    /** Primary records holding an instance. */
    size_t CountUsedSlots() const;

protected:
    /** Starts one engine-creation thread of the cache pre-fill (may throw std::system_error). */
    virtual std::thread StartCacheThread(std::function<void()> body);

private:
    /** The three slot vectors, primary first. */
    std::array<std::vector<ProcessorSlot>*, 3> AllSlotVectors();
    /** The catalogue index engines of a processor are created for. */
    uint32_t CatalogueIndexOf(int32_t processorId) const;
    /** Sends the current values of the slot's engine lists (and the owner's extra ids) to its engine. */
    void PushValues(ProcessorSlot& slot, bool listChoice, const SlotContext& context,
                    ParameterDescriptors& descriptors);
    /** Rebuilds a slot's read-back lists when they were built for another processor. */
    void RebuildReadBack(ProcessorSlot& slot, const SlotContext& context, const ParameterDescriptors& descriptors);
    /** One offline engine block with silent buffers, so that the engine's first real block is not its first. */
    void WarmUp(PlugInHandler& handler);
    /** Logs the failure of a name lookup and answers the binding result (reserved parameters pass). */
    bool ReportMissingName(const ParamDescriptor& descriptor, uint32_t localId, ParameterDescriptors& descriptors,
                           const std::string& engineName);

    IParametersModifier* mOwner = nullptr;
    IPerformanceManager* mRecorder = nullptr;
    uint32_t mProductCatalogueIndex;
    Halvorn::Processor::ProcessSetup mSetup;
    uint32_t mHostBlockSize = 0;
    bool mHostBlockSizeKnown = false;
    int32_t mPresetTransitionKind = 0;
    bool mWaitForAsyncLoad = false;
    bool mLoaded = false;

    std::vector<DynamicLibrary> mLibraries;
    std::map<int32_t, ProcessorFactories> mPlugInFactories;
    std::unique_ptr<PrePlugInHandler> mPreProcessor;
    /** Guards the shared pre-processor holder while cache threads create handlers. */
    std::mutex mCreateMutex;

    std::vector<ProcessorSlot> mPrimary;
    std::vector<ProcessorSlot> mTransition;
    std::vector<ProcessorSlot> mPreloaded;
    std::array<MixerSlotFlag, kMaxSlots> mPrimaryFlags;
    std::array<MixerSlotFlag, kMaxSlots> mTransitionFlags;

    uint32_t mCacheSize = 0;
    std::map<int32_t, Quota> mQuotas;
    std::unique_ptr<PluginCache> mCache;

    EngineReadBack mReadBack;

    std::vector<std::vector<float>> mWarmUpInputs;
    std::vector<std::vector<float>> mWarmUpOutputs;
    std::vector<std::vector<float>> mWarmUpFeedback;
    std::vector<float*> mWarmUpInputPointers;
    std::vector<float*> mWarmUpOutputPointers;
    std::vector<float*> mWarmUpFeedbackPointers;
};

} // namespace Halvorn::WrapperLib
