#pragma once

#include "Utils/BasicShared.h"
#include "xml_tools/XmlTools.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Halvorn
{

/** One copy of an array's children: the alias values of the copy and the element whose children are built. */
struct ArrayItem
{
    /** Alias name -> text, in ascending byte order of the names. */
    StringConstantMap mAliases;
    /** The array element itself or one of its `group` children. */
    const XmlNode* mOwner = nullptr;
};

/** The most copies one array element may produce; more is refused rather than exhausting memory. */
constexpr size_t kMaxArrayCopies = 100000;

/**
 * Turns an array element (children `replace`, `group`, `item`) into its copies, in build order.
 * Owners are the array element and its `group` children; each `replace` of an owner runs its main
 * alias `src` from `from` to `to` (letters, keeping the case of `from`, or integer expressions over
 * the double constants), with secondary aliases `src2`, `src3`... starting at `from2`, `from3`...
 * and moving in step with the main alias in either direction; each `item` child adds aliases of
 * its own whose `dest` texts are expanded against the copy's aliases. Logs each copy at notice in
 * "gui". Throws CException: the group rule, letters past z (or before a), bounds that are no 32-bit
 * integers, more than kMaxArrayCopies copies, missing item attributes, expression errors.
 * Build thread only; the context is read, not changed.
 */
std::vector<ArrayItem> ReplaceNodeGetListOfAliasMap(const XmlNode* arrayNode, BasicShared& context);

namespace XMLUtils
{

/**
 * Builds the array's copies and, copy by copy, assigns the aliases to their (already defined)
 * string constants, optionally sets the double constant of every alias whose whole text strtod
 * reads as a number, and hands each child of the copy's owner named `childName` (every
 * child when empty), except `replace` elements, to `build`. The aliases keep the last copy's values
 * afterwards. A failure stops the expansion; copies already handed over stay built.
 */
void ForEachArrayItem(const XmlNode* arrayNode, BasicShared& context, std::string_view childName,
                      const std::function<void(XmlNode*)>& build, bool setDoubleConstants);

} // namespace XMLUtils

} // namespace Halvorn
