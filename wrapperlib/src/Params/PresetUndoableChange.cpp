#include "Params/PresetUndoableChange.h"

#include "Params/IPresetBrowserLoader.h"
#include "Params/IPresetUndoManager.h"
#include "Params/PresetUndoSnapshot.h"

#include <stdexcept>

namespace Halvorn::WrapperLib
{

namespace
{
std::string MakeName(const PresetUndoSnapshot* after, int part, const std::string& label)
{
    if (!label.empty())
        return label;
    if (part != 0)
        return "Preset Load (Part " + std::to_string(part) +
               ") : " + (after != nullptr ? after->GetPartName(part) : "");
    return "Preset Load : " + (after != nullptr ? after->GetPresetName() : std::string());
}

/** Clears the undo-load flag and removes the temporary preset folder when the load ends, even by an exception. */
class UndoLoadScope
{
public:
    explicit UndoLoadScope(IPresetUndoManager& manager) : mManager(manager) { mManager.SetUndoLoad(true); }
    ~UndoLoadScope()
    {
        try
        {
            mManager.RemoveTemporaryPresetFolder();
        }
        catch (...)
        {
            // Leaving a temporary file behind is harmless; the flag must still be cleared.
        }
        mManager.SetUndoLoad(false);
    }
    UndoLoadScope(const UndoLoadScope&) = delete;
    UndoLoadScope& operator=(const UndoLoadScope&) = delete;

private:
    IPresetUndoManager& mManager;
};
} // namespace

PresetUndoableChange::PresetUndoableChange(IPresetUndoManager& manager,
                                           std::shared_ptr<const PresetUndoSnapshot> before,
                                           std::shared_ptr<const PresetUndoSnapshot> after, int part,
                                           bool markModifiedOnUndo, bool markModifiedOnRedo, const std::string& label,
                                           PresetLoadContext context)
    : UndoableChange(MakeName(after.get(), part, label)), mManager(manager), mBefore(std::move(before)),
      mAfter(std::move(after)), mPart(part), mMarkModifiedOnUndo(markModifiedOnUndo),
      mMarkModifiedOnRedo(markModifiedOnRedo), mContext(std::move(context))
{
}

bool PresetUndoableChange::Redo()
{
    if (mAfter == nullptr)
        throw std::runtime_error("No preset data to redo the preset load");
    Load(*mAfter, mMarkModifiedOnRedo, mContext.mEntryAfter);
    return true;
}

bool PresetUndoableChange::Undo()
{
    if (mBefore == nullptr)
        throw std::runtime_error("No preset data to undo the preset load");
    Load(*mBefore, mMarkModifiedOnUndo, mContext.mEntryBefore);
    return true;
}

void PresetUndoableChange::Load(const PresetUndoSnapshot& data, bool markModified, const std::string& playlistEntry)
{
    IPresetBrowserLoader* browser = mManager.GetPresetBrowserController();
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    const std::string path = mManager.WriteTemporaryPresetFile(data);
    {
        UndoLoadScope scope(mManager);
        browser->LoadPresetFromPath(0, 0, path, 3, 1);
        mManager.RestorePresetLoadContext(mContext.mMultiPart, playlistEntry);
    }
    if (markModified)
        mManager.MarkCurrentPresetModified();
}

} // namespace Halvorn::WrapperLib
