#include "Params/Preferences.h"

#include "Log.h"
#include "NumberText.h"
#include "Params/Base64.h"
#include "PathUtils.h"
#include "Resources.h"
#include "xml_tools/XmlTools.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>

namespace Halvorn::WrapperLib
{

namespace
{
constexpr const char* kGuiCategory = "gui";
constexpr const char* kPreferencesCategory = "Preferences ";

/** C's "%f": six decimals, a point whatever the process locale. */
std::string FormatFloat(float value)
{
    return NumberText::FormatFixed(static_cast<double>(value), 6);
}

/** Whether `path` is `folder` or lies below it (textually). */
bool IsInsideFolder(const std::string& path, const std::string& folder)
{
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/';
}

void AppendEntry(XmlDocument& document, XmlNode* root, const char* element, const std::string& name,
                 const char* attribute, const std::string& value)
{
    XmlNode* node = xml_tools::AppendNode(document, element, root);
    xml_tools::AppendAttribute(document, node, "name", name);
    xml_tools::AppendAttribute(document, node, attribute, value);
}
} // namespace

void Preferences::SetFolder(const std::string& folder)
{
    const std::string parent = GetParentFolder(folder);
    if (parent.empty())
    {
        // No parent folder: no file, rather than a fixed world-writable place.
        mFilePath.clear();
        return;
    }
    Resources* resources = Resources::GetInstance();
    if (IsInsideFolder(parent, resources->GetProgramDataPath()))
        mFilePath = parent + "/tmp/" + kFileName;
    else
        mFilePath = resources->GetProductDataFolder() + "tmp/" + kFileName;
}

void Preferences::Clear()
{
    mParamValues.clear();
    mDataValues.clear();
    mGuiValues.clear();
    mGuiStrings.clear();
}

bool Preferences::Load()
{
    Clear();
    std::ifstream file;
    if (!mFilePath.empty())
        file.open(mFilePath, std::ios::binary);
    if (!file.is_open())
    {
        CLog::GetInstance()->LogIfEnabled(kGuiCategory, CLog::kNotice, " xml pref file not found : ", mFilePath);
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    file.close();
    try
    {
        return ReadDocument(text);
    }
    catch (const std::exception& error)
    {
        CLog::GetInstance()->LogIfEnabled(kGuiCategory, CLog::kError, "[XML] Error on parse preferences file ",
                                          mFilePath, " : ", error.what());
    }
    catch (...)
    {
        CLog::GetInstance()->LogIfEnabled(kGuiCategory, CLog::kError, "[XML] Error on parse preferences file ",
                                          mFilePath);
    }
    return false;
}

bool Preferences::ReadDocument(const std::string& text)
{
    std::unique_ptr<ParsedXmlDocument> parsed;
    if (!text.empty())
    {
        try
        {
            parsed = xml_tools::ParseString(text, false);
        }
        catch (const std::exception&)
        {
            parsed.reset(); // reported below as a file that is not a preferences document
        }
    }
    const XmlNode* root = parsed != nullptr ? XMLUtils::GetChildNodes(&parsed->mDocument, "rootnode").front() : nullptr;
    if (root == nullptr || root->type() != rapidxml::node_element)
    {
        CLog::GetInstance()->LogIfEnabled(kGuiCategory, CLog::kError,
                                          " Error on opening preferences XML file : ", mFilePath);
        return false;
    }

    for (const XmlNode* node : XMLUtils::GetChildNodes(root, ""))
    {
        if (node->type() != rapidxml::node_element)
            continue;
        const std::string name = xml_tools::GetRequiredAttributeValue(node, "name");
        if (const XmlAttribute* data = XMLUtils::FindAttribute(node, "data"))
        {
            std::vector<uint8_t> bytes;
            if (!Base64::Decode(std::string_view(data->value(), data->value_size()), bytes))
            {
                // A damaged block is dropped whole: applying a truncated one would corrupt the parameter.
                CLog::GetInstance()->LogIfEnabled(kPreferencesCategory, CLog::kError,
                                                  " Error while reading preference (bad data for data pref ", name,
                                                  ")");
                continue;
            }
            mDataValues.emplace_back(name, std::move(bytes));
            continue;
        }
        const std::string value = xml_tools::GetRequiredAttributeValue(node, "value");
        if (XMLUtils::HasName(*node, "guiStr"))
            mGuiStrings[name] = value;
        else if (XMLUtils::HasName(*node, "param"))
            mParamValues.emplace_back(name, static_cast<float>(NumberText::ToDouble(value)));
        else if (XMLUtils::HasName(*node, "gui"))
            mGuiValues[name] = static_cast<float>(NumberText::ToDouble(value));
    }
    return true;
}

bool Preferences::Save()
{
    try
    {
        return WriteDocument();
    }
    catch (const std::exception& error)
    {
        CLog::GetInstance()->LogIfEnabled(kGuiCategory, CLog::kError, "[XML] Error on write preferences file ",
                                          mFilePath, " : ", error.what());
    }
    catch (...)
    {
        CLog::GetInstance()->LogIfEnabled(kGuiCategory, CLog::kError, "[XML] Error on write preferences file ",
                                          mFilePath);
    }
    return false;
}

bool Preferences::WriteDocument()
{
    auto document = std::make_unique<XmlDocument>();
    XmlNode* root = xml_tools::CreateDocument(document);
    if (root == nullptr)
    {
        CLog::GetInstance()->LogIfEnabled(kGuiCategory, CLog::kError, " Error on opening XML document.");
        return false;
    }
    for (const auto& [name, value] : mParamValues)
        AppendEntry(*document, root, "param", name, "value", FormatFloat(value));
    for (const auto& [name, value] : mGuiValues)
        AppendEntry(*document, root, "gui", name, "value", FormatFloat(value));
    for (const auto& [name, text] : mGuiStrings)
        AppendEntry(*document, root, "guiStr", name, "value", text);
    for (const auto& [name, bytes] : mDataValues)
        AppendEntry(*document, root, "param", name, "data", Base64::Encode(bytes.data(), bytes.size()));

    bool written = false;
    if (!mFilePath.empty())
    {
        const std::string folder = GetParentFolder(mFilePath);
        written = (folder.empty() || CreateFolders(folder)) && xml_tools::WriteFile(mFilePath, document);
    }
    if (!written)
    {
        CLog::GetInstance()->LogIfEnabled(kGuiCategory, CLog::kError, " Failed to save preferences on file ",
                                          mFilePath);
        return false;
    }
    return true;
}

void Preferences::SetParam(const std::string& name, float value)
{
    for (auto& entry : mParamValues)
    {
        if (entry.first == name)
        {
            entry.second = value;
            return;
        }
    }
    mParamValues.emplace_back(name, value);
}

void Preferences::SetDataParam(const std::string& name, const uint8_t* bytes, size_t count)
{
    std::vector<uint8_t> block;
    if (bytes != nullptr && count > 0)
        block.assign(bytes, bytes + count);
    for (auto& entry : mDataValues)
    {
        if (entry.first == name)
        {
            entry.second = std::move(block);
            return;
        }
    }
    mDataValues.emplace_back(name, std::move(block));
}

bool Preferences::GetGuiValue(const std::string& name, float& out) const
{
    const auto found = mGuiValues.find(name);
    if (found == mGuiValues.end())
        return false;
    out = found->second;
    return true;
}

bool Preferences::GetGuiString(const std::string& name, std::string& out) const
{
    const auto found = mGuiStrings.find(name);
    if (found == mGuiStrings.end())
        return false;
    out = found->second;
    return true;
}

} // namespace Halvorn::WrapperLib
