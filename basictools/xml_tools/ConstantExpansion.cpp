#include "ConstantExpansion.h"

#include "CException.h"

namespace Halvorn::ConstantExpansionDetail
{

void ThrowBracketsMismatch(std::string_view text)
{
    HALVORN_THROW("Brackets mismatch in string: " + std::string(text));
}

void ThrowConstantNotFound(std::string_view text, std::string_view name)
{
    HALVORN_THROW("In string \"" + std::string(text) + "\", constant not found: " + std::string(name));
}

} // namespace Halvorn::ConstantExpansionDetail
