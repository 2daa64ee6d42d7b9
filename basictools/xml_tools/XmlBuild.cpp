// Building, copying and printing documents (part of xml_tools).
#include "xml_tools/XmlTools.h"

#include <rapidxml/rapidxml_print.hpp>

#include <iterator>

namespace Halvorn::xml_tools
{

namespace
{
/** A copy of `text` in the document's memory (RapidXML keeps pointers, not strings). */
const char* CopyIntoDocument(XmlDocument& document, std::string_view text)
{
    if (text.empty())
        return "";
    return document.allocate_string(text.data(), text.size());
}
} // namespace

XmlNode* CreateDocument(XmlDocument* document)
{
    if (document == nullptr)
        return nullptr;
    XmlNode* declaration = document->allocate_node(rapidxml::node_declaration);
    document->append_node(declaration);
    AppendAttribute(*document, declaration, "version", "1.0");
    AppendAttribute(*document, declaration, "encoding", "utf-8");
    return AppendNode(*document, "rootnode", document);
}

XmlNode* AppendNode(XmlDocument& document, std::string_view name, XmlNode* parent)
{
    XmlNode* node = document.allocate_node(rapidxml::node_element, CopyIntoDocument(document, name), nullptr,
                                           name.size(), 0);
    if (parent != nullptr)
        parent->append_node(node);
    return node;
}

void AppendAttribute(XmlDocument& document, XmlNode* node, std::string_view name, std::string_view value)
{
    XmlAttribute* attribute = document.allocate_attribute(CopyIntoDocument(document, name),
                                                          CopyIntoDocument(document, value), name.size(), value.size());
    node->append_attribute(attribute);
}

XmlNode* CopyNode(XmlDocument& document, std::string_view name, XmlNode* newParent, const XmlNode* source)
{
    XmlNode* copy = AppendNode(document, name, newParent);
    if (source == nullptr)
        return copy;
    for (const XmlAttribute* attribute : XMLUtils::GetAttributes(source, {}))
    {
        AppendAttribute(document, copy, std::string_view(attribute->name(), attribute->name_size()),
                        std::string_view(attribute->value(), attribute->value_size()));
    }
    for (const XmlNode* child : XMLUtils::GetChildNodes(source, {}))
        CopyNode(document, std::string_view(child->name(), child->name_size()), copy, child);
    return copy;
}

std::string PrintToString(const XmlDocument& document)
{
    std::string text;
    rapidxml::print(std::back_inserter(text), document, 0);
    return text;
}

bool WriteFile(const std::string& path, const XmlDocument* document)
{
    if (document == nullptr)
        return false;
    return WriteFileAtomically(path, PrintToString(*document));
}

} // namespace Halvorn::xml_tools
