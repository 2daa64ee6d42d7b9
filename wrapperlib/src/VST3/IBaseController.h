#pragma once

#include <string>

namespace Halvorn::WrapperLib
{

class ParameterDescriptors;

/**
 * The controller as the editor, the parameter actions and the remote console reach it (they cast
 * to it; hosts never see it through queryInterface). Host's main thread unless an operation says
 * otherwise.
 */
class IBaseController
{
public:
    virtual ~IBaseController() = default;

    /** Resolves the product's description files from the executable's name (no folders, no "lib"). */
    virtual void InitDescriptionFiles(const std::string& executableName) = 0;

    /** The parameter descriptors of the instrument the controller describes; null before it knows one. */
    virtual const ParameterDescriptors* GetInstrumentDescriptors() const = 0;

    /** Whether the stored initial state was applied (true until initialisation says otherwise). */
    virtual bool GetInitialStateFlag() const = 0;

    /** Answers whether audio was processed since the last call, and clears that. Any thread. */
    virtual bool TestAndClearProcessCalled() = 0;

    /** Switches the recording of undo steps. */
    virtual void SetUndoActive(bool active) = 0;
    virtual bool IsUndoActive() const = 0;
};

} // namespace Halvorn::WrapperLib
