#include "Vst2ParamRules.h"

#include "HostDetection.h"
#include "Params/Utf16Text.h"
#include "Vst2Constants.h"

#include <algorithm>

namespace Halvorn::WrapperLib::Vst2
{

bool IsExportedParameter(const Steinberg::Vst::ParameterInfo& info)
{
    using Steinberg::Vst::ParameterInfo;
    return (info.flags & (ParameterInfo::kIsReadOnly | ParameterInfo::kIsProgramChange)) == 0;
}

bool SemiLabelRuleApplies(bool linkedToNotifier, bool notifierHasVst3Host, bool effectHasEditor,
                          intptr_t hostVendorCallbacksAnswer)
{
    return linkedToNotifier && (notifierHasVst3Host || (effectHasEditor && hostVendorCallbacksAnswer != 0));
}

std::string MakeParameterLabel(std::string_view unit, bool semiRule)
{
    if (semiRule && ContainsIgnoringCase(unit, "semitone"))
        return "semi";
    return std::string(CutUtf8(unit, kLabelCharacters));
}

std::string_view CutUtf8(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t end = maxBytes;
    // Step back over continuation bytes to the start of the character that does not fit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

void CopyToHostBuffer(std::string_view text, char* buffer, size_t bufferBytes)
{
    if (buffer == nullptr || bufferBytes == 0)
        return;
    const std::string_view cut = CutUtf8(text, bufferBytes - 1);
    std::copy(cut.begin(), cut.end(), buffer);
    buffer[cut.size()] = '\0';
}

int32_t Vst2VersionNumber(std::string_view version)
{
    int32_t numbers[4] = {};
    size_t index = 0;
    for (char c : version)
    {
        if (c == '.')
        {
            if (++index == 4)
                break;
        }
        else if (c >= '0' && c <= '9')
        {
            numbers[index] = std::min(numbers[index] * 10 + (c - '0'), 9999);
        }
        else
        {
            return 0;
        }
    }
    return numbers[0] * 1000 + std::min(numbers[1], 9) * 100 + std::min(numbers[2], 9) * 10 + std::min(numbers[3], 9);
}

std::string ToUtf8(const Steinberg::Vst::TChar* text)
{
    return Utf16Text::ToUtf8(reinterpret_cast<const char16_t*>(text));
}

} // namespace Halvorn::WrapperLib::Vst2
