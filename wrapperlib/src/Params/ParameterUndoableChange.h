#pragma once

#include "Params/ParamValue.h"
#include "Params/UndoableChange.h"

#include <cstdint>
#include <string>

namespace Halvorn::WrapperLib
{

class IUndoParamController;

/**
 * A value change of one parameter: its old and new values, applied through the controller with the
 * undo origin (2). Changes of the same parameter within one transaction merge into one that keeps
 * the first old value and the last new value; a merged change back to its start is a no-op.
 *
 * Its name reads "name : old > new" for float values, with each value as the user sees it: the item
 * text of a discrete parameter, std::to_string of the float for an internal parameter, otherwise the
 * host text followed by a space and the units (when there are any). A data value gives
 * "name modified". Message thread.
 */
class ParameterUndoableChange : public UndoableChange
{
public:
    /** @param controller must outlive the change */
    ParameterUndoableChange(IUndoParamController& controller, uint32_t id, const ParamValue& oldValue,
                            const ParamValue& newValue);

    /** Applies the new value (begin-edit, set, end-edit, all with origin 2), then marks the preset modified. */
    bool Redo() override;
    /** The same with the old value. */
    bool Undo() override;
    /** Takes the new value of a newer change of the same parameter and renames itself. */
    bool MergeWith(const UndoableChange* newer) override;
    /** Whether the new value equals the old one. */
    bool IsNoOp() const override;

    uint32_t GetParamId() const { return mParamId; }
    const ParamValue& GetOldValue() const { return mOldValue; }
    const ParamValue& GetNewValue() const { return mNewValue; }

private:
    void Apply(const ParamValue& value);
    void BuildName();
    std::string ValueText(float value) const;

    IUndoParamController& mController;
    uint32_t mParamId;
    ParamValue mOldValue;
    ParamValue mNewValue;
};

} // namespace Halvorn::WrapperLib
