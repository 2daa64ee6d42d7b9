#pragma once

#include "xml_tools/XmlTools.h"

#include <memory>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * One XML file kept in memory: its whole text, the document parsed in place from that text (names
 * and values point into it) and the document's root node. Created on the heap and owned through a
 * slot (a std::unique_ptr that belongs to the caller); never copied or moved. Node and attribute
 * pointers taken from a holder stay valid until it is destroyed. One thread at a time.
 */
class XmlFileHolder
{
public:
    /**
     * Takes over `text`, parses it and sets the root. keepMarkupNodes also keeps the declaration,
     * comments, DOCTYPE and processing instructions as nodes. `sourceName` names the text in a parse
     * error, which throws CException "Failed to parse file: " + sourceName + ... An empty text throws
     * std::out_of_range before anything is parsed.
     */
    XmlFileHolder(std::string&& text, bool keepMarkupNodes, const std::string& sourceName);

    XmlFileHolder(const XmlFileHolder&) = delete;
    XmlFileHolder& operator=(const XmlFileHolder&) = delete;

    XmlDocument mDocument;
    std::string mText;
    /** The first top-level node, or the one after it when that is the XML declaration; null for none. */
    XmlNode* mRoot = nullptr;
};

/**
 * Reads `path` whole and, when that gives a non-empty text, builds a holder from it and puts it into
 * `slot`, destroying the holder the slot held. False (slot untouched) when the file is missing,
 * unreadable or empty. A parse error throws CException and leaves the slot untouched.
 */
bool LoadXmlFileHolder(const std::string& path, std::unique_ptr<XmlFileHolder>& slot, bool keepMarkupNodes);

/** Destroys the slot's holder, if any, and leaves the slot empty. */
void ReleaseXmlFileHolder(std::unique_ptr<XmlFileHolder>& slot);

} // namespace Halvorn::WrapperLib
