#include "CException.h"

namespace Halvorn
{

CException::CException(const std::string& message, const char* where, int line)
{
    const std::string lineText = std::to_string(line);
    const std::string whereText = where != nullptr ? where : "";
    mText.reserve(message.size() + whereText.size() + lineText.size() + 3);
    mText += message;
    mText += '(';
    mText += whereText;
    mText += ':';
    mText += lineText;
    mText += ')';
}

} // namespace Halvorn
