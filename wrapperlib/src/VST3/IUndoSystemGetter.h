#pragma once

#include "Params/IUndoSystem.h"

namespace Halvorn::WrapperLib
{
class UndoSystem;
}

namespace Halvorn::JuceHalvornLib
{

/**
 * Gives the editor access to the plug-in's undo history: follow its changes and reach it.
 * Objects are never destroyed through this interface (its destructor is protected). Message thread.
 */
class IUndoSystemGetter
{
public:
    /** Registers a listener of history changes (not owned). */
    virtual void AddUndoListener(WrapperLib::IUndoSystem::Listener* listener) = 0;
    /** Removes a listener; unknown ones are ignored. */
    virtual void RemoveUndoListener(WrapperLib::IUndoSystem::Listener* listener) = 0;
    /** The undo history. */
    virtual WrapperLib::UndoSystem& GetUndoSystem() = 0;

protected:
    ~IUndoSystemGetter() = default;
};

} // namespace Halvorn::JuceHalvornLib
