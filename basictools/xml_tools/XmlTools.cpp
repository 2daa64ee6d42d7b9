#include "xml_tools/XmlTools.h"

#include "CException.h"
#include "Log.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace Halvorn
{

namespace
{
constexpr int kKeepAllFlags =
    rapidxml::parse_declaration_node | rapidxml::parse_comment_nodes | rapidxml::parse_doctype_node |
    rapidxml::parse_pi_nodes;

constexpr size_t kMaxLocationLength = 100;

/** Parses the NUL-terminated `text` in place; parse errors become ThrowParseError with `fileName`. */
void ParseInPlace(XmlDocument& document, std::string& text, bool keepAllNodes, std::string_view fileName)
{
    try
    {
        if (keepAllNodes)
            document.parse<kKeepAllFlags>(text.data());
        else
            document.parse<rapidxml::parse_default>(text.data());
    }
    catch (const rapidxml::parse_error& error)
    {
        xml_tools::ThrowParseError(error, text, fileName);
    }
}

struct FileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};
} // namespace

std::string ReadFileContent(const std::string& path)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return {};
    // Folders and devices open fine but have no meaningful size.
    struct stat info {};
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    if (fseeko(file.get(), 0, SEEK_END) != 0)
        return {};
    const off_t size = ftello(file.get());
    if (size <= 0 || fseeko(file.get(), 0, SEEK_SET) != 0)
        return {};

    std::string content(static_cast<size_t>(size), '\0');
    const size_t read = std::fread(content.data(), 1, content.size(), file.get());
    if (read != content.size())
    {
        const char* what = std::feof(file.get()) ? "Unexpected end of file while reading: " : "Error reading: ";
        CLog::GetInstance()->LogIfEnabled("description", CLog::kError, what, path);
    }
    return content;
}

namespace xml_tools
{

bool ParseFile(const std::string& path, XmlDocument& document, std::string& buffer, bool keepAllNodes)
{
    buffer = ReadFileContent(path);
    if (buffer.empty())
        return false;
    ParseInPlace(document, buffer, keepAllNodes, path);
    return true;
}

XmlNode* LoadRootNode(const std::string& path, XmlDocument& document, std::string& buffer, bool keepAllNodes)
{
    if (!ParseFile(path, document, buffer, keepAllNodes))
        return nullptr;
    for (XmlNode* node = document.first_node(); node != nullptr; node = node->next_sibling())
    {
        if (XMLUtils::HasName(*node, "rootnode"))
            return node;
    }
    return nullptr;
}

std::unique_ptr<ParsedXmlDocument> ParseString(std::string text, bool keepAllNodes)
{
    auto parsed = std::make_unique<ParsedXmlDocument>(std::move(text));
    ParseInPlace(parsed->mDocument, parsed->mText, keepAllNodes, "<string>");
    XmlNode* first = parsed->mDocument.first_node();
    if (first != nullptr && first->type() == rapidxml::node_declaration)
        first = first->next_sibling();
    parsed->mRoot = first;
    return parsed;
}

void ThrowParseError(const rapidxml::parse_error& error, std::string_view text, std::string_view fileName)
{
    std::string location;
    const char* where = error.where<char>();
    if (where != nullptr && where >= text.data() && where <= text.data() + text.size())
    {
        const size_t start = static_cast<size_t>(where - text.data());
        const size_t limit = std::min(text.size(), start + kMaxLocationLength);
        size_t stop = start;
        while (stop < limit && text[stop] != '\0' && text[stop] != '\n')
        {
            ++stop;
            if (text[stop - 1] == '>')
                break;
        }
        location.assign(text.substr(start, stop - start));
    }
    std::string message = "Failed to parse file: ";
    message += fileName;
    message += "\nwith message: \"";
    message += error.what();
    message += "\"\nat location: ";
    message += location;
    HALVORN_THROW(message);
}

void CheckRequiredNode(const XmlNode* node, const char* file, int line, std::string_view name, std::string_view context)
{
    if (node != nullptr)
        return;
    std::string message;
    if (!context.empty())
    {
        message += context;
        message += ": ";
    }
    message += "Node (";
    message += name;
    message += ") required not defined ";
    throw CException(message, file, line);
}

XmlNode* GetRequiredNode(const XmlNode* parent, const char* file, int line, std::string_view name,
                         std::string_view context)
{
    XmlNode* found = nullptr;
    for (XmlNode* child : XMLUtils::GetChildNodes(parent, name))
    {
        if (child->type() == rapidxml::node_element)
        {
            found = child;
            break;
        }
    }
    CheckRequiredNode(found, file, line, name, context);
    return found;
}

std::string GetRequiredAttributeValue(const XmlNode* node, std::string_view name)
{
    const XmlAttribute* attribute = XMLUtils::FindAttribute(node, name);
    XMLUtils::ThrowRequiredAttributeMissing(attribute, __FILE__, __LINE__, name, {});
    return std::string(attribute->value(), attribute->value_size());
}

bool ParseBool(std::string_view value, std::string_view nodeName, std::string_view attributeName)
{
    if (value == "1" || value == "true")
        return true;
    if (value == "0" || value == "false")
        return false;
    HALVORN_THROW("Invalid argument for attribute " + std::string(attributeName) + " in node " + std::string(nodeName) +
                  ": required one of 0, false, 1, true instead of : " + std::string(value));
}

bool ParseBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName)
{
    if (attribute == nullptr)
        HALVORN_THROW("Attribute empty for node " + std::string(nodeName));
    return ParseBool(std::string_view(attribute->value(), attribute->value_size()), nodeName,
                     std::string_view(attribute->name(), attribute->name_size()));
}

bool GetNonEmptyAttribute(const XmlAttribute* attribute, std::string_view nodeName)
{
    return ParseBoolAttribute(attribute, nodeName);
}

bool GetVersionAttribute(const XmlNode* node, int& major, int& minor, int& patch)
{
    const std::string text = GetRequiredAttributeValue(node, "version");
    const size_t first = text.find('.');
    if (first == std::string::npos)
        HALVORN_THROW("Version without . : " + text);
    const size_t second = first + 1 < text.size() ? text.find('.', first + 1) : std::string::npos;
    if (second == std::string::npos)
        HALVORN_THROW("Version without 2 . : " + text);
    // std::stoi stops at the next '.', and throws std::invalid_argument for a part without digits.
    major = std::stoi(text.substr(0, first));
    minor = std::stoi(text.substr(first + 1));
    patch = std::stoi(text.substr(second + 1));
    return true;
}

std::string GetPredefinedStyleTitle(const XmlNode* node)
{
    if (node == nullptr)
        return {};
    const char* attributeName = XMLUtils::HasName(*node, "predefined-style") ? "title" : "predefined-style";
    const XmlAttribute* attribute = XMLUtils::FindAttribute(node, attributeName);
    if (attribute == nullptr)
        return {};
    return std::string(attribute->value(), attribute->value_size());
}

} // namespace xml_tools

namespace XMLUtils
{
void ThrowRequiredAttributeMissing(const XmlAttribute* attribute, const char* file, int line, std::string_view name,
                                   std::string_view context)
{
    if (attribute != nullptr)
        return;
    std::string message;
    if (!context.empty())
    {
        message += context;
        message += ": ";
    }
    message += "Attribute (";
    message += name;
    message += ") required not defined";
    throw CException(message, file, line);
}
} // namespace XMLUtils

} // namespace Halvorn
