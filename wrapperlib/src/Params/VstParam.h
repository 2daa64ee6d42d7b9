#pragma once

#include "Params/BaseParameter.h"
#include "Params/ParamDescriptor.h"
#include "math/mapping/MappingHolder.h"

#include <public.sdk/source/vst/vstparameters.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * A parameter that the host sees and automates: a VST3 SDK parameter (host-side normalised value,
 * parameter information, conversions between normalised, plain and text values) and a BaseParameter
 * (the plug-in's value and listeners). The plain value of a discrete parameter is its item index;
 * a continuous one goes through a copy of the descriptor's mapping.
 *
 * Texts cross to the host as UTF-16 (names and item texts are UTF-8 here).
 *
 * Values and listeners: message thread. The conversions (toPlain, toNormalized, toString,
 * fromString) are const and may run on the host's edit-controller thread.
 */
class VstParam : public Steinberg::Vst::Parameter, public BaseParameter
{
public:
    /**
     * The parameter of a host-visible descriptor: name mDisplayName, units mUnit, items mItemList,
     * discrete mIsList, default and info from mDefaultValue, flags mVstFlags. The host-side value
     * starts at the default clamped to 0..1, and so does the parameter's value.
     */
    VstParam(uint32_t id, const ParamDescriptor& descriptor, ParamListenerRegistry* registry);
    VstParam(const VstParam& other) = default;
    ~VstParam() override = default;

    /** The host sets the parameter: setNormalized, then the value becomes the normalised value. No listener. */
    void SetHostNormalizedValue(double value);

    /** Clamps to 0..1 (NaN to 0); stores and signals a change when it differs. */
    bool setNormalized(Steinberg::Vst::ParamValue value) override;
    /** Normalised to text: the item text, or the plain value with 0 to 3 decimals by magnitude. */
    void toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const override;
    /** Text to normalised: an item text or an index for a discrete parameter, the first number otherwise. */
    bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const override;
    /** Normalised to plain: the item index, or the mapped and scaled value. */
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue valueNormalized) const override;
    /** Plain to normalised: index / (items - 1), or the inverse mapping. */
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const override;

    /** An empty name becomes "Undefined"; name, title and short title all take it. */
    void SetName(const std::string& name) override;

    /**
     * Origins 0 and 1 overwrite the host-side value directly (no clamping, no change signal); others
     * go through setNormalized. A data value counts as 0 (and logs).
     */
    void OnValueSet(const ParamValue& value, int origin) override;

    /** The units shown to the host: "s" for units beginning "s-ms", "ms" for "ms-s", others unchanged. */
    static std::string GetHostUnits(const std::string& units);

    const MappingTools::MappingHolder& GetMapping() const { return mMapping; }

    /**
     * The current value as the host reads it back (getParamNormalized): kept beside the value by
     * every store on the message thread, readable from any thread.
     */
    float GetHostValue() const { return mHostValue.Load(); }

private:
    /** A float any thread may read while the message thread stores it; copies as its value. */
    class SharedFloat
    {
    public:
        SharedFloat() = default;
        SharedFloat(const SharedFloat& other) : mValue(other.Load()) {}
        SharedFloat& operator=(const SharedFloat& other)
        {
            Store(other.Load());
            return *this;
        }
        float Load() const { return mValue.load(std::memory_order_relaxed); }
        void Store(float value) { mValue.store(value, std::memory_order_relaxed); }

    private:
        std::atomic<float> mValue { 0.0f };
    };

    /** Number of items as the conversions count them. */
    int ItemCount() const { return static_cast<int>(mItems->Size()); }

    MappingTools::MappingHolder mMapping;
    SharedFloat mHostValue;
};

} // namespace Halvorn::WrapperLib
