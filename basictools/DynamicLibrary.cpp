#include "DynamicLibrary.h"

#include <dlfcn.h>
#include <utility>

namespace Halvorn
{

namespace
{
std::string LoaderError(const char* fallback)
{
    const char* text = dlerror();
    return text != nullptr ? std::string(text) : std::string(fallback);
}
} // namespace

DynamicLibrary::~DynamicLibrary()
{
    Unload();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : mHandle(std::exchange(other.mHandle, nullptr)), mIsBundle(other.mIsBundle),
      mLastError(std::move(other.mLastError))
{
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    if (this != &other)
    {
        Unload();
        mHandle = std::exchange(other.mHandle, nullptr);
        mIsBundle = other.mIsBundle;
        mLastError = std::move(other.mLastError);
    }
    return *this;
}

bool DynamicLibrary::LoadLib(const char* path, bool isBundle)
{
    // A second load would otherwise leak the first handle.
    Unload();
    mIsBundle = isBundle;
    if (isBundle)
    {
        mLastError = "libraries opened as bundles are not supported on this platform";
        return false;
    }
    if (path == nullptr)
    {
        mLastError = "no library path given";
        return false;
    }
    dlerror(); // forget an older error, so that the text below is this call's
    mHandle = dlopen(path, RTLD_LAZY);
    if (mHandle == nullptr)
        mLastError = LoaderError("dlopen failed");
    return mHandle != nullptr;
}

void* DynamicLibrary::GetFunction(const char* name, bool /*callBundleEntry*/)
{
    if (mHandle == nullptr || mIsBundle || name == nullptr)
    {
        mLastError = "no library loaded";
        return nullptr;
    }
    dlerror();
    void* address = dlsym(mHandle, name);
    if (address == nullptr)
        mLastError = LoaderError("symbol not found");
    return address;
}

void DynamicLibrary::Unload()
{
    if (mHandle == nullptr)
        return;
    if (!mIsBundle)
        dlclose(mHandle);
    mHandle = nullptr;
}

} // namespace Halvorn
