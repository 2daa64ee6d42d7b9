#pragma once

#include "Utils/BasicShared.h"
#include "xml_tools/XmlTools.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Halvorn
{

/** The single owner of one parsed document; nodes taken from it live until it is replaced or freed. */
using XmlDocumentHolder = std::unique_ptr<ParsedXmlDocument>;

/**
 * Reads the whole file and parses it (keepAllNodes as in xml_tools::ParseFile) into a new
 * document that replaces the holder's. False, with the holder unchanged, for an empty or
 * unreadable file; malformed XML throws "Failed to parse file: " ... and leaves the holder
 * unchanged. Any thread, with its own holder.
 */
bool LoadXmlDocument(const std::string& path, XmlDocumentHolder& holder, bool keepAllNodes);

/** Where a widget of a given title is defined. */
struct ComponentLookupResult
{
    /** The element found (inside the caller's holder's document), or null. */
    XmlNode* mNode = nullptr;
    /** The file it was found in, as the search was given it; empty when not found. */
    std::string mFile;
    /** Loop constant -> its value in the pass that produced the element; empty outside loops. */
    StringConstantMap mLoopValues;
};

namespace XMLUtils
{

/**
 * The first element, depth first in document order from `element` itself, whose `title` (string
 * constants expanded in the context's syntax, cut before its first ':') equals `title`; null when
 * none or for a null element. Bracket-syntax expansion errors propagate.
 */
XmlNode* FindNodeByTitle(XmlNode* element, std::string_view title, const BasicShared& context);

/** The elements named `name` in the subtree of `element`, pre-order, the element itself first when it matches. */
std::vector<XmlNode*> CollectNodesByName(XmlNode* element, std::string_view name);

/**
 * Finds the element that defines the widget `title` for the diagnostic tools: in the file
 * `folder`/`fileName` (the `sectionName` child of its rootnode, or the whole rootnode), then in
 * each pass of its <for> loops (run with double constants), then level by level in the XML files
 * that its `xmlfile_component` elements include: every direct include first, then what those
 * include. Each load replaces the holder's document; after a hit the holder holds the file of the
 * element. Callers pass skipOwnSearch false and followIncludes true. A file that is missing, empty
 * or has no rootnode gives no hit; an include without `filename` is skipped; a file whose includes
 * are already being (or have been) searched is skipped with a log line, so include cycles end.
 * Parse errors, bracket-syntax title errors and <for> errors throw CException. Loop constants
 * never outlive the search. Build or tool thread; the context belongs to it.
 */
ComponentLookupResult FindComponentByTitle(const std::string& folder, const std::string& fileName,
                                           std::string_view title, std::string_view sectionName,
                                           XmlDocumentHolder& holder, BasicShared& context, bool skipOwnSearch,
                                           bool followIncludes);

} // namespace XMLUtils

} // namespace Halvorn
