#include "Params/VersionedDefinition.h"

#include "StringUtils.h"

namespace Halvorn::WrapperLib
{

VersionedDefinition::VersionedDefinition(std::string_view version)
{
    const Version parsed = ParseVersion(version);
    mMajor = parsed.mMajor;
    mMinor = parsed.mMinor;
    mBugfix = parsed.mPatch;
}

} // namespace Halvorn::WrapperLib
