#include "PluginCompatibility.h"

#include "Log.h"

#include <cctype>
#include <cstdio>

namespace Steinberg
{
DEF_CLASS_IID(IPluginCompatibility)
}

namespace Halvorn::WrapperLib
{

namespace
{
constexpr const char* kLogCategory = "parameters";
constexpr uint32_t kVstLetters = 0x565354; // "VST" read as one number
constexpr size_t kNameCharacters = 9;

/** The kit's text form of a class id: its 16 bytes as 32 upper-case hex digits. */
std::string ClassIdText(const Steinberg::FUID& id)
{
    char text[33] = {};
    id.toString(text);
    return text;
}
} // namespace

PluginCompatibility::PluginCompatibility(const CompatibilityIdentity& identity) : mIdentity(identity) {}

Steinberg::FUnknown* PluginCompatibility::CreateInstance(void* context)
{
    if (context == nullptr)
        return nullptr;
    auto* object = new PluginCompatibility(*static_cast<const CompatibilityIdentity*>(context));
    return static_cast<Steinberg::IPluginCompatibility*>(object);
}

std::string PluginCompatibility::MakeVst2ClassIdText(uint32_t vst2UniqueId, std::string_view pluginName)
{
    char text[40] = {};
    int at = std::snprintf(text, sizeof(text), "%06X%08X", kVstLetters, vst2UniqueId);
    for (size_t i = 0; i < kNameCharacters; ++i)
    {
        const unsigned char c = i < pluginName.size() ? static_cast<unsigned char>(pluginName[i]) : 0;
        at += std::snprintf(text + at, sizeof(text) - static_cast<size_t>(at), "%02X",
                            static_cast<unsigned>(std::tolower(c)));
    }
    // Read back as a class id and printed again, as hosts compare it: the same 32 digits.
    Steinberg::FUID id;
    if (!id.fromString(text))
        return text;
    return ClassIdText(id);
}

std::string PluginCompatibility::MakeCompatibilityText(const CompatibilityIdentity& identity)
{
    const std::string newId = ClassIdText(Steinberg::FUID::fromTUID(identity.mClassId));
    const std::string oldId = MakeVst2ClassIdText(identity.mVst2UniqueId, identity.mPluginName);
    // The trailing commas are part of what hosts have always been given.
    return "[{\"New\": \"" + newId + "\",\"Old\": [\"" + oldId + "\"],},]";
}

Steinberg::tresult PLUGIN_API PluginCompatibility::getCompatibilityJSON(Steinberg::IBStream* stream)
{
    const std::string text = MakeCompatibilityText(mIdentity);
    if (stream == nullptr)
    {
        CLog::GetInstance()->LogIfEnabled(kLogCategory, CLog::kError, "[VST2 -> VST3] Failed to open the stream");
        return Steinberg::kResultFalse;
    }
    const Steinberg::tresult result =
        stream->write(const_cast<char*>(text.data()), static_cast<Steinberg::int32>(text.size()), nullptr);
    if (result != Steinberg::kResultOk)
        CLog::GetInstance()->LogIfEnabled(kLogCategory, CLog::kError, "[VST2 -> VST3] Failed to write into the stream");
    return result;
}

Steinberg::tresult PLUGIN_API PluginCompatibility::queryInterface(const Steinberg::TUID iid, void** obj)
{
    if (obj == nullptr)
        return Steinberg::kInvalidArgument;
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::IPluginCompatibility::iid))
    {
        addRef();
        *obj = static_cast<Steinberg::IPluginCompatibility*>(this);
        return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

Steinberg::uint32 PLUGIN_API PluginCompatibility::addRef()
{
    return static_cast<Steinberg::uint32>(mRefCount.fetch_add(1) + 1);
}

Steinberg::uint32 PLUGIN_API PluginCompatibility::release()
{
    const int32_t count = mRefCount.fetch_sub(1) - 1;
    if (count == 0)
    {
        delete this;
        return 0;
    }
    return static_cast<Steinberg::uint32>(count);
}

} // namespace Halvorn::WrapperLib
