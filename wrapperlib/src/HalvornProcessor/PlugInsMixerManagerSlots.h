#pragma once

#include "HalvornProcessor/PlugInsMixerServices.h"

namespace Halvorn::WrapperLib
{

class PlugInsManager;

/**
 * The plug-ins manager's engine instances and slot flags as the mixer sees them.
 *
 * Threads: as IMixerPlugIns; instances are only read while the caller holds their flag.
 */
class PlugInsMixerManagerSlots : public IMixerPlugIns
{
public:
    /** Borrows the manager, which must outlive this object. */
    explicit PlugInsMixerManagerSlots(PlugInsManager& manager);

    uint32_t GetSlotCount() const override;
    PlugInHandler* GetInstance(uint32_t slot, bool transition) override;
    bool TryTakeSlot(uint32_t slot, bool transition) override;
    void ReleaseSlot(uint32_t slot, bool transition) override;
    void SetUpProcessing(float sampleRate, const HostBufferSize& blockSize) override;
    bool ReadBackSlotParameters(uint32_t slot) override;

private:
    PlugInsManager& mManager;
};

} // namespace Halvorn::WrapperLib
