#pragma once

#include "Params/ParamIds.h"
#include "presetmanager/PresetParamWrapperHost.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib::Testing
{

/** A controller side made of plain tables: slot instruments, descriptor sets and parameter values. */
class FakeParamHost : public IPresetParamWrapperHost
{
public:
    struct Applied
    {
        uint32_t mId;
        ParamValue mValue;
        int mModeOrOrigin;
        bool mPending;
        bool mThroughSetter;
    };

    uint32_t GetSlotCount() const override { return 3; }
    uint32_t GetSlotInstrumentId(uint32_t slot, bool pending) override
    {
        return slot < 3 ? (pending ? mPendingInstruments : mInstruments)[slot] : 0;
    }
    const ParameterDescriptors* GetInstrumentDescriptors(uint32_t instrumentId) override
    {
        const auto found = mSets.find(instrumentId);
        return found != mSets.end() ? found->second.get() : nullptr;
    }
    const ParamDescriptor& GetDefaultDescriptor() override { return mDefault; }
    void EnsureSlotParameters(uint32_t slot, bool) override { mEnsured.push_back(slot); }
    const ParamValue* GetParamValue(uint32_t id, bool pending) override
    {
        auto& values = pending ? mPendingValues : mValues;
        const auto found = values.find(id);
        return found != values.end() ? &found->second : nullptr;
    }
    bool SetParamValue(uint32_t id, const ParamValue& value, int origin) override
    {
        mApplied.push_back({ id, value, origin, false, true });
        mValues[id] = value;
        return true;
    }
    bool ApplyStoredParamValue(uint32_t id, const ParamDescriptor&, ParamValue&& value, int mode,
                               bool pending) override
    {
        mApplied.push_back({ id, value, mode, pending, false });
        (pending ? mPendingValues : mValues)[id] = std::move(value);
        return true;
    }
    bool HasUserChangedMacro() override { return mUserChangedMacro; }

    /** The set of an instrument, created empty. */
    ParameterDescriptors& Set(uint32_t instrumentId)
    {
        auto& set = mSets[instrumentId];
        if (!set)
        {
            set = std::make_unique<ParameterDescriptors>();
            set->Reserve(64, 64);
        }
        return *set;
    }

    /** Adds a descriptor to an instrument; its global id in `slot`. */
    uint32_t Add(uint32_t instrumentId, ParamDescriptor descriptor, bool internal, uint32_t slot = 0)
    {
        ParameterDescriptors& set = Set(instrumentId);
        const auto index =
            static_cast<uint32_t>(internal ? set.GetInternalParamCount() : set.GetVstParamCount());
        const uint32_t local = ParamIds::MakeLocalId(index, internal);
        set.AddDescriptor(std::move(descriptor), local);
        return ParamIds::MakeGlobalId(slot, local);
    }

    /** The last value applied to an id (any path), or null. */
    const Applied* LastApplied(uint32_t id) const
    {
        for (auto it = mApplied.rbegin(); it != mApplied.rend(); ++it)
            if (it->mId == id)
                return &*it;
        return nullptr;
    }

    std::array<uint32_t, 3> mInstruments { 25, 0, 0 };
    std::array<uint32_t, 3> mPendingInstruments { 25, 0, 0 };
    std::map<uint32_t, std::unique_ptr<ParameterDescriptors>> mSets;
    std::map<uint32_t, ParamValue> mValues;
    std::map<uint32_t, ParamValue> mPendingValues;
    std::vector<Applied> mApplied;
    std::vector<uint32_t> mEnsured;
    ParamDescriptor mDefault;
    bool mUserChangedMacro = false;
};

/** A float descriptor. */
inline ParamDescriptor FloatParam(const std::string& name, uint64_t flags, float defaultValue = 0.5f,
                                  int32_t singleId = -1)
{
    ParamDescriptor descriptor;
    descriptor.mName = name;
    descriptor.mDisplayName = name + " shown";
    descriptor.mFlags = flags;
    descriptor.mDefaultValue = ParamValue(defaultValue);
    descriptor.mSingleId = singleId;
    return descriptor;
}

/** A data descriptor whose default is `bytes`. */
inline ParamDescriptor DataParam(const std::string& name, uint64_t flags, const std::string& bytes)
{
    ParamDescriptor descriptor = FloatParam(name, flags);
    descriptor.mDefaultValue.SetData(bytes.data(), bytes.size());
    return descriptor;
}

inline std::string Bytes(const ParamValue& value)
{
    return std::string(reinterpret_cast<const char*>(value.GetData()), value.GetSize());
}

} // namespace Halvorn::WrapperLib::Testing
