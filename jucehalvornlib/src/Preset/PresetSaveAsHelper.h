#pragma once

#include "Preset/PresetDataId.h"

#include <optional>

namespace Halvorn::JuceHalvornLib
{

class IPresetManager;

/**
 * Base of the preset save dialog: builds the header of the preset about to be saved and runs the
 * dialog's four checks on it. The dialog sets the preset manager and the source header (a copy of
 * the header of the preset being saved), may replace the header builder, and implements the four
 * checks; each check returns true when the save must not go ahead (its message was shown or the
 * user declined). Message thread.
 */
class PresetSaveAsHelper
{
public:
    virtual ~PresetSaveAsHelper() = default;

    /**
     * The header to save: the source header stamped with the current time. In sound-design mode it
     * is a factory header (logged); otherwise a user header, and a factory source becomes its
     * origin (pack and name).
     */
    virtual PresetDataId MakePresetDataId();

    /** The preset guideline rules; true when one fails. */
    virtual bool CheckPresetRules(const PresetDataId& id) = 0;
    /** An existing preset whose name differs only in letter case; true to stop. */
    virtual bool CheckCaseConflict(const PresetDataId& id) = 0;
    /** A user preset about to replace a factory preset of the same name and bank; true when refused. */
    virtual bool ConfirmFactoryOverwrite(const PresetDataId& id) = 0;
    /** The preset exists already; true when the user cancels. */
    virtual bool ConfirmOverwrite(const PresetDataId& id) = 0;

    /**
     * Builds the header (MakePresetDataId), then asks the four checks in order with it; the first
     * that returns true ends with no header. Otherwise the header to save.
     */
    std::optional<PresetDataId> GetPresetDataIdToSave();

    void SetPresetManager(IPresetManager* manager) { mPresetManager = manager; }
    IPresetManager* GetPresetManager() const { return mPresetManager; }
    void SetSourcePresetId(const PresetDataId& id) { mSourcePresetId = id; }
    const PresetDataId& GetSourcePresetId() const { return mSourcePresetId; }

protected:
    /** Not owned. */
    IPresetManager* mPresetManager = nullptr;
    PresetDataId mSourcePresetId;
};

} // namespace Halvorn::JuceHalvornLib
