#pragma once

#include "xml_tools/XmlTools.h"

#include <string>
#include <vector>

namespace Halvorn
{
class BasicShared;
}

namespace Halvorn::WrapperLib
{

class ActionDispatchTable;
class IActionsController;
class IChildNodeWalker;
struct SlotData;

/**
 * Builds the parameter actions of one actions node: walks its children with the child walker
 * (loops, conditions and constants of the XML expanded; arrays refused, numeric loop values set as
 * double constants) and dispatches every element by name:
 * - "constants": skipped (read before the walk);
 * - "xmlfile_actions": includes another actions file (folder / filename). A missing file is logged
 *   ("[XML] Could not get file: " + path, category "description", error) and skipped; otherwise its
 *   "rootnode" is required, its constants are read into the same context and its actions built in
 *   place, its own includes resolved against the same folder. A file that includes itself through
 *   the current chain of includes is an error (including one file twice elsewhere is fine);
 * - a name of the dispatch table: created and filed by the table;
 * - any other name: the controller's custom-action hook, whose action joins the action list;
 *   without one, CException "Unknown action: " + name.
 * Every exception propagates to the caller and ends the build; actions made before stay.
 * A product may derive from it to build a node its own way (includes go through the same virtual).
 * The build thread only; one build at a time per builder.
 */
class ActionsNodeBuilder
{
public:
    /** Mode of the walk: arrays refused, numeric loop values set as double constants. */
    static constexpr unsigned kWalkMode = 5;

    /** All three must outlive the builder. */
    ActionsNodeBuilder(IActionsController& controller, const ActionDispatchTable& table, IChildNodeWalker& walker);
    virtual ~ActionsNodeBuilder() = default;

    ActionsNodeBuilder(const ActionsNodeBuilder&) = delete;
    ActionsNodeBuilder& operator=(const ActionsNodeBuilder&) = delete;

    /**
     * Builds the actions of `node`'s children into `slot`.
     * @param folder where included files are looked for
     * @param nodeFile the file `node` was read from, when known, so that a file including itself is
     *        caught at once
     */
    virtual void BuildActionsNode(SlotData& slot, const XmlNode& node, BasicShared& shared, const std::string& folder,
                                  const std::string& nodeFile = {});

private:
    void CreateParamAction(SlotData& slot, XmlNode& element, BasicShared& shared, const std::string& folder);
    void IncludeActionsFile(SlotData& slot, const XmlNode& element, BasicShared& shared, const std::string& folder);

    IActionsController& mController;
    const ActionDispatchTable& mTable;
    IChildNodeWalker& mWalker;
    /** Canonical paths of the files being built, outermost first. */
    std::vector<std::string> mIncludeChain;
};

} // namespace Halvorn::WrapperLib
