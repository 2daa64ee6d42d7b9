#include "Utils/BasicShared.h"

namespace Halvorn
{

BasicShared::~BasicShared() = default;

std::string BasicShared::ExpandConstants(const std::string& text)
{
    return mBracketSyntax ? ExpandVariables(text, mStringConstants) : ReplaceConstants(text, mStringConstants);
}

} // namespace Halvorn
