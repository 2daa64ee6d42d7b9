#pragma once

#include "Vst3TestSupport.h"

#include <pluginterfaces/base/funknown.h>

#include <string>
#include <vector>

namespace Halvorn::Fenmar::Testing
{

/** The stream that records every write, shared with the VST3 layer's own tests. */
using Halvorn::WrapperLib::Testing::RecordingStream;

/** A host context that offers nothing (the controller must cope with any host). */
class EmptyHostContext : public Steinberg::FUnknown
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

/** A UTF-16 text of the host interface as plain ASCII (tests compare ASCII names only). */
inline std::string Ascii(const Steinberg::char16* text)
{
    std::string result;
    for (; *text != 0; ++text)
        result += static_cast<char>(*text);
    return result;
}

} // namespace Halvorn::Fenmar::Testing
