#pragma once

#include "Params/ParamValue.h"

#include <cstdint>

namespace Halvorn::WrapperLib
{

class BaseParameter;

/**
 * What a parameter change of the undo history asks of the plug-in controller: the parameter object
 * (for its name and value texts), the edit gesture and value path every change goes through, and
 * marking the current preset modified. Message thread.
 */
class IUndoParamController
{
public:
    virtual ~IUndoParamController() = default;

    /** The parameter object of a global id, or null when there is none. */
    virtual BaseParameter* GetParameterForUndo(uint32_t id) = 0;

    /** Begin-edit of the parameter with a change origin. */
    virtual void BeginParamEdit(uint32_t id, int origin) = 0;

    /** Applies a value to the parameter as every change does (host, listeners, engine); may move from `value`. */
    virtual void SetParamValueFromSource(int origin, uint32_t id, ParamValue& value) = 0;

    /** End-edit of the parameter with a change origin. */
    virtual void EndParamEdit(uint32_t id, int origin) = 0;

    /** Marks the current preset modified; nothing when no preset manager exists. */
    virtual void MarkCurrentPresetModified() = 0;

protected:
    IUndoParamController() = default;
};

} // namespace Halvorn::WrapperLib
