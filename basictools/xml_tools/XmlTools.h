#pragma once

#include "xml_tools/XmlRanges.h"
#include "xml_tools/XmlTextEdit.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace Halvorn
{

using XmlDocument = rapidxml::xml_document<char>;
using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;

/**
 * The whole content of a file ("rb"), or the empty string when it cannot be opened, is not a
 * regular file or its size cannot be read. A short read logs an error in the category
 * "description" and keeps the full size (the unread tail is zero bytes). Any thread.
 */
std::string ReadFileContent(const std::string& path);

/**
 * A parsed document together with the text it was parsed in place from: the two live and die
 * together. Neither copied nor moved (the nodes point into the text); hold it by pointer.
 */
struct ParsedXmlDocument
{
    explicit ParsedXmlDocument(std::string text) : mText(std::move(text)) {}
    ParsedXmlDocument(const ParsedXmlDocument&) = delete;
    ParsedXmlDocument& operator=(const ParsedXmlDocument&) = delete;

    std::string mText;
    XmlDocument mDocument;
    /** The first top-level node that is not the XML declaration; null for an empty document. */
    XmlNode* mRoot = nullptr;
};

namespace xml_tools
{

/**
 * Reading, checking, building and printing XML documents with RapidXML. No state of its own; a
 * document must not be used by two threads at once. Errors throw CException.
 *
 * Parse modes: keepAllNodes true also keeps the XML declaration, comments, the DOCTYPE and
 * processing instructions as nodes (for files read in order to be written back); false skips
 * them. Both translate entities, keep element text as data nodes, skip a UTF-8 byte-order mark and
 * do not compare closing tags with their opening tags.
 */

/**
 * Reads `path` into `buffer` and parses it in place into `document`.
 * @return false, without parsing, when the file is missing, unreadable or empty.
 * Throws the ThrowParseError exception on malformed XML.
 */
bool ParseFile(const std::string& path, XmlDocument& document, std::string& buffer, bool keepAllNodes);

/**
 * ParseFile, then the first top-level node named exactly "rootnode"; null when there is none or
 * ParseFile was false.
 */
XmlNode* LoadRootNode(const std::string& path, XmlDocument& document, std::string& buffer, bool keepAllNodes);

/** Parses `text` (moved into the result). Errors name the file "<string>". */
std::unique_ptr<ParsedXmlDocument> ParseString(std::string text, bool keepAllNodes);

/**
 * Throws CException "Failed to parse file: " + fileName + "\nwith message: \"" + message +
 * "\"\nat location: " + the text from the error position up to and including the next '>', stopping
 * before a NUL or line feed, at most 100 characters.
 */
[[noreturn]] void ThrowParseError(const rapidxml::parse_error& error, std::string_view text, std::string_view fileName);

/**
 * Returns when `node` is not null; otherwise throws CException at the caller's `file` and `line`:
 * (context + ": " when given) + "Node (" + name + ") required not defined ".
 */
void CheckRequiredNode(const XmlNode* node, const char* file, int line, std::string_view name,
                       std::string_view context = {});

/** The first child element of `parent` named `name`; throws as CheckRequiredNode when it or the parent is missing. */
XmlNode* GetRequiredNode(const XmlNode* parent, const char* file, int line, std::string_view name,
                         std::string_view context = {});

/**
 * A copy of the value of the first attribute named exactly `name`; throws
 * "Attribute (" + name + ") required not defined" when there is none.
 */
std::string GetRequiredAttributeValue(const XmlNode* node, std::string_view name);

/**
 * Exactly "1"/"true" -> true and "0"/"false" -> false; anything else throws "Invalid argument for
 * attribute " + attributeName + " in node " + nodeName + ": required one of 0, false, 1, true instead of : " + value.
 */
bool ParseBool(std::string_view value, std::string_view nodeName, std::string_view attributeName);

/** ParseBool of the attribute's value; a null attribute throws "Attribute empty for node " + nodeName. */
bool ParseBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName);

/** The same as ParseBoolAttribute (the name the parameter model uses). */
bool GetNonEmptyAttribute(const XmlAttribute* attribute, std::string_view nodeName);

/**
 * Reads the required attribute "version" as major.minor.patch. It needs at least two dots
 * ("Version without . : ", "Version without 2 . : " + text); further parts are ignored. A part
 * without leading digits makes std::stoi throw std::invalid_argument. Returns true.
 */
bool GetVersionAttribute(const XmlNode* node, int& major, int& minor, int& patch);

/**
 * The title of a "predefined-style" element, or the "predefined-style" attribute of any other
 * element; empty for a null node or a missing attribute.
 */
std::string GetPredefinedStyleTitle(const XmlNode* node);

/**
 * Appends the declaration (version "1.0", encoding "utf-8") and a "rootnode" element; returns the
 * latter (null for a null document).
 */
XmlNode* CreateDocument(XmlDocument* document);
inline XmlNode* CreateDocument(const std::unique_ptr<XmlDocument>& document)
{
    return CreateDocument(document.get());
}

/** A new element named `name` (copied into the document), appended as the last child of `parent` when given. */
XmlNode* AppendNode(XmlDocument& document, std::string_view name, XmlNode* parent);

/** Appends the attribute `name` = `value` (both copied into the document) as the node's last attribute. */
void AppendAttribute(XmlDocument& document, XmlNode* node, std::string_view name, std::string_view value);

/**
 * Appends under `newParent` an element `name` with the attributes of `source` and, recursively,
 * copies of its children under their own names. Element text is not copied; data and comment
 * children become elements with their (possibly empty) names. Returns the new element.
 */
XmlNode* CopyNode(XmlDocument& document, std::string_view name, XmlNode* newParent, const XmlNode* source);

/** The document printed with RapidXML's default format (one node per line, tab indentation). */
std::string PrintToString(const XmlDocument& document);

/**
 * Prints the document to `path`: written to a temporary file beside it and renamed over it (the
 * file's mode is kept; a symbolic link is written through). False for a null document or on any
 * failure, in which case the existing file is left as it was.
 */
bool WriteFile(const std::string& path, const XmlDocument* document);
inline bool WriteFile(const std::string& path, const std::unique_ptr<XmlDocument>& document)
{
    return WriteFile(path, document.get());
}

} // namespace xml_tools

namespace XMLUtils
{
/**
 * Returns when `attribute` is not null; otherwise throws CException at `file`:`line` with
 * (context + ": " when not empty) + "Attribute (" + name + ") required not defined".
 */
void ThrowRequiredAttributeMissing(const XmlAttribute* attribute, const char* file, int line, std::string_view name,
                                   std::string_view context);
} // namespace XMLUtils

} // namespace Halvorn
