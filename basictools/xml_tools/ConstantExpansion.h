#pragma once

#include "StringUtils.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Halvorn
{

/** Name -> text constants, ordered by byte-wise comparison of the names; searchable by view. */
using StringConstantMap = std::map<std::string, std::string, std::less<>>;

namespace ConstantExpansionDetail
{
/** Finds `key` in an ordered or hashed map of std::string keys, without a key copy when the map allows it. */
template <typename Map>
auto FindKey(const Map& map, std::string_view key)
{
    if constexpr (requires(const Map& m, std::string_view k) { m.find(k); })
        return map.find(key);
    else
        return map.find(std::string(key));
}

[[noreturn]] void ThrowBracketsMismatch(std::string_view text);
[[noreturn]] void ThrowConstantNotFound(std::string_view text, std::string_view name);
} // namespace ConstantExpansionDetail

/**
 * Replaces every "${name}" in `text` by the named text, left to right. A reference whose name
 * holds references has the inner ones replaced first, then the combined name is looked up.
 * Replacement texts are not scanned again. A text without "${" comes back unchanged.
 * Throws CException "Brackets mismatch in string: " + text for a reference without its "}", and
 * "In string \"" + text + "\", constant not found: " + name for an unknown name.
 * Works on any map from std::string to std::string; any thread, with a map nobody changes meanwhile.
 */
template <typename Map>
std::string ExpandVariables(std::string_view text, const Map& constants)
{
    size_t next = text.find("${");
    if (next == std::string_view::npos)
        return std::string(text);

    std::string result;
    result.reserve(text.size());
    // Names being read, innermost last; a loop instead of recursion so that deep nesting is harmless.
    std::vector<std::string> names;
    size_t i = 0;
    while (i < text.size())
    {
        if (names.empty())
        {
            next = text.find("${", i);
            if (next == std::string_view::npos)
            {
                result.append(text.substr(i));
                break;
            }
            result.append(text.substr(i, next - i));
            names.emplace_back();
            i = next + 2;
            continue;
        }
        if (text.compare(i, 2, "${") == 0)
        {
            names.emplace_back();
            i += 2;
            continue;
        }
        if (text[i] != '}')
        {
            names.back() += text[i];
            ++i;
            continue;
        }
        ++i;
        const auto found = ConstantExpansionDetail::FindKey(constants, names.back());
        if (found == constants.end())
            ConstantExpansionDetail::ThrowConstantNotFound(text, names.back());
        names.pop_back();
        (names.empty() ? result : names.back()) += found->second;
    }
    if (!names.empty())
        ConstantExpansionDetail::ThrowBracketsMismatch(text);
    return result;
}

/**
 * The plain reference syntax: when the whole text is a constant's name, that constant's text.
 * Otherwise every constant, in ascending name order, has each occurrence of its name replaced by
 * its text (each step working on the previous result); when something was replaced and the result
 * is itself a name, that constant's text, else the result. Never fails.
 * `Map` must iterate in ascending name order (std::map).
 */
template <typename Map>
std::string ReplaceConstants(std::string_view text, const Map& constants)
{
    auto whole = ConstantExpansionDetail::FindKey(constants, text);
    if (whole != constants.end())
        return whole->second;

    std::string result(text);
    bool replaced = false;
    for (const auto& [name, value] : constants)
        replaced = ReplaceAll(result, name, value) || replaced;
    if (replaced)
    {
        whole = ConstantExpansionDetail::FindKey(constants, result);
        if (whole != constants.end())
            return whole->second;
    }
    return result;
}

} // namespace Halvorn
