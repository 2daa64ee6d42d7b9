#pragma once

#include "Params/ItemList.h"
#include "math/mapping/MappingHolder.h"

#include <cstdint>
#include <string_view>

namespace Halvorn::WrapperLib
{

/**
 * An item list and a mapping that apply to a parameter from a given description version on. The
 * item list is not owned (it belongs to the instrument's ParameterDescriptors) and may be null.
 * A value type; loading thread, read-only afterwards.
 */
struct VersionedDefinition
{
    /**
     * From a version text of dot-separated numbers (read by ParseVersion), with no item list and the
     * default linear mapping.
     */
    explicit VersionedDefinition(std::string_view version);

    int32_t mMajor = 0;
    int32_t mMinor = 0;
    int32_t mBugfix = 0;
    const ItemList* mItemList = nullptr;
    MappingTools::MappingHolder mMapping;
};

} // namespace Halvorn::WrapperLib
