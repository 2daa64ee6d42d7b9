#pragma once

#include "xml_tools/XmlTools.h"

#include <memory>
#include <string>

namespace Halvorn
{

/**
 * Loads one XML data file and keeps its parsed document alive as long as the reader lives; hands
 * out the top-level element named "rootnode". Nothing is cached between readers.
 *
 * A missing file or one without a top-level "rootnode" is logged (category "gui", error) and
 * leaves mIsLoaded false; a syntax error propagates out of the constructor as CException.
 * Not copied or moved (the nodes point into mFileContent); one thread at a time.
 */
class XMLReader
{
public:
    /** Loads `path`. Throws CException on malformed XML. */
    explicit XMLReader(const std::string& path);
    virtual ~XMLReader();

    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    /** True only when the file was parsed and a top-level "rootnode" was found. */
    bool mIsLoaded = false;
    /** The parsed document; null when the file could not be opened. */
    std::unique_ptr<XmlDocument> mDocument;
    /** The file text, parsed in place: node names and values point into it. */
    std::string mFileContent;
    /** The "rootnode" element (not owned), or null. */
    XmlNode* mRootNode = nullptr;
};

} // namespace Halvorn
