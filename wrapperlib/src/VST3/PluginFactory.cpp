#include "PluginFactory.h"

#include "Params/Utf16Text.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

namespace Halvorn::WrapperLib
{

using namespace Steinberg;

namespace
{
// The process-wide factory and the lock that guards the pointer (not the factory).
std::mutex gSharedMutex;
PluginFactory* gShared = nullptr;

/** Copies `text` into a fixed char8 field, cut to fit, always zero-terminated. */
template <size_t N>
void CopyText(char8 (&field)[N], const std::string& text)
{
    const size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, N - length);
}

/** The UTF-16 form of `text` in a fixed char16 field, cut to fit, always zero-terminated. */
template <size_t N>
void CopyText(char16 (&field)[N], const std::string& text)
{
    std::fill(std::begin(field), std::end(field), char16(0));
    Utf16Text::CopyToBuffer(text, reinterpret_cast<char16_t*>(field), N - 1);
}
} // namespace

PluginFactory::PluginFactory(const ModuleFactoryDefinition& definition)
{
    CopyText(mFactoryInfo.vendor, definition.mVendor);
    CopyText(mFactoryInfo.url, definition.mUrl);
    CopyText(mFactoryInfo.email, definition.mEmail);
    mFactoryInfo.flags = definition.mFlags;
}

PluginFactory::~PluginFactory()
{
    std::lock_guard lock(gSharedMutex);
    if (gShared == this)
        gShared = nullptr;
}

PluginFactory* PluginFactory::AcquireShared(const ModuleFactoryDefinition& definition)
{
    std::lock_guard lock(gSharedMutex);
    // A factory whose last reference is being released on another thread is not handed out again.
    if (gShared != nullptr && gShared->TryAddRef())
        return gShared;
    auto* factory = new PluginFactory(definition);
    for (const PluginClassDefinition& each : definition.mClasses)
        factory->RegisterClass(each);
    gShared = factory;
    return factory;
}

bool PluginFactory::RegisterClass(const PluginClassDefinition& definition)
{
    try
    {
        mClasses.push_back(definition);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

const PluginClassDefinition* PluginFactory::FindClass(int32 index) const
{
    if (index < 0 || index >= static_cast<int32>(mClasses.size()))
        return nullptr;
    return &mClasses[static_cast<size_t>(index)];
}

tresult PLUGIN_API PluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    *info = mFactoryInfo;
    return kResultOk;
}

int32 PLUGIN_API PluginFactory::countClasses()
{
    return static_cast<int32>(mClasses.size());
}

namespace
{
/** Fills any of the three class-info records; the two extended ones carry the same extra fields. */
template <typename Info>
tresult FillClassInfo(const PluginClassDefinition* definition, Info* info)
{
    if (info == nullptr || definition == nullptr)
        return kInvalidArgument;
    std::memcpy(info->cid, definition->mClassId, sizeof(TUID));
    info->cardinality = definition->mCardinality;
    CopyText(info->category, definition->mCategory);
    CopyText(info->name, definition->mName);
    if constexpr (!std::is_same_v<Info, PClassInfo>)
    {
        info->classFlags = definition->mClassFlags;
        CopyText(info->subCategories, definition->mSubCategories);
        CopyText(info->vendor, definition->mVendor);
        CopyText(info->version, definition->mVersion);
        CopyText(info->sdkVersion, definition->mSdkVersion);
    }
    return kResultOk;
}
} // namespace

tresult PLUGIN_API PluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    return FillClassInfo(FindClass(index), info);
}

tresult PLUGIN_API PluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    return FillClassInfo(FindClass(index), info);
}

tresult PLUGIN_API PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    return FillClassInfo(FindClass(index), info);
}

tresult PLUGIN_API PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr)
        return kInvalidArgument;
    const auto found = std::find_if(mClasses.begin(), mClasses.end(),
                                    [cid](const PluginClassDefinition& each)
                                    { return FUnknownPrivate::iidEqual(each.mClassId, cid); });
    if (found == mClasses.end() || found->mCreate == nullptr)
        return kNoInterface;
    FUnknown* instance = found->mCreate(found->mContext);
    if (instance == nullptr)
        return kOutOfMemory;
    const tresult result = instance->queryInterface(iid, obj);
    instance->release();
    if (result != kResultOk)
        *obj = nullptr;
    return result;
}

tresult PLUGIN_API PluginFactory::setHostContext(FUnknown* /*context*/)
{
    // Nothing in the module asks the host for services through the factory.
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) ||
        FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid))
    {
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API PluginFactory::addRef()
{
    return static_cast<uint32>(mRefCount.fetch_add(1) + 1);
}

bool PluginFactory::TryAddRef()
{
    int32_t count = mRefCount.load();
    while (count > 0)
    {
        if (mRefCount.compare_exchange_weak(count, count + 1))
            return true;
    }
    return false;
}

uint32 PLUGIN_API PluginFactory::release()
{
    const int32_t count = mRefCount.fetch_sub(1) - 1;
    if (count == 0)
    {
        delete this;
        return 0;
    }
    return static_cast<uint32>(count);
}

} // namespace Halvorn::WrapperLib
