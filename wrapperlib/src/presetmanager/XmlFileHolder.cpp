#include "presetmanager/XmlFileHolder.h"

#include <stdexcept>

namespace Halvorn::WrapperLib
{

namespace
{
constexpr int kKeepMarkupFlags = rapidxml::parse_declaration_node | rapidxml::parse_comment_nodes |
                                 rapidxml::parse_doctype_node | rapidxml::parse_pi_nodes;
} // namespace

XmlFileHolder::XmlFileHolder(std::string&& text, bool keepMarkupNodes, const std::string& sourceName)
    : mText(std::move(text))
{
    if (mText.empty())
        throw std::out_of_range("XmlFileHolder: empty text");
    try
    {
        // The parser writes terminating zeros into the text: it must stay where it is from now on.
        if (keepMarkupNodes)
            mDocument.parse<kKeepMarkupFlags>(mText.data());
        else
            mDocument.parse<rapidxml::parse_default>(mText.data());
    }
    catch (const rapidxml::parse_error& error)
    {
        xml_tools::ThrowParseError(error, mText, sourceName);
    }
    mRoot = mDocument.first_node();
    if (mRoot != nullptr && mRoot->type() == rapidxml::node_declaration)
        mRoot = mRoot->next_sibling();
}

bool LoadXmlFileHolder(const std::string& path, std::unique_ptr<XmlFileHolder>& slot, bool keepMarkupNodes)
{
    std::string text = ReadFileContent(path);
    if (text.empty())
        return false;
    auto holder = std::make_unique<XmlFileHolder>(std::move(text), keepMarkupNodes, path);
    slot.swap(holder);
    return true; // the previous holder goes with `holder`, after the slot moved on
}

void ReleaseXmlFileHolder(std::unique_ptr<XmlFileHolder>& slot)
{
    std::unique_ptr<XmlFileHolder> old = std::move(slot);
    slot.reset();
}

} // namespace Halvorn::WrapperLib
