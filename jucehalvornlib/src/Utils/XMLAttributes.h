#pragma once

#include "Utils/BasicShared.h"
#include "math/DoubleConstantTable.h"
#include "xml_tools/XmlTools.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace Halvorn
{

/**
 * The attribute readers of every XML consumer (GUI layout, actions, widgets, SysEx UI...): how an
 * attribute is found on a node or its fallback (a widget's style element, may be null), and how
 * its text becomes a string, a bool or a number. Lookups are linear scans that allocate nothing.
 * Failures throw CException and change nothing. Callers own the document and the context; one
 * thread at a time per document and context.
 */
namespace XMLUtils
{

/**
 * The text with the context's string constants expanded in its syntax: "${name}" references when
 * mBracketSyntax is set, plain names otherwise. Never a builder's own forms. Throws the
 * bracket-syntax errors of ExpandVariables.
 */
std::string ExpandStringConstants(const BasicShared& context, std::string_view text);

/**
 * The node's first attribute named `name`, else the fallback's. An empty name gives the node's
 * first attribute, and the fallback's first only when the node has none at all. Null when nothing
 * is found. A null node throws "Node null when accessing to attribute " + name.
 */
XmlAttribute* GetAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback);

/**
 * GetAttribute for the name prefix + name (an empty name still gives the first attribute). A null
 * node throws "Node null when accessing to attribute " + prefix + name.
 */
XmlAttribute* GetPrefixedAttribute(std::string_view name, std::string_view prefix, const XmlNode* node,
                                   const XmlNode* fallback);

/**
 * Whether some attribute name of the node begins with `prefix`; the fallback is examined only when
 * the node (which may be null) has none. Never fails.
 */
bool HasAttributeWithPrefix(std::string_view prefix, const XmlNode* node, const XmlNode* fallback);

/** The attribute's value byte for byte, or `defaultText` when it is absent. */
std::string GetAttributeString(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                               std::string_view defaultText);

/** The prefixed attribute's value with the string constants expanded, or `defaultText` unexpanded. */
std::string GetPrefixedAttributeString(const BasicShared& context, std::string_view name, std::string_view prefix,
                                       const XmlNode* node, const XmlNode* fallback, std::string_view defaultText);

/** The attribute's value with the string constants expanded, or `defaultText` unexpanded. */
std::string ReadStringAttribute(const BasicShared& context, std::string_view name, const XmlNode* node,
                                const XmlNode* fallback, std::string_view defaultText);

/**
 * The default when the attribute is absent; otherwise its raw value (no string-constant expansion)
 * through ParseBoolWithConstants, the attribute name standing for both attribute and element.
 */
bool GetBoolAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback, bool defaultValue,
                      const DoubleConstantTable& doubleConstants);

/** (false, 0) when the attribute is absent, else (true, its raw value evaluated with no variables). */
std::pair<bool, double> GetAttributeNumber(std::string_view name, const XmlNode* node, const XmlNode* fallback);

/**
 * The attribute's raw value evaluated with `variables`, or `defaultValue` (unchecked) when absent.
 * A value above `maximum` throws "attribute " + name + " too big: " + value + " (max " + maximum +
 * ")", floating values written with six decimals, integers as plain digits. No lower bound.
 * - double: NaN passes the check.
 * - float: the value is narrowed to float before the check; NaN passes.
 * - int32_t: the value is truncated toward zero. A value above the maximum gets the bound message
 *   (written as its truncated integer digits even beyond 32 bits); NaN and values below the 32-bit
 *   range throw "attribute " + name + " is not a 32-bit integer: " + value, because such a value
 *   has no integer to truncate to.
 * Expression errors propagate. Instantiated for double, float and int32_t.
 */
template <typename T>
T ReadBoundedAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                       const DoubleConstantTable& variables, T defaultValue, T maximum = std::numeric_limits<T>::max());

/** ReadBoundedAttribute in its 32-bit integer form. */
int32_t ReadIntAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                         const DoubleConstantTable& variables, int32_t defaultValue,
                         int32_t maximum = std::numeric_limits<int32_t>::max());

/** ReadBoundedAttribute in its float form. */
float ReadFloatAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                         const DoubleConstantTable& variables, float defaultValue,
                         float maximum = std::numeric_limits<float>::max());

/**
 * ReadBoundedAttribute for a double that must be present: an absent attribute throws
 * [contextText + ": "] + "Attribute (" + name + ") required not defined"; a value above the
 * maximum throws contextText + ": attribute " + name + " too big: ..." (the ": " even when empty).
 */
double ReadRequiredNumberAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                                   const DoubleConstantTable& variables, double maximum, std::string_view contextText);

/**
 * `value` truncated toward zero to a 32-bit integer. NaN and values outside the 32-bit range throw
 * what + " is not a 32-bit integer: " + value, instead of the undefined conversion.
 */
int32_t TruncateToInt32(double value, std::string_view what);

} // namespace XMLUtils

namespace xml_tools
{
/**
 * The constants-aware ParseBoolAttribute: a null attribute throws "Attribute empty for node " +
 * elementName; "0", "false", "1" and "true" are taken as they are; any other value is expanded in
 * the given syntax and handed to ParseBoolWithConstants.
 */
bool ReadBoolWithConstants(const XmlAttribute* attribute, std::string_view elementName,
                           const DoubleConstantTable& doubleConstants, const StringConstantMap& stringConstants,
                           bool bracketSyntax);

/**
 * ReadBoolWithConstants for the readers that also take a bare constant name (reference positions,
 * component initialisation, parameter attributes): a null attribute throws "Attribute empty for
 * node " + nodeName; "0", "false", "1" and "true" are taken as they are; any other value is
 * expanded (ExpandVariables when `expand`, else ReplaceConstants) and handed to ResolveIntConstant.
 */
bool GetBoolValue(const XmlAttribute* attribute, std::string_view nodeName, const DoubleConstantTable& numericConstants,
                  const StringConstantMap& stringConstants, bool expand);
} // namespace xml_tools

/**
 * xml_tools::ParseBool of `text`, except that a whole text "${name}" naming a double constant
 * stands for that constant rounded to the nearest integer (halves away from zero) and written in
 * decimal, so 0.6 reads as true, 0.4 as false and 2 fails with ParseBool's message.
 */
bool ParseBoolWithConstants(std::string_view text, std::string_view elementName, std::string_view attributeName,
                            const DoubleConstantTable& doubleConstants);

/**
 * ParseBoolWithConstants that also takes a bare name: the name inside "${name}", or else the whole
 * text, when it is a numeric constant, stands for that constant rounded to the nearest integer
 * (halves away from zero) and written in decimal; anything else is the text itself. The result is
 * xml_tools::ParseBool's, its exception naming `nodeNameText` as the node.
 */
bool ResolveIntConstant(std::string_view text, std::string_view nodeNameText, std::string_view attributeName,
                        const DoubleConstantTable& numericConstants);

} // namespace Halvorn
