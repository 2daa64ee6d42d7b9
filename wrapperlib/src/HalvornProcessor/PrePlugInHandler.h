#pragma once

#include "HalvornProcessor/PlugInHandler.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * Owner of the engine library's pre-processor: a second engine processor with its own parameters
 * that runs before the slot's processor on every host block. Its parameter ids sit above those of
 * the processor (every map holds engine id + the id offset); one instance is shared by all the
 * multi handlers of an instrument and is owned by the plug-ins manager, never by them.
 *
 * Its engine operations do not look at the initialised flag, only at the processor's existence.
 *
 * Threads: as PlugInHandler (Init, Setup and Terminate on the message thread while no slot
 * processes; Process, value and data setters on the thread that processes the driving slot).
 */
class PrePlugInHandler : public PlugInHandler
{
public:
    /** Creates the pre-processor with `factory` when one is given; offset 0, no "PresetLoading". Message thread. */
    PrePlugInHandler(std::string name, int32_t tag, Halvorn::Processor::IProcessorFactory* factory,
                     IPerformanceManager* recorder);

    /** Runs its own Process. Slot thread. */
    bool PreProcess(ProcessData& data) override { return Process(data); }

    /** Initialises with the current id offset, then looks up its "PresetLoading" parameter. Message thread. */
    bool Init(bool lightInit) override;

    /** The descriptor's engine id, or its pre-processor id when the engine id lies below the offset. */
    bool SetParameterValue(const ParamDescriptor& descriptor, float engineValue) override;
    /** The engine's value of `id` − offset; false for ids below the offset. */
    bool GetParameterValue(uint32_t id, float* value) override;
    /** The engine's data of `id` − offset; false for ids below the offset. */
    bool SetParameterData(uint32_t id, const uint8_t* bytes, int32_t* size) override;
    bool GetParameterData(uint32_t id, void* destination, uint32_t* size) override;
    /** Ids from the offset on are the pre-processor's. */
    bool IsPreProcessorParamId(uint32_t id) const override { return id >= mIdOffset; }
    /** Sends a packet at or above the offset; true when its id triggers a preset transition. Slot thread. */
    bool SetEngineParameter(const ParameterPacket& packet) override;
    /** The id (with offset) of a parameter of its name map. */
    std::optional<uint32_t> FindPreProcessorParamId(const std::string& name) const override;
    /** The step count of `id` in its map; 0 when all its parameters are continuous or `id` is unknown. */
    int32_t GetPreProcessorStepCount(uint32_t id) const override;

    /** Sets the id offset (the processor's parameter count); takes effect at the next Init. Message thread. */
    void SetIdOffset(uint32_t offset) { mIdOffset = offset; }
    uint32_t GetIdOffset() const { return mIdOffset; }
    /** The id (with offset) of "PresetLoading", valid when HasPresetLoading. */
    uint32_t GetPresetLoadingId() const { return mPresetLoadingId; }
    bool HasPresetLoading() const { return mHasPresetLoading; }

private:
    uint32_t mIdOffset = 0;
    uint32_t mPresetLoadingId = 0;
    bool mHasPresetLoading = false;
};

} // namespace Halvorn::WrapperLib
