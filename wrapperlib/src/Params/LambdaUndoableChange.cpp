#include "Params/LambdaUndoableChange.h"

namespace Halvorn::WrapperLib
{

LambdaUndoableChange::LambdaUndoableChange(std::function<bool()> redo, std::function<bool()> undo, std::string name)
    : UndoableChange(std::move(name)), mRedo(std::move(redo)), mUndo(std::move(undo))
{
}

bool LambdaUndoableChange::Redo()
{
    return mRedo();
}

bool LambdaUndoableChange::Undo()
{
    return mUndo();
}

} // namespace Halvorn::WrapperLib
