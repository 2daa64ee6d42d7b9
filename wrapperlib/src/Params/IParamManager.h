#pragma once

#include <cstdint>

namespace Halvorn::WrapperLib
{

class IParamListener;
class GuiParamController;
struct ParamDescriptor;

/**
 * What parameter controllers and hardware-control listeners ask of the plug-in controller: register
 * and unregister themselves as listeners of a parameter id, and look a parameter's descriptor up by
 * its global id. Message thread.
 */
class IParamManager
{
public:
    virtual ~IParamManager() = default;

    /**
     * Registers `listener` for `id` (nothing for id -1 or a null listener) and answers a token, unique
     * per call and counted from 13 upwards, that the caller uses as the origin of its own changes.
     */
    virtual int RegisterController(uint32_t id, IParamListener* listener) = 0;

    /** Removes a controller registered for `id`. */
    virtual void UnregisterController(uint32_t id, GuiParamController* controller) = 0;

    /** The descriptor of a global id; a default descriptor (empty name) for an id without one. */
    virtual const ParamDescriptor& GetParamDescriptor(uint32_t id) const = 0;

protected:
    IParamManager() = default;
};

} // namespace Halvorn::WrapperLib
