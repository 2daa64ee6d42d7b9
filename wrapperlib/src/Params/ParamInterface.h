#pragma once

#include "Params/ParamValue.h"

#include <cstdint>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * A parameter as the rest of the plug-in sees it: its value, name, id, default and items, and the
 * notification of its listeners. Implemented by BaseParameter. Message thread.
 */
class ParamInterface
{
public:
    virtual ~ParamInterface() = default;

    /** The current value. */
    virtual const ParamValue& GetValue() const = 0;
    /** The name (UTF-8). */
    virtual const std::string& GetName() const = 0;
    /** The parameter id (global). */
    virtual uint32_t GetId() const = 0;
    /** The default normalised value. */
    virtual float GetDefaultNormalizedValue() const = 0;
    /** True for a parameter that is a list of choices. */
    virtual bool IsDiscrete() const = 0;
    /** Number of item texts. */
    virtual int GetNbItems() const = 0;
    /** Replaces the name. */
    virtual void SetName(const std::string& name) = 0;
    /** Replaces the default normalised value. */
    virtual void SetDefaultNormalizedValue(float value) = 0;
    /** Tells the parameter's listeners about `value` with `origin`. */
    virtual void NotifyListeners(const ParamValue& value, int origin) = 0;
    /** Called after every stored value. */
    virtual void OnValueSet(const ParamValue& value, int origin) = 0;

protected:
    ParamInterface() = default;
    ParamInterface(const ParamInterface&) = default;
    ParamInterface& operator=(const ParamInterface&) = default;
};

} // namespace Halvorn::WrapperLib
