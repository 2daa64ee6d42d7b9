#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Halvorn::JuceHalvornLib
{

/**
 * Reads a voice file of a classic SysEx instrument and turns its voices into preset values: the
 * preset manager's SysEx import calls Load, then for every voice GetPresetName, Convert and
 * ConvertData. The owner destroys the concrete object (the destructor is protected and not
 * virtual). Message thread.
 */
class ISysexConvertor
{
public:
    /** Normalised parameter values by parameter name, in conversion order. */
    using ParamList = std::vector<std::pair<std::string, float>>;
    /** Data-parameter values (byte strings, zero bytes allowed) by name. */
    using DataList = std::vector<std::pair<std::string, std::string>>;

    /** Reads the voices of a file; false when none was found (then GetNbPresets answers 0). */
    virtual bool Load(const std::string& path) = 0;
    /** Number of voices read by the last Load. */
    virtual uint32_t GetNbPresets() = 0;
    /** Display name of a voice (0 <= index < GetNbPresets), valid until the next call. */
    virtual const std::string& GetPresetName(uint32_t index) = 0;
    /** Parameter values of a voice; this default converts nothing. */
    virtual const ParamList& Convert(uint32_t index)
    {
        (void)index;
        return mParamList;
    }
    /** Data-parameter values of a voice; this default converts nothing. */
    virtual const DataList& ConvertData(uint32_t index)
    {
        (void)index;
        return mDataList;
    }

protected:
    ISysexConvertor() = default;
    ~ISysexConvertor() = default;
    ISysexConvertor(const ISysexConvertor&) = default;
    ISysexConvertor& operator=(const ISysexConvertor&) = default;

    ParamList mParamList;
    DataList mDataList;
};

} // namespace Halvorn::JuceHalvornLib
