#include "Utils/XMLConstants.h"

#include "CException.h"
#include "math/ArithmeticExpression.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Halvorn
{

namespace
{
bool NamesOverlap(std::string_view a, std::string_view b)
{
    return a.find(b) != std::string_view::npos || b.find(a) != std::string_view::npos;
}

/** `value` truncated toward zero to a 32-bit integer, in decimal; out-of-range values are clamped, NaN gives 0. */
std::string TruncatedIntegerText(double value)
{
    if (std::isnan(value))
        return "0";
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    const double clamped = value < kLow ? kLow : (value > kHigh ? kHigh : value);
    return std::to_string(static_cast<int32_t>(clamped));
}
} // namespace

namespace XMLUtils
{

void AddStringConstant(BasicShared& context, std::string_view name, std::string_view text, bool ignoreIfExists)
{
    StringConstantMap& constants = context.mStringConstants;
    if (!context.mBracketSyntax)
    {
        // Plain references are replaced inside words, so no name may contain another one.
        for (const auto& [existing, value] : constants)
        {
            if (!NamesOverlap(existing, name))
                continue;
            if (existing != name)
            {
                HALVORN_THROW("Conflict in constant names (one is a substring of the other): " + std::string(name) +
                              " vs " + existing + " ");
            }
            break;
        }
    }
    if (constants.find(name) != constants.end())
    {
        if (ignoreIfExists)
            return;
        HALVORN_THROW("String constant " + std::string(name) + " already exists !");
    }
    constants.emplace(std::string(name), std::string(text));
}

void AddColorConstant(BasicShared& context, std::string_view name, ColourArgb colour, bool ignoreIfExists)
{
    if (context.mColourConstants.find(name) != context.mColourConstants.end())
    {
        if (ignoreIfExists)
            return;
        HALVORN_THROW("Color constant " + std::string(name) + " already exists !");
    }
    context.mColourConstants.emplace(std::string(name), colour);
}

void AddDoubleConstant(BasicShared& context, std::string_view name, bool ignoreIfExists, double value)
{
    if (context.mDoubleConstants.find(name) != context.mDoubleConstants.end())
    {
        if (ignoreIfExists)
            return;
        HALVORN_THROW("Double constant " + std::string(name) + " already exists !");
    }
    context.mDoubleConstants.emplace(std::string(name), value);
}

void SetExistingStringConstant(std::string_view name, std::string_view text, StringConstantMap& constants,
                               bool bracketSyntax)
{
    const auto found = constants.find(name);
    if (found == constants.end())
        HALVORN_THROW("Constant " + std::string(name) + " has not been defined in string constants");
    std::string expanded = bracketSyntax ? ExpandVariables(text, constants) : ReplaceConstants(text, constants);
    found->second = std::move(expanded);
}

double EvaluateNumber(BasicShared& context, std::string_view text)
{
    const std::string expanded = context.BasicShared::ExpandConstants(std::string(text));
    return ArithmeticExpression::Evaluate(expanded, context.mDoubleConstants);
}

void DefineWithConstants(const WithConstants& constants, BasicShared& context)
{
    for (const auto& [name, text] : constants.mStrings)
        AddStringConstant(context, name, text, false);
    for (const auto& [name, value] : constants.mDoubles)
    {
        AddDoubleConstant(context, name, false, value);
        AddStringConstant(context, name, TruncatedIntegerText(value), false);
    }
    for (const auto& [name, colour] : constants.mColours)
        AddColorConstant(context, name, colour, false);
}

void UndefineWithConstants(const WithConstants& constants, BasicShared& context)
{
    for (const auto& entry : constants.mStrings)
        context.mStringConstants.erase(entry.first);
    for (const auto& entry : constants.mDoubles)
    {
        context.mDoubleConstants.erase(entry.first);
        context.mStringConstants.erase(entry.first);
    }
    for (const auto& entry : constants.mColours)
        context.mColourConstants.erase(entry.first);
}

} // namespace XMLUtils

std::string GetConstStringAlias(const BasicShared& context, std::string_view name)
{
    const auto found = context.mStringConstants.find(name);
    if (found == context.mStringConstants.end())
        throw CException("String constant is missing : " + std::string(name), "GetConstStringAlias", __LINE__);
    return found->second;
}

} // namespace Halvorn
