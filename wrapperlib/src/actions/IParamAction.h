#pragma once

#include "Params/IParamListener.h"

namespace Halvorn::WrapperLib
{

/**
 * A parameter action declared in an actions XML file: an object that watches parameters and reacts
 * (resets, links, swaps, locks them...). Made by the static Create of its class, owned by the slot's
 * action lists; it detaches from every parameter when destroyed. Message thread.
 */
class IParamAction : public IParamListener
{
public:
    ~IParamAction() override = default;

protected:
    IParamAction() = default;
};

} // namespace Halvorn::WrapperLib
