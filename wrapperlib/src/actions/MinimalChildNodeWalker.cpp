#include "actions/MinimalChildNodeWalker.h"

#include "CException.h"
#include "Log.h"
#include "Utils/XMLArrays.h"
#include "Utils/XMLAttributes.h"
#include "Utils/XMLConstants.h"
#include "Utils/XMLForLoop.h"
#include "math/ArithmeticExpression.h"

#include <cmath>
#include <string>

namespace Halvorn::WrapperLib
{

namespace
{
constexpr const char* kArraysRefused =
    "<array> and <replace> nodes are not supported in this context. Use <for> instead.";
constexpr std::string_view kTemplatePrefix = "template:";

std::string_view NameOf(const XmlNode& node)
{
    return std::string_view(node.name(), node.name_size());
}

bool HasChild(const XmlNode& node, std::string_view name)
{
    return !XMLUtils::GetChildNodes(&node, name).empty();
}

std::string AttributeText(const XmlAttribute* attribute)
{
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

/** Attribute name of variable `index` of a <with>: `base` for the first, `base` + index from the second on. */
std::string WithAttributeName(const char* base, int index)
{
    return index == 1 ? std::string(base) : std::string(base) + std::to_string(index);
}

WithConstants ReadWithNode(const XmlNode& node, BasicShared& context)
{
    WithConstants constants;
    for (int index = 1;; ++index)
    {
        const std::string srcName = WithAttributeName("src", index);
        const XmlAttribute* src = XMLUtils::FindAttribute(&node, srcName);
        if (src == nullptr)
            break;
        const std::string stringName = WithAttributeName("string", index);
        const std::string doubleName = WithAttributeName("double", index);
        const std::string colorName = WithAttributeName("color", index);
        const XmlAttribute* text = XMLUtils::FindAttribute(&node, stringName);
        const XmlAttribute* number = XMLUtils::FindAttribute(&node, doubleName);
        const XmlAttribute* colour = XMLUtils::FindAttribute(&node, colorName);
        if (text == nullptr && number == nullptr && colour == nullptr)
            HALVORN_THROW("<with>: " + srcName + " needs " + stringName + " or " + doubleName + " or " + colorName +
                          ".");
        if (text != nullptr && number != nullptr)
            HALVORN_THROW("<with>: " + srcName + " can't have both " + stringName + " and " + doubleName + ".");
        if (text != nullptr && colour != nullptr)
            HALVORN_THROW("<with>: " + srcName + " can't have both " + stringName + " and " + colorName + ".");
        if (number != nullptr && colour != nullptr)
            HALVORN_THROW("<with>: " + srcName + " can't have both " + doubleName + " and " + colorName + ".");
        const std::string name = AttributeText(src);
        if (text != nullptr)
            constants.mStrings.emplace_back(name, context.ExpandConstants(AttributeText(text)));
        else if (number != nullptr)
            constants.mDoubles.emplace_back(name, XMLUtils::EvaluateNumber(context, AttributeText(number)));
        else
            HALVORN_THROW("<with>: " + colorName + " needs the UI builder's colour parser, not available here.");
    }
    return constants;
}
} // namespace

void MinimalChildNodeWalker::ProcessChildNodes(const XmlNode& node, BasicShared& context, std::string_view filter,
                                               const std::function<void(XmlNode&)>& callback, unsigned mode)
{
    if (HasChild(node, "replace") || HasChild(node, "group"))
    {
        if ((mode & kRefuseArrays) != 0)
            HALVORN_THROW(kArraysRefused);
        if (HasChild(node, "for"))
            HALVORN_THROW("Can't mix <for> and <replace> inside the same node");
        ExpandArray(node, context, filter, callback, mode);
        return;
    }
    for (XmlNode* child : XMLUtils::GetChildNodes(&node, ""))
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view name = NameOf(*child);
        if (name == "for")
            RunLoop(*child, context, filter, callback, mode);
        else if (name.size() > kTemplatePrefix.size() && name.substr(0, kTemplatePrefix.size()) == kTemplatePrefix)
            HALVORN_THROW("template: invalid id: '" + std::string(name.substr(kTemplatePrefix.size())) +
                          "' not found in the component template map");
        else if (name == "if")
            RunCondition(*child, context, filter, callback, mode);
        else if (name == "with")
            RunWith(*child, context, filter, callback, mode);
        else if (name == "array")
        {
            if ((mode & kRefuseArrays) != 0)
                HALVORN_THROW(kArraysRefused);
            ExpandArray(*child, context, filter, callback, mode);
        }
        else if (name == "message")
            WriteMessage(*child, context);
        else if (name == "attribute")
            continue;
        else if (filter.empty() || name == filter)
            callback(*child);
    }
}

void MinimalChildNodeWalker::RunLoop(const XmlNode& forNode, BasicShared& context, std::string_view filter,
                                     const std::function<void(XmlNode&)>& callback, unsigned mode)
{
    std::vector<ForSource> sources = XMLUtils::ExpandForLoops(&forNode, context);
    XMLUtils::RunForLoop(sources, context, (mode & kSetDoubleConstants) != 0,
                         [&]()
                         {
                             ProcessChildNodes(forNode, context, filter, callback, mode);
                             return true;
                         });
}

void MinimalChildNodeWalker::RunCondition(const XmlNode& ifNode, BasicShared& context, std::string_view filter,
                                          const std::function<void(XmlNode&)>& callback, unsigned mode)
{
    const XmlAttribute* constant = XMLUtils::FindAttribute(&ifNode, "constant");
    XMLUtils::ThrowRequiredAttributeMissing(constant, __FILE__, __LINE__, "constant", "if");
    const double value = std::trunc(XMLUtils::EvaluateNumber(context, AttributeText(constant)));
    const bool anyPositive = XMLUtils::FindAttribute(&ifNode, "positive_or_negative") != nullptr;
    if (anyPositive ? value >= 1.0 : value == 1.0)
        ProcessChildNodes(ifNode, context, filter, callback, mode);
}

void MinimalChildNodeWalker::RunWith(const XmlNode& withNode, BasicShared& context, std::string_view filter,
                                     const std::function<void(XmlNode&)>& callback, unsigned mode)
{
    const WithConstants constants = ReadWithNode(withNode, context);
    XMLUtils::DefineWithConstants(constants, context);
    try
    {
        ProcessChildNodes(withNode, context, filter, callback, mode);
    }
    catch (...)
    {
        XMLUtils::UndefineWithConstants(constants, context);
        throw;
    }
    XMLUtils::UndefineWithConstants(constants, context);
}

void MinimalChildNodeWalker::ExpandArray(const XmlNode& arrayNode, BasicShared& context, std::string_view filter,
                                         const std::function<void(XmlNode&)>& callback, unsigned mode)
{
    XMLUtils::ForEachArrayItem(
        &arrayNode, context, filter, [&](XmlNode* child) { callback(*child); }, (mode & kSetDoubleConstants) != 0);
}

void MinimalChildNodeWalker::WriteMessage(const XmlNode& messageNode, BasicShared& context)
{
    CLog* log = CLog::GetInstance();
    if (!log->IsEnabled("gui", CLog::kNotice))
        return;
    const std::string text =
        XMLUtils::ExpandStringConstants(context, AttributeText(XMLUtils::FindAttribute(&messageNode, "text")));
    const std::string title = AttributeText(XMLUtils::FindAttribute(&messageNode, "title"));
    std::string line = "[XML][DEBUG] Message node " + title + ": " + text;
    if (XMLUtils::FindAttribute(&messageNode, "eval") != nullptr)
    {
        const double value = ArithmeticExpression::Evaluate(text, context.mDoubleConstants);
        line += ". Evaluated to: " + std::to_string(XMLUtils::TruncateToInt32(value, "message eval"));
    }
    log->LogIfEnabled("gui", CLog::kNotice, line);
}

} // namespace Halvorn::WrapperLib
