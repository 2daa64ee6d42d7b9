#pragma once

#include "CException.h"
#include "Utils/BasicShared.h"
#include "xml_tools/XmlTools.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Halvorn::Testing
{

/**
 * Build context of the tests: objects named in `mSignals`/`mSlots` answer the connector lookups
 * (the registries are opaque addresses, never dereferenced), anything else gives null.
 */
class TestShared : public BasicShared
{
public:
    JuceHalvornLib::DeclarativeUI::Signals* FindConnectorSource(const std::string& name) override
    {
        const auto found = mSignals.find(name);
        return found != mSignals.end() ? found->second : nullptr;
    }
    JuceHalvornLib::DeclarativeUI::Slots* FindConnectorDestination(const std::string& name) override
    {
        const auto found = mSlots.find(name);
        return found != mSlots.end() ? found->second : nullptr;
    }

    std::map<std::string, JuceHalvornLib::DeclarativeUI::Signals*> mSignals;
    std::map<std::string, JuceHalvornLib::DeclarativeUI::Slots*> mSlots;
};

/** The message of the CException thrown by `call`, without its "(file:line)" tail. */
inline std::string ErrorOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const CException& e)
    {
        const std::string what = e.what();
        return what.substr(0, what.rfind('('));
    }
    return "no exception";
}

/** Parses a test document; its root is the first element. */
inline std::unique_ptr<ParsedXmlDocument> ParseXml(const std::string& text)
{
    return xml_tools::ParseString(text, false);
}

} // namespace Halvorn::Testing
