#include "Params/UndoableChange.h"

namespace Halvorn::WrapperLib
{

bool UndoableChange::MergeWith(const UndoableChange*)
{
    return false;
}

bool UndoableChange::IsNoOp() const
{
    return false;
}

} // namespace Halvorn::WrapperLib
