#pragma once

#include "Params/ParamValue.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Halvorn::WrapperLib
{

/**
 * What the plug-ins manager asks of the plug-in controller while it binds engines and reads engine
 * values back: current values of parameters, the per-slot reserved ids, the ids to push into a fresh
 * engine, and whether a slot's unsaved parameters are to be read back. The controller implements it;
 * tests use small fakes.
 *
 * Threads: the binding calls (values, reserved ids, ids to push) come from the message thread or the
 * preset loader; `IsReadBackEnabled` is also called by the audio thread and must neither lock nor
 * allocate.
 */
class IParametersModifier
{
public:
    /** Number of reserved internal parameter ids per slot record. */
    static constexpr uint32_t kReservedParamKindCount = 69;
    /** Entry of a slot record that holds the slot's "PresetLoading" id. */
    static constexpr uint32_t kPresetLoadingEntry = 4;
    /** Highest processor slot a record exists for. */
    static constexpr uint32_t kMaxReservedSlot = 2;

    /** Per-slot reserved internal parameter ids (global ids, -1 where the instrument has none). */
    using ReservedParamIds = std::array<int32_t, kReservedParamKindCount>;

    /** Which value `GetCurrentFloatValue` reads: the parameter object's stored value. */
    static constexpr int32_t kValueSourceCurrent = 0;

    /** A data value as the controller holds it: bytes valid until the parameter changes. */
    struct DataView
    {
        const uint8_t* mData = nullptr;
        uint32_t mSize = 0;
    };

    virtual ~IParametersModifier() = default;

    /**
     * The current float value of a global parameter id from the chosen value source; empty when the
     * id is unknown or its value is not a float. Message thread or preset loader.
     */
    virtual std::optional<float> GetCurrentFloatValue(uint32_t paramId, int32_t valueSource) = 0;

    /** The current data of a global parameter id; empty when the id is unknown. Message thread or preset loader. */
    virtual std::optional<DataView> GetCurrentData(uint32_t paramId) = 0;

    /**
     * The whole current value (float or data) of a global parameter id; empty when unknown. Used to
     * seed the engine read-back lists. Message thread or preset loader.
     */
    virtual std::optional<ParamValue> GetCurrentValue(uint32_t paramId) = 0;

    /**
     * Whether the parameter object of a global id holds a change that its listeners have not been
     * told about yet (parameters flagged to be pushed only when changed use it). Message thread.
     */
    virtual bool HasPendingChange(uint32_t paramId) = 0;

    /** Whether the slot's parameters that are not saved are read back from the engine too. Any thread, lock-free. */
    virtual bool IsReadBackEnabled(uint32_t slot) = 0;

    /** The current mode; 1 selects the second table of reserved ids. Message thread or preset loader. */
    virtual int32_t GetReservedTableMode() = 0;

    /**
     * The reserved internal parameter ids of a slot (0..2) in one of the two tables (0 or 1). Message
     * thread or preset loader.
     */
    virtual const ReservedParamIds& GetReservedParamIds(int32_t table, uint32_t slot) = 0;

    /** Global ids to push into a freshly bound engine of the slot, beyond its engine lists. Message thread or preset
     * loader. */
    virtual std::vector<uint32_t> GetParamsToPushOnBind(uint32_t slot) = 0;

protected:
    IParametersModifier() = default;
    IParametersModifier(const IParametersModifier&) = default;
    IParametersModifier& operator=(const IParametersModifier&) = default;
};

} // namespace Halvorn::WrapperLib
