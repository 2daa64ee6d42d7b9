#include "Utils/XMLComponentLookup.h"

#include "Log.h"
#include "Utils/XMLAttributes.h"
#include "Utils/XMLForLoop.h"

#include <filesystem>
#include <set>
#include <system_error>

namespace Halvorn
{

namespace
{
constexpr int kKeepAllFlags = rapidxml::parse_declaration_node | rapidxml::parse_comment_nodes |
                              rapidxml::parse_doctype_node | rapidxml::parse_pi_nodes;

bool IsElement(const XmlNode* node)
{
    return node->type() == rapidxml::node_element;
}

XmlNode* FirstChildElement(const XmlNode* node)
{
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
        if (IsElement(child))
            return child;
    return nullptr;
}

XmlNode* NextSiblingElement(const XmlNode* node)
{
    for (XmlNode* sibling = node->next_sibling(); sibling != nullptr; sibling = sibling->next_sibling())
        if (IsElement(sibling))
            return sibling;
    return nullptr;
}

/** The element after `node` in a pre-order walk of the subtree of `top`; no recursion, so depth is harmless. */
XmlNode* NextInPreOrder(XmlNode* node, const XmlNode* top)
{
    if (XmlNode* child = FirstChildElement(node))
        return child;
    while (node != top)
    {
        if (XmlNode* sibling = NextSiblingElement(node))
            return sibling;
        node = node->parent();
    }
    return nullptr;
}

std::string JoinPath(const std::string& folder, const std::string& fileName)
{
    if (folder.empty())
        return fileName;
    return folder.back() == '/' ? folder + fileName : folder + "/" + fileName;
}

/** One name per file, however the includes spell its path ("a.xml", "./a.xml", "sub/../a.xml"). */
std::string FileKey(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::path(path).lexically_normal().string() : canonical.string();
}

XmlNode* FindRootNode(const ParsedXmlDocument& document)
{
    for (XmlNode* node = document.mDocument.first_node(); node != nullptr; node = node->next_sibling())
        if (IsElement(node) && XMLUtils::HasName(*node, "rootnode"))
            return node;
    return nullptr;
}

/** Searches one pass of each <for> loop of `scope` until the title turns up. */
bool SearchLoops(XmlNode* scope, std::string_view title, BasicShared& context, ComponentLookupResult& result)
{
    for (XmlNode* forNode : XMLUtils::CollectNodesByName(scope, "for"))
    {
        std::vector<ForSource> sources = XMLUtils::ExpandForLoops(forNode, context);
        XMLUtils::RunForLoop(sources, context, true,
                             [&]
                             {
                                 result.mNode = XMLUtils::FindNodeByTitle(scope, title, context);
                                 if (result.mNode == nullptr)
                                     return true;
                                 for (const ForSource& source : sources)
                                     result.mLoopValues[source.mName] = source.mCurrent;
                                 return false;
                             });
        if (result.mNode != nullptr)
            return true;
    }
    return false;
}

ComponentLookupResult Search(const std::string& folder, const std::string& fileName, std::string_view title,
                             std::string_view sectionName, XmlDocumentHolder& holder, BasicShared& context,
                             bool skipOwnSearch, bool followIncludes, std::set<std::string>& expandedFiles)
{
    ComponentLookupResult result;
    const std::string path = JoinPath(folder, fileName);
    if (followIncludes && !expandedFiles.insert(FileKey(path)).second)
    {
        CLog::GetInstance()->LogIfEnabled("description", CLog::kWarning, "[XML] Includes of ", path,
                                          " already searched (include cycle), skipped");
        return result;
    }
    if (!LoadXmlDocument(path, holder, false))
        return result;
    XmlNode* root = FindRootNode(*holder);
    if (root == nullptr)
        return result;
    XmlNode* section = XMLUtils::GetChildNodes(root, sectionName).front();

    if (!skipOwnSearch)
    {
        XmlNode* scope = section != nullptr ? section : root;
        result.mNode = XMLUtils::FindNodeByTitle(scope, title, context);
        if (result.mNode == nullptr)
            SearchLoops(scope, title, context, result);
        if (result.mNode != nullptr)
        {
            result.mFile = fileName;
            return result;
        }
    }
    if (!followIncludes)
        return result;

    XmlNode* container = sectionName == "components" ? section : XMLUtils::GetChildNodes(root, "components").front();
    // Copied now: every load below frees this document.
    std::vector<std::string> includes;
    {
        for (XmlNode* include : XMLUtils::CollectNodesByName(container, "xmlfile_component"))
        {
            if (const XmlAttribute* name = XMLUtils::FindAttribute(include, "filename"))
                includes.emplace_back(name->value(), name->value_size());
        }
    }
    for (const std::string& include : includes)
    {
        result = Search(folder, include, title, sectionName, holder, context, false, false, expandedFiles);
        if (result.mNode != nullptr)
            return result;
    }
    for (const std::string& include : includes)
    {
        result = Search(folder, include, title, sectionName, holder, context, true, true, expandedFiles);
        if (result.mNode != nullptr)
            return result;
    }
    return result;
}
} // namespace

bool LoadXmlDocument(const std::string& path, XmlDocumentHolder& holder, bool keepAllNodes)
{
    std::string text = ReadFileContent(path);
    if (text.empty())
        return false;
    auto document = std::make_unique<ParsedXmlDocument>(std::move(text));
    try
    {
        if (keepAllNodes)
            document->mDocument.parse<kKeepAllFlags>(document->mText.data());
        else
            document->mDocument.parse<rapidxml::parse_default>(document->mText.data());
    }
    catch (const rapidxml::parse_error& error)
    {
        xml_tools::ThrowParseError(error, document->mText, path);
    }
    XmlNode* first = document->mDocument.first_node();
    if (first != nullptr && first->type() == rapidxml::node_declaration)
        first = first->next_sibling();
    document->mRoot = first;
    holder = std::move(document);
    return true;
}

namespace XMLUtils
{

XmlNode* FindNodeByTitle(XmlNode* element, std::string_view title, const BasicShared& context)
{
    for (XmlNode* node = element; node != nullptr; node = NextInPreOrder(node, element))
    {
        const XmlAttribute* attribute = FindAttribute(node, "title");
        if (attribute == nullptr)
        {
            if (title.empty())
                return node;
            continue;
        }
        std::string expanded =
            ExpandStringConstants(context, std::string_view(attribute->value(), attribute->value_size()));
        const size_t colon = expanded.find(':');
        if (colon != std::string::npos)
            expanded.resize(colon);
        if (expanded == title)
            return node;
    }
    return nullptr;
}

std::vector<XmlNode*> CollectNodesByName(XmlNode* element, std::string_view name)
{
    std::vector<XmlNode*> found;
    for (XmlNode* node = element; node != nullptr; node = NextInPreOrder(node, element))
        if (HasName(*node, name))
            found.push_back(node);
    return found;
}

ComponentLookupResult FindComponentByTitle(const std::string& folder, const std::string& fileName,
                                           std::string_view title, std::string_view sectionName,
                                           XmlDocumentHolder& holder, BasicShared& context, bool skipOwnSearch,
                                           bool followIncludes)
{
    std::set<std::string> expandedFiles;
    return Search(folder, fileName, title, sectionName, holder, context, skipOwnSearch, followIncludes, expandedFiles);
}

} // namespace XMLUtils

} // namespace Halvorn
