#include "presetmanager/MultiPartPresetsManager.h"
#include "Preset/PresetInstruments.h"

#include "LogMacros.h"
#include "Params/IUndoSystem.h"
#include "Preset/MultiPartPresets.h"

#include <utility>

namespace Halvorn::WrapperLib
{

using JuceHalvornLib::IPresetManager;
using JuceHalvornLib::IPresetParamWrapper;
using JuceHalvornLib::PresetData;
using JuceHalvornLib::PresetDataId;
using JuceHalvornLib::PresetLogText;
using JuceHalvornLib::GetMultiChildCount;

using JuceHalvornLib::IsCorrib;
using JuceHalvornLib::kCorribInstrument;
using JuceHalvornLib::kHardwareMappedPrefix;
using JuceHalvornLib::kSlot2MappingOffset;

namespace
{
constexpr const char* kCategory = "preset";

/** The header of the part being edited and its singles list. */
std::pair<PresetDataId*, std::vector<PresetDataId>*> EditedPart(IPresetManager& manager)
{
    PresetData& current = manager.GetCurrentPreset();
    const int part = manager.GetCurrentPart();
    if (IsCorrib(current.id.instrumentId) && part >= 1 && static_cast<size_t>(part) <= current.children.size())
        return { &current.children[static_cast<size_t>(part) - 1],
                 &current.grandChildren.at(static_cast<size_t>(part) - 1) };
    return { &current.id, &current.children };
}

/** Ends the transaction it began, also when the operation throws half-way. */
class TransactionScope
{
public:
    TransactionScope(IUndoSystem* undo, bool mergeNext) : mUndo(undo), mMergeNext(mergeNext) {}
    ~TransactionScope()
    {
        if (mUndo != nullptr && mUndo->IsTransactionOpen())
            mUndo->EndTransaction(mMergeNext);
    }
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    /** Ends it now (normal path). */
    void End()
    {
        if (mUndo != nullptr)
            mUndo->EndTransaction(mMergeNext);
        mUndo = nullptr;
    }

private:
    IUndoSystem* mUndo;
    bool mMergeNext;
};
} // namespace

void NotifyPartPresetChanged(IPresetManager& manager, int part, int single)
{
    manager.SetCurrentPresetModified(true);
    const PresetData& current = manager.GetCurrentPreset();
    if (part <= 0)
    {
        if (current.id.mode == 1 && single >= 0 && static_cast<size_t>(single) < current.children.size())
            manager.NotifyPresetInfoChanged(current.children[static_cast<size_t>(single)], part, single);
        else
            manager.NotifyPresetInfoChanged(current.id, part, -1);
        return;
    }
    const auto index = static_cast<size_t>(part) - 1;
    if (index >= current.children.size())
        return;
    const PresetDataId& child = current.children[index];
    if (child.mode == 1 && single >= 0 && index < current.grandChildren.size() &&
        static_cast<size_t>(single) < current.grandChildren[index].size())
        manager.NotifyPresetInfoChanged(current.grandChildren[index][static_cast<size_t>(single)], part, single);
    else
        manager.NotifyPresetInfoChanged(child, part, -1);
}

bool ConvertSingleToMulti(IPresetManager& manager)
{
    PresetDataId& id = manager.GetCurrentPreset().id;
    CLog::GetInstance()->LogIfEnabled(kCategory, CLog::kNotice, "Convert Single On Slot 1 To Multi ",
                                      PresetLogText(id));
    id.mode = 1;
    id.workingState[0] = 1;
    if ((id.instrumentId == 60 || id.instrumentId == 1) && id.instrumentPart1 != 0 && id.instrumentPart2 != 0)
        id.workingState[1] = 1;
    manager.SetCurrentPresetModified(true);
    manager.NotifyListeners(IPresetManager::kCurrentPresetChanged);
    return true;
}

bool ConvertMultiToSingle(IPresetManager& manager, int slotRemoved)
{
    CLog::GetInstance()->LogIfEnabled(kCategory, CLog::kNotice, "Turn Multi to Single By removing slot ",
                                      slotRemoved);
    PresetData& current = manager.GetCurrentPreset();
    current.id.mode = 0;
    if (current.children.size() == 2)
        current.id.name = current.children[slotRemoved == 2 ? 0 : 1].name;
    manager.NotifyListeners(IPresetManager::kCurrentPresetChanged);
    return true;
}

void ConvertCurrentEditedPresetFromSingleToMulti(IPresetManager& manager, bool copyFirstSingle)
{
    auto [record, singles] = EditedPart(manager);
    HLOG_ERROR(kCategory, "Convert Single To Multi " + PresetLogText(*record));
    if (record->mode == 1)
        return;

    IUndoSystem* undo = manager.GetUndoSystem();
    const bool began = undo != nullptr && !undo->IsTransactionOpen();
    if (began)
    {
        manager.SnapshotPartPreset(0);
        undo->BeginTransaction("Convert to Multi", true);
    }
    TransactionScope transaction(began ? undo : nullptr, true);

    const int count = GetMultiChildCount(record->instrumentId);
    singles->resize(static_cast<size_t>(count));
    for (PresetDataId& single : *singles)
        single = *record;

    PresetData& current = manager.GetCurrentPreset();
    if (current.grandChildren.size() != current.children.size())
    {
        current.grandChildren.clear();
        current.grandChildren.resize(current.children.size());
    }
    // The lists may have been rebuilt: find the edited header again.
    record = EditedPart(manager).first;
    record->mode = 1;

    const int part = manager.GetCurrentPart();
    if (copyFirstSingle)
    {
        manager.CheckPresetParamWrapper();
        IPresetParamWrapper& wrapper = *manager.GetPresetParamWrapper();
        wrapper.SetPresetApplyMode();
        for (int i = 1; i < count; ++i)
        {
            manager.SetPresetLoading(true, part);
            manager.CheckPresetParamWrapper();
            wrapper.SetPresetApplyMode();
            CopyPartVoice(manager, wrapper, 0, i, part, 0);
            manager.SetPresetLoading(false, part);
        }
    }

    manager.UpdatePresetModeParam(part);
    manager.NotifyListeners(IPresetManager::kCurrentPresetChanged);
    if (began)
    {
        manager.RecordPresetLoadUndo();
        transaction.End();
    }
}

void ConvertCurrentEditedPresetFromMultiToSingle(IPresetManager& manager)
{
    PresetDataId* record = EditedPart(manager).first;
    HLOG_ERROR(kCategory, "Convert Multi To Single " + PresetLogText(*record));
    record->mode = 0;
    manager.UpdatePresetModeParam(manager.GetCurrentPart());
    manager.NotifyListeners(IPresetManager::kCurrentPresetChanged);
}

bool CopyPartVoice(IPresetManager& manager, IPresetParamWrapper& wrapper, int fromSingle, int toSingle, int part,
                   int target)
{
    PresetData record = CapturePartVoice(wrapper, fromSingle, part);
    // Captured keys of a part carry the part's prefix; the single renaming expects the single's own keys.
    StripPartPrefix(record, part);
    record.id = *EditedPart(manager).first;
    ConvertPresetChildXToChildY(record, fromSingle, toSingle);
    JuceHalvornLib::ConvertPresetToCorribSlot(record, static_cast<unsigned>(part), 2);
    ApplyRecordToSingle(wrapper, record, toSingle, part, target);
    return true;
}

void LoadPresetIntoVoice(IPresetManager& manager, const PresetDataId& stored, int fromChild, int toSingle,
                         const StoredPresetReader& reader)
{
    const int part = manager.GetCurrentPart();
    const std::string name = "Single " + std::to_string(toSingle + 1) + " Load : " + stored.name;
    IUndoSystem* undo = manager.GetUndoSystem();
    const bool began = undo != nullptr && !undo->IsTransactionOpen();
    if (began)
        undo->BeginTransaction(name, true);
    TransactionScope transaction(began ? undo : nullptr, false);

    manager.SetPresetLoading(true, part);
    manager.CheckPresetParamWrapper();
    IPresetParamWrapper& wrapper = *manager.GetPresetParamWrapper();
    wrapper.SetPresetApplyMode();

    std::optional<PresetData> record = reader ? reader(stored) : std::nullopt;
    if (record)
    {
        ConvertPresetChildXToChildY(*record, fromChild == -1 ? 0 : fromChild, toSingle);
        JuceHalvornLib::ConvertPresetToCorribSlot(*record, static_cast<unsigned>(part), 2);
        ApplyRecordToSingle(wrapper, *record, toSingle, part, 0);
        std::vector<PresetDataId>* singles = EditedPart(manager).second;
        if (toSingle >= 0 && static_cast<size_t>(toSingle) < singles->size())
            (*singles)[static_cast<size_t>(toSingle)] = stored;
    }

    manager.SetPresetLoading(false, part);
    if (began)
        transaction.End();
}

} // namespace Halvorn::WrapperLib
