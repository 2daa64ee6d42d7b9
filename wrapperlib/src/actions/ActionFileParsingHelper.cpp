#include "actions/ActionFileParsingHelper.h"
#include "PathUtils.h"

#include "CException.h"
#include "Log.h"
#include "Utils/XMLConstants.h"
#include "math/ArithmeticExpression.h"

#include <algorithm>
#include <filesystem>

namespace Halvorn::WrapperLib
{

namespace
{
std::string JoinChain(const std::vector<std::string>& chain, const std::string& last)
{
    std::string text;
    for (const std::string& path : chain)
        text += path + " -> ";
    return text + last;
}
} // namespace

std::string ActionFileParsingHelper::JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/' || (!name.empty() && name.front() == '/'))
        return folder + name;
    return folder + "/" + name;
}

bool ActionFileParsingHelper::ParseActionConstants(const XmlNode& root, BasicShared& shared, const std::string& folder)
{
    std::vector<std::string> chain;
    return ParseConstants(root, shared, folder, chain);
}

bool ActionFileParsingHelper::ParseConstants(const XmlNode& root, BasicShared& shared, const std::string& folder,
                                             std::vector<std::string>& chain)
{
    const XmlNode* constants = XMLUtils::GetChildNodes(&root, "constants").front();
    if (constants == nullptr)
        return true;
    for (const XmlNode* element : XMLUtils::GetChildNodes(constants, ""))
    {
        if (element->type() != rapidxml::node_element)
            continue;
        if (XMLUtils::HasName(*element, "xmlfile"))
        {
            if (!ParseConstantsFile(*element, shared, folder, chain))
                return false;
            continue;
        }
        const std::string name = xml_tools::GetRequiredAttributeValue(element, "name");
        if (name.empty() || name.front() == '-' || (name.front() >= '0' && name.front() <= '9'))
            HALVORN_THROW("Constants can't begin with a '-' or a number: " + name);
        const XmlAttribute* ignoreAttribute = XMLUtils::FindAttribute(element, "ignore-if-exists");
        const bool ignoreIfExists = ignoreAttribute != nullptr &&
                                    std::string_view(ignoreAttribute->value(), ignoreAttribute->value_size()) == "1";
        if (XMLUtils::HasName(*element, "double"))
        {
            const std::string value = xml_tools::GetRequiredAttributeValue(element, "value");
            XMLUtils::AddDoubleConstant(shared, name, ignoreIfExists,
                                        ArithmeticExpression::Evaluate(value, shared.mDoubleConstants));
        }
        else if (XMLUtils::HasName(*element, "string"))
        {
            XMLUtils::AddStringConstant(shared, name, xml_tools::GetRequiredAttributeValue(element, "value"),
                                        ignoreIfExists);
        }
        else
        {
            CLog::GetInstance()->LogIfEnabled("gui", CLog::kError, "[XML] Constants Node not supported in param xml: ",
                                              std::string_view(element->name(), element->name_size()),
                                              " title = ", name);
            return false;
        }
    }
    return true;
}

bool ActionFileParsingHelper::ParseConstantsFile(const XmlNode& element, BasicShared& shared, const std::string& folder,
                                                 std::vector<std::string>& chain)
{
    const XmlAttribute* filename = XMLUtils::FindAttribute(&element, "filename");
    XMLUtils::ThrowRequiredAttributeMissing(filename, __FILE__, __LINE__, "filename", "");
    const std::string path = JoinPath(folder, std::string(filename->value(), filename->value_size()));
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        HALVORN_THROW("Could not find file " + path);
    const std::string canonical = CanonicalPathOrSame(path);
    // A constants file met again on its own include chain would be read forever.
    if (std::find(chain.begin(), chain.end(), canonical) != chain.end())
        HALVORN_THROW("Include cycle in actions constants files: " + JoinChain(chain, canonical));

    XmlDocument document;
    std::string buffer;
    if (!xml_tools::ParseFile(path, document, buffer, false))
        HALVORN_THROW("Failed to read file " + path);
    const XmlNode* top = document.first_node();
    while (top != nullptr && top->type() != rapidxml::node_element)
        top = top->next_sibling();
    if (top == nullptr)
        HALVORN_THROW("File " + path + " has no root node.");

    chain.push_back(canonical);
    const bool complete = ParseConstants(*top, shared, folder, chain);
    chain.pop_back();
    return complete;
}

} // namespace Halvorn::WrapperLib
