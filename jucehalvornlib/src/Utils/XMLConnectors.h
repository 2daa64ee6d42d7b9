#pragma once

#include "Utils/BasicShared.h"
#include "xml_tools/XmlTools.h"

#include <string>

namespace Halvorn
{

/**
 * The connector readers of action elements: which object's signal an action listens to, and which
 * object's slot it drives. The registries come from the build context; nothing inside them is
 * used here. Called by the builders on their build thread; failures throw CException.
 */
namespace XMLUtils
{

/**
 * Reads `signal` and `src` (constants expanded) into the two outputs. Both set: the context's
 * FindConnectorSource(src), which must not be null (node name + ": Connector src (" + src + ") not
 * found on component or listener"); only one set: node name + ": can't have attribute signal
 * without attribute src." or the same with src and signal swapped; neither: null.
 */
JuceHalvornLib::DeclarativeUI::Signals* ReadConnectorSource(BasicShared& context, const XmlNode* actionNode,
                                                            std::string& signalName, std::string& sourceName);

/**
 * Reads `dest` and `slot` the same way and asks FindConnectorDestination(dest); the messages
 * name "Connector dest (", "dest without attribute slot" and "slot without attribute dest".
 */
JuceHalvornLib::DeclarativeUI::Slots* ReadConnectorDestination(BasicShared& context, const XmlNode* actionNode,
                                                               std::string& slotName, std::string& destinationName);

} // namespace XMLUtils

} // namespace Halvorn
