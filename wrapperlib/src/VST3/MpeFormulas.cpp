#include "MpeFormulas.h"

#include "Params/ParamValue.h"

#include <algorithm>
#include <cmath>

namespace Halvorn::WrapperLib
{

namespace
{

/**
 * The value clamped to 0..1, NaN as 0. Every formula gives the same result for a value outside 0..1
 * as for the nearer bound, and the later float-to-int casts stay defined.
 */
float Normalised(float value)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

/** Stores `fresh` into `cached`; true when it differed. */
template <typename T>
bool Refresh(T& cached, T fresh)
{
    if (cached == fresh)
        return false;
    cached = fresh;
    return true;
}

/** A parameter's float as GetParamValue reads it: -1.0 for a missing or data parameter. */
float ValueOrMinusOne(const ParamValue* value)
{
    return (value != nullptr && value->IsFloat()) ? value->GetFloat() : -1.0f;
}

/** A parameter's float as GetFloat reads it: 0 (logged) for data, -1.0 for a missing parameter. */
float FloatOf(const ParamValue* value)
{
    return value != nullptr ? value->GetFloat() : -1.0f;
}

bool Matches(int32_t reservedId, uint32_t id)
{
    return reservedId >= 0 && static_cast<uint32_t>(reservedId) == id;
}

} // namespace

namespace MpeFormulas
{

bool EnabledFromValue(float value)
{
    return Normalised(value) >= 0.5f;
}

int32_t GlobalChannelFromValue(float value)
{
    return Normalised(value) <= 0.5f ? 0 : 15;
}

int32_t SlideControllerFromValue(float value)
{
    return std::clamp(static_cast<int32_t>(Normalised(value) * 120.0f), 0, 119);
}

int32_t NoteChannelCountFromValue(float value)
{
    return std::clamp(static_cast<int32_t>(Normalised(value) * 15.0f) + 1, 1, 15);
}

int32_t MidiChannelItemFromValue(float value, size_t itemCount)
{
    const int32_t items = static_cast<int32_t>(std::min<size_t>(itemCount, size_t { 1 } << 24));
    const int32_t item = static_cast<int32_t>(static_cast<float>(items) * Normalised(value));
    return std::max(0, std::min(items - 1, item));
}

} // namespace MpeFormulas

bool UpdateMpeSettings(MpeSettings& settings, const MpeParamIds& ids, uint32_t id, const ParamValue* value)
{
    if (Matches(ids.mEnabled, id))
        return Refresh(settings.mEnabled, MpeFormulas::EnabledFromValue(FloatOf(value)));
    if (Matches(ids.mGlobalChannel, id))
        return Refresh(settings.mGlobalChannel, MpeFormulas::GlobalChannelFromValue(FloatOf(value)));
    if (Matches(ids.mSlideController, id))
        return Refresh(settings.mSlideController, MpeFormulas::SlideControllerFromValue(ValueOrMinusOne(value)));
    if (Matches(ids.mNoteChannelCount, id))
        return Refresh(settings.mNoteChannelCount, MpeFormulas::NoteChannelCountFromValue(FloatOf(value)));
    return false;
}

} // namespace Halvorn::WrapperLib
