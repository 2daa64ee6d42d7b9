#pragma once

// The instrument's own description and its real engine, for the tests that check them together.

#include "DescriptionTestSupport.h"
#include "HalvornProcessor/LoadProcessorFactories.h"
#include "HalvornProcessor/PlugInHandler.h"

#include "DynamicLibrary.h"
#include "TestFolders.h"

#include <filesystem>
#include <memory>
#include <string>

namespace Halvorn::WrapperLib::Testing
{

/** The folder of the shipped resources ("Fenmar V.xml", "Fenmar V_actions.xml"). */
inline const std::string kResourcesFolder = FENMAR_RESOURCES_DIR;
inline const std::string kDescriptionFile = "Fenmar V.xml";
inline const std::string kActionsFile = "Fenmar V_actions.xml";

/**
 * Loads the shipped description into fresh registries. Each load reads a private copy, since a
 * path is read only once per process.
 */
class ShippedDescriptionTest : public DescriptionLoadTest
{
public:
    int LoadShippedDescription()
    {
        const std::string folder = Halvorn::Testing::MakeTempFolder("shipped");
        const std::string copy = folder + "/" + kDescriptionFile;
        std::filesystem::copy_file(kResourcesFolder + "/" + kDescriptionFile, copy);
        return Load(copy);
    }

    /**
     * Whether a descriptor is one the loader adds to every instrument by itself: the reserved
     * host-visible parameters from the first MIDI CC helper minus 94 on, and the last 63 internal
     * parameters.
     */
    bool IsReserved(const ParameterDescriptors& set, uint32_t id) const
    {
        if ((id & 0x80000000u) != 0)
            return (id & 0x7FFFFFFFu) >= set.GetInternalParamCount() - 63;
        return id >= set.GetFirstMIDICCHelperVstIndex() - 94;
    }
};

/** The real engine library, loaded by path and initialised through a processor handler. */
class RealEngine
{
public:
    RealEngine()
    {
        mFactories = LoadProcessorFactories(mLibrary, FENMAR_ENGINE_LIBRARY);
        if (mFactories.second == nullptr)
            return;
        mHandler = std::make_unique<PlugInHandler>(mFactories.second->mName, 25, mFactories.second, nullptr);
        mReady = mHandler->Init(false);
    }
    ~RealEngine()
    {
        mHandler.reset();
        delete mFactories.first;
        delete mFactories.second;
    }
    RealEngine(const RealEngine&) = delete;
    RealEngine& operator=(const RealEngine&) = delete;

    bool IsReady() const { return mReady; }
    PlugInHandler& Handler() { return *mHandler; }

    /** The engine id of a name, or -1. */
    int32_t IdOf(const std::string& name) const
    {
        const auto found = mHandler->GetNameMap().find(name);
        return found == mHandler->GetNameMap().end() ? -1 : static_cast<int32_t>(found->second);
    }
    const Halvorn::Processor::ParamInfo& Info(int32_t id) const
    {
        return mHandler->GetParamInfos().at(static_cast<uint32_t>(id));
    }

private:
    DynamicLibrary mLibrary;
    ProcessorFactories mFactories { nullptr, nullptr };
    std::unique_ptr<PlugInHandler> mHandler;
    bool mReady = false;
};

} // namespace Halvorn::WrapperLib::Testing
