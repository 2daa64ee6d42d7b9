#pragma once

#include "Params/UndoableChange.h"

#include <functional>

namespace Halvorn::WrapperLib
{

/**
 * A change given as two callables, each answering whether it is done. An unset callable throws
 * std::bad_function_call when it is called (the undo system catches it). Message thread.
 */
class LambdaUndoableChange : public UndoableChange
{
public:
    LambdaUndoableChange(std::function<bool()> redo, std::function<bool()> undo, std::string name);

    /** Calls the redo callable and answers its result. */
    bool Redo() override;
    /** Calls the undo callable and answers its result. */
    bool Undo() override;

private:
    std::function<bool()> mRedo;
    std::function<bool()> mUndo;
};

} // namespace Halvorn::WrapperLib
