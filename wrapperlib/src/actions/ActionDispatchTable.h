#pragma once

#include "actions/IActionsController.h"
#include "actions/IParamAction.h"
#include "actions/IPolyLimiter.h"
#include "actions/ISamplesManager.h"
#include "xml_tools/XmlTools.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Halvorn
{
class BasicShared;
}

namespace Halvorn::WrapperLib
{

struct SlotData;

/** What a creator receives for one action element. */
struct ActionCreateArgs
{
    const XmlNode& mNode;
    /** The element's name. */
    const std::string& mName;
    /** The build context of the actions file (constants, syntax). */
    BasicShared& mShared;
    /** The slot being built. */
    SlotData& mSlot;
    IActionsController& mController;

    /** A fresh name-to-id function of the slot being built. */
    ParamNameToId MakeResolver() const;
};

/**
 * The table from action element names (exact, case-sensitive) to the Create functions of the action
 * classes, with where each result is kept:
 * - the slot's action list, the linked-action list (only when an object was made) or the lock list;
 * - the slot's engine cache, replacing (and destroying) a previous one;
 * - the slot's samples manager, replacing a previous one, then given the sound store's samples
 *   folder (with the store option and a sound store controller) and registered with the editor;
 * - the polyphony limiter of the slot the limiter names, when that slot has none yet; otherwise the
 *   new limiter is destroyed.
 * Exceptions of a creator propagate. Built once, read while building; message thread.
 */
class ActionDispatchTable
{
public:
    /** Where an action made by a plain creator is kept. */
    enum class Storage
    {
        kActionList,
        kLinkedList,
        kLockList,
        kEngineCache,
    };

    using ActionCreator = std::function<std::unique_ptr<IParamAction>(const ActionCreateArgs&)>;
    using SamplesManagerCreator = std::function<std::unique_ptr<ISamplesManager>(const ActionCreateArgs&)>;
    using PolyLimiterCreator = std::function<std::unique_ptr<IPolyLimiter>(const ActionCreateArgs&)>;

    /** Registers (or replaces) the creator of `name`. */
    void RegisterAction(const std::string& name, Storage storage, ActionCreator creator);
    /** Registers (or replaces) the samples-manager creator of `name`. */
    void RegisterSamplesManager(const std::string& name, SamplesManagerCreator creator);
    /** Registers (or replaces) the polyphony-limiter creator of `name`. */
    void RegisterPolyLimiter(const std::string& name, PolyLimiterCreator creator);

    /** Whether `name` has a creator. */
    bool Contains(std::string_view name) const;

    /** Creates and files the object of the element named args.mName; false when the name is not in the table. */
    bool Dispatch(const ActionCreateArgs& args) const;

private:
    struct Entry
    {
        Storage mStorage = Storage::kActionList;
        ActionCreator mAction;
        SamplesManagerCreator mSamplesManager;
        PolyLimiterCreator mPolyLimiter;
    };

    static void FileAction(const Entry& entry, const ActionCreateArgs& args);
    static void FileSamplesManager(const Entry& entry, const ActionCreateArgs& args);
    static void FilePolyLimiter(const Entry& entry, const ActionCreateArgs& args);

    std::map<std::string, Entry, std::less<>> mEntries;
};

} // namespace Halvorn::WrapperLib
