// The parameter dump of ParameterDescriptors: the names of an instrument's parameters as a small XML file.
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParameterDescriptors.h"
#include "xml_tools/XmlTextEdit.h"

namespace Halvorn::WrapperLib
{

namespace
{
/** The text with the five XML special characters escaped, so that any name gives a well-formed file. */
void AppendEscaped(std::string& out, const std::string& text)
{
    for (const char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
}

void AppendParamLine(std::string& out, const ParamDescriptor& descriptor)
{
    out += "<param name=\"";
    AppendEscaped(out, descriptor.mName);
    out += "\" display_name=\"";
    AppendEscaped(out, descriptor.mDisplayName);
    out += "\"/>\n";
}
} // namespace

std::string ParameterDescriptors::MakeXmlDump() const
{
    std::string out = "<rootnode>\n<vst>\n";
    for (const ParamDescriptor& descriptor : mVstParamDescriptors)
        if (descriptor.mVstFlags != VstFlags::kMidiCCHelper)
            AppendParamLine(out, descriptor);
    out += "</vst>\n<internal>\n";
    for (const ParamDescriptor& descriptor : mInternalParamDescriptors)
        AppendParamLine(out, descriptor);
    out += "</internal>\n</rootnode>\n\n";
    return out;
}

bool ParameterDescriptors::DumpToXml(const std::string& path, uint32_t instrumentId)
{
    const ParameterDescriptors& descriptors = InstrumentParamDescArray::GetInstrumentDescriptors(instrumentId);
    return xml_tools::WriteFileAtomically(path, descriptors.MakeXmlDump());
}

} // namespace Halvorn::WrapperLib
