#pragma once

#include "HalvornProcessor/IBridgeController.h"
#include "HalvornProcessor/PlugInsManager.h"

namespace Halvorn::WrapperLib
{

/**
 * Gives the process-data manager the plug-ins manager's slots, packets, processor ids, transition
 * setting and primary slot flags. Holds the plug-ins manager by reference; make it after the
 * plug-ins manager and drop it before.
 *
 * Threads: as IBridgePlugInsManager says for each operation.
 */
class ProcessDataManagerPlugIns : public IBridgePlugInsManager
{
public:
    explicit ProcessDataManagerPlugIns(PlugInsManager& manager) : mManager(manager) {}

    PlugInHandler* GetSlotHandler(uint32_t slot) override { return mManager.GetSlotHandler(slot); }

    bool CreateParameterPacket(uint32_t slot, const ParamDescriptor& descriptor, ParameterPacket& packet,
                               float value) override
    {
        return mManager.CreateParameterPacket(slot, descriptor, packet, value);
    }

    std::optional<int32_t> GetSlotProcessorId(uint32_t slot) const override
    {
        if (slot >= mManager.GetSlotCount())
            return std::nullopt;
        return mManager.GetPrimarySlot(slot).processorId;
    }

    int32_t GetPresetTransitionKind() const override { return mManager.GetPresetTransitionKind(); }

    bool TryTakeSlotForWriter(uint32_t slot) override
    {
        return slot < mManager.GetSlotCount() && mManager.GetPrimaryFlag(slot).TryTakeForWriter();
    }

    void ReleaseSlotFromWriter(uint32_t slot) override
    {
        if (slot < mManager.GetSlotCount())
            mManager.GetPrimaryFlag(slot).ReleaseFromWriter();
    }

private:
    PlugInsManager& mManager;
};

} // namespace Halvorn::WrapperLib
