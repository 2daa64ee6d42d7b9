#pragma once

#include "Params/IParamListener.h"
#include "Params/ParamDescriptor.h"
#include "Params/ParamValue.h"

#include <cstdint>
#include <string>

namespace Halvorn::WrapperLib
{

class IParamManager;

/**
 * A parameter listener of the hardware controller integration: a control on a MIDI controller
 * keyboard that shows a parameter's value as text. Message thread.
 */
class IMidiControllerParamListener : public IParamListener
{
public:
    /** `manager` answers descriptors by global id; it must outlive the listener. */
    explicit IMidiControllerParamListener(const IParamManager& manager) : mParamManager(manager) {}

    /** The value text of a parameter (by global id), with " " + unit when asked and the unit is not empty. */
    std::string GetValueText(uint32_t id, const ParamValue& value, bool withUnit) const;

    /**
     * The value text from a descriptor: the item at index trunc(value * n) limited to 0..n-1 for a
     * parameter with items (the flipped flag is not applied to items); otherwise the mapped display
     * value formatted with the display precision (-1: automatic). A data value counts as 0 (and logs).
     */
    static std::string GetValueText(const ParamDescriptor& descriptor, const ParamValue& value, bool withUnit);

protected:
    const IParamManager& mParamManager;
};

} // namespace Halvorn::WrapperLib
