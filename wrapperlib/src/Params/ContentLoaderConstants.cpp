// ContentLoader: constants, `if` conditions, included files and block indexes.

#include "Params/ContentLoader.h"

#include "LogMacros.h"
#include "Params/DescriptionXml.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>

namespace Halvorn::WrapperLib
{

using namespace DescriptionXml;

namespace
{
/** Reads one `double` constant; an existing one is skipped only with `ignore-if-exists` "1". */
void ReadDoubleConstant(const XmlNode& node, const std::string& name, ContentLoader::SPredefinedInfo& info)
{
    const bool exists = info.mDoubleConstants.find(name) != info.mDoubleConstants.end();
    if (exists && TextOf(FindAttribute(node, "ignore-if-exists")) == "1")
        return;
    const std::string valueText = RequiredText(node, "value");
    const double value = Evaluate(valueText, info.mDoubleConstants);
    if (ArithmeticExpression::ReadConstantName(name) != name)
        HALVORN_THROW("Invalid arithmetic constant name \"" + name +
                      "\": contains reserved characters ( ()*/\\%+-<>=!&|)");
    if (!info.mDoubleConstants.emplace(name, value).second)
        HALVORN_THROW("Arithmetic constant \"" + name + "\" already exists !");
}

/** Reads one `string` constant; no name may contain another (they are replaced by plain search). */
void ReadStringConstant(const XmlNode& node, const std::string& name, ContentLoader::SPredefinedInfo& info)
{
    const bool exists = info.mStringConstants.find(name) != info.mStringConstants.end();
    if (exists && TextOf(FindAttribute(node, "ignore-if-exists")) == "1")
        return;
    const std::string valueText = RequiredText(node, "value");
    std::string value = ReplaceConstants(valueText, info.mStringConstants);
    for (const auto& [defined, text] : info.mStringConstants)
    {
        if (name.find(defined) != std::string::npos || defined.find(name) != std::string::npos)
            HALVORN_THROW("Conflict in constant names (one is a substring of the other): " + name + " vs " + defined +
                          " ");
    }
    info.mStringConstants.emplace(name, std::move(value));
}

/** "a -> b -> c" for the include chain followed by `next`. */
std::string DescribeChain(const std::vector<std::string>& chain, const std::string& next)
{
    std::string text;
    for (const std::string& path : chain)
        text += path + " -> ";
    return text + next;
}
} // namespace

bool ContentLoader::ParseConstants(const XmlNode& element, SPredefinedInfo& info)
{
    const XmlNode* constants = FirstElement(element, "constants");
    if (constants == nullptr)
        return true;
    for (XmlNode* child = constants->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view kind = NameOf(*child);
        if (kind == "xmlfile")
        {
            std::string canonical;
            XmlNode* root = LoadXmlFile(*child, info, canonical);
            IncludeScope scope(info, canonical);
            // An unsupported element ends only the included file's constants.
            ParseConstants(*root, info);
            continue;
        }
        const std::string name = RequiredText(*child, "name");
        if (name.empty() || name[0] == '-' || std::isdigit(static_cast<unsigned char>(name[0])))
            HALVORN_THROW("Constants can't begin with a '-' or a number: " + name);
        if (kind == "double")
            ReadDoubleConstant(*child, name, info);
        else if (kind == "string")
            ReadStringConstant(*child, name, info);
        else
        {
            HLOG_ERROR("gui",
                       "[XML] Constants Node not supported in param xml: " + std::string(kind) + " title = " + name);
            return false;
        }
    }
    return true;
}

bool ContentLoader::EvaluateIfCondition(const XmlNode& ifNode, const SPredefinedInfo& info)
{
    const std::string text = RequiredText(ifNode, "constant", "if");
    const double value = Evaluate(ReplaceConstants(text, info.mStringConstants), info.mDoubleConstants);
    // Truncated toward zero: 1.9 counts as 1, -0.5 as 0.
    if (!(value > -1.0 && value < 2.0))
        HALVORN_THROW("<if>: constant must evaluate to 0 or 1.");
    return std::trunc(value) == 1.0;
}

XmlNode* ContentLoader::LoadXmlFile(const XmlNode& node, SPredefinedInfo& info, std::string& canonicalPath)
{
    namespace fs = std::filesystem;
    const std::string fileName = RequiredText(node, "filename");
    const std::string path = (fs::path(info.mCurrentFilePath).parent_path() / fileName).string();
    std::error_code error;
    if (!fs::exists(path, error))
        HALVORN_THROW("xml file '" + path + "' not found.");
    const fs::path canonical = fs::canonical(path, error);
    if (error)
        HALVORN_THROW("xml file '" + path + "' not found.");
    canonicalPath = canonical.string();

    // A file that (directly or not) includes itself would be read without end. Only the files being
    // read count: including one file from several places is fine.
    for (const std::string& open : info.mIncludeChain)
    {
        if (open == canonicalPath)
            HALVORN_THROW("Include cycle: xml file '" + path +
                          "' is already being read: " + DescribeChain(info.mIncludeChain, canonicalPath));
    }

    std::unique_ptr<XmlFileHolder>& slot = info.mIncludedDocuments[canonicalPath];
    if (!slot && !LoadXmlFileHolder(canonicalPath, slot, false))
    {
        info.mIncludedDocuments.erase(canonicalPath);
        HALVORN_THROW("Failed to parse xml file '" + path + "'");
    }
    for (XmlNode* top = slot->mDocument.first_node(); top != nullptr; top = top->next_sibling())
    {
        if (top->type() == rapidxml::node_element)
            return top;
    }
    HALVORN_THROW("xml file '" + path + "' has no root node.");
}

std::string ContentLoader::SubstituteBlockIndex(const std::string& text, const std::string& blockPath, int32_t offset)
{
    static constexpr std::string_view kToken = "IDX_";
    std::string result = text;
    size_t position = 0;
    while ((position = result.find(kToken, position)) != std::string::npos)
    {
        const size_t nameStart = position + kToken.size();
        const size_t end = std::min(result.find_first_of("_ \t", nameStart), result.find(kToken, nameStart));
        const std::string name =
            result.substr(nameStart, end == std::string::npos ? std::string::npos : end - nameStart);
        if (name.empty())
            HALVORN_THROW("Empty block name in '" + text + "' for parameter " + blockPath);

        // The block's instance number follows its name in the path; "Op" must not match "Oper3".
        size_t at = 0;
        size_t found = std::string::npos;
        while ((at = blockPath.find(name, at)) != std::string::npos)
        {
            const size_t after = at + name.size();
            if (after == blockPath.size() || std::isdigit(static_cast<unsigned char>(blockPath[after])))
            {
                found = after;
                break;
            }
            ++at;
        }
        if (found == std::string::npos)
            HALVORN_THROW("Couldn't find idx in block " + name + " for parameter " + blockPath);
        size_t digitsEnd = found;
        while (digitsEnd < blockPath.size() && std::isdigit(static_cast<unsigned char>(blockPath[digitsEnd])))
            ++digitsEnd;
        const std::string digits = blockPath.substr(found, digitsEnd - found);
        int64_t index = 0;
        for (char digit : digits)
        {
            index = index * 10 + (digit - '0');
            if (index > std::numeric_limits<int32_t>::max())
                break;
        }
        if (digits.empty() || index > std::numeric_limits<int32_t>::max())
            HALVORN_THROW("Bad block index for parameter " + blockPath + ": " + digits);

        const std::string number = std::to_string(index + offset);
        result.replace(position, kToken.size() + name.size(), number);
        position += number.size();
    }
    return result;
}

} // namespace Halvorn::WrapperLib
