#pragma once

#include "xml_tools/XmlTools.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Halvorn
{
class BasicShared;
}

namespace Halvorn::WrapperLib
{

class IParamAction;
class ISamplesManager;
struct SlotData;

/** Maps a parameter name of one slot to its global id (0xFFFFFFFF when no parameter has it). */
using ParamNameToId = std::function<uint32_t(const std::string&)>;

/**
 * The plug-in controller as the building of parameter actions sees it: the name-to-id function of a
 * slot, the product's hook for action elements of its own, the slot records (the polyphony limiter
 * goes into the record of the slot it names) and the sound store's samples folder.
 * Message thread (or the thread that builds the slot).
 */
class IActionsController
{
public:
    virtual ~IActionsController() = default;

    /** A fresh function from a parameter name of `slot` to slot * 1,000,000 + its index, or 0xFFFFFFFF. */
    virtual ParamNameToId GetFunParamNameToId(uint32_t slot) = 0;

    /** The product's action for an element the dispatch table does not know; none by default. */
    virtual std::unique_ptr<IParamAction> CreateCustomParamAction(SlotData& slot, const XmlNode& element,
                                                                  BasicShared& shared, ParamNameToId lookup);

    /**
     * The main (live) record of processor slot `slot`, or null when there is no such slot: a
     * polyphony limiter always goes into the main record, also while shadow records are built.
     */
    virtual SlotData* GetSlotData(uint32_t slot) = 0;

    /** Whether the store option is set (samples managers then use the sound store's folder). */
    virtual bool IsStoreOptionSet() const = 0;

    /**
     * When the preset browser controller is a sound store controller: true and the folder of the
     * store's downloaded content. False otherwise.
     */
    virtual bool GetSoundStoreContentFolder(std::string& folder) const = 0;

    /** Registers a new samples manager with the open editor's sample-file registry; nothing without one. */
    virtual void RegisterSamplesManagerWithEditor(ISamplesManager& manager) = 0;

protected:
    IActionsController() = default;
};

} // namespace Halvorn::WrapperLib
