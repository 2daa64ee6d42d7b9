#pragma once

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamDescriptor.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptors.h"

#include <string>

namespace Halvorn::WrapperLib::Testing
{

/** A default descriptor with a name (display name too) and storage flags. */
inline ParamDescriptor MakeDescriptor(const std::string& name, uint64_t flags = ParamFlags::kDefault)
{
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = name;
    d.mFlags = flags;
    return d;
}

/** Adds `d` as the next host-visible (or internal) parameter of `set` and answers its local id. */
inline uint32_t AddNext(ParameterDescriptors& set, ParamDescriptor d, bool internal = false)
{
    const uint32_t index = static_cast<uint32_t>(internal ? set.GetInternalParamCount() : set.GetVstParamCount());
    const uint32_t id = ParamIds::MakeLocalId(index, internal);
    set.AddDescriptor(std::move(d), id);
    return id;
}

/** Starts and ends each test with an empty descriptor registry. */
struct FreshDescriptorRegistry
{
    FreshDescriptorRegistry() { InstrumentParamDescArray::DestroyInstance(); }
    ~FreshDescriptorRegistry() { InstrumentParamDescArray::DestroyInstance(); }
};

} // namespace Halvorn::WrapperLib::Testing
