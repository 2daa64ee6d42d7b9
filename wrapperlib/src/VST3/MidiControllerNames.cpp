#include "MidiControllerNames.h"

#include <regex>

namespace Halvorn::WrapperLib
{

namespace
{
std::string ToUpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}
} // namespace

std::string NormaliseMidiControllerName(const std::string& name)
{
    static const std::regex keyboardSize("( [1-9][1-9] )");
    return ToUpperAscii(std::regex_replace(name, keyboardSize, " "));
}

std::optional<float> FindMidiControllerItemValue(const std::string& normalisedName,
                                                 const std::vector<std::string>& items)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (ToUpperAscii(items[i]) != normalisedName)
            continue;
        if (items.size() == 1)
            return 0.0f;
        return static_cast<float>(i) / static_cast<float>(items.size() - 1);
    }
    return std::nullopt;
}

} // namespace Halvorn::WrapperLib
