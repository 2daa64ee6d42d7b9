#include "xml_tools/XMLReader.h"

#include "LogMacros.h"

#include <fstream>

namespace Halvorn
{

XMLReader::XMLReader(const std::string& path)
{
    if (!std::ifstream(path, std::ios::binary).is_open())
    {
        HLOG_ERROR("gui", " File not found : " + path);
        return;
    }
    mDocument = std::make_unique<XmlDocument>();
    if (xml_tools::ParseFile(path, *mDocument, mFileContent, false))
    {
        for (XmlNode* node = mDocument->first_node(); node != nullptr; node = node->next_sibling())
        {
            if (XMLUtils::HasName(*node, "rootnode"))
            {
                mRootNode = node;
                mIsLoaded = true;
                return;
            }
        }
    }
    mRootNode = nullptr;
    HLOG_ERROR("gui", " Error on opening XML file : " + path);
}

XMLReader::~XMLReader() = default;

} // namespace Halvorn
