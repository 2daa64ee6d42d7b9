#pragma once

#include "Utils/BasicShared.h"
#include "Utils/WithConstants.h"

#include <map>
#include <string>
#include <string_view>
#include <type_traits>

namespace Halvorn
{

/**
 * Defining, reassigning and removing the constants of a BasicShared context, and evaluating
 * numeric texts against them. All failures throw CException and leave the context as it was,
 * except SetExistingStringConstants and DefineWithConstants, which keep what they did before the
 * failing name. The context belongs to one thread at a time.
 */
namespace XMLUtils
{

/**
 * Defines a string constant (stored unexpanded). In the plain syntax a name that contains or is
 * contained in another constant's name fails with "Conflict in constant names (one is a substring
 * of the other): " + name + " vs " + existing + " ". An existing name stays unchanged with
 * `ignoreIfExists` and fails with "String constant " + name + " already exists !" without it.
 */
void AddStringConstant(BasicShared& context, std::string_view name, std::string_view text, bool ignoreIfExists);

/**
 * Defines a colour constant; an existing name stays with the flag, else
 * "Color constant " + name + " already exists !".
 */
void AddColorConstant(BasicShared& context, std::string_view name, ColourArgb colour, bool ignoreIfExists);

/**
 * Defines a double constant; an existing name stays with the flag, else
 * "Double constant " + name + " already exists !".
 */
void AddDoubleConstant(BasicShared& context, std::string_view name, bool ignoreIfExists, double value);

/**
 * Gives existing string constants new values, in ascending name order; each text is expanded in
 * the given syntax against the constants as they stand at that moment. A name that is not a
 * string constant fails with "Constant " + name + " has not been defined in string constants".
 */
template <typename Map>
void SetExistingStringConstants(const Map& values, StringConstantMap& constants, bool bracketSyntax);

/** SetExistingStringConstants for one name. */
void SetExistingStringConstant(std::string_view name, std::string_view text, StringConstantMap& constants,
                               bool bracketSyntax);

template <typename Map>
void SetExistingStringConstants(const Map& values, StringConstantMap& constants, bool bracketSyntax)
{
    static_assert(std::is_same_v<typename Map::key_compare, std::less<std::string>> ||
                      std::is_same_v<typename Map::key_compare, std::less<>>,
                  "the values are assigned in ascending name order");
    for (const auto& [name, text] : values)
        SetExistingStringConstant(name, text, constants, bracketSyntax);
}

/**
 * Expands `text` (as BasicShared::ExpandConstants of the base class, never a builder's own forms)
 * and evaluates it with the double constants as the variables.
 */
double EvaluateNumber(BasicShared& context, std::string_view text);

/**
 * Defines a <with> block's constants (no ignore flag): the texts, then the doubles (each also as
 * the string constant of its value truncated toward zero to a 32-bit integer), then the colours.
 */
void DefineWithConstants(const WithConstants& constants, BasicShared& context);

/** Removes what DefineWithConstants defined; names that are not present are skipped. */
void UndefineWithConstants(const WithConstants& constants, BasicShared& context);

} // namespace XMLUtils

/** A copy of the string constant `name`; "String constant is missing : " + name when there is none. */
std::string GetConstStringAlias(const BasicShared& context, std::string_view name);

} // namespace Halvorn
