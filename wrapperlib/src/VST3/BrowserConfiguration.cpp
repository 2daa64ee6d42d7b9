#include "BrowserConfiguration.h"

#include "CException.h"
#include "InstrumentCatalogue.h"
#include "StringUtils.h"
#include "xml_tools/XmlTools.h"

#include <exception>

namespace Halvorn::WrapperLib
{

uint32_t BrowserConfiguration::FindInstrumentIndex(const std::string& name)
{
    for (uint32_t row = 1; row < InstrumentCatalogue::kRowCount; ++row)
        if (InstrumentCatalogue::GetName(row, false) == name)
            return row;
    return InstrumentCatalogue::GetIndexFromName(name);
}

BrowserConfiguration BrowserConfiguration::Read(const std::string& guiXmlPath, uint32_t thisInstrument)
{
    BrowserConfiguration configuration;
    XmlDocument document;
    std::string buffer;
    XmlNode* root = nullptr;
    try
    {
        root = xml_tools::LoadRootNode(guiXmlPath, document, buffer, false);
    }
    catch (const std::exception&)
    {
        // A malformed GUI XML configures no browser, like a missing one: the caller reports it.
        root = nullptr;
    }
    if (root == nullptr)
        return configuration;
    configuration.mGuiXmlRead = true;

    const XmlNode* database = root->first_node("database");
    if (database == nullptr)
    {
        configuration.mInstrumentNames.push_back(InstrumentCatalogue::GetName(thisInstrument, true));
        configuration.mInstrumentIndices.push_back(thisInstrument);
        return configuration;
    }
    const XmlAttribute* instruments = database->first_attribute("instruments");
    if (instruments == nullptr)
    {
        const std::string name = InstrumentCatalogue::GetName(thisInstrument, false);
        if (FindInstrumentIndex(name) == 0)
            HALVORN_THROW("Error: Unknown default instrument name '" + name + "' for browser config. ");
        configuration.mInstrumentNames.push_back(name);
        configuration.mInstrumentIndices.push_back(thisInstrument);
        return configuration;
    }
    for (const std::string& part : SplitString(instruments->value(), ",", false))
    {
        const std::string name = TrimChars(part, " \t\r\n");
        const uint32_t index = FindInstrumentIndex(name);
        if (index == 0)
            HALVORN_THROW("Error: Unknown instrument name '" + name + "' in gui xml. ");
        configuration.mInstrumentNames.push_back(name);
        configuration.mInstrumentIndices.push_back(index);
    }
    return configuration;
}

} // namespace Halvorn::WrapperLib
