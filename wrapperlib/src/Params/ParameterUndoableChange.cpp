#include "Params/ParameterUndoableChange.h"

#include "NumberText.h"
#include "Params/BaseParameter.h"
#include "Params/IUndoParamController.h"
#include "Params/ParamChangeOrigin.h"
#include "Params/ParamIds.h"
#include "Params/Utf16Text.h"
#include "Params/VstParam.h"

namespace Halvorn::WrapperLib
{

namespace
{
/** The item index of a normalised value, as a discrete parameter converts it to its plain value. */
size_t ItemIndexOf(float normalized, size_t items)
{
    const float scaled = static_cast<float>(items) * normalized;
    if (!(scaled >= 0.0f))
        return 0;
    if (scaled >= static_cast<float>(items - 1))
        return items - 1;
    return static_cast<size_t>(scaled);
}
} // namespace

ParameterUndoableChange::ParameterUndoableChange(IUndoParamController& controller, uint32_t id,
                                                 const ParamValue& oldValue, const ParamValue& newValue)
    : mController(controller), mParamId(id), mOldValue(oldValue), mNewValue(newValue)
{
    BuildName();
}

bool ParameterUndoableChange::Redo()
{
    Apply(mNewValue);
    return true;
}

bool ParameterUndoableChange::Undo()
{
    Apply(mOldValue);
    return true;
}

void ParameterUndoableChange::Apply(const ParamValue& value)
{
    mController.BeginParamEdit(mParamId, ParamChangeOrigin::kController);
    ParamValue copy = value;
    mController.SetParamValueFromSource(ParamChangeOrigin::kController, mParamId, copy);
    mController.EndParamEdit(mParamId, ParamChangeOrigin::kController);
    mController.MarkCurrentPresetModified();
}

bool ParameterUndoableChange::MergeWith(const UndoableChange* newer)
{
    const auto* change = dynamic_cast<const ParameterUndoableChange*>(newer);
    if (change == nullptr || change->mParamId != mParamId)
        return false;
    mNewValue = change->mNewValue;
    BuildName();
    return true;
}

bool ParameterUndoableChange::IsNoOp() const
{
    return mNewValue == mOldValue;
}

void ParameterUndoableChange::BuildName()
{
    const BaseParameter* parameter = mController.GetParameterForUndo(mParamId);
    const std::string name = parameter != nullptr ? parameter->GetName() : std::string();
    // A data value has no text of its own (a float that became data, too).
    if (mOldValue.IsData() || mNewValue.IsData())
    {
        mName = name + " modified";
        return;
    }
    mName = name + " : " + ValueText(mOldValue.GetFloat()) + " > " + ValueText(mNewValue.GetFloat());
}

std::string ParameterUndoableChange::ValueText(float value) const
{
    const BaseParameter* parameter = mController.GetParameterForUndo(mParamId);
    if (parameter == nullptr)
        return NumberText::FormatFixed(value, 6);
    if (parameter->IsDiscrete())
    {
        const ItemList& items = parameter->GetItems();
        if (items.Size() == 0)
            return std::string();
        const auto* vst = dynamic_cast<const VstParam*>(parameter);
        const size_t index =
            vst != nullptr ? static_cast<size_t>(vst->toPlain(value)) : ItemIndexOf(value, items.Size());
        return index < items.Size() ? items.mTexts[index] : std::string();
    }
    if (ParamIds::IsInternal(mParamId))
        return NumberText::FormatFixed(value, 6);
    const auto* vst = dynamic_cast<const VstParam*>(parameter);
    if (vst == nullptr)
        return NumberText::FormatFixed(value, 6);
    Steinberg::Vst::String128 text {};
    vst->toString(value, text);
    // The host text is UTF-16: converted properly, so that non-ASCII units and names survive.
    std::string result = Utf16Text::ToUtf8(text);
    const std::string units = VstParam::GetHostUnits(parameter->GetUnits());
    if (!units.empty())
        result += " " + units;
    return result;
}

} // namespace Halvorn::WrapperLib
