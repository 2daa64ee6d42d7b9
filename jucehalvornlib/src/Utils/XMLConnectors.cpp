#include "Utils/XMLConnectors.h"

#include "CException.h"
#include "Utils/XMLAttributes.h"

namespace Halvorn
{

namespace DeclarativeUI = JuceHalvornLib::DeclarativeUI;

namespace
{
std::string TagOf(const XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}

/**
 * The shared rule of both readers: both names set -> look the object up; one set -> the message
 * naming the one that is there and the one that is missing; none -> null.
 */
template <typename Registry, typename Find>
Registry* ReadConnector(const XmlNode* node, const std::string& member, const char* memberAttribute,
                        const std::string& object, const char* objectAttribute, Find find)
{
    if (!member.empty() && !object.empty())
    {
        Registry* registry = find(object);
        if (registry == nullptr)
        {
            HALVORN_THROW(TagOf(node) + ": Connector " + objectAttribute + " (" + object +
                          ") not found on component or listener");
        }
        return registry;
    }
    // At most one of the two is set here.
    if (!member.empty())
        HALVORN_THROW(TagOf(node) + ": can't have attribute " + memberAttribute + " without attribute " +
                      objectAttribute + ".");
    if (!object.empty())
        HALVORN_THROW(TagOf(node) + ": can't have attribute " + objectAttribute + " without attribute " +
                      memberAttribute + ".");
    return nullptr;
}
} // namespace

namespace XMLUtils
{

DeclarativeUI::Signals* ReadConnectorSource(BasicShared& context, const XmlNode* actionNode, std::string& signalName,
                                            std::string& sourceName)
{
    signalName = ReadStringAttribute(context, "signal", actionNode, nullptr, {});
    sourceName = ReadStringAttribute(context, "src", actionNode, nullptr, {});
    return ReadConnector<DeclarativeUI::Signals>(actionNode, signalName, "signal", sourceName, "src",
                                                 [&](const std::string& name)
                                                 { return context.FindConnectorSource(name); });
}

DeclarativeUI::Slots* ReadConnectorDestination(BasicShared& context, const XmlNode* actionNode, std::string& slotName,
                                               std::string& destinationName)
{
    destinationName = ReadStringAttribute(context, "dest", actionNode, nullptr, {});
    slotName = ReadStringAttribute(context, "slot", actionNode, nullptr, {});
    return ReadConnector<DeclarativeUI::Slots>(actionNode, slotName, "slot", destinationName, "dest",
                                               [&](const std::string& name)
                                               { return context.FindConnectorDestination(name); });
}

} // namespace XMLUtils

} // namespace Halvorn
