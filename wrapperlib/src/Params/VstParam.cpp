#include "Params/VstParam.h"

#include "NumberText.h"
#include "Params/Utf16Text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Halvorn::WrapperLib
{

namespace
{
/** The host texts hold 128 UTF-16 units with the terminating zero. */
constexpr size_t kMaxTextUnits = 127;

float DefaultAsFloat(const ParamDescriptor& descriptor)
{
    return descriptor.mDefaultValue.GetFloat();
}

int DecimalsFor(double plain)
{
    const double magnitude = std::fabs(plain);
    if (magnitude >= 100.0)
        return 0;
    if (magnitude >= 10.0)
        return 1;
    if (magnitude >= 1.0)
        return 2;
    return 3;
}

/**
 * The SDK's text scan (ConstString::scanFloat to the end), read in the "C" locale whatever the
 * process locale: the first comma reads as a decimal point, then the first position from which a
 * number reads gives the value ("Gain 0.5 dB" is 0.5, "1,5" is 1.5, a user's "0.5" is never 0).
 */
bool ScanFirstNumber(std::string text, double& number)
{
    const size_t comma = text.find(',');
    if (comma != std::string::npos)
        text[comma] = '.';
    for (const char* at = text.c_str(); *at != '\0'; ++at)
    {
        char* end = nullptr;
        const double value = NumberText::ToDouble(at, &end);
        if (end != at)
        {
            number = value;
            return true;
        }
    }
    return false;
}
} // namespace

VstParam::VstParam(uint32_t id, const ParamDescriptor& descriptor, ParamListenerRegistry* registry)
    : BaseParameter(id, descriptor.mDisplayName, descriptor.mIsList, descriptor.mItemList, descriptor.mUnit,
                    DefaultAsFloat(descriptor), registry),
      mMapping(descriptor.mMapping)
{
    info.id = id;
    Utf16Text::CopyToBuffer(mName, info.title, kMaxTextUnits);
    Utf16Text::CopyToBuffer(mName, info.shortTitle, kMaxTextUnits);
    Utf16Text::CopyToBuffer(GetHostUnits(mUnits), info.units, kMaxTextUnits);
    const int items = ItemCount();
    info.stepCount = items >= 2 ? items - 1 : 0;
    info.defaultNormalizedValue = mDefaultNormalized;
    info.flags = descriptor.mVstFlags;
    info.unitId = Steinberg::Vst::kRootUnitId;
    setNormalized(mDefaultNormalized);
    mValue.SetFloat(static_cast<float>(getNormalized()));
    mHostValue.Store(mValue.GetFloat());
}

std::string VstParam::GetHostUnits(const std::string& units)
{
    if (units.compare(0, 4, "s-ms") == 0)
        return "s";
    if (units.compare(0, 4, "ms-s") == 0)
        return "ms";
    return units;
}

void VstParam::SetHostNormalizedValue(double value)
{
    setNormalized(value);
    mValue.SetFloat(static_cast<float>(getNormalized()));
    mHostValue.Store(mValue.GetFloat());
}

bool VstParam::setNormalized(Steinberg::Vst::ParamValue value)
{
    if (value > 1.0)
        value = 1.0;
    else if (!(value >= 0.0))
        value = 0.0; // below 0, or NaN
    if (value == valueNormalized)
        return false;
    valueNormalized = value;
    changed();
    return true;
}

Steinberg::Vst::ParamValue VstParam::toPlain(Steinberg::Vst::ParamValue valueNormalized) const
{
    if (mDiscrete)
    {
        const int items = ItemCount();
        if (items < 1)
            return 0.0;
        const float scaled = static_cast<float>(items) * static_cast<float>(valueNormalized);
        if (!(scaled >= 0.0f)) // negative or NaN
            return 0.0;
        if (scaled >= static_cast<float>(items - 1))
            return items - 1;
        return static_cast<int>(scaled);
    }
    return mMapping.ToDisplayValue(static_cast<float>(valueNormalized));
}

Steinberg::Vst::ParamValue VstParam::toNormalized(Steinberg::Vst::ParamValue plainValue) const
{
    if (mDiscrete)
    {
        // An item list of 0 or 1 items has only the position 0.
        const int steps = ItemCount() - 1;
        if (steps <= 0 || std::isnan(plainValue))
            return 0.0;
        return static_cast<float>(std::trunc(plainValue)) / static_cast<float>(steps);
    }
    return mMapping.ToNormalizedValue(static_cast<float>(plainValue));
}

void VstParam::toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const
{
    if (string == nullptr)
        return;
    std::memset(string, 0, sizeof(Steinberg::Vst::String128));
    const double plain = toPlain(valueNormalized);
    if (mDiscrete)
    {
        const size_t index = static_cast<size_t>(plain);
        if (index < mItems->Size())
            Utf16Text::CopyToBuffer(mItems->mTexts[index], string, kMaxTextUnits);
        return;
    }
    // A point whatever the process locale: hosts and presets read these texts back.
    Utf16Text::CopyToBuffer(NumberText::FormatFixed(plain, DecimalsFor(plain)), string, kMaxTextUnits);
}

bool VstParam::fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const
{
    if (string == nullptr || string[0] == 0)
        return false;
    const std::string text = Utf16Text::ToUtf8(string);
    if (!mDiscrete)
    {
        double number = 0.0;
        if (!ScanFirstNumber(text, number))
            return false;
        valueNormalized = toNormalized(number);
        return true;
    }
    for (size_t i = 0; i < mItems->Size(); ++i)
        if (mItems->mTexts[i] == text)
        {
            valueNormalized = toNormalized(static_cast<double>(i));
            return true;
        }
    // Not an item text: the index it begins with (0 when it begins with none), read from at most
    // 128 characters. Indexes beyond the list fail, negative ones too (they have no position).
    const std::u16string limited(
        string, std::char_traits<char16_t>::length(string) < 128 ? std::char_traits<char16_t>::length(string) : 128);
    const std::string head = Utf16Text::ToUtf8(limited.data(), limited.size());
    const long index = std::strtol(head.c_str(), nullptr, 10);
    if (index < 0 || index > info.stepCount)
        return false;
    valueNormalized = toNormalized(static_cast<double>(index));
    return true;
}

void VstParam::SetName(const std::string& name)
{
    mName = name.empty() ? std::string("Undefined") : name;
    Utf16Text::CopyToBuffer(mName, info.title, kMaxTextUnits);
    Utf16Text::CopyToBuffer(mName, info.shortTitle, kMaxTextUnits);
}

void VstParam::OnValueSet(const ParamValue& value, int origin)
{
    const float normalized = value.GetFloat();
    mHostValue.Store(normalized);
    if (origin == 0 || origin == 1)
        valueNormalized = normalized;
    else
        setNormalized(normalized);
}

} // namespace Halvorn::WrapperLib
