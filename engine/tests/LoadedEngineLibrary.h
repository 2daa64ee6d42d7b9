#pragma once

#include "ProcessorInterface.h"

#include <dlfcn.h>

#include <memory>
#include <string>

namespace Ostrand::FenmarSynth::Testing
{

/** The built engine library opened by path, as the bundle opens it; closed on destruction. */
class LoadedEngineLibrary
{
public:
    explicit LoadedEngineLibrary(const char* path) : mHandle(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        if (mHandle == nullptr)
        {
            const char* error = dlerror();
            mError = error != nullptr ? error : "unknown dlopen error";
            return;
        }
        mGetFactory =
            reinterpret_cast<Halvorn::Processor::GetProcessorFactoryFunction>(dlsym(mHandle, "GetProcessorFactory"));
    }

    ~LoadedEngineLibrary()
    {
        if (mHandle != nullptr)
        {
            dlclose(mHandle);
        }
    }

    LoadedEngineLibrary(const LoadedEngineLibrary&) = delete;
    LoadedEngineLibrary& operator=(const LoadedEngineLibrary&) = delete;

    bool IsLoaded() const { return mHandle != nullptr; }
    const std::string& GetError() const { return mError; }
    void* GetHandle() const { return mHandle; }
    Halvorn::Processor::GetProcessorFactoryFunction GetFactoryFunction() const { return mGetFactory; }

private:
    void* mHandle = nullptr;
    std::string mError;
    Halvorn::Processor::GetProcessorFactoryFunction mGetFactory = nullptr;
};

/** Frees interface objects through their deleting destructor, as the bundle does. */
struct InterfaceDeleter
{
    void operator()(Halvorn::Processor::IProcessorFactory* factory) const { delete factory; }
    void operator()(Halvorn::Processor::IProcessor* processor) const { delete processor; }
};

using FactoryPtr = std::unique_ptr<Halvorn::Processor::IProcessorFactory, InterfaceDeleter>;
using ProcessorPtr = std::unique_ptr<Halvorn::Processor::IProcessor, InterfaceDeleter>;

/** The caller's pre-filled parameter description: name zero, range 0..1, kind 1, the rest 0. */
inline Halvorn::Processor::ParamInfo MakePrefilledParamInfo()
{
    Halvorn::Processor::ParamInfo info {};
    info.min = 0.0f;
    info.max = 1.0f;
    info.kind = 1;
    return info;
}

} // namespace Ostrand::FenmarSynth::Testing
