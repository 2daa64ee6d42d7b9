#pragma once

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace Halvorn::xml_tools
{

/**
 * Editing XML as raw text, without reparsing, so that every byte outside the edited place stays
 * as it was (used by the tools that edit predefined styles). A quote is the '"' character.
 * Reentrant; no state.
 */

/** Value of FindAttributeInText when the attribute is not found. */
constexpr size_t kNotFound = std::string::npos;

/**
 * Index of `name` followed by `="`, `= "`, ` ="` or ` = "` (the first of these endings that occurs
 * anywhere decides), else kNotFound. The name need not start a word.
 */
size_t FindAttributeInText(std::string_view text, std::string_view name);

/**
 * The quoted value of the attribute: from after the first quote at or after the found name to the
 * next quote (or the end of the text); with `stopAtColon` also ending at the first ':' inside.
 * Empty when the text or name is empty or the attribute is not found.
 */
std::string GetQuotedValueInText(std::string_view text, std::string_view name, bool stopAtColon);

/**
 * Erases the attribute from its name through its closing quote (the white space before it stays);
 * everything from the name on when a quote is missing. Nothing when not found.
 */
void RemoveAttributeInText(std::string& text, std::string_view name);

/** `before` and `after` the first ':' of the text; both empty when there is none. */
void SplitAtColon(std::string_view text, std::string& before, std::string& after);

/**
 * Locates in `text`, searching from `from`, the element printed for `node`, found by its "title"
 * attribute: `begin` is the index of its '<', `end` one past its closing '>' (of the "/>" of a
 * leaf, which must be self-closed, or of its end tag, found after the span of its last child,
 * located the same way). The outputs are left untouched and false is returned when the span
 * cannot be told exactly (no title, title not found, a leaf not self-closed, an end tag that is
 * not the element's).
 */
bool FindElementSpanInText(std::string_view text, const rapidxml::xml_node<char>* node, size_t from, size_t& begin,
                           size_t& end);

/**
 * Replaces the element of `node` in the file at `path` by the node printed alone (default
 * format, ending with a line feed), which also takes the place of the line feed right after the
 * element. Written to a temporary file and renamed over the original. False, leaving the file
 * unchanged, for a null node, an empty or unreadable file, a span that cannot be found exactly,
 * or any write failure.
 */
bool UpdateElementInFile(const std::string& path, const rapidxml::xml_node<char>* node);

/**
 * Writes `content` to `path` through a temporary file in the same folder that is renamed over the
 * target: readers see the old or the new file, never a partial one. An existing file keeps its
 * mode; a symbolic link is followed and its target replaced. False on any failure, with the
 * original left untouched and the temporary file removed. Any thread (distinct paths).
 */
bool WriteFileAtomically(const std::string& path, std::string_view content);

} // namespace Halvorn::xml_tools
